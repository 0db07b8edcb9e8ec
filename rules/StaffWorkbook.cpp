#include "rules/StaffWorkbook.h"

#include "platform/Error.h"
#include "platform/LateLibrary.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <QHash>
#include <QList>
#include <zip.h>

namespace StaffWorkbook {

namespace {

// The largest part read out of the archive: a staff sheet is some megabytes; a part beyond this is a
// compression bomb, not a staff table.
constexpr zip_uint64_t kMaxPart = 512ull * 1024 * 1024;

// The libzip calls the reader needs. Outside Windows the library is loaded at the first workbook read:
// the window's start has no use for it.
struct Zip {
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_error_code_zip) error_code_zip;
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_open_from_source) open_from_source;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_error) get_error;
    decltype(&::zip_name_locate) name_locate;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_get_error) file_get_error;
};

const Zip& zip()
{
    // Never unloaded, as the workbook writer's library. Built static on Windows.
    static platform::LateLibrary library(QStringLiteral("zip"), QUANDEL_LIBZIP_SOVERSION,
                                         QStringLiteral("读 Excel 工作簿"),
                                         QStringLiteral("libzip%1").arg(QUANDEL_LIBZIP_SOVERSION));
    static const Zip api{
        QUANDEL_LATE_FUNCTION(library, zip_error_init),
        QUANDEL_LATE_FUNCTION(library, zip_error_fini),
        QUANDEL_LATE_FUNCTION(library, zip_error_strerror),
        QUANDEL_LATE_FUNCTION(library, zip_error_code_zip),
        QUANDEL_LATE_FUNCTION(library, zip_source_buffer_create),
        QUANDEL_LATE_FUNCTION(library, zip_source_free),
        QUANDEL_LATE_FUNCTION(library, zip_open_from_source),
        QUANDEL_LATE_FUNCTION(library, zip_discard),
        QUANDEL_LATE_FUNCTION(library, zip_get_error),
        QUANDEL_LATE_FUNCTION(library, zip_name_locate),
        QUANDEL_LATE_FUNCTION(library, zip_stat_index),
        QUANDEL_LATE_FUNCTION(library, zip_fopen_index),
        QUANDEL_LATE_FUNCTION(library, zip_fread),
        QUANDEL_LATE_FUNCTION(library, zip_fclose),
        QUANDEL_LATE_FUNCTION(library, zip_file_get_error),
    };
    return api;
}

const QString kNotWorkbook =
    QStringLiteral("文件是 zip 压缩包，却不是能读的 Excel 工作簿（%1）：不是CSV文件，"
                   "也不是 .xlsx；请在 Excel 里打开它，另存为“Excel 工作簿”或“CSV UTF-8”。");
const QString kPassword =
    QStringLiteral("这个 Excel 工作簿设了密码，读不了：请在 Excel 里打开它，在“文件 ▸ 信息 ▸ "
                   "保护工作簿 ▸ 用密码进行加密”里清除密码后保存，再导入（或另存为 CSV）。");

[[noreturn]] void broken(const QString& why)
{
    throw platform::Error(kNotWorkbook.arg(why));
}

[[noreturn]] void failed(zip_error_t* error)
{
    const int code = zip().error_code_zip(error);
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
        throw platform::Error(kPassword);
    broken(QString::fromUtf8(zip().error_strerror(error)));
}

