#include "rules/Payslip.h"
#include "app/PayslipPrinter.h"
#include "app/StaffTableModel.h"
#include "app/StaffTableView.h"
#include "tests/app/WindowTest.h"

#include <QHeaderView>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>

// Payslips (提成明细单) from the staff table, driven as the operator drives it offscreen: one PDF of all
// slips and one PDF per member, read back with poppler's pdftotext; each member's figures and arithmetic on
// their own slip and on nobody else's.
class PayslipTest : public WindowTest {
    Q_OBJECT
private slots:
    void onePdfInTheOrderShown();
    void onePdfPerMember();
    void cancelledWritesNothing();
    void fileNames_data();
    void fileNames();
    void aSlipNeverSplitsAcrossPages();
    void printerTakesTheSameSlips();
    void printedThroughTheSystemsDialog();

private:
    // The staff files, made by Python.
    void prepareFolder() override;
    StaffTableView* openComparedTable();
};

namespace {

// The text of a PDF as poppler reads it, in reading order; page breaks as form feeds.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (l.startsWith(QStringLiteral("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

// What each member's slip must say, hand-computed as in the staff table's tests: old tiers pay 8 from 20
// turns, new 10; 5% of card sales from 1000.
struct Member {
    QString id;
    QStringList says;
};
const QList<Member> kMembers{
    {"0001",
     {"姓名：张三", "25 钟 × 10 + 1200.5 元 × 0.05 = 310.025", "25 钟 × 8 + 1200.5 元 × 0.05 = 260.025",
      "310.0250", "260.0250", "50.0000"}},
    {"0002", {"15 钟 × 5 = 75", "75.0000"}},
    {"0003", {"2000 元 × 0.05 = 100", "100.0000"}},
};

QString withoutBlanks(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// What is wrong with text as member's slip: what it lacks of theirs, or another member's id or arithmetic
// in it; empty when nothing. Blanks and line breaks aside, as the page wraps a line where it must.
QString wrongIn(const QString& slip, const Member& member)
{
    const QString text = withoutBlanks(slip);
    if (!text.contains(QStringLiteral("工号：") + member.id))
        return QStringLiteral("no id ") + member.id;
    for (const QString& s : member.says)
        if (!text.contains(withoutBlanks(s)))
            return QStringLiteral("%1 lacks %2").arg(member.id, s);
    for (const Member& other : kMembers)
        if (other.id != member.id && (text.contains(QStringLiteral("工号：") + other.id) ||
                                      text.contains(withoutBlanks(other.says.first()))))
            return QStringLiteral("%1's slip shows %2's figures").arg(member.id, other.id);
    return {};
}

} // namespace

void PayslipTest::prepareFolder()
{
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3),
                 {QStringLiteral(QUANDEL_STAFF_FILES), QStringLiteral("make"), m_dir->path()});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
}

// The worked example in force, its second tier paying 10 in the window, the staff file imported and the
// table compared.
StaffTableView* PayslipTest::openComparedTable()
{
    m_dir->write(QStringLiteral("阶梯.txt"), testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    f->lstRules->item(1)->setText(QStringLiteral("(总钟>=20)\\总钟\\10"));
    f->pgcMian->setCurrentWidget(f->tsTrial);
    click(f->btnStaffTable);
    StaffTableView* view = f->staffTable;
    if (!QTest::qWaitForWindowExposed(view))
        return nullptr;
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("staff-gbk.csv")));
    click(view->btnImport);
    click(view->btnCompare);
    return view->btnCompare->isChecked() ? view : nullptr;
}

