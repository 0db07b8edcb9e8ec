#pragma once

#include <curl/curl.h>

namespace platform {

// The functions of libcurl that the HTTP client calls. libcurl is loaded at the first request rather than
// at the program's start: with it come TLS, Kerberos, LDAP and a score of other libraries, which a window
// that never asks the web service would load for nothing.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// libcurl's functions, loading the library at the first call (from any thread). Throws platform::Error
// naming the library when it can't be loaded or lacks a function; a later call tries again.
const CurlLibrary& curl();

} // namespace platform
