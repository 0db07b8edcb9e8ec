#include "platform/CodePage.h"

#include "platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <QSysInfo>
#include <string>
#include <utility>
#include <vector>

namespace platform::CodePage {

namespace {

const char* utf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

// Descriptors that conversions have finished with, for the next conversion of the same thread: opening
// one costs as much as converting some kilobytes, and callers convert many short texts (category names).
class IdleDescriptors {
public:
    ~IdleDescriptors()
    {
        for (const Entry& e : m_entries)
            iconv_close(e.cd);
    }
    // An idle descriptor from from to to, reset; nullopt when there is none.
    std::optional<iconv_t> take(const char* to, const char* from)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->to == to && it->from == from) {
                const iconv_t cd = it->cd;
                m_entries.erase(it);
                return cd;
            }
        return std::nullopt;
    }
    // Keeps cd for the next take(); closes it when enough are kept.
    void give(const char* to, const char* from, iconv_t cd)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        if (m_entries.size() >= 8) {
            iconv_close(cd);
            return;
        }
        m_entries.push_back({to, from, cd});
    }

private:
    struct Entry {
        std::string to, from;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

thread_local IdleDescriptors idle;

// One iconv conversion descriptor, handed back to the idle ones with its owner.
class Converter {
public:
    Converter(const char* to, const char* from) : m_to(to), m_from(from)
    {
        if (const auto cd = idle.take(to, from)) {
            m_cd = *cd;
            return;
        }
        m_cd = iconv_open(to, from);
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw Error(
                QStringLiteral("No conversion from %1 to %2").arg(QLatin1String(from), QLatin1String(to)));
    }
    ~Converter() { idle.give(m_to.c_str(), m_from.c_str(), m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the conversion of all of in to out; an input unit that can't be converted is skipped
    // (skip(in, left) bytes of it) and replaced by replacement. With no replacement such a unit stops the
    // conversion instead: false, and out holds what came before it.
    template <typename Skip>
    bool run(const char* in, size_t inLeft, QByteArray& out, QByteArrayView replacement, Skip skip)
    {
        qsizetype outUsed = out.size();
        // Room for the usual case; iconv says when more is needed.
        out.resize(outUsed + static_cast<qsizetype>(inLeft) + 16);
        char* src = const_cast<char*>(in);
        while (true) {
            char* dst = out.data() + outUsed;
            size_t outLeft = static_cast<size_t>(out.size() - outUsed);
            const size_t rc = iconv(m_cd, inLeft ? &src : nullptr, &inLeft, &dst, &outLeft);
            outUsed = dst - out.data();
            if (rc != static_cast<size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() + static_cast<qsizetype>(inLeft) + 16);
                continue;
            }
            // EILSEQ (not representable or invalid) or EINVAL (incomplete at the end)
            if (replacement.isEmpty()) {
                out.resize(outUsed);
                return false;
            }
            const size_t n = errno == EINVAL ? inLeft : skip(src, inLeft);
            src += n;
            inLeft -= n;
            if (out.size() - outUsed < replacement.size())
                out.resize(out.size() + static_cast<qsizetype>(inLeft) + replacement.size() + 16);
            std::copy(replacement.begin(), replacement.end(), out.data() + outUsed);
            outUsed += replacement.size();
            if (inLeft == 0)
                break;
        }
        out.resize(outUsed);
        return true;
    }

private:
    std::string m_to, m_from;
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
    if (codePage == utf8)
        return "UTF-8";
    return "CP" + QByteArray::number(codePage);
}

QByteArray encode(QStringView text, const char* charset)
{
    if (text.isEmpty())
        return {};
    Converter cv(charset, utf16Name());
    QByteArray out;
    cv.run(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2, out, "?",
           utf16UnitLength);
    return out;
}

QString decode(QByteArrayView bytes, const char* charset)
{
    if (bytes.isEmpty())
        return {};
    Converter cv(utf16Name(), charset);
    static const char16_t question = u'?';
    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    cv.run(bytes.data(), static_cast<size_t>(bytes.size()), utf16,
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

struct Encoder::State {
    Converter cv;
    char16_t pending = 0; // a high surrogate whose low half comes with the next piece
    explicit State(int codePage) : cv(charsetName(codePage).constData(), utf16Name()) {}
};

Encoder::Encoder(int codePage) : m_state(std::make_unique<State>(codePage)) {}

Encoder::~Encoder() = default;

void Encoder::encode(QStringView text, QByteArray& out)
{
    if (text.isEmpty())
        return;
    if (m_state->pending) {
        const char16_t pair[2] = {m_state->pending, text.front().unicode()};
        m_state->pending = 0;
        const bool whole = QChar::isLowSurrogate(pair[1]);
        m_state->cv.run(reinterpret_cast<const char*>(pair), whole ? 4 : 2, out, "?", utf16UnitLength);
        if (whole)
            text = text.sliced(1);
    }
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        m_state->pending = text.back().unicode();
        text.chop(1);
    }
    if (!text.isEmpty())
        m_state->cv.run(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2,
                        out, "?", utf16UnitLength);
}

void Encoder::finish(QByteArray& out)
{
    if (m_state->pending) {
        m_state->pending = 0;
        out += '?';
    }
}

std::optional<QString> decodeStrict(QByteArrayView bytes, const char* charset)
{
    if (bytes.isEmpty())
        return QString();
    Converter cv(utf16Name(), charset);
    QByteArray utf16;
    if (!cv.run(bytes.data(), static_cast<size_t>(bytes.size()), utf16, {},
                [](const char*, size_t) { return size_t{1}; }))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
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