// The archive, opened over the bytes in memory; discarded (never written) at the end.
class Archive {
public:
    explicit Archive(const QByteArray& bytes) : m_zip(zip())
    {
        zip_error_t error;
        m_zip.error_init(&error);
        const std::unique_ptr<zip_error_t, void (*)(zip_error_t*)> fini(&error, zip().error_fini);
        zip_source_t* source =
            m_zip.source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source)
            failed(&error);
        m_archive = m_zip.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_archive) {
            m_zip.source_free(source); // still ours when the open failed
            failed(&error);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive() { m_zip.discard(m_archive); }

    // Whether the archive holds the part name.
    bool has(const QString& name) const
    {
        return m_zip.name_locate(m_archive, name.toUtf8().constData(), 0) >= 0;
    }

    // The bytes of the part name; throws when it is missing or can't be read.
    QByteArray part(const QString& name) const
    {
        const zip_int64_t index = m_zip.name_locate(m_archive, name.toUtf8().constData(), 0);
        if (index < 0)
            broken(QStringLiteral("缺少 %1").arg(name));
        zip_stat_t stat;
        if (m_zip.stat_index(m_archive, zip_uint64_t(index), 0, &stat) != 0)
            failed(m_zip.get_error(m_archive));
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPart)
            broken(QStringLiteral("%1 太大").arg(name));
        zip_file_t* file = m_zip.fopen_index(m_archive, zip_uint64_t(index), 0);
        if (!file)
            failed(m_zip.get_error(m_archive));
        const std::unique_ptr<zip_file_t, zip_int64_t (*)(zip_file_t*)> owner(
            file, [](zip_file_t* f) { return zip_int64_t(zip().fclose(f)); });
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_uint64_t at = 0;
        while (at < stat.size) {
            const zip_int64_t n = m_zip.fread(file, bytes.data() + at, stat.size - at);
            if (n < 0)
                failed(m_zip.file_get_error(file));
            if (n == 0)
                broken(QStringLiteral("%1 不完整").arg(name));
            at += zip_uint64_t(n);
        }
        return bytes;
    }

private:
    const Zip& m_zip;
    zip_t* m_archive = nullptr;
};

// A part parsed as XML, its text kept whole: a cell of one blank stays one blank.
void parse(pugi::xml_document& doc, const QByteArray& bytes, const QString& name)
{
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        broken(QStringLiteral("%1 第 %2 字节：%3")
                   .arg(name)
                   .arg(result.offset)
                   .arg(QString::fromUtf8(result.description())));
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The element's name without its namespace prefix ("x:c" is "c"): some writers prefix every element.
const char* local(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* name)
{
    return std::strcmp(local(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, name))
            return c;
    return {};
}

// Office's escape for characters XML can't carry: "_x000D_" is a carriage return, "_x005F_" an underscore.
QString unescaped(QString s)
{
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(s).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each run; phonetic guides left out.
QString itemText(const pugi::xml_node& item)
{
    QString s;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t"))
            s += text(c.child_value());
        else if (is(c, "r"))
            s += text(child(c, "t").child_value());
    }
    return unescaped(s);
}

// A part's path from a relationship's target, relative to the folder of the part that names it.
QString resolved(const QString& folder, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".") {
            parts << p;
        }
    }
    return parts.join(u'/');
}

// The relationships of part (its _rels file): id to part path, and type's last word to part path.
struct Relations {
    QHash<QString, QString> byId;
    QHash<QString, QString> byType;
};

Relations relationsOf(const Archive& archive, const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash);
    const QString name = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
                         part.mid(slash + 1) + QStringLiteral(".rels");
    Relations r;
    if (!archive.has(name))
        return r;
    pugi::xml_document doc;
    parse(doc, archive.part(name), name);
    for (pugi::xml_node rel = child(doc, "Relationships").first_child(); rel; rel = rel.next_sibling()) {
        if (!is(rel, "Relationship") || text(rel.attribute("TargetMode").value()) == u"External")
            continue;
        const QString path = resolved(folder, text(rel.attribute("Target").value()));
        r.byId.insert(text(rel.attribute("Id").value()), path);
        const QString type = text(rel.attribute("Type").value());
        r.byType.insert(type.mid(type.lastIndexOf(u'/') + 1), path);
    }
    return r;
}

// A cell reference's column (0-based) and row: "C5" is 2 and 5. False when ref is none.
bool position(const char* ref, int& column, int& row)
{
    int c = 0, r = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p)
        if ((c = c * 26 + (*p - 'A' + 1)) > 16384)
            return false;
    if (p == ref)
        return false;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((r = r * 10 + (*p - '0')) > 1048576)
            return false;
    if (p == digits || *p != '\0' || r == 0)
        return false;
    column = c - 1;
    row = r;
    return true;
}

// A number as Excel shows it in a cell of the general format: at most 15 significant digits, no
// exponent for the sizes staff figures have ("1200.5", "0.3", "13800138000").
QString numberText(const char* value)
{
    char* end = nullptr;
    const double d = std::strtod(value, &end);
    if (end == value || *end != '\0' || !std::isfinite(d))
        return text(value);
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) {
        s = QString::number(d, 'f', std::abs(d) < 1 ? 10 : 0);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

// The workbook's sheets in order: name and part.
struct Sheet {
    QString name;
    QString part;
};

} // namespace

