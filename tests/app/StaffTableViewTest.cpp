#include "app/StaffTableView.h"
#include "app/StaffTableModel.h"
#include "tests/app/WindowTest.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTableView>

// The staff table driven as the operator drives it, offscreen: from the trial page, import the staff file,
// change a tier and see the table follow, compare with the script in force, sort, export.
class StaffTableViewTest : public WindowTest {
    Q_OBJECT
private slots:
    void importFollowCompareSortExport();
    void refusedFilesKeepTheTable();
    void largeTableWaitsForAPause();
    void layoutShowsWhatMatters();

private:
    // The staff files, made by Python.
    void prepareFolder() override;
    void openWorkedExample();
    StaffTableView* openStaffTable();
    void import(const QString& name);
    // The cells of the table as shown (sorted), by header.
    QString shown(int row, const QString& header) const;
    int columnOf(const QString& header) const;
};

namespace {

const QString kHelper = QStringLiteral(QUANDEL_STAFF_FILES);

} // namespace

void StaffTableViewTest::prepareFolder()
{
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3), {kHelper, QStringLiteral("make"), m_dir->path()});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
}

// The worked example as the script in force, opened into the window.
void StaffTableViewTest::openWorkedExample()
{
    // The file plays two parts: it is opened for editing here, and it is the script in force that
    // the compare reads later.
    m_dir->write(QStringLiteral("阶梯.txt"), testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    QCOMPARE(f->lstRules->count(), 2);
}

StaffTableView* StaffTableViewTest::openStaffTable()
{
    // The button's page has to be in front, as a click on a hidden page would not be what the
    // operator does.
    f->pgcMian->setCurrentWidget(f->tsTrial);
    click(f->btnStaffTable);
    StaffTableView* view = f->staffTable;
    // A null result stands in for a check, because QVERIFY returns without a value and can't be
    // used in this function. Callers have to test the pointer.
    if (!QTest::qWaitForWindowExposed(view))
        return nullptr;
    return view;
}

void StaffTableViewTest::import(const QString& name)
{
    m_dialogs->setNextFileName(m_dir->file(name));
    click(f->staffTable->btnImport);
}

int StaffTableViewTest::columnOf(const QString& header) const
{
    const QAbstractItemModel* m = f->staffTable->tblStaff->model();
    // Columns are found by header because the compare adds some and so shifts positions; -1 says
    // that the column isn't there.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal) == header)
            return c;
    return -1;
}

QString StaffTableViewTest::shown(int row, const QString& header) const
{
    const QAbstractItemModel* m = f->staffTable->tblStaff->model();
    return m->index(row, columnOf(header)).data().toString();
}

void StaffTableViewTest::importFollowCompareSortExport()
{
    openWorkedExample();
    StaffTableView* view = openStaffTable();
    QVERIFY(view);
    QVERIFY(!view->btnExport->isEnabled());
    import(QStringLiteral("staff-gbk.csv"));
    QCOMPARE(view->tblStaff->model()->rowCount(), 4);
    QVERIFY2(view->lblStatus->text().endsWith(QStringLiteral("3 名员工（GBK）；空白格按 0 计：共 1 格")),
             qPrintable(view->lblStatus->text()));
    QCOMPARE(shown(0, "工号"), "0001");
    QCOMPARE(shown(0, "阶梯提成"), "260.0250");
    QCOMPARE(shown(3, "阶梯提成"), "435.0250");

    // The second tier pays 10: edited in place as the operator does, and the table follows.
    f->pgcMian->setCurrentWidget(f->TabSheet1);
    f->lstRules->setCurrentRow(1);
    f->editSelectedEntry(f->lstRules);
    f->edtRuleMoney->selectAll();
    QTest::keyClicks(f->edtRuleMoney, QStringLiteral("10"));
    click(f->btnAddRule);
    QCOMPARE(f->lstRules->item(1)->text(), QStringLiteral("(总钟>=20)\\总钟\\10"));
    QApplication::processEvents();
    QVERIFY(view->isCurrent());
    QCOMPARE(shown(0, "阶梯提成"), "310.0250");
    QVERIFY(shown(0, "适用的档").startsWith(QStringLiteral("钟数阶梯第2行：总钟 20 钟及以上：每钟 10 元")));

    // Beside the script in force, hand-computed: only 0001 (25 turns) gains, 25 × (10 − 8) = 50.
    click(view->btnCompare);
    QVERIFY(view->btnCompare->isChecked());
    QCOMPARE(shown(0, "现行提成"), "260.0250");
    QCOMPARE(shown(0, "新提成"), "310.0250");
    QCOMPARE(shown(0, "差额"), "50.0000");
    QCOMPARE(shown(1, "差额"), "0.0000");
    QCOMPARE(shown(3, "工号"), "合计");
    QCOMPARE(shown(3, "差额"), "50.0000");

    // Sorted by 差额 with a click on its header, then the other way: the total stays last.
    QHeaderView* header = view->tblStaff->horizontalHeader();
    const int diff = columnOf(QStringLiteral("差额"));
    view->tblStaff->scrollTo(view->tblStaff->model()->index(0, diff));
    QApplication::processEvents();
    const QPoint at(header->sectionViewportPosition(diff) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    const Qt::SortOrder first = header->sortIndicatorOrder();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(header->sortIndicatorSection(), diff);
    QCOMPARE(header->sortIndicatorOrder(),
             first == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    QCOMPARE(shown(descending ? 0 : 2, "工号"), "0001");
    QCOMPARE(shown(3, "工号"), "合计");
    if (descending)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(shown(2, "工号"), "0001");
    QCOMPARE(shown(3, "工号"), "合计");

    // Exported: no ending given, a workbook; read back by openpyxl.
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("结果")));
    click(view->btnExport);
    QCOMPARE(m_dialogs->fileRequests.last().save, true);
    const QString path = m_dir->file(QStringLiteral("结果.xlsx"));
    QVERIFY(QFile::exists(path));
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("已导出 ") + QDir::toNativeSeparators(path));
    QProcess python;
    python.start(QStringLiteral(QUANDEL_PYTHON3), {kHelper, QStringLiteral("read"), path});
    QVERIFY(python.waitForFinished(60000));
    const QJsonArray rows =
        QJsonDocument::fromJson(python.readAllStandardOutput()).object()["rows"].toArray();
    QCOMPARE(rows.size(), 5);
    // In the order shown (by 差额, 0001 last), the total last.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(rows[r + 1].toArray()[0].toArray()[0].toString(), shown(r, "工号"));
    QCOMPARE(rows[3].toArray()[0].toArray()[0].toString(), "0001");
    QCOMPARE(rows[4].toArray()[0].toArray()[0].toString(), "合计");
    QCOMPARE(rows[3].toArray()[8].toArray()[0].toDouble(), 50.0);
}