void PayslipTest::onePdfInTheOrderShown()
{
    StaffTableView* view = openComparedTable();
    QVERIFY(view);
    // 工号 sorted descending by clicks on its header: the slips follow.
    QHeaderView* header = view->tblStaff->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    if (header->sortIndicatorOrder() != Qt::DescendingOrder)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    m_dialogs->setNextChoice(1); // 存为一个PDF…
    m_dialogs->setNextInput(QStringLiteral("2027年1月 提成明细"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("明细单")));
    click(view->btnSlips);
    const QString path = m_dir->file(QStringLiteral("明细单.pdf"));
    QVERIFY2(QFile::exists(path), qPrintable(m_dialogs->messages.value(m_dialogs->messages.size() - 1).text));
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("已存为 ") + QDir::toNativeSeparators(path));
    QCOMPARE(m_dialogs->questions.last().buttons.size(), 4);

    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    QCOMPARE(text.count(QStringLiteral("2027年1月 提成明细")), 3);
    // Each slip from its title to the next: one member's alone, in the order shown (0003, 0002, 0001).
    const QStringList slips = text.split(QStringLiteral("2027年1月 提成明细"), Qt::SkipEmptyParts);
    QCOMPARE(slips.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString wrong = wrongIn(slips[i], kMembers[2 - i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u'\n' + slips[i]));
    }
    // Old beside new.
    QVERIFY(text.contains(Payslip::oldHeading()));
    QCOMPARE(pageCount(path), 1);
    // The CJK font travels in the file, as the rule sheet's does.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished(60000));
    const QString listed = QString::fromUtf8(fonts.readAllStandardOutput());
    QVERIFY2(listed.contains(
                 QRegularExpression(QStringLiteral("WenQuanYi\\S*\\s+CID TrueType\\s+Identity-H\\s+yes"))),
             qPrintable(listed));
}

void PayslipTest::onePdfPerMember()
{
    StaffTableView* view = openComparedTable();
    QVERIFY(view);
    const QString folder = m_dir->file(QStringLiteral("每人"));
    m_dialogs->setNextChoice(2); // 每人一个PDF…
    m_dialogs->setNextInput(QStringLiteral("一月"));
    m_dialogs->setNextFileName(folder);
    click(view->btnSlips);
    QVERIFY(m_dialogs->fileRequests.last().folder);
    QCOMPARE(m_dialogs->messages.last().text,
             QStringLiteral("已写出 3 个PDF（每人一个）到 ") + QDir::toNativeSeparators(folder));
    // Named from 工号 and 姓名, made safe: the quotes, the comma's blank and the line break are gone.
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names, QStringList({"0001_张三.pdf", "0002_李四 （夜班）.pdf", "0003_王五, _小王_.pdf"}));
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(QDir(folder).filePath(names[i]));
        const QString wrong = wrongIn(text, kMembers[i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u'\n' + text));
    }
}

void PayslipTest::cancelledWritesNothing()
{
    StaffTableView* view = openComparedTable();
    QVERIFY(view);
    const int before = int(m_dialogs->messages.size());
    m_dialogs->setNextChoice(1);
    m_dialogs->setNextInput(std::nullopt); // the title cancelled
    click(view->btnSlips);
    m_dialogs->setNextChoice(-1); // Escape
    click(view->btnSlips);
    QCOMPARE(m_dialogs->messages.size(), before);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.pdf")}).size(), 0);
}

void PayslipTest::fileNames_data()
{
    QTest::addColumn<QList<QStringList>>("who"); // each slip's identifying values
    QTest::addColumn<QStringList>("names");
    QTest::newRow("id and name") << QList<QStringList>{{"0001", "张三"}} << QStringList{"0001_张三.pdf"};
    QTest::newRow("characters neither system takes")
        << QList<QStringList>{{"a/b\\c:d*e?f\"g<h>i|j", "\t王\r\n五\x01"}}
        << QStringList{"a_b_c_d_e_f_g_h_i_j_王 五_.pdf"};
    QTest::newRow("device names, trailing dots")
        << QList<QStringList>{{"CON"}, {"nul.txt"}, {"张三..."}, {" . "}}
        << QStringList{"_CON.pdf", "_nul.txt.pdf", "张三.pdf", "第5行.pdf"};
    QTest::newRow("the same name twice, case aside")
        << QList<QStringList>{{"Zhang"}, {"zhang"}, {"ZHANG"}}
        << QStringList{"Zhang.pdf", "zhang（2）.pdf", "ZHANG（3）.pdf"};
    QTest::newRow("none: the row") << QList<QStringList>{{"", ""}} << QStringList{"第2行.pdf"};
    QTest::newRow("long names cut") << QList<QStringList>{{QString(200, u'长')}}
                                    << QStringList{QString(80, u'长') + ".pdf"};
}

