#pragma once

#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

struct DeploymentSettings;

// An HTTP client for the address lookup web service: GET over HTTP/1.1 with fixed headers, cookies
// kept for the object's life, redirections not followed, no proxy, time-outs from the deployment settings.
class HttpClient {
public:
    // The largest reply body accepted; a longer one is a failure, so a reply can't exhaust memory.
    static constexpr qsizetype kMaxBodyBytes = 8 * 1024 * 1024;

    // A client with the time-outs and the code page of settings. Throws platform::Error when no transfer
    // handle can be had.
    explicit HttpClient(const DeploymentSettings& settings);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body of the reply to a GET of url (sent as requestUrl gives it). Throws platform::Error
    // on no connection, a time-out, a status outside 200 to 299 (an unfollowed redirect included)
    // or a body longer than kMaxBodyBytes.
    QByteArray get(const QString& url);

    // The bytes of url as they go on the wire: after the host, blanks, control characters, "#", "%"
    // and non-ASCII (as its bytes in Windows code page codePage) are percent-encoded; all else is left as
    // it is.
    static QByteArray requestUrl(QStringView url, int codePage);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
