#include "platform/CurlLibrary.h"

#include "platform/Error.h"

#include <QLibrary>

namespace platform {

namespace {

#ifdef Q_OS_WIN

// Linked in, on Windows' own TLS: loading it late would save nothing.
CurlLibrary load()
{
    return {&::curl_global_init,  &::curl_easy_init,    &::curl_easy_setopt,
            &::curl_easy_perform, &::curl_easy_getinfo, &::curl_easy_strerror,
            &::curl_easy_cleanup, &::curl_slist_append, &::curl_slist_free_all};
}

#else

template <typename Function> void resolve(QLibrary& library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        throw Error(QStringLiteral("网络库 %1 中没有函数 %2").arg(library.fileName(), QLatin1String(name)));
}

CurlLibrary load()
{
    // Never unloaded: handles made by it may live until the process ends.
    static QLibrary library(QStringLiteral("curl"), QUANDEL_CURL_SOVERSION);
    if (!library.load())
        throw Error(QStringLiteral("无法加载网络库 libcurl:%1").arg(library.errorString()));
    CurlLibrary api{};
    resolve(library, api.global_init, "curl_global_init");
    resolve(library, api.easy_init, "curl_easy_init");
    resolve(library, api.easy_setopt, "curl_easy_setopt");
    resolve(library, api.easy_perform, "curl_easy_perform");
    resolve(library, api.easy_getinfo, "curl_easy_getinfo");
    resolve(library, api.easy_strerror, "curl_easy_strerror");
    resolve(library, api.easy_cleanup, "curl_easy_cleanup");
    resolve(library, api.slist_append, "curl_slist_append");
    resolve(library, api.slist_free_all, "curl_slist_free_all");
    return api;
}

#endif

} // namespace

const CurlLibrary& curl()
{
    // A throwing initialiser leaves the value unset, so the next call tries again.
    static const CurlLibrary api = load();
    return api;
}

} // namespace platform
