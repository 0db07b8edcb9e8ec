#include "rules/StaffFigures.h"

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "rules/StaffWorkbook.h"

#include <csv.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

// The largest file read: staff tables are some thousand rows; anything near this is not one.
constexpr qint64 kMaxBytes = 256 * 1024 * 1024;

// What libcsv hands over, row by row. A row's end arrives once per record; with CSV_REPALL_NL every line
// end outside a record arrives too, which is how blank rows keep Excel's numbering.
struct Collector {
    StaffFigures* out = nullptr;
    QStringList cells;
    bool inRecord = false;
    int lastEnd = 0; // the character that ended the last record or blank line
    int row = 0;     // Excel's number of the last row ended
    QString error;   // the first problem; parsing stops at once
};

// A cell's text whole: a byte-order mark that starts it is part of it (the file's own was taken off).
QString cellText(const void* data, size_t size)
{
    const QByteArrayView bytes(static_cast<const char*>(data), qsizetype(size));
    QString text = QString::fromUtf8(bytes);
    if (bytes.startsWith(QByteArrayView(platform::CodePage::utf8Mark)) && !text.startsWith(QChar(0xFEFF)))
        text.prepend(QChar(0xFEFF));
    return StaffFigures::unguardedText(text);
}

void onField(void* data, size_t size, void* context)
{
    auto* c = static_cast<Collector*>(context);
    c->cells.append(data ? cellText(data, size) : QString());
    c->inRecord = true;
}

void endRow(Collector* c)
{
    if (!c->error.isEmpty())
        return;
    ++c->row;
    QStringList cells = std::move(c->cells);
    c->cells = {};
    c->error = c->out->appendRow(std::move(cells), c->row);
}

void onRowEnd(int end, void* context)
{
    auto* c = static_cast<Collector*>(context);
    if (c->inRecord) {
        c->inRecord = false;
        endRow(c);
    } else if (!(end == '\n' && c->lastEnd == '\r')) {
        ++c->row; // a blank line; the LF of a CR LF is the same line end
    }
    c->lastEnd = end;
}

// The text of bytes as UTF-8: UTF-8 as it is (without its mark) when valid, else decoded from codePage.
QByteArray asUtf8(const QByteArray& bytes, int codePage, QString& encoding)
{
    QByteArrayView view(bytes);
    const bool marked = view.startsWith(QByteArrayView(platform::CodePage::utf8Mark));
    if (marked)
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString probe = utf8.decode(view); // decoding is lazy: only the conversion sees the errors
    if (!utf8.hasError()) {
        encoding = QStringLiteral("UTF-8");
        return view.toByteArray();
    }
    if (marked)
        throw platform::Error(
            QStringLiteral("文件以 UTF-8 标记开头，内容却不是有效的 UTF-8 文字：不是CSV文件，"
                           "请在 Excel 里另存为“CSV UTF-8”或“CSV（逗号分隔）”。"));
    const QByteArray charset = platform::CodePage::charsetName(codePage);
    const auto text = platform::CodePage::decodeStrict(view, charset.constData());
    if (!text)
        throw platform::Error(QStringLiteral("文件既不是 UTF-8 文字，也不是代码页 %1 的文字：不是CSV文件，"
                                             "请在 Excel 里另存为“CSV UTF-8”或“CSV（逗号分隔）”。")
                                  .arg(codePage));
    encoding = codePage == 936 ? QStringLiteral("GBK") : QStringLiteral("代码页 %1").arg(codePage);
    return text->toUtf8();
}

} // namespace

namespace {

// Whether text, past any apostrophes, begins as a spreadsheet formula would.
bool formulaLike(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'\'')
        ++at;
    return at < text.size() && QStringView(u"=+-@\t\r").contains(text[at]);
}

} // namespace

QString StaffFigures::guardedText(const QString& text)
{
    return formulaLike(text) ? u'\'' + text : text;
}

QString StaffFigures::unguardedText(const QString& cell)
{
    return cell.startsWith(u'\'') && formulaLike(QStringView(cell).sliced(1)) ? cell.mid(1) : cell;
}

QString StaffFigures::cellName(int row, int column) const
{
    if (sheet.isEmpty())
        return QStringLiteral("第%1行%2列").arg(row).arg(columnLetter(column));
    // Excel quotes a sheet's name that isn't one word: 'March 2027'!C5.
    bool plain = !sheet.isEmpty() && !sheet[0].isDigit();
    for (const QChar ch : sheet)
        plain = plain && (ch.isLetterOrNumber() || ch == u'_' || ch == u'.');
    const QString name = plain ? sheet : u'\'' + QString(sheet).replace(u'\'', QStringLiteral("''")) + u'\'';
    return name + u'!' + columnLetter(column) + QString::number(row);
}

