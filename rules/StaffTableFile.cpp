#include "rules/StaffTableFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/LateLibrary.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace StaffTableFile {

namespace {

// A cell; text (not a number) guarded so that a spreadsheet shows it as text, never as a formula.
void appendCell(QByteArray& out, const QString& text, bool isText)
{
    const QByteArray bytes = (isText ? StaffFigures::guardedText(text) : text).toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        out += '"';
        out += QByteArray(bytes).replace("\"", "\"\"");
        out += '"';
    } else {
        out += bytes;
    }
}

void appendRow(QByteArray& out, const StaffTable& table, const StaffTable::Row& row)
{
    bool first = true;
    for (const StaffTable::Column& c : table.columns()) {
        if (!first)
            out += ',';
        first = false;
        appendCell(out, table.cellText(row, c), c.kind == StaffTable::Kind::Text);
    }
    out += "\r\n";
}

// The libxlsxwriter calls a workbook needs. Outside Windows the library is loaded at the first workbook,
// since it brings zip and OpenSSL's libcrypto that the window's start has no use for.
struct Xlsx {
    decltype(&::lxw_strerror) strerror;
    decltype(&::workbook_new_opt) new_opt;
    decltype(&::workbook_close) close;
    decltype(&::workbook_add_worksheet) add_worksheet;
    decltype(&::workbook_add_format) add_format;
    decltype(&::format_set_bold) set_bold;
    decltype(&::format_set_num_format) set_num_format;
    decltype(&::worksheet_write_string) write_string;
    decltype(&::worksheet_write_number) write_number;
    decltype(&::worksheet_write_formula_num) write_formula_num;
    decltype(&::worksheet_set_column) set_column;
};

const Xlsx& xlsx()
{
    // Never unloaded: cheap to keep, and a second workbook needs it again. Built static on Windows.
    static platform::LateLibrary library(QStringLiteral("xlsxwriter"), QUANDEL_XLSXWRITER_SOVERSION,
                                         QStringLiteral("导出 Excel 工作簿"),
                                         QStringLiteral("libxlsxwriter%1").arg(QUANDEL_XLSXWRITER_SOVERSION));
    // A throwing initialiser leaves the value unset, so the next call tries again.
    static const Xlsx api{
        QUANDEL_LATE_FUNCTION(library, lxw_strerror),
        QUANDEL_LATE_FUNCTION(library, workbook_new_opt),
        QUANDEL_LATE_FUNCTION(library, workbook_close),
        QUANDEL_LATE_FUNCTION(library, workbook_add_worksheet),
        QUANDEL_LATE_FUNCTION(library, workbook_add_format),
        QUANDEL_LATE_FUNCTION(library, format_set_bold),
        QUANDEL_LATE_FUNCTION(library, format_set_num_format),
        QUANDEL_LATE_FUNCTION(library, worksheet_write_string),
        QUANDEL_LATE_FUNCTION(library, worksheet_write_number),
        QUANDEL_LATE_FUNCTION(library, worksheet_write_formula_num),
        QUANDEL_LATE_FUNCTION(library, worksheet_set_column),
    };
    return api;
}

[[noreturn]] void failed(const char* what, lxw_error error)
{
    throw platform::Error(QStringLiteral("写不出 Excel 工作簿（%1：%2）。")
                              .arg(QString::fromUtf8(what), QString::fromUtf8(xlsx().strerror(error))));
}

void check(const char* what, lxw_error error)
{
    if (error != LXW_NO_ERROR)
        failed(what, error);
}

// Excel's name of a column, "A", "B", …: the formulas name their ranges so.
QByteArray letter(int column)
{
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// The members in the order given, or the table's.
template <typename Each> void forEachRow(const StaffTable& table, const QList<int>& order, Each each)
{
    if (order.isEmpty())
        for (const StaffTable::Row& row : table.rows())
            each(row);
    else
        for (int i : order)
            each(table.rows().at(i));
}

// Where c holds a character that no XML, and so no workbook, may carry (U+FFFE, U+FFFF): its index, or -1.
// The control characters libxlsxwriter writes as Excel's escapes.
qsizetype unwritable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() == 0xFFFE || text[i].unicode() == 0xFFFF)
            return i;
    return -1;
}

// Refuses a table whose text a workbook can't hold, naming the cell as the workbook would number it and the
// member's row in the staff file: a spreadsheet program refuses a sheet with such a character whole.
void refuseUnwritable(const StaffTable& table, const QList<int>& order)
{
    const auto refuse = [](const QString& where, const QString& text, qsizetype at) {
        throw platform::Error(
            QStringLiteral("%1的文字“%2”里有字符 U+%3，Excel 工作簿存不了它（打不开这样的文件）："
                           "请在员工数字文件里改掉它，或导出为 CSV。")
                .arg(where, text.left(40), QString::number(text[at].unicode(), 16).toUpper()));
    };
    const QList<StaffTable::Column>& columns = table.columns();
    for (int c = 0; c < columns.size(); ++c)
        if (const qsizetype at = unwritable(columns[c].header); at >= 0)
            refuse(QStringLiteral("表头 %1%2 格").arg(QString::fromLatin1(letter(c))).arg(1),
                   columns[c].header, at);
    int r = 2;
    forEachRow(table, order, [&](const StaffTable::Row& row) {
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c].kind != StaffTable::Kind::Text)
                continue;
            const QString text = table.cellText(row, columns[c]);
            if (const qsizetype at = unwritable(text); at >= 0)
                refuse(QStringLiteral("%1%2 格（%3，员工数字第%4行）")
                           .arg(QString::fromLatin1(letter(c)))
                           .arg(r)
                           .arg(columns[c].header)
                           .arg(row.rowNumber),
                       text, at);
        }
        ++r;
    });
}

