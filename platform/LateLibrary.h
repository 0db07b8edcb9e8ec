#pragma once

#include "platform/Error.h"

#include <mutex>
#include <QLibrary>
#include <QString>

namespace platform {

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
    // The library that the linker calls name ("curl" for libcurl.so.4), of major version version, and what
    // the program needs it for, as the operator would say it ("访问网络服务"). Loads nothing yet.
    LateLibrary(const QString& name, int version, const QString& purpose);
    // The same, with the system's package that brings the library ("libzip4"), named when it is missing.
    LateLibrary(const QString& name, int version, const QString& purpose, const QString& package);
    // The library file fileName, a path or a name for the system's search (one of the program's own
    // modules), needed for purpose. Loads nothing yet.
    LateLibrary(const QString& fileName, const QString& purpose);
    LateLibrary(const LateLibrary&) = delete;
    LateLibrary& operator=(const LateLibrary&) = delete;

    // The function symbol, loading the library first when it isn't yet; safe from any thread. Throws
    // platform::LibraryMissing naming the library, its purpose and its package when it can't be loaded or
    // lacks symbol; a later call tries the load again.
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
    QString m_package; // empty: none named
};

} // namespace platform

// The function fn of the LateLibrary library, typed as ::fn is. Windows links these libraries in, so there it
// is the linked function itself and library is never loaded.
#ifdef Q_OS_WIN
#define QUANDEL_LATE_FUNCTION(library, fn) (static_cast<void>(library), &::fn)
#else
#define QUANDEL_LATE_FUNCTION(library, fn) (library).function<decltype(&::fn)>(#fn)
#endif