void StaffTableViewTest::refusedFilesKeepTheTable()
{
    openWorkedExample();
    StaffTableView* view = openStaffTable();
    QVERIFY(view);
    import(QStringLiteral("staff-utf8.csv"));
    QCOMPARE(view->tblStaff->model()->rowCount(), 4);
    const struct {
        const char* file;
        const char* message;
    } refused[] = {{"staff-badcell.csv", "第3行C列（足疗|次数）：“十五”不是数"},
                   {"staff-missing.csv", "缺少阶梯要用的列：“售卡|业绩”"},
                   {"staff-binary.csv", "不是CSV文件"},
                   {"staff-badcell.xlsx", "Sheet1!C5（足疗|次数）：“十五”不是数"},
                   {"staff-old.xls", "这是旧的 Excel 97-2003 工作簿（.xls）"}};
    for (const auto& r : refused) {
        import(QString::fromUtf8(r.file));
        const auto& box = m_dialogs->messages.last();
        QVERIFY2(box.text.contains(QString::fromUtf8(r.message)), qPrintable(box.text));
        QCOMPARE(box.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
        QCOMPARE(view->tblStaff->model()->rowCount(), 4);
        QCOMPARE(shown(0, "阶梯提成"), "260.0250");
    }
    // A script in force that doesn't read is named with its line; the compare stays off.
    m_dir->write(QStringLiteral("阶梯.txt"), "Program X;\r\nbegin\r\n  x := ;\r\nEnd.\r\n");
    click(view->btnCompare);
    QVERIFY(!view->btnCompare->isChecked());
    QVERIFY2(m_dialogs->messages.last().text.startsWith(QStringLiteral("现行阶梯不能对比：")),
             qPrintable(m_dialogs->messages.last().text));
    QVERIFY(m_dialogs->messages.last().text.contains(QStringLiteral("行")));
    QCOMPARE(columnOf(QStringLiteral("差额")), -1);

    // A workbook reads as the CSV file did, "0007" kept; of its two sheets the operator picks one.
    m_dialogs->setNextChoice(0);
    import(QStringLiteral("staff.xlsx"));
    QCOMPARE(m_dialogs->questions.last().buttons, QStringList({"员工", "二月", "取消"}));
    QCOMPARE(view->tblStaff->model()->rowCount(), 4);
    QCOMPARE(shown(2, "工号"), "0007");
    QVERIFY2(view->lblStatus->text().contains(QStringLiteral("3 名员工（工作表“员工”）")),
             qPrintable(view->lblStatus->text()));
    m_dialogs->setNextChoice(1);
    import(QStringLiteral("staff.xlsx"));
    QCOMPARE(shown(1, "工号"), "0012");
    QVERIFY(view->lblStatus->text().contains(QStringLiteral("2 名员工（工作表“二月”）")));
    m_dialogs->setNextChoice(-1); // Escape: nothing read, the table stays
    import(QStringLiteral("staff.xlsx"));
    QCOMPARE(view->tblStaff->model()->rowCount(), 3);
}

// More members than follow every keystroke: the figures say they are out of date until the operator
// pauses.
void StaffTableViewTest::largeTableWaitsForAPause()
{
    openWorkedExample();
    QByteArray csv = "工号,足疗|次数,售卡|业绩\r\n";
    // Ten members more than the limit for live updating. Turn counts run through 0 to 39, and the
    // turnover is quoted because its comma would otherwise start a new column.
    for (int i = 0; i < StaffTableView::kLiveRows + 10; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number(i % 40) + ",\"1,000\"\r\n";
    m_dir->write(QStringLiteral("many.csv"), csv);
    StaffTableView* view = openStaffTable();
    QVERIFY(view);
    import(QStringLiteral("many.csv"));
    // The eleventh extra row is the total.
    QCOMPARE(view->tblStaff->model()->rowCount(), StaffTableView::kLiveRows + 11);
    QVERIFY(view->isCurrent());

    f->lstRules->item(1)->setText(QStringLiteral("(总钟>=20)\\总钟\\10"));
    QApplication::processEvents();
    // Handling the pending events is not enough here, unlike with the small table: the figures
    // stay old until the pause.
    QVERIFY(!view->isCurrent());
    QVERIFY(view->lblStatus->text().startsWith(QStringLiteral("数字未更新")));
    // Polls while the event loop runs, so the test goes on as soon as the figures are new and
    // fails only after ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(view->isCurrent(), 10000);
    // Member 25 (row 27 of the file): 25 turns × 10 + 5% of 1000.
    QCOMPARE(shown(25, "阶梯提成"), "300.0000");
}

// Six members in compare mode, as a new user tried it: the numbers whole and next to the commission, the
// identifying columns in view while the table scrolls sideways, the long tier words in full on hover.
void StaffTableViewTest::layoutShowsWhatMatters()
{
    // In force: the second tier pays 10; the window's rules pay 8: 1000 turns lose 2000.
    m_dir->write(QStringLiteral("阶梯.txt"), testData("worked-example-second-tier-10.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    f->lstRules->item(1)->setText(QStringLiteral("(总钟>=20)\\总钟\\8"));
    m_dir->write(QStringLiteral("six.csv"),
                 "工号,姓名,足疗|次数,售卡|业绩\r\n0001,张三,1000,\"120,000.50\"\r\n"
                 "0002,李四,250,0\r\n0003,王五,25,1200\r\n0004,赵六,0,0\r\n"
                 "0005,钱七,15,999\r\n0006,孙八,5,2000\r\n");
    StaffTableView* view = openStaffTable();
    QVERIFY(view);
    import(QStringLiteral("six.csv"));
    click(view->btnCompare);
    QVERIFY(view->btnCompare->isChecked());
    QApplication::processEvents();
    QCOMPARE(shown(0, "差额"), "-2000.0000");

    const QAbstractItemModel* m = view->tblStaff->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers.indexOf("现行提成"), headers.indexOf("阶梯点钟提成") + 1);
    QCOMPARE(headers.indexOf("差额"), headers.indexOf("新提成") + 1);
    QVERIFY(headers.indexOf("适用的档") > headers.indexOf("差额"));

    // Every number whole, the total's too, and the money in view without scrolling.
    QFont bold = view->tblStaff->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char* h : {"足疗|次数", "售卡|业绩", "阶梯提成", "现行提成", "新提成", "差额"}) {
        const int c = columnOf(QString::fromUtf8(h));
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->index(r, c).data().toString();
            QVERIFY2(view->tblStaff->columnWidth(c) > metrics.horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1 cut: %2").arg(QString::fromUtf8(h), text)));
        }
    }
    const QRect diff = view->tblStaff->visualRect(m->index(0, columnOf("差额")));
    QVERIFY2(diff.right() <= view->tblStaff->viewport()->width(), "差额 off-screen");

    // The long words capped, whole on hover, a part a line.
    const int tier = columnOf("适用的档");
    QVERIFY(view->tblStaff->columnWidth(tier) <= 340);
    const QString tip = m->index(0, tier).data(Qt::ToolTipRole).toString();
    QCOMPARE(tip, m->index(0, tier).data().toString().replace(u'；', "；\n"));
    QVERIFY(tip.contains("售卡阶梯第1行"));

    // Scrolled to the far right: 工号 and 姓名 stay in view over the left edge.
    view->tblStaff->horizontalScrollBar()->setValue(view->tblStaff->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QVERIFY(view->tblStaff->horizontalScrollBar()->value() > 0);
    QCOMPARE(view->tblStaff->frozenColumns(), 2);
    QTableView* frozen = view->tblStaff->frozenView();
    QVERIFY(frozen->isVisible());
    QVERIFY(!frozen->isColumnHidden(0) && !frozen->isColumnHidden(1) && frozen->isColumnHidden(2));
    QCOMPARE(frozen->model()->index(1, 1).data().toString(), "李四");
    QVERIFY(frozen->geometry().left() <= view->tblStaff->verticalHeader()->width() + 2);
    QCOMPARE(frozen->width(), view->tblStaff->columnWidth(0) + view->tblStaff->columnWidth(1));
    QVERIFY(frozen->visualRect(frozen->model()->index(0, 1)).right() <= frozen->viewport()->width());
    // A sort from the frozen header sorts the whole table.
    QHeaderView* header = frozen->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(view->tblStaff->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(shown(6, "工号"), "合计");
}

QTEST_MAIN(StaffTableViewTest)
#include "StaffTableViewTest.moc"
