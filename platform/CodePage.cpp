#include "platform/CodePage.h"

#include "platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <QSysInfo>
#include <utility>

namespace platform::CodePage {

namespace {

const char* utf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

// One iconv conversion descriptor, closed with its owner.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw Error(
                QStringLiteral("No conversion from %1 to %2").arg(QLatin1String(from), QLatin1String(to)));
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; an input unit that can't be converted is skipped (skip(in, left) bytes of it)
    // and replaced by replacement.
    template <typename Skip>
    QByteArray run(const char* in, size_t inLeft, QByteArrayView replacement, Skip skip)
    {
        QByteArray out;
        out.resize(static_cast<qsizetype>(inLeft * 2 + 16));
        char* src = const_cast<char*>(in);
        size_t outUsed = 0;
        while (true) {
            char* dst = out.data() + outUsed;
            size_t outLeft = static_cast<size_t>(out.size()) - outUsed;
            const size_t rc = iconv(m_cd, inLeft ? &src : nullptr, &inLeft, &dst, &outLeft);
            outUsed = static_cast<size_t>(dst - out.data());
            if (rc != static_cast<size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ (not representable or invalid) or EINVAL (incomplete at the end)
            const size_t n = errno == EINVAL ? inLeft : skip(src, inLeft);
            src += n;
            inLeft -= n;
            if (static_cast<size_t>(out.size()) - outUsed < static_cast<size_t>(replacement.size()))
                out.resize(out.size() * 2 + replacement.size());
            std::copy(replacement.begin(), replacement.end(), out.data() + outUsed);
            outUsed += static_cast<size_t>(replacement.size());
            if (inLeft == 0)
                break;
        }
        out.resize(static_cast<qsizetype>(outUsed));
        return out;
    }

    // Converts all of in, or gives std::nullopt at the first unit that is invalid or cut off.
    std::optional<QByteArray> runStrict(const char* in, size_t inLeft)
    {
        QByteArray out;
        out.resize(static_cast<qsizetype>(inLeft * 2 + 16));
        char* src = const_cast<char*>(in);
        size_t outUsed = 0;
        while (true) {
            char* dst = out.data() + outUsed;
            size_t outLeft = static_cast<size_t>(out.size()) - outUsed;
            const size_t rc = iconv(m_cd, inLeft ? &src : nullptr, &inLeft, &dst, &outLeft);
            outUsed = static_cast<size_t>(dst - out.data());
            if (rc != static_cast<size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno != E2BIG)
                return std::nullopt;
            out.resize(out.size() * 2);
        }
        out.resize(static_cast<qsizetype>(outUsed));
        return out;
    }

private:
    iconv_t m_cd;
};

// Length in bytes of the UTF-16 code point at p: a surrogate pair is skipped whole.
size_t utf16UnitLength(const char* p, size_t left)
{
    if (left >= 4) {
        char16_t unit;
        std::memcpy(&unit, p, 2);
        if (QChar::isHighSurrogate(unit)) {
            char16_t next;
            std::memcpy(&next, p + 2, 2);
            if (QChar::isLowSurrogate(next))
                return 4;
        }
    }
    return std::min<size_t>(2, left);
}

} // namespace

QByteArray charsetName(int codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + QByteArray::number(codePage);
}

QByteArray encode(QStringView text, const char* charset)
{
    if (text.isEmpty())
        return {};
    Converter cv(charset, utf16Name());
    return cv.run(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2, "?",
                  utf16UnitLength);
}

QString decode(QByteArrayView bytes, const char* charset)
{
    if (bytes.isEmpty())
        return {};
    Converter cv(utf16Name(), charset);
    static const char16_t question = u'?';
    const QByteArray utf16 = cv.run(bytes.data(), static_cast<size_t>(bytes.size()),
                                    QByteArrayView(reinterpret_cast<const char*>(&question), 2),
                                    [](const char*, size_t) { return size_t{1}; });
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray encode(QStringView text, int codePage)
{
    return encode(text, charsetName(codePage).constData());
}

QString decode(QByteArrayView bytes, int codePage)
{
    return decode(bytes, charsetName(codePage).constData());
}

std::optional<QString> decodeStrict(QByteArrayView bytes, const char* charset)
{
    if (bytes.isEmpty())
        return QString();
    Converter cv(utf16Name(), charset);
    const std::optional<QByteArray> utf16 = cv.runStrict(bytes.data(), static_cast<size_t>(bytes.size()));
    if (!utf16)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(utf16->constData()), utf16->size() / 2);
}

bool isSupported(int codePage)
{
    if (codePage <= 0)
        return false;
    const QByteArray name = charsetName(codePage);
    for (const auto& [to, from] :
         {std::pair(name.constData(), utf16Name()), std::pair(utf16Name(), name.constData())}) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv_close(cd);
    }
    return true;
}

} // namespace platform::CodePage
