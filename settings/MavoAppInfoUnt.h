#pragma once

#include "platform/Dialogs.h"

#include <QString>

// Shows a modal message box owned by the active window, with the Windows style bits flags
// (platform::MB_ICONINFORMATION, ...); returns the identifier of the button pressed (platform::IDOK, ...).
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);
