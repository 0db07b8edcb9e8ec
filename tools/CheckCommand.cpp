#include "tools/CheckCommand.h"

#include "platform/Error.h"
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
    const QString text = ScriptFile::decode(bytes, codePage);
    const QString prefix = shown(path) + QStringLiteral("：");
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
    QString script, figures, compare, out;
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
    try {
        script = StaffScript::fromFile(a.script, codePage);
        if (!a.compare.isEmpty())
            old = StaffScript::fromFile(a.compare, codePage);
        figures = StaffFigures::fromFile(a.figures, codePage);
    } catch (const platform::Error& e) {
        o.err += line(e.message());
        return Errors;
    }
    try {
        const StaffTable t = StaffTable::build(figures, script, a.compare.isEmpty() ? nullptr : &old);
        if (a.out.isEmpty())
            o.out += StaffTableFile::csv(t, false);
        else
            StaffTableFile::write(t, a.out);
        o.err += line(shown(a.figures) + QStringLiteral("：") + t.summary());
    } catch (const platform::Error& e) {
        o.err += line(shown(a.figures) + QStringLiteral("：") + e.message());
        return Errors;
    }
    return Clean;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "用法：quandel-check 阶梯文件…\n"
        "      quandel-check 阶梯文件 --figures 员工数字.csv [--compare 现行阶梯文件] [--out "
        "结果.csv|结果.xlsx]\n"
        "      quandel-check --diff 旧阶梯文件 新阶梯文件\n"
        "\n"
        "检查阶梯文件，每个问题一行，以文件名开头，措辞与生成器窗口相同。\n"
        "退出状态：0 没有问题，1 只有警告，2 有错误，3 文件不存在或读不了。\n"
        "生成器没有写过、但读得懂的阶梯：报一个警告；读不懂的：报错误（注明行和列）。\n"
        "\n"
        "--figures  用员工数字（CSV，UTF-8 或 "
        "GBK）算每名员工的阶梯提成、阶梯点钟提成和适用的档，最后一行“合计”。\n"
        "--compare  同时算现行阶梯（旧），列出现行提成、新提成和“差额”（新减旧）。\n"
        "--out      写入文件（.xlsx 为 Excel 工作簿，其余为带 BOM 的 UTF-8 CSV）；不给时以 CSV "
        "写到标准输出。\n"
        "           提成保留四位小数。退出状态：0 表已写出，2 表被拒绝（非数字、多出的格、缺少的列），3 "
        "文件读不了。\n"
        "--diff     列出从旧阶梯到新阶梯的改动，每条一行，措辞与“生成阶梯”的提示相同。\n"
        "           退出状态：0 两个阶梯提成的算法相同，1 有不同，2 不是生成器写出的阶梯，3 文件读不了。\n"
        "\n"
        "Usage: quandel-check SCRIPT…\n"
        "       quandel-check SCRIPT --figures STAFF.csv [--compare OLD_SCRIPT] [--out "
        "RESULT.csv|RESULT.xlsx]\n"
        "       quandel-check --diff OLD_SCRIPT NEW_SCRIPT\n"
        "\n"
        "Checks commission scripts and prints each problem on one line, prefixed by the file, worded as the\n"
        "builder's window words it. Exit status: 0 none, 1 warnings only, 2 errors, 3 unreadable or missing "
        "file.\n"
        "A script the builder didn't write but that reads is one warning; one that doesn't read is an "
        "error.\n"
        "\n"
        "--figures  runs the script on every staff member of a CSV file (UTF-8 or the code page, GBK by "
        "default):\n"
        "           the figures, 阶梯提成, 阶梯点钟提成 and the tier that applied, then a total row 合计.\n"
        "--compare  also runs OLD_SCRIPT: old, new and 差额 (new minus old) per member and in total.\n"
        "--out      writes RESULT (.xlsx: an Excel workbook, else CSV in UTF-8 with its mark) instead of CSV "
        "to\n"
        "           standard output. Commissions keep four decimals. Exit status: 0 table written, 2 table\n"
        "           refused (bad cell, extra cell, missing field), 3 unreadable or missing file.\n"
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
            QString* option = a == u"--figures"   ? &t.figures
                              : a == u"--compare" ? &t.compare
                              : a == u"--out"     ? &t.out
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
        if (files.isEmpty() || ((!t.compare.isEmpty() || !t.out.isEmpty()) && t.figures.isEmpty()) ||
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
