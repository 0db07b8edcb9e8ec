#include "platform/XmlDocument.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

#include <pugixml.hpp>
#include <QFile>
#include <QXmlStreamReader>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The encoding named in the XML declaration at the start of bytes; empty when there is none.
// Throws platform::Error for a declaration that is cut off or names no valid encoding.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml") || bytes.size() < 6 || !isXmlSpace(bytes[5]))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        throw Error(QStringLiteral("The XML declaration is not closed"));
    const QByteArrayView decl = bytes.first(end);
    qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    while (at < decl.size() && isXmlSpace(decl[at]))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        throw Error(QStringLiteral("The XML declaration's encoding is malformed"));
    ++at;
    while (at < decl.size() && isXmlSpace(decl[at]))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        throw Error(QStringLiteral("The XML declaration's encoding is malformed"));
    const char quote = decl[at++];
    const qsizetype close = decl.indexOf(quote, at);
    if (close < 0)
        throw Error(QStringLiteral("The XML declaration's encoding is malformed"));
    const QByteArrayView name = decl.sliced(at, close - at);
    // EncName: [A-Za-z] ([A-Za-z0-9._] | '-')*; nothing else reaches iconv.
    bool valid = !name.isEmpty() && name.size() <= 40 && isAsciiLetter(name[0]);
    for (char c : name)
        valid = valid && (isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-');
    if (!valid)
        throw Error(QStringLiteral("The XML declaration names no valid encoding"));
    return name.toByteArray().toUpper();
}

// iconv's name for a declared encoding: Windows reads GB2312 as its code page 936, a superset.
QByteArray iconvName(const QByteArray& declared)
{
    if (declared == "GB2312" || declared == "GB_2312-80" || declared == "CSGB2312")
        return "CP936";
    return declared;
}

// The encoding of bytes (as iconv names it) and where their text begins, past a byte-order mark. A
// byte-order mark, or the zero bytes of UTF-16 and UTF-32 text, decide before any declaration; otherwise
// the declaration does, and UTF-8 when there is none. Throws platform::Error for a malformed declaration.
std::pair<QByteArray, qsizetype> detectEncoding(QByteArrayView bytes)
{
    static const struct {
        const char* start;
        qsizetype length;
        const char* charset;
        qsizetype skip;
    } signatures[] = {
        {"\xEF\xBB\xBF", 3, "UTF-8", 3},
        {"\x00\x00\xFE\xFF", 4, "UTF-32BE", 4},
        {"\xFF\xFE\x00\x00", 4, "UTF-32LE", 4},
        {"\xFE\xFF", 2, "UTF-16BE", 2},
        {"\xFF\xFE", 2, "UTF-16LE", 2},
        {"\x00\x00\x00<", 4, "UTF-32BE", 0},
        {"<\x00\x00\x00", 4, "UTF-32LE", 0},
        {"\x00<", 2, "UTF-16BE", 0},
        {"<\x00", 2, "UTF-16LE", 0},
    };
    for (const auto& s : signatures) {
        if (bytes.startsWith(QByteArrayView(s.start, s.length)))
            return {s.charset, s.skip};
    }
    const QByteArray declared = declaredEncoding(bytes);
    if (declared.isEmpty() || declared == "UTF-8" || declared == "UTF8")
        return {"UTF-8", 0};
    return {iconvName(declared), 0};
}

// Gathers the text and CDATA below a node in document order. pugixml walks the tree without recursion, so
// no depth of nesting can exhaust the stack.
class TextCollector : public pugi::xml_tree_walker {
public:
    std::vector<std::pair<std::string_view, bool>> parts; // the text, and whether it is CDATA

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata)
            parts.emplace_back(node.value(), false);
        else if (node.type() == pugi::node_cdata)
            parts.emplace_back(node.value(), true);
        return true;
    }
};

// The text of bytes, or platform::Error when they are not well-formed XML as a strict reader sees them:
// bytes that are invalid in their encoding, an undeclared entity, a second root element, text after the
// root, ... An entity declaration is refused as well, since nothing is read from outside and no entity is
// expanded.
QString wellFormedText(QByteArrayView bytes)
{
    const auto [charset, skip] = detectEncoding(bytes);
    const std::optional<QString> text = CodePage::decodeStrict(bytes.sliced(skip), charset.constData());
    if (!text)
        throw Error(
            QStringLiteral("Not well-formed XML: bytes that are not %1").arg(QString::fromLatin1(charset)));

    QXmlStreamReader reader(*text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                throw Error(QStringLiteral("Not well-formed XML: entity declarations are not read"));
            break;
        case QXmlStreamReader::EntityReference:
            throw Error(
                QStringLiteral("Not well-formed XML: entity '%1' is not declared").arg(reader.name()));
        default:
            break;
        }
    }
    if (reader.hasError())
        throw Error(QStringLiteral("Not well-formed XML: %1 at line %2")
                        .arg(reader.errorString())
                        .arg(reader.lineNumber()));
    return *text;
}

// All text of element, white space trimmed from its ends as MSXML does; CDATA is never trimmed.
std::string textContent(const pugi::xml_node& element)
{
    TextCollector collector;
    pugi::xml_node node = element;
    node.traverse(collector);
    std::vector<std::pair<std::string_view, bool>>& parts = collector.parts;
    for (auto& [text, cdata] : parts) {
        if (cdata)
            break;
        while (!text.empty() && isXmlSpace(text.front()))
            text.remove_prefix(1);
        if (!text.empty())
            break;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        auto& [text, cdata] = *it;
        if (cdata)
            break;
        while (!text.empty() && isXmlSpace(text.back()))
            text.remove_suffix(1);
        if (!text.empty())
            break;
    }
    std::string out;
    for (const auto& part : parts)
        out.append(part.first);
    return out;
}

} // namespace

struct XmlDocument::Impl {
    pugi::xml_document doc;
};

XmlDocument::XmlDocument() : m_impl(std::make_unique<Impl>()) {}

XmlDocument::~XmlDocument() = default;

void XmlDocument::load(QByteArrayView bytes)
{
    m_impl->doc.reset();
    const QByteArray utf8 = wellFormedText(bytes).toUtf8();
    // Without parse_doctype the parser skips a DOCTYPE whole: no entity is declared, none expanded.
    const pugi::xml_parse_result result = m_impl->doc.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        m_impl->doc.reset();
        throw Error(QStringLiteral("Not well-formed XML: %1 at offset %2")
                        .arg(QString::fromUtf8(result.description()))
                        .arg(result.offset));
    }
}

void XmlDocument::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_impl->doc.reset();
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_impl->doc.reset();
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    load(bytes);
}

std::optional<QString> XmlDocument::selectSingleNodeText(const QString& xpath) const
{
    pugi::xpath_node found;
    try {
        found = m_impl->doc.select_node(xpath.toUtf8().constData());
    } catch (const pugi::xpath_exception& e) {
        throw Error(QStringLiteral("Invalid XPath %1: %2").arg(xpath, QString::fromUtf8(e.what())));
    }
    if (found.attribute())
        return QString::fromUtf8(found.attribute().value());
    const pugi::xml_node node = found.node();
    if (!node)
        return std::nullopt;
    if (node.type() == pugi::node_element || node.type() == pugi::node_document)
        return QString::fromUtf8(textContent(node));
    return QString::fromUtf8(node.value());
}

} // namespace platform
