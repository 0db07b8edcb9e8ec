#pragma once

#include <QString>

namespace platform {

// Full path of the running executable. Never throws.
QString exeName();
// Folder of the running executable, ending in the path separator. Never throws.
QString exeDir();
// Makes exeName() give path instead (tests place files "beside the executable" in a folder of their own);
// an empty path restores the real one.
void setExeNameForTesting(const QString& path);

} // namespace platform
