#pragma once

#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Text in a Windows code page (the deployment's ANSI code page is one of them) and in iconv's encodings.
namespace CodePage {

// The Windows code page number of UTF-8.
inline constexpr int utf8 = 65001;
// The byte-order mark that starts a UTF-8 file written for Windows.
inline constexpr char utf8Mark[] = "\xEF\xBB\xBF";

// The bytes of text in Windows code page codePage (936, 65001, 1252, ...); "?" for what it can't hold.
// Throws platform::Error for a code page this system can't convert.
QByteArray encode(QStringView text, int codePage);
// The text of bytes in Windows code page codePage; "?" for undefined sequences. Throws as encode.
QString decode(QByteArrayView bytes, int codePage);
// The bytes of text in the encoding that iconv knows as charset ("GBK", "UTF-8", ...). Throws as encode.
QByteArray encode(QStringView text, const char* charset);
// The text of bytes in the encoding that iconv knows as charset. Throws as encode.
QString decode(QByteArrayView bytes, const char* charset);
// The text of bytes in charset, or std::nullopt when a byte sequence is invalid there or cut off at the end:
// nothing is replaced. Throws as encode.
std::optional<QString> decodeStrict(QByteArrayView bytes, const char* charset);
// Whether this system converts text to and from Windows code page codePage. Never throws.
bool isSupported(int codePage);

// Encodes a text that comes in pieces into Windows code page codePage, byte for byte as encode() does
// with the whole text, so that a long text never needs to exist whole in either form.
class Encoder {
public:
    // Throws platform::Error for a code page this system can't convert.
    explicit Encoder(int codePage);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Appends the bytes of text to out; a surrogate pair split between two pieces stays one character.
    void encode(QStringView text, QByteArray& out);
    // Appends what the last piece left pending: "?" for a lone high surrogate at the very end.
    void finish(QByteArray& out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// iconv's name of a Windows code page: "UTF-8" for 65001, "CP936" for 936, "CP<n>" otherwise.
QByteArray charsetName(int codePage);

} // namespace CodePage
} // namespace platform