bool isWorkbook(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

void refuseOtherOffice(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return;
    // A workbook with a password is such a compound file around the encrypted .xlsx, whose directory names
    // its stream "EncryptionInfo" in UTF-16LE.
    QByteArray utf16;
    for (const char* c = "EncryptionInfo"; *c; ++c)
        utf16 += QByteArray(1, *c) + '\0';
    if (bytes.contains(utf16))
        throw platform::Error(kPassword);
    throw platform::Error(
        QStringLiteral("这是旧的 Excel 97-2003 工作簿（.xls），读不了：请在 Excel 里打开它，"
                       "另存为“Excel 工作簿（*.xlsx）”或“CSV UTF-8”，再导入。"));
}

namespace {

// The workbook part of archive, its relationships and its sheets in order. Throws as read().
struct Book {
    QString part;
    Relations relations;
    QList<Sheet> sheets;
};

Book bookOf(const Archive& archive)
{
    Book book;
    book.part = relationsOf(archive, QString()).byType.value(QStringLiteral("officeDocument"));
    if (book.part.isEmpty())
        book.part = QStringLiteral("xl/workbook.xml");
    if (!archive.has(book.part)) {
        if (archive.has(QStringLiteral("EncryptedPackage")))
            throw platform::Error(kPassword);
        broken(QStringLiteral("没有工作簿 %1").arg(book.part));
    }
    book.relations = relationsOf(archive, book.part);
    pugi::xml_document doc;
    parse(doc, archive.part(book.part), book.part);
    for (pugi::xml_node s = child(child(child(doc, "workbook"), "sheets"), "sheet"); s;
         s = s.next_sibling()) {
        if (!is(s, "sheet"))
            continue;
        QString id;
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
            const char* colon = std::strchr(a.name(), ':');
            if (colon && std::strcmp(colon, ":id") == 0)
                id = text(a.value());
        }
        book.sheets.append({text(s.attribute("name").value()), book.relations.byId.value(id)});
    }
    if (book.sheets.isEmpty())
        broken(QStringLiteral("没有工作表"));
    return book;
}

} // namespace

QStringList sheetNames(const QByteArray& bytes)
{
    const Archive archive(bytes);
    QStringList names;
    for (const Sheet& s : bookOf(archive).sheets)
        names << s.name;
    return names;
}