QString StaffFigures::appendRow(QStringList cells, int row)
{
    bool blank = true;
    for (const QString& cell : cells)
        blank = blank && cell.trimmed().isEmpty();
    if (blank)
        return {}; // a blank row, or one of commas alone, as Excel writes rows beyond the data
    if (headers.isEmpty()) {
        // Excel ends every row with a comma when a column further right was once used: no name, no column.
        while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            cells[i] = cells[i].trimmed();
            if (cells[i].isEmpty())
                return QStringLiteral("%1：表头没有列名；每一列都要有名字。").arg(cellName(row, int(i)));
            if (cells.indexOf(cells[i]) < i)
                return QStringLiteral("%1：列名“%2”重复了。").arg(cellName(row, int(i)), cells[i]);
        }
        headers = cells;
        return {};
    }
    for (qsizetype i = headers.size(); i < cells.size(); ++i)
        if (!cells[i].trimmed().isEmpty())
            return QStringLiteral("%1：这一行比表头多出一格“%2”（表头只有%3列）。")
                .arg(cellName(row, int(i)), cells[i].left(40))
                .arg(headers.size());
    cells.resize(headers.size());
    rows.append(std::move(cells));
    rowNumbers.append(row);
    return {};
}

QString StaffFigures::columnLetter(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

StaffFigures StaffFigures::fromBytes(const QByteArray& bytes, int codePage)
{
    if (bytes.contains('\0'))
        throw platform::Error(
            QStringLiteral("文件里有二进制内容：不是CSV文件（Excel 工作簿请先另存为 CSV）。"));
    StaffFigures f;
    const QByteArray text = asUtf8(bytes, codePage, f.encoding);

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL | CSV_APPEND_NULL) != 0)
        throw platform::Error(QStringLiteral("读CSV文件时内存不足。"));
    const std::unique_ptr<csv_parser, decltype(&csv_free)> owner(&parser, &csv_free);
    // Blanks around a cell stay: a name may start with one, and numbers are trimmed where they are read.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });

    Collector c;
    c.out = &f;
    const auto fail = [&] {
        if (!c.error.isEmpty())
            throw platform::Error(c.error);
        if (csv_error(&parser) == CSV_EPARSE)
            throw platform::Error(QStringLiteral("第%1行%2列：引号不成对（引号里的引号要写两个 "
                                                 "\"\"，引号外不能有别的字）：不是有效的CSV。")
                                      .arg(c.row + 1)
                                      .arg(columnLetter(int(c.cells.size()))));
        throw platform::Error(QStringLiteral("读CSV文件时内存不足。"));
    };
    // Fed in pieces, so that a problem stops the reading where it is.
    constexpr qsizetype piece = 64 * 1024;
    for (qsizetype at = 0; at < text.size(); at += piece) {
        const size_t n = size_t(std::min(piece, text.size() - at));
        if (csv_parse(&parser, text.constData() + at, n, onField, onRowEnd, &c) != n || !c.error.isEmpty())
            fail();
    }
    if (csv_fini(&parser, onField, onRowEnd, &c) != 0 || !c.error.isEmpty())
        fail();
    if (f.headers.isEmpty())
        throw platform::Error(QStringLiteral("文件是空的：第1行应是列名（工号、姓名、“足疗|次数”……）。"));
    return f;
}

QStringList StaffFigures::sheetsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
        return {};
    const QByteArray bytes = file.readAll();
    if (!StaffWorkbook::isWorkbook(bytes))
        return {};
    try {
        return StaffWorkbook::sheetNames(bytes);
    } catch (const platform::Error&) {
        return {};
    }
}

StaffFigures StaffFigures::fromFile(const QString& path, int codePage, const QString& sheet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("打不开员工数字文件 %1：%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > kMaxBytes)
        throw platform::Error(QStringLiteral("员工数字文件 %1 太大（超过 256 MB）：不是员工表。")
                                  .arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(QStringLiteral("读不了员工数字文件 %1：%2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (StaffWorkbook::isWorkbook(bytes))
        return StaffWorkbook::read(bytes, sheet);
    StaffWorkbook::refuseOtherOffice(bytes);
    if (!sheet.isEmpty())
        throw platform::Error(
            QStringLiteral("%1 不是 Excel 工作簿，没有工作表“%2”：工作表只用于 .xlsx 文件。")
                .arg(QDir::toNativeSeparators(path), sheet));
    return fromBytes(bytes, codePage);
}
