#include "tools/CheckCommand.h"

#include "app/PayslipPrinter.h"
#include "platform/Error.h"
#include "platform/LateLibrary.h"
#include "rules/Payslip.h"
#include "rules/SchemeChanges.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptInputsReader.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTable.h"
#include "rules/StaffTableFile.h"
#include "script/ScriptReader.h"

#include <algorithm>
#include <QDir>
#include <QFile>

namespace CheckCommand {

namespace {

QByteArray line(const QString& text)
{
    return text.toUtf8() + '\n';
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The problems of one script file, one line each, prefixed by the file: the window's checks for a script
// the builder wrote; for one it didn't write there are no window inputs, so the reader alone decides (what
// it can't read is an error, and that the builder didn't write it is a warning, since the window can't open
// it).
int checkFile(const QString& path, int codePage, Outcome& o)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        o.err += line(QStringLiteral("%1：打不开：%2").arg(shown(path), file.errorString()));
        return Unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        o.err += line(QStringLiteral("%1：读不了：%2").arg(shown(path), file.errorString()));
        return Unreadable;
    }
    const QString prefix = shown(path) + QStringLiteral("：");
    QString text;
    try {
        text = ScriptFile::decode(bytes, codePage);
    } catch (const platform::Error& e) {
        o.out += line(prefix + QStringLiteral("错误：") + e.message()); // bytes not of the code page
        return Errors;
    }
    ScriptInputs in;
    try {
        in = ScriptInputsReader::fromText(text);
    } catch (const platform::Error& notBuilders) {
        ScriptError error;
        if (!ScriptReader::read(text, &error)) {
            o.out += line(prefix + QStringLiteral("错误：阶梯读不懂：") + error.text());
            return Errors;
        }
        o.out += line(prefix + QStringLiteral("警告：") + notBuilders.message() +
                      QStringLiteral("（主程序能运行它，只是生成器不能打开它来修改）"));
        return Warnings;
    }
    int status = Clean;
    for (const ScriptChecks::Problem& p : ScriptChecks::check(in, codePage)) {
        const bool error = p.severity == ScriptChecks::Severity::Error;
        o.out += line(prefix + (error ? QStringLiteral("错误：") : QStringLiteral("警告：")) + p.message);
        status = std::max(status, error ? int(Errors) : int(Warnings));
    }
    return status;
}

// --diff OLD NEW: the changes from the old script's rules to the new one's, one a line, in the words of the
// 生成阶梯 box. Only scripts the builder wrote have rules to compare.
int diff(const QString& oldPath, const QString& newPath, int codePage, Outcome& o)
{
    ScriptInputs sides[2];
    const QString* paths[2] = {&oldPath, &newPath};
    for (int i = 0; i < 2; ++i) {
        QFile file(*paths[i]);
        if (!file.open(QIODevice::ReadOnly)) {
            o.err += line(QStringLiteral("%1：打不开：%2").arg(shown(*paths[i]), file.errorString()));
            return Unreadable;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            o.err += line(QStringLiteral("%1：读不了：%2").arg(shown(*paths[i]), file.errorString()));
            return Unreadable;
        }
        try {
            sides[i] = ScriptInputsReader::fromBytes(bytes, codePage);
        } catch (const platform::Error& e) {
            o.err += line(shown(*paths[i]) + QStringLiteral("：") + e.message() +
                          QStringLiteral("（--diff 只比较阶梯生成器写出的脚本）"));
            return Errors;
        }
    }
    const SchemeChanges changes = SchemeChanges::between(sides[0], sides[1]);
    for (const QString& l : changes.lines())
        o.out += line(l);
    return changes.paysSame() ? SamePay : PayDiffers;
}

struct TableArgs {
    QString script, figures, compare, out, sheet, slips, slipsFolder, title;
};

int table(const TableArgs& a, int codePage, Outcome& o)
{
    StaffScript script, old;
    StaffFigures figures;
    // A file that isn't there or can't be read is 3; one that is read and refused is 2.
    for (const QString* path : {&a.script, &a.figures, &a.compare}) {
        if (path->isEmpty())
            continue;
        QFile f(*path);
        if (!f.open(QIODevice::ReadOnly)) {
            o.err += line(QStringLiteral("%1：打不开：%2").arg(shown(*path), f.errorString()));
            return Unreadable;
        }
    }
    // A library loaded at first use that is missing is the machine's fault, not the file's: 3, unprefixed.
    const QString prefix = shown(a.figures) + QStringLiteral("：");
    try {
        try {
            script = StaffScript::fromFile(a.script, codePage); // its errors name the file
            if (!a.compare.isEmpty())
                old = StaffScript::fromFile(a.compare, codePage);
        } catch (const platform::LibraryMissing&) {
            throw;
        } catch (const platform::Error& e) {
            o.err += line(e.message());
            return Errors;
        }
        try {
            figures = StaffFigures::fromFile(a.figures, codePage, a.sheet);
            const StaffTable t = StaffTable::build(figures, script, a.compare.isEmpty() ? nullptr : &old);
            const bool slips = !a.slips.isEmpty() || !a.slipsFolder.isEmpty();
            if (!a.out.isEmpty())
                StaffTableFile::write(t, a.out);
            else if (!slips)
                o.out += StaffTableFile::csv(t, false);
            o.err += line(prefix + t.summary());
            if (slips && t.rows().isEmpty()) {
                o.err += line(prefix + QStringLiteral("没有员工，没有写明细单。"));
            } else if (slips) {
                const QList<Payslip> list =
                    Payslip::of(t, a.title.isEmpty() ? QStringLiteral("提成明细") : a.title);
                if (!a.slips.isEmpty()) {
                    PayslipPrinter::exportPdf(list, a.slips);
                    o.err += line(QStringLiteral("%1：%2 张提成明细单").arg(shown(a.slips)).arg(list.size()));
                }
                if (!a.slipsFolder.isEmpty()) {
                    const QStringList files = PayslipPrinter::exportFolder(list, a.slipsFolder);
                    o.err += line(QStringLiteral("%1：%2 个 PDF，每人一个")
                                      .arg(shown(a.slipsFolder))
                                      .arg(files.size()));
                }
            }
        } catch (const platform::LibraryMissing&) {
            throw;
        } catch (const platform::Error& e) {
            o.err += line(prefix + e.message());
            return Errors;
        }
    } catch (const platform::LibraryMissing& e) {
        o.err += line(e.message());
        return Unreadable;
    }
    return Clean;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "用法：quandel-check 阶梯文件…\n"
        "      quandel-check 阶梯文件 --figures 员工数字.csv|员工数字.xlsx [--sheet 工作表] [--compare "
        "现行阶梯文件]\n"
        "                    [--out 结果.csv|结果.xlsx] [--slips 明细单.pdf] [--slips-folder 文件夹] "
        "[--title "
        "标题]\n"
        "      quandel-check --diff 旧阶梯文件 新阶梯文件\n"
        "\n"
        "检查阶梯文件，每个问题一行，以文件名开头，措辞与生成器窗口相同。\n"
        "退出状态：0 没有问题，1 只有警告，2 有错误，3 文件不存在或读不了。\n"
        "生成器没有写过、但读得懂的阶梯：报一个警告；读不懂的：报错误（注明行和列）。\n"
        "\n"
        "--figures  用员工数字（CSV，UTF-8 或 GBK；或 Excel 工作簿 "
        ".xlsx）算每名员工的阶梯提成、阶梯点钟提成、\n"
        "           适用的档和算式，最后一行“合计”。\n"
        "--sheet    读工作簿里这个名字的工作表（不给时读第一个）。\n"
        "--compare  同时算现行阶梯（旧），列出现行提成、新提成和“差额”（新减旧）。\n"
        "--out      写入文件（.xlsx 为 Excel 工作簿，其余为带 BOM 的 UTF-8 CSV）；不给时以 CSV "
        "写到标准输出。\n"
        "           提成保留四位小数。退出状态：0 表已写出，2 表被拒绝（非数字、多出的格、缺少的列），3 "
        "文件读不了\n"
        "           或缺少要用的库（会说出要装的软件包）。\n"
        "--slips    把每名员工的提成明细单写成一个 A4 PDF（一页几张，中间有裁剪线）。\n"
        "--slips-folder  每名员工一个 PDF，写进这个文件夹，文件名取自工号、姓名等列。\n"
        "--title    明细单的标题，如“2027年1月 提成明细”（不给时为“提成明细”）。\n"
        "           给了 --slips 或 --slips-folder 而没有 --out 时，标准输出不写表。\n"
        "--diff     列出从旧阶梯到新阶梯的改动，每条一行，措辞与“生成阶梯”的提示相同。\n"
        "           退出状态：0 两个阶梯提成的算法相同，1 有不同，2 不是生成器写出的阶梯，3 文件读不了。\n"
        "\n"
        "Usage: quandel-check SCRIPT…\n"
        "       quandel-check SCRIPT --figures STAFF.csv|STAFF.xlsx [--sheet NAME] [--compare OLD_SCRIPT]\n"
        "                     [--out RESULT.csv|RESULT.xlsx] [--slips SLIPS.pdf] [--slips-folder DIR] "
        "[--title "
        "TITLE]\n"
        "       quandel-check --diff OLD_SCRIPT NEW_SCRIPT\n"
        "\n"
        "Checks commission scripts and prints each problem on one line, prefixed by the file, worded as the\n"
        "builder's window words it. Exit status: 0 none, 1 warnings only, 2 errors, 3 unreadable or missing "
        "file.\n"
        "A script the builder didn't write but that reads is one warning; one that doesn't read is an "
        "error.\n"
        "\n"
        "--figures  runs the script on every staff member of a CSV file (UTF-8 or the code page, GBK by "
        "default)\n"
        "           or an Excel workbook (.xlsx): the figures, 阶梯提成, 阶梯点钟提成, the tier that applied "
        "and\n"
        "           the arithmetic (算式), then a total row 合计.\n"
        "--sheet    reads the workbook's sheet NAME (default: the first sheet).\n"
        "--compare  also runs OLD_SCRIPT: old, new and 差额 (new minus old) per member and in total.\n"
        "--out      writes RESULT (.xlsx: an Excel workbook, else CSV in UTF-8 with its mark) instead of CSV "
        "to\n"
        "           standard output. Commissions keep four decimals. Exit status: 0 table written, 2 table\n"
        "           refused (bad cell, extra cell, missing field), 3 unreadable or missing file, or a "
        "library\n"
        "           that is needed missing (the package to install is named).\n"
        "--slips    writes every member's payslip (提成明细单) to one A4 PDF, several to a page with cut "
        "lines.\n"
        "--slips-folder  writes one PDF per member into DIR, named from the identifying columns (工号, "
        "姓名).\n"
        "--title    the payslips' title (default 提成明细). With --slips or --slips-folder and no --out,\n"
        "           nothing goes to standard output. No display is needed.\n"
        "--diff     prints the changes from OLD_SCRIPT's rules to NEW_SCRIPT's, one a line, in the words of\n"
        "           the 生成阶梯 box. Exit status: 0 both pay the same way, 1 they differ, 2 a script the\n"
        "           builder didn't write, 3 unreadable or missing file.\n"
        "Output is UTF-8; errors go to standard error.\n");
}