StaffFigures read(const QByteArray& bytes, const QString& sheetName)
{
    const Archive archive(bytes);
    const Book book = bookOf(archive);
    const Relations& relations = book.relations;
    const QList<Sheet>& sheets = book.sheets;
    const Sheet* chosen = &sheets.first();
    if (!sheetName.isEmpty()) {
        chosen = nullptr;
        QStringList names;
        for (const Sheet& s : sheets) {
            names << u'“' + s.name + u'”';
            if (!chosen && s.name.compare(sheetName, Qt::CaseInsensitive) == 0)
                chosen = &s; // Excel's sheet names match without regard to case
        }
        if (!chosen)
            throw platform::Error(
                QStringLiteral("工作簿里没有工作表“%1”；它有 %2。").arg(sheetName, names.join(u'、')));
    }
    if (chosen->part.isEmpty() || !archive.has(chosen->part))
        broken(QStringLiteral("工作表“%1”的内容不在里面").arg(chosen->name));

    // Per cell style, the digits a number is padded to when its format is zeros alone ("0000": 工号 7 shown
    // as 0007, as Excel shows it); 0 for any other format.
    QList<int> padding;
    const QString stylesPart = relations.byType.value(QStringLiteral("styles"));
    if (!stylesPart.isEmpty() && archive.has(stylesPart)) {
        pugi::xml_document doc;
        parse(doc, archive.part(stylesPart), stylesPart);
        const pugi::xml_node styles = child(doc, "styleSheet");
        QHash<int, int> zeros; // format id to its digits
        for (pugi::xml_node n = child(child(styles, "numFmts"), "numFmt"); n; n = n.next_sibling()) {
            const QString code = text(n.attribute("formatCode").value());
            if (is(n, "numFmt") && !code.isEmpty() && code.count(u'0') == code.size())
                zeros.insert(n.attribute("numFmtId").as_int(), int(code.size()));
        }
        for (pugi::xml_node xf = child(child(styles, "cellXfs"), "xf"); xf; xf = xf.next_sibling())
            if (is(xf, "xf"))
                padding.append(zeros.value(xf.attribute("numFmtId").as_int(), 0));
    }

    QList<QString> shared;
    const QString sharedPart = relations.byType.value(QStringLiteral("sharedStrings"));
    if (!sharedPart.isEmpty() && archive.has(sharedPart)) {
        pugi::xml_document doc;
        parse(doc, archive.part(sharedPart), sharedPart);
        for (pugi::xml_node si = child(child(doc, "sst"), "si"); si; si = si.next_sibling())
            if (is(si, "si"))
                shared.append(itemText(si));
    }

    StaffFigures f;
    f.encoding = QStringLiteral("工作表“%1”").arg(chosen->name);
    f.sheet = chosen->name;
    pugi::xml_document doc;
    parse(doc, archive.part(chosen->part), chosen->part);
    const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    int lastRow = 0;
    QStringList cells;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (!is(row, "row"))
            continue;
        int rowNumber = lastRow + 1;
        if (const pugi::xml_attribute r = row.attribute("r")) {
            rowNumber = r.as_int();
            if (rowNumber <= lastRow || rowNumber > 1048576)
                broken(QStringLiteral("工作表“%1”的行号 %2 不对").arg(chosen->name, text(r.value())));
        }
        lastRow = rowNumber;
        cells.clear();
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!is(c, "c"))
                continue;
            int column = int(cells.size()), cellRow = rowNumber;
            if (const pugi::xml_attribute r = c.attribute("r")) {
                if (!position(r.value(), column, cellRow) || cellRow != rowNumber || column < cells.size())
                    broken(QStringLiteral("工作表“%1”的格 %2 不对").arg(chosen->name, text(r.value())));
            }
            const char* type = c.attribute("t").value();
            const pugi::xml_node v = child(c, "v");
            const char* value = v.child_value();
            // A formula counts by the value Excel saved with it; one never calculated (written by a program,
            // not yet opened in Excel) has none, or an empty one, and 0 in its place would be a wrong
            // commission. An empty text is a text formula's value.
            if (child(c, "f") && (!v || (!*value && std::strcmp(type, "str") != 0)))
                throw platform::Error(
                    QStringLiteral("%1 是公式，工作簿里却没有存它算出的值：请用 Excel 打开这个工作簿，"
                                   "保存一次，再导入。")
                        .arg(f.cellName(rowNumber, column)));
            QString cell;
            if (std::strcmp(type, "s") == 0) {
                const int index = std::atoi(value);
                if (index < 0 || index >= shared.size())
                    broken(QStringLiteral("格 %1 的文字不在共享文字里").arg(f.cellName(rowNumber, column)));
                cell = shared[index];
            } else if (std::strcmp(type, "inlineStr") == 0) {
                cell = itemText(child(c, "is"));
            } else if (std::strcmp(type, "str") == 0 || std::strcmp(type, "e") == 0 ||
                       std::strcmp(type, "d") == 0) {
                cell = unescaped(text(value)); // a formula's text, an error such as #N/A, a date as written
            } else if (std::strcmp(type, "b") == 0) {
                cell = std::strcmp(value, "1") == 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (*value) {
                cell = numberText(value);
                const int style = c.attribute("s").as_int();
                const int digits = style >= 0 && style < padding.size() ? padding[style] : 0;
                if (digits > 0 && !cell.contains(u'.') && !cell.startsWith(u'-'))
                    cell = cell.rightJustified(digits, u'0');
            }
            cells.resize(column);
            cells.append(cell);
        }
        const QString problem = f.appendRow(cells, rowNumber);
        if (!problem.isEmpty())
            throw platform::Error(problem);
    }
    if (f.headers.isEmpty())
        throw platform::Error(QStringLiteral("工作表“%1”是空的：第1行应是列名（工号、姓名、“足疗|次数”……）。")
                                  .arg(chosen->name));
    return f;
}

} // namespace StaffWorkbook
