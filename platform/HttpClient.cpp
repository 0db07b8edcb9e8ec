/*
 * Fetches a page with libcurl and returns its body, or throws with the reason. The constructor
 * sets up one easy handle with the options that stay the same; get() adds the encoded URL and the
 * time-outs, runs the transfer and judges the outcome after write() has gathered the reply.
 * Handle, body and error text live in Impl and are reused from request to request, so one object
 * serves one get() at a time.
 */
#include "platform/HttpClient.h"

#include "platform/CodePage.h"
#include "platform/CurlLibrary.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <mutex>

namespace platform {

namespace {

// libcurl's process-wide set-up, done once whichever thread asks first.
void initCurlOnce()
{
    static std::once_flag once;
    // When global_init fails, the throw leaves the flag unset, so the next client tries again.
    std::call_once(once, [] {
        if (curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error(QStringLiteral("libcurl could not be initialised"));
    });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};

bool mustEncode(char16_t c)
{
    // Since "%" is encoded too, the URL must come in unencoded: "%20" would go out as "%2520".
    return c <= 0x20 || c == 0x7F || c == u'#' || c == u'%';
}

void appendPercent(QByteArray& out, unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    // Byte 0xE4 gives "%E4": the high half picks the first digit, the low half the second.
    out.append('%');
    out.append(hex[byte >> 4]);
    out.append(hex[byte & 0x0F]);
}

// Where the part after the host begins: past "scheme://" and the authority.
qsizetype pathStart(QStringView url)
{
    qsizetype start = 0;
    const qsizetype sep = url.indexOf(u"://");
    if (sep > 0) {
        bool scheme = true;
        for (QChar c : url.first(sep))
            scheme =
                scheme && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (scheme)
            start = sep + 3;
    }
    for (qsizetype i = start; i < url.size(); ++i) {
        const char16_t c = url[i].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            return i;
    }
    return url.size();
}

} // namespace

struct HttpClient::Impl {
    long connectTimeoutMs = 0;
    long timeoutMs = 0;
    int codePage = 0;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray body;
    bool bodyTooLong = false;

    static size_t write(char* data, size_t size, size_t count, void* userData)
    {
        auto* self = static_cast<Impl*>(userData);
        const size_t n = size * count;
        // Checked before appending, so the body can't grow past the limit; exactly kMaxBodyBytes
        // still passes.
        if (self->body.size() + static_cast<qsizetype>(n) > kMaxBodyBytes) {
            self->bodyTooLong = true;
            return 0; // ends the transfer with CURLE_WRITE_ERROR
        }
        self->body.append(data, static_cast<qsizetype>(n));
        return n;
    }
};

HttpClient::HttpClient(const DeploymentSettings& settings) : m_impl(std::make_unique<Impl>())
{
    m_impl->connectTimeoutMs = settings.httpConnectTimeoutMs;
    m_impl->timeoutMs = settings.httpTimeoutMs;
    m_impl->codePage = settings.codePage;
    initCurlOnce();
    m_impl->easy.reset(curl().easy_init());
    if (!m_impl->easy)
        throw Error(QStringLiteral("No HTTP transfer handle"));

    // The first append makes the list, and the headers member owns it at once. The second returns
    // null on failure but leaves the list as it was, so the member still frees it.
    curl_slist* list = curl().slist_append(nullptr, "Accept: text/html, */*");
    if (list)
        m_impl->headers.reset(list);
    if (!list || !curl().slist_append(list, "Content-Type: text/html"))
        throw Error(QStringLiteral("Out of memory for the HTTP headers"));

    CURL* h = m_impl->easy.get();
    // libcurl keeps the pointer rather than a copy, so the list must live as long as the handle is
    // used.
    curl().easy_setopt(h, CURLOPT_HTTPHEADER, m_impl->headers.get());
    curl().easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl().easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl().easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookie engine in memory, for this object's life
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(h, CURLOPT_PROXY, ""); // direct, whatever the environment's proxy variables say
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(h, CURLOPT_PATH_AS_IS, 1L); // the URL goes out as it was built
    // Keeps libcurl from using signals for time-outs, which don't go well with several threads.
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Refuses a reply whose announced length is too large; write() counts the bytes when no length
    // is announced.
    curl().easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, m_impl->errorBuffer);
    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::write);
    curl().easy_setopt(h, CURLOPT_WRITEDATA, m_impl.get());
}

HttpClient::~HttpClient() = default;

QByteArray HttpClient::requestUrl(QStringView url, int codePage)
{
    const qsizetype start = pathStart(url);
    QByteArray out = url.first(start).toUtf8();
    qsizetype i = start;
    while (i < url.size()) {
        const char16_t c = url[i].unicode();
        if (c >= 0x80) {
            // A run of non-ASCII converts as a whole, so surrogate pairs stay together.
            qsizetype end = i + 1;
            while (end < url.size() && url[end].unicode() >= 0x80)
                ++end;
            // For example, "ä" goes out as "%E4" in code page 1252 and as "%C3%A4" in 65001.
            for (char byte : CodePage::encode(url.sliced(i, end - i), codePage))
                appendPercent(out, static_cast<unsigned char>(byte));
            i = end;
            continue;
        }
        if (mustEncode(c))
            appendPercent(out, static_cast<unsigned char>(c));
        else
            out.append(static_cast<char>(c));
        ++i;
    }
    return out;
}

QByteArray HttpClient::get(const QString& url)
{
    CURL* h = m_impl->easy.get();
    const QByteArray wireUrl = requestUrl(url, m_impl->codePage);
    curl().easy_setopt(h, CURLOPT_URL, wireUrl.constData());
    curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_impl->connectTimeoutMs);
    curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, m_impl->timeoutMs);

    m_impl->body.clear();
    m_impl->bodyTooLong = false;
    // libcurl may fail without filling the buffer, and an older request's message would then be
    // reported.
    m_impl->errorBuffer[0] = '\0';
    const CURLcode rc = curl().easy_perform(h);
    QByteArray body = std::move(m_impl->body);
    m_impl->body = QByteArray();

    // Tested before the general failure: a refusal by write() arrives as CURLE_WRITE_ERROR, whose
    // message would hide the real cause.
    if (m_impl->bodyTooLong || rc == CURLE_FILESIZE_EXCEEDED)
        throw Error(QStringLiteral("HTTP reply longer than %1 bytes").arg(kMaxBodyBytes));
    if (rc != CURLE_OK) {
        const QString detail = m_impl->errorBuffer[0] ? QString::fromUtf8(m_impl->errorBuffer)
                                                      : QString::fromUtf8(curl().easy_strerror(rc));
        throw Error(QStringLiteral("HTTP request failed: %1").arg(detail));
    }
    long status = 0;
    curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A 404 is a successful transfer to libcurl, so the status needs its own test.
    if (status < 200 || status > 299)
        throw Error(QStringLiteral("HTTP status %1").arg(status));
    return body;
}

} // namespace platform