double valueOf(Currency c)
{
    return double(c.raw()) / double(Currency::kScale);
}

} // namespace

QByteArray csv(const StaffTable& table, bool mark, const QList<int>& order)
{
    QByteArray out;
    if (mark)
        out += platform::CodePage::utf8Mark;
    bool first = true;
    for (const StaffTable::Column& c : table.columns()) {
        if (!first)
            out += ',';
        first = false;
        appendCell(out, c.header, true);
    }
    out += "\r\n";
    forEachRow(table, order, [&](const StaffTable::Row& row) { appendRow(out, table, row); });
    appendRow(out, table, table.total());
    return out;
}

QByteArray xlsx(const StaffTable& table, const QList<int>& order)
{
    // The library writes only to a named file: it goes to a private folder and is read back.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw platform::Error(
            QStringLiteral("写不出 Excel 工作簿：没有临时文件夹（%1）。").arg(dir.errorString()));
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("staff.xlsx")));
    const QByteArray tmpdir = QFile::encodeName(dir.path());
    const Xlsx& xl = xlsx();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written: ten thousand members stay small
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = xl.new_opt(name.constData(), &options);
    if (!book)
        throw platform::Error(QStringLiteral("写不出 Excel 工作簿：不能创建文件。"));
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> owner(book, [](lxw_workbook* b) {
        if (b)
            xlsx().close(b);
    });
    lxw_worksheet* sheet = xl.add_worksheet(book, "员工提成");
    lxw_format* bold = xl.add_format(book);
    xl.set_bold(bold);
    lxw_format* money = xl.add_format(book);
    xl.set_num_format(money, "0.0000");
    lxw_format* totalMoney = xl.add_format(book);
    xl.set_num_format(totalMoney, "0.0000");
    xl.set_bold(totalMoney);
    lxw_format* text = xl.add_format(book);
    xl.set_num_format(text, "@"); // typed over, "0001" stays text in Excel too

    const QList<StaffTable::Column>& columns = table.columns();
    refuseUnwritable(table, order);
    for (int c = 0; c < columns.size(); ++c) {
        check("表头",
              xl.write_string(sheet, 0, lxw_col_t(c), columns[c].header.toUtf8().constData(), bold));
        // The tiers' words and the arithmetic are long; the rest fits in Excel's usual width and a half.
        const double width = columns[c].kind == StaffTable::Kind::Text && !columns[c].identifying ? 40 : 14;
        xl.set_column(sheet, lxw_col_t(c), lxw_col_t(c), width,
                             columns[c].kind == StaffTable::Kind::Text ? text : nullptr);
    }
    const auto writeRow = [&](lxw_row_t r, const StaffTable::Row& row, bool total) {
        for (int c = 0; c < columns.size(); ++c) {
            const StaffTable::Column& col = columns[c];
            const lxw_col_t x = lxw_col_t(c);
            if (col.kind == StaffTable::Kind::Text) {
                const QString cell = table.cellText(row, col);
                if (!cell.isEmpty())
                    check("文字", xl.write_string(sheet, r, x, cell.toUtf8().constData(),
                                                         total ? bold : text));
            } else if (total) {
                const QByteArray formula =
                    "=SUM(" + letter(c) + "2:" + letter(c) + QByteArray::number(qulonglong(r)) + ")";
                check("合计",
                      xl.write_formula_num(sheet, r, x, formula.constData(),
                                                  col.kind == StaffTable::Kind::Money ? totalMoney : bold,
                                                  valueOf(StaffTable::number(row, col))));
            } else {
                check("数字", xl.write_number(sheet, r, x, valueOf(StaffTable::number(row, col)),
                                                     col.kind == StaffTable::Kind::Money ? money : nullptr));
            }
        }
    };
    lxw_row_t r = 1;
    forEachRow(table, order, [&](const StaffTable::Row& row) { writeRow(r++, row, false); });
    writeRow(r, table.total(), true);

    owner.release();
    check("保存", xl.close(book));
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("写不出 Excel 工作簿：%1").arg(file.errorString()));
    return file.readAll();
}

void write(const StaffTable& table, const QString& path, const QList<int>& order)
{
    const QByteArray bytes = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                                 ? xlsx(table, order)
                                 : csv(table, true, order);
    QString reason;
    if (!platform::replaceFile(path, bytes, &reason))
        throw platform::Error(QStringLiteral("没有写入 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace StaffTableFile
