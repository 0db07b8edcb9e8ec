#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DeploymentSettings.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace platform {

namespace profile {

namespace {

enum class Encoding { Ansi, Utf16Le };

// One line of the file in bytes: its text [begin, end) and its line end [end, next).
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

struct Layout {
    Encoding encoding = Encoding::Ansi;
    QByteArrayView bytes; // what the lines cover; an odd last byte of UTF-16 text is left out
    QList<Line> lines;
};

bool isUtf16Le(QByteArrayView bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
}

// Splits at CR LF, LF or CR; the last line may have no line end.
template <typename UnitAt> void splitLines(Layout& layout, qsizetype begin, qsizetype unitSize, UnitAt unitAt)
{
    const qsizetype size = layout.bytes.size();
    qsizetype i = begin;
    while (i < size) {
        const char16_t unit = unitAt(i);
        if (unit != u'\r' && unit != u'\n') {
            i += unitSize;
            continue;
        }
        qsizetype next = i + unitSize;
        if (unit == u'\r' && next < size && unitAt(next) == u'\n')
            next += unitSize;
        layout.lines.append({begin, i, next});
        begin = i = next;
    }
    if (begin < size)
        layout.lines.append({begin, size, size});
}

Layout split(QByteArrayView bytes)
{
    Layout layout;
    if (isUtf16Le(bytes)) {
        layout.encoding = Encoding::Utf16Le;
        layout.bytes = bytes.first(bytes.size() & ~qsizetype(1));
        const QByteArrayView b = layout.bytes;
        splitLines(layout, 2, 2,
                   [b](qsizetype at) { return char16_t(uchar(b[at]) | uchar(b[at + 1]) << 8); });
    } else {
        layout.bytes = bytes;
        // In a UTF-8 deployment a byte-order mark is no part of the first line (it stays in the file).
        const bool utf8Bom =
            DeploymentSettings::current().codePage == 65001 && bytes.startsWith("\xEF\xBB\xBF");
        splitLines(layout, utf8Bom ? 3 : 0, 1, [bytes](qsizetype at) { return char16_t(uchar(bytes[at])); });
    }
    return layout;
}

QString lineText(const Layout& layout, const Line& line)
{
    const QByteArrayView raw = layout.bytes.sliced(line.begin, line.end - line.begin);
    if (layout.encoding == Encoding::Ansi)
        return CodePage::fromAnsi(raw);
    QString text(raw.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(raw[2 * i]) | uchar(raw[2 * i + 1]) << 8));
    return text;
}

// The text in the file's encoding; std::nullopt when the code page can't hold all of it.
std::optional<QByteArray> encode(Encoding encoding, QStringView text)
{
    if (encoding == Encoding::Utf16Le) {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            bytes[2 * i] = char(unit & 0xFF);
            bytes[2 * i + 1] = char(unit >> 8);
        }
        return bytes;
    }
    QByteArray bytes = CodePage::toAnsi(text);
    if (CodePage::fromAnsi(bytes) != text)
        return std::nullopt;
    return bytes;
}

// Blanks as the profile routines see them, with the DOS end-of-file mark.
bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x1A);
}

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class Kind { Blank, Comment, Section, Key, Other };

struct Parsed {
    Kind kind;
    QString name;
    QString value;
};

Parsed parseLine(const QString& line)
{
    const QStringView text = trimmed(line);
    if (text.isEmpty())
        return {Kind::Blank, {}, {}};
    if (text.front() == u';')
        return {Kind::Comment, {}, {}};
    if (text.front() == u'[') {
        const qsizetype close = text.lastIndexOf(u']');
        if (close > 0)
            return {Kind::Section, trimmed(text.sliced(1, close - 1)).toString(), {}};
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return {Kind::Other, {}, {}};
    QStringView value = trimmed(text.sliced(eq + 1));
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        value = value.sliced(1, value.size() - 2);
    return {Kind::Key, trimmed(text.first(eq)).toString(), value.toString()};
}

// Where a key stands: the line of its section (-1 when missing), of the key itself (-1 when missing) and
// the last line of the section that isn't blank.
struct Position {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastOfSection = -1;
    QString keyName;
    QString value;
};

Position find(const Layout& layout, QStringView section, QStringView key)
{
    Position pos;
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const Parsed line = parseLine(lineText(layout, layout.lines[i]));
        if (line.kind == Kind::Section) {
            if (pos.section >= 0)
                break; // the first section of that name is the only one searched
            if (sameName(line.name, section))
                pos.section = pos.lastOfSection = i;
            continue;
        }
        if (pos.section < 0 || line.kind == Kind::Blank)
            continue;
        pos.lastOfSection = i;
        if (line.kind == Kind::Key && sameName(line.name, key)) {
            pos.key = i;
            pos.keyName = line.name;
            pos.value = line.value;
            break;
        }
    }
    return pos;
}

QString joined(QStringView a, QStringView b, QStringView c)
{
    QString s;
    s.reserve(a.size() + b.size() + c.size());
    return s.append(a).append(b).append(c);
}

