/*
 * Gives printed pages their font families from one shared list, built at first call.
 */
#include "app/PrintFonts.h"

namespace PrintFonts {

const QStringList& families()
{
    static const QStringList families{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun"),
                                      QStringLiteral("宋体")};
    return families;
}

} // namespace PrintFonts
