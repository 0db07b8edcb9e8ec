#include "rules/StaffFigures.h"

#include "platform/CodePage.h"
#include "platform/Error.h"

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
    bool header = true;
    QString error; // the first problem; parsing stops at once
};

QString cellText(const void* data, size_t size)
{
    return QString::fromUtf8(static_cast<const char*>(data), qsizetype(size));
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
    bool blank = true;
    for (const QString& cell : cells)
        blank = blank && cell.trimmed().isEmpty();
    if (blank)
        return; // a blank row, or one of commas alone, as Excel writes rows beyond the data
    StaffFigures& f = *c->out;
    if (c->header) {
        c->header = false;
        // Excel ends every row with a comma when a column further right was once used: no name, no column.
        while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            cells[i] = cells[i].trimmed();
            if (cells[i].isEmpty()) {
                c->error = QStringLiteral("第%1行%2列：表头没有列名；每一列都要有名字。")
                               .arg(c->row)
                               .arg(StaffFigures::columnLetter(int(i)));
                return;
            }
            if (cells.indexOf(cells[i]) < i) {
                c->error = QStringLiteral("第%1行%2列：列名“%3”重复了。")
                               .arg(c->row)
                               .arg(StaffFigures::columnLetter(int(i)), cells[i]);
                return;
            }
        }
        f.headers = cells;
        return;
    }
    for (qsizetype i = f.headers.size(); i < cells.size(); ++i)
        if (!cells[i].trimmed().isEmpty()) {
            c->error = QStringLiteral("第%1行%2列：这一行比表头多出一格“%3”（表头只有%4列）。")
                           .arg(c->row)
                           .arg(StaffFigures::columnLetter(int(i)), cells[i].left(40))
                           .arg(f.headers.size());
            return;
        }
    cells.resize(f.headers.size());
    f.rows.append(cells);
    f.rowNumbers.append(c->row);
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

StaffFigures StaffFigures::fromFile(const QString& path, int codePage)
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
    return fromBytes(bytes, codePage);
}