bool hasLineBreak(QStringView s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

} // namespace

std::optional<QString> readValue(QByteArrayView bytes, QStringView section, QStringView key)
{
    const Layout layout = split(bytes);
    const Position pos = find(layout, trimmed(section), trimmed(key));
    if (pos.key < 0)
        return std::nullopt;
    return pos.value;
}

std::optional<QByteArray> writeValue(QByteArrayView bytes, QStringView section, QStringView key,
                                     QStringView value)
{
    section = trimmed(section);
    key = trimmed(key);
    // Such text would split into lines of its own, or a key that no read finds.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) || key.contains(u'='))
        return std::nullopt;

    const Layout layout = split(bytes);
    const QByteArrayView in = layout.bytes;
    const Encoding enc = layout.encoding;
    const QByteArray eol = *encode(enc, u"\r\n");
    const Position pos = find(layout, section, key);

    QByteArray out;
    if (pos.key >= 0) {
        const Line& line = layout.lines[pos.key];
        const auto text = encode(enc, joined(pos.keyName, u"=", value));
        if (!text)
            return std::nullopt;
        out.append(in.first(line.begin)).append(*text).append(in.sliced(line.end));
    } else if (pos.section >= 0) {
        const Line& last = layout.lines[pos.lastOfSection];
        const auto text = encode(enc, joined(key, u"=", value));
        if (!text)
            return std::nullopt;
        out.append(in.first(last.next));
        if (last.next == last.end)
            out.append(eol);
        out.append(*text).append(eol).append(in.sliced(last.next));
    } else {
        const auto header = encode(enc, joined(u"[", section, u"]"));
        const auto text = encode(enc, joined(key, u"=", value));
        if (!header || !text)
            return std::nullopt;
        out.append(in);
        if (!layout.lines.isEmpty() && layout.lines.last().next == layout.lines.last().end)
            out.append(eol);
        out.append(*header).append(eol).append(*text).append(eol);
    }
    return out;
}

std::optional<int> parseInteger(QStringView text)
{
    const auto digitValue = [](QChar c, int base) -> int {
        const char16_t u = c.unicode();
        int v = 99;
        if (u >= u'0' && u <= u'9')
            v = u - u'0';
        else if (u >= u'a' && u <= u'f')
            v = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            v = u - u'A' + 10;
        return v < base ? v : -1;
    };

    if (text.startsWith(u"0x", Qt::CaseInsensitive) || text.startsWith(u'$')) {
        const QStringView digits = text.sliced(text.front() == u'$' ? 1 : 2);
        if (digits.isEmpty())
            return std::nullopt;
        quint64 value = 0;
        for (QChar c : digits) {
            const int d = digitValue(c, 16);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + quint64(d);
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // A hexadecimal number is the 32-bit pattern: $FFFFFFFF is -1.
        return int(quint32(value));
    }

    bool negative = false;
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c, 10);
        if (d < 0)
            return std::nullopt;
        value = value * 10 + quint64(d);
        if (value > limit)
            return std::nullopt;
    }
    return negative ? int(-qint64(value)) : int(value);
}

} // namespace profile

namespace {

// The file that path stands for: path itself, or else a file of its folder whose name differs only in case.
QString onDisk(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return path;
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return path;
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

TIniFile::TIniFile(QString aFileName) : m_fileName(std::move(aFileName)) {}

QString TIniFile::ReadString(const QString& aSection, const QString& aIdent, const QString& aDefault) const
{
    const std::optional<QByteArray> bytes = readAll(onDisk(m_fileName));
    if (!bytes)
        return aDefault;
    return profile::readValue(*bytes, aSection, aIdent).value_or(aDefault);
}

int TIniFile::ReadInteger(const QString& aSection, const QString& aIdent, int aDefault) const
{
    const std::optional<QByteArray> bytes = readAll(onDisk(m_fileName));
    if (!bytes)
        return aDefault;
    const std::optional<QString> text = profile::readValue(*bytes, aSection, aIdent);
    if (!text)
        return aDefault;
    return profile::parseInteger(*text).value_or(aDefault);
}

void TIniFile::WriteString(const QString& aSection, const QString& aIdent, const QString& aValue)
{
    const auto refused = [this] { return Error(QStringLiteral("Unable to write to %1").arg(m_fileName)); };

    QString path = onDisk(m_fileName);
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link stays; its target gets the new text.
        path = info.canonicalFilePath();
        if (path.isEmpty())
            path = info.symLinkTarget();
    }

    QByteArray current;
    if (QFileInfo::exists(path)) {
        std::optional<QByteArray> bytes = readAll(path);
        if (!bytes)
            throw refused();
        current = std::move(*bytes);
    }
    const std::optional<QByteArray> updated = profile::writeValue(current, aSection, aIdent, aValue);
    if (!updated || !replaceFile(path, *updated))
        throw refused();
}

void TIniFile::WriteInteger(const QString& aSection, const QString& aIdent, int aValue)
{
    WriteString(aSection, aIdent, QString::number(aValue));
}

} // namespace platform