Outcome run(const QStringList& args, int codePage)
{
    Outcome o;
    try {
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            o.out = usage().toUtf8();
            return o;
        }
        if (args.contains(QStringLiteral("--diff"))) {
            QStringList files = args;
            files.removeOne(QStringLiteral("--diff"));
            if (files.size() != 2 || std::any_of(files.begin(), files.end(),
                                                 [](const QString& a) { return a.startsWith(u"--"); })) {
                o.err += line(QStringLiteral("--diff 后面要跟两个阶梯文件：旧的和新的。--help 看用法。"));
                o.status = Errors;
                return o;
            }
            o.status = diff(files[0], files[1], codePage, o);
            return o;
        }
        QStringList files;
        TableArgs t;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            QString* option = a == u"--figures"        ? &t.figures
                              : a == u"--compare"      ? &t.compare
                              : a == u"--out"          ? &t.out
                              : a == u"--sheet"        ? &t.sheet
                              : a == u"--slips"        ? &t.slips
                              : a == u"--slips-folder" ? &t.slipsFolder
                              : a == u"--title"        ? &t.title
                                                       : nullptr;
            if (option) {
                if (i + 1 >= args.size() || !option->isEmpty()) {
                    o.err +=
                        line(QStringLiteral("%1 后面要跟一个文件（只能给一次）。--help 看用法。").arg(a));
                    o.status = Errors;
                    return o;
                }
                *option = args[++i];
            } else if (a.startsWith(u"--")) {
                o.err += line(QStringLiteral("不认识的选项 %1。--help 看用法。").arg(a));
                o.status = Errors;
                return o;
            } else {
                files << a;
            }
        }
        if (files.isEmpty() ||
            ((!t.compare.isEmpty() || !t.out.isEmpty() || !t.sheet.isEmpty() || !t.slips.isEmpty() ||
              !t.slipsFolder.isEmpty() || !t.title.isEmpty()) &&
             t.figures.isEmpty()) ||
            (!t.figures.isEmpty() && files.size() != 1)) {
            o.err += usage().toUtf8();
            o.status = Errors;
            return o;
        }
        if (!t.figures.isEmpty()) {
            t.script = files.first();
            o.status = table(t, codePage, o);
            return o;
        }
        for (const QString& f : files)
            o.status = std::max(o.status, checkFile(f, codePage, o));
    } catch (const std::exception& e) {
        o.err += line(QStringLiteral("出错：") + QString::fromUtf8(e.what()));
        o.status = std::max(o.status, int(Errors));
    }
    return o;
}

} // namespace CheckCommand
