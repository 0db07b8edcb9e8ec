#pragma once

#include "platform/Error.h"

#include <mutex>
#include <QLibrary>
#include <QString>

namespace platform {

// One row of the table of system libraries loaded at their first use (platform/LateLibraryTable.cmake,
// which the build turns into the rows of platform/LateLibraryTable.h and the Debian package's fields).
struct LateLibraryRow {
    const char* name;    // as the linker calls it: "curl" for libcurl.so.4
    int version;         // the major version
    const char* package; // the Debian package that has the file
    const char* purpose; // what the program needs it for, as the operator would say it (UTF-8)
    const char* windows; // the Windows DLL loaded late in its place ("odbc32"), or nullptr: linked in there
};

// A row of the table's modules that others load at a feature's first use (Qt's ODBC plugin, an ODBC driver).
struct LateModuleRow {
    const char* package; // the Debian package that has it
    const char* what;    // what it is, as the operator would say it (UTF-8)
};

// The message for module missing: what it is, and on Linux the package to install. Never throws.
QString missingModuleMessage(const LateModuleRow& module);

// A library loaded at its first use that isn't there, or lacks a function: the message names the library,
// what it is for and the package that brings it, so the answer is to install something.
class LibraryMissing : public Error {
public:
    using Error::Error;
};

// A shared library loaded at its first use rather than at the program's start, so that a window that never
// needs it doesn't load it and all it brings along. Once loaded it stays until the process ends: what it
// made (handles, its global state) may outlive this object.
class LateLibrary {
public:
    // The system library of the table's row (platform::late::curl, say). Loads nothing yet.
    explicit LateLibrary(const LateLibraryRow& row);
    // The library file fileName, a path or a name for the system's search (one of the program's own
    // modules), needed for purpose. Loads nothing yet.
    LateLibrary(const QString& fileName, const QString& purpose);
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;

    // The function symbol, loading the library first when it isn't yet; safe from any thread. Throws
    // platform::LibraryMissing naming the library, its purpose and (for a system library on Linux) the package
    // to install when it can't be loaded or lacks symbol; a later call tries the load again.
    QFunctionPointer resolve(const char* symbol);

    // resolve(symbol) as a Function; throws the same.
    template <typename Function> Function function(const char* symbol)
    {
        return reinterpret_cast<Function>(resolve(symbol));
    }

private:
    std::mutex m_mutex; // QLibrary is only reentrant
    QLibrary m_library;
    QString m_fileName; // the file the operator would look for: libcurl.so.4 (curl.dll on Windows)
    QString m_purpose;
    QString m_package; // empty for the program's own modules
};

} // namespace platform

// The function fn of the LateLibrary library, typed as ::fn is. Windows links these libraries in, so there it
// is the linked function itself and library is never loaded.
#ifdef Q_OS_WIN
#define QUANDEL_LATE_FUNCTION(library, fn) (static_cast<void>(library), &::fn)
#else
#define QUANDEL_LATE_FUNCTION(library, fn) (library).function<decltype(&::fn)>(#fn)
#endif
// The same for a library that Windows, too, loads late: one whose row names a Windows DLL.
#define QUANDEL_LATE_FUNCTION_EVERYWHERE(library, fn) (library).function<decltype(&::fn)>(#fn)
