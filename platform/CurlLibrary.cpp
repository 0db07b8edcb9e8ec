#include "platform/CurlLibrary.h"

#include "platform/LateLibraryTable.h"

namespace platform {

const CurlLibrary& curl()
{
    // Never unloaded: handles made by it may live until the process ends. On Windows it is linked in, on
    // Windows' own TLS: loading it late would save nothing.
    static LateLibrary library(late::curl);
    // A throwing initialiser leaves the value unset, so the next call tries again.
    static const CurlLibrary api{
        QUANDEL_LATE_FUNCTION(library, curl_global_init),
        QUANDEL_LATE_FUNCTION(library, curl_easy_init),
        QUANDEL_LATE_FUNCTION(library, curl_easy_setopt),
        QUANDEL_LATE_FUNCTION(library, curl_easy_perform),
        QUANDEL_LATE_FUNCTION(library, curl_easy_getinfo),
        QUANDEL_LATE_FUNCTION(library, curl_easy_strerror),
        QUANDEL_LATE_FUNCTION(library, curl_easy_cleanup),
        QUANDEL_LATE_FUNCTION(library, curl_slist_append),
        QUANDEL_LATE_FUNCTION(library, curl_slist_free_all),
    };
    return api;
}

} // namespace platform
