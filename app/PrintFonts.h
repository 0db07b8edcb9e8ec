#pragma once

#include <QStringList>

// The type of everything Quandel puts on paper (the rule sheet, the payslips): one CJK font that PDFs
// embed, so that a file reads the same on any machine.
namespace PrintFonts {

// The font families asked for, in order: the CJK font of Debian, then that of Windows.
const QStringList& families();

} // namespace PrintFonts