void PayslipTest::fileNames()
{
    QFETCH(QList<QStringList>, who);
    QFETCH(QStringList, names);
    QList<Payslip> slips;
    for (const QStringList& values : who) {
        Payslip s;
        s.rowNumber = int(slips.size()) + 2;
        for (const QString& v : values)
            s.who.append({QStringLiteral("列"), v, {}, false, false});
        slips.append(s);
    }
    QCOMPARE(Payslip::fileNames(slips), names);
}

// A slip whose tier words run long: several to a page, but each whole on one page.
void PayslipTest::aSlipNeverSplitsAcrossPages()
{
    QList<Payslip> slips;
    for (int i = 0; i < 40; ++i) {
        Payslip s;
        s.title = QStringLiteral("明细");
        s.rowNumber = i + 2;
        s.who.append(
            {QStringLiteral("工号"), QStringLiteral("M%1").arg(i, 3, 10, QChar(u'0')), {}, false, false});
        s.lines.append({QStringLiteral("适用的档"),
                        QString(i % 3 == 0 ? 400 : 20, u'档') + QStringLiteral("尾%1").arg(i),
                        {},
                        false,
                        false});
        s.lines.append(
            {QStringLiteral("提成合计"), QStringLiteral("END%1").arg(i, 3, 10, QChar(u'0')), {}, true, true});
        slips.append(s);
    }
    const QString path = m_dir->file(QStringLiteral("many.pdf"));
    PayslipPrinter::exportPdf(slips, path);
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    QVERIFY(pageCount(path) > 1);
    QVERIFY(pageCount(path) < 40);
    // Each slip's first and last line on the same page.
    for (int i = 0; i < 40; ++i) {
        int first = -1, last = -1;
        for (int n = 0; n < pages.size(); ++n) {
            if (pages[n].contains(QStringLiteral("M%1").arg(i, 3, 10, QChar(u'0'))))
                first = n;
            if (pages[n].contains(QStringLiteral("END%1").arg(i, 3, 10, QChar(u'0'))))
                last = n;
        }
        QVERIFY2(first >= 0 && first == last,
                 qPrintable(QStringLiteral("slip %1: pages %2 and %3").arg(i).arg(first).arg(last)));
    }
}

// A printer is a paged device as the PDF writer is: the slips set on its own page (A5 here), whole.
void PayslipTest::printerTakesTheSameSlips()
{
    StaffTableView* view = openComparedTable();
    QVERIFY(view);
    const QString path = m_dir->file(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A5));
        PayslipPrinter::render(Payslip::of(view->model().table(), QStringLiteral("明细")), printer);
    }
    const QString text = pdfText(path);
    const QStringList slips = text.split(QStringLiteral("明细"), Qt::SkipEmptyParts);
    QCOMPARE(slips.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString wrong = wrongIn(slips[i], kMembers[i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u'\n' + slips[i]));
    }
}

// 明细单… ▸ 打印…: the system's print dialog (through the print module), the file printer chosen as an
// operator would; every member's slip comes out.
void PayslipTest::printedThroughTheSystemsDialog()
{
    StaffTableView* view = openComparedTable();
    QVERIFY(view);
    const QString path = m_dir->file(QStringLiteral("printed.pdf"));
    testsupport::PrintDialogSeen seen;
    testsupport::answerNextPrintDialog(path, true, seen);
    m_dialogs->setNextChoice(0); // 打印…
    m_dialogs->setNextInput(QStringLiteral("二月 提成明细"));
    click(view->btnSlips);
    QCOMPARE(seen.title, QStringLiteral("打印提成明细单"));
    QVERIFY(seen.fileChosen);
    const QString text = pdfText(path);
    QCOMPARE(text.count(QStringLiteral("二月 提成明细")), 3);
    const QStringList slips = text.split(QStringLiteral("二月 提成明细"), Qt::SkipEmptyParts);
    for (int i = 0; i < 3; ++i) {
        const QString wrong = wrongIn(slips[i], kMembers[i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong + u'\n' + slips[i]));
    }
}

QTEST_MAIN(PayslipTest)
#include "PayslipTest.moc"
