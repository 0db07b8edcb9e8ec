#pragma once

#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// An XML document read from a file or bytes, in the encoding that it declares (UTF-8 when none; a
// byte-order mark or UTF-16 and UTF-32 zero bytes first). Only well-formed XML is taken, read strictly.
// Nothing outside the bytes is ever read and no entity is expanded: a DOCTYPE without entity declarations
// is skipped, one with them refused. No depth of nesting exhausts the stack.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses bytes in place of the current document. Throws platform::Error when they are not
    // well-formed XML (bytes invalid in their encoding, which are never replaced; an undeclared entity; a
    // second root element or text after the root; ...), declare entities, or declare an encoding that
    // can't be read; the document is then empty.
    void load(QByteArrayView bytes);
    // Reads and parses the file at path; throws platform::Error as load, or when it can't be read.
    void loadFile(const QString& path);

    // The text of the first element that xpath selects from the document root, or nullopt when none
    // does. The text is all descendant text and CDATA, with the white space at its two ends removed
    // (MSXML's text by default). Throws platform::Error for an xpath that isn't valid.
    std::optional<QString> selectSingleNodeText(const QString& xpath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
