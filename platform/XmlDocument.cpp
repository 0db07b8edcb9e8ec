#include "platform/XmlDocument.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

#include <pugixml.hpp>
#include <QFile>
#include <string>
#include <string_view>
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

// True when the bytes carry a byte order mark or are UTF-16 / UTF-32 without one: the parser's own
// detection then decides, and any declared encoding gives way to it.
bool hasUnicodeSignature(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return true;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4);
    for (qsizetype i = 0; i < n; ++i)
        if (bytes[i] == '\0')
            return true;
    return false;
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

// Appends the text and CDATA below node, in document order.
void collectText(const pugi::xml_node& node, std::vector<std::pair<std::string_view, bool>>& parts)
{
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
        case pugi::node_pcdata:
            parts.emplace_back(child.value(), false);
            break;
        case pugi::node_cdata:
            parts.emplace_back(child.value(), true);
            break;
        case pugi::node_element:
            collectText(child, parts);
            break;
        default:
            break;
        }
    }
}

// All text of element, white space trimmed from its ends as MSXML does; CDATA is never trimmed.
std::string textContent(const pugi::xml_node& element)
{
    std::vector<std::pair<std::string_view, bool>> parts;
    collectText(element, parts);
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
    // Without parse_doctype the parser skips a DOCTYPE whole: no entity is declared, none expanded.
    constexpr unsigned options = pugi::parse_default;
    pugi::xml_parse_result result;
    if (hasUnicodeSignature(bytes)) {
        result = m_impl->doc.load_buffer(bytes.data(), static_cast<size_t>(bytes.size()), options,
                                         pugi::encoding_auto);
    } else {
        const QByteArray declared = declaredEncoding(bytes);
        if (declared.isEmpty() || declared == "UTF-8" || declared == "UTF8") {
            result = m_impl->doc.load_buffer(bytes.data(), static_cast<size_t>(bytes.size()), options,
                                             pugi::encoding_utf8);
        } else {
            const QByteArray utf8 = CodePage::decode(bytes, iconvName(declared).constData()).toUtf8();
            result = m_impl->doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), options,
                                             pugi::encoding_utf8);
        }
    }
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
