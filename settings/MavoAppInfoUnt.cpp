#include "settings/MavoAppInfoUnt.h"

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags)
{
    return platform::dialogs().messageBox(text, caption, flags);
}
