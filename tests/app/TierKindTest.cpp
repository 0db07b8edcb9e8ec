/*
 * Drives the two tier drop-downs with the keyboard and checks that the chosen kind reaches the
 * collected inputs, the written script, the trial arithmetic and the checks on entry and
 * generation. A test hands a line of space-separated steps to steps(), which passes the two steps
 * for choosing a kind to choose() and leaves the rest to the fixture. The window f, the folder
 * m_dir and the recorded dialogs m_dialogs carry their state from one step to the next, so the
 * order of the steps matters. An answer to a dialog is queued before the action that opens it.
 */
#include "rules/ScriptInputsReader.h"
#include "tests/app/WindowTest.h"

// The choice between the two kinds of tier on each rule page, driven as an operator does: the choice
// picked from its drop-down, the tiers typed, 生成阶梯 and 打开阶梯… on the real window.
class TierKindTest : public WindowTest {
    Q_OBJECT
private slots:
    void choicesStartAtTheDefault();
    void progressiveWrittenAndOpenedAgain_data();
    void progressiveWrittenAndOpenedAgain();
    void trialShowsBothKinds_data();
    void trialShowsBothKinds();
    void entryRefusedWhenTheSidesDiffer();
    void overlappingBandsAreNotWritten();
    void enterWalksThroughTheChoice_data();
    void enterWalksThroughTheChoice();

private:
    void choose(QComboBox* c, const QString& item);
    void steps(const QString& script);
};

// Tabs to the choice, as the keyboard reaches it after its page's rules, and walks to the item with the
// arrow keys.
void TierKindTest::choose(QComboBox* c, const QString& item)
{
    // Clicking the rule list of the same page puts the focus just before the drop-down, so a
    // single Tab has to land on it; a control slipped in between would fail the comparison below.
    click(c == f->cbbTierKind ? static_cast<QWidget*>(f->lstRules) : f->lstCardSaleRule);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), c);
    const int row = c->findText(item);
    // This check also keeps the loops below finite: with row at -1 the second one would press Up
    // for ever, since the index stops at 0.
    QVERIFY(row >= 0);
    while (c->currentIndex() < row)
        QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > row)
        QTest::keyClick(c, Qt::Key_Up);
    QCOMPARE(c->currentText(), item);
}

// The fixture's steps and "count:KIND" and "cards:KIND": the kind chosen on that page.
void TierKindTest::steps(const QString& script)
{
    // The split is on spaces, so a step can't hold one itself.
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(u"count:") || step.startsWith(u"cards:")) {
            const bool card = step.startsWith(u"cards:");
            showPage(card ? 1 : 0);
            choose(card ? f->cbbCardTierKind : f->cbbTierKind, step.section(u':', 1));
        } else {
            // The class name is needed: this method hides the fixture's, and a plain steps(step)
            // would call itself without end.
            WindowTest::steps(step);
        }
        // A failed check inside a helper returns only from that helper, so the loop has to stop by
        // itself or later steps would run on a wrong state.
        if (QTest::currentTestFailed())
            return;
    }
}

// The order of the items matters beyond this test: index 0 goes with TierKind::Reached, and the
// tests below compare the drop-down's index with the number of the kind.
void TierKindTest::choicesStartAtTheDefault()
{
    for (QComboBox* c : {f->cbbTierKind, f->cbbCardTierKind}) {
        QCOMPARE(c->count(), 2);
        QCOMPARE(c->itemText(0), QStringLiteral("按达到的档全额计算"));
        QCOMPARE(c->itemText(1), QStringLiteral("超额累进"));
        QCOMPARE(c->currentIndex(), 0);
        QVERIFY(!c->isEditable());
    }
    QCOMPARE(f->lblTierKind->text(), QStringLiteral("计算方式"));
    QCOMPARE(f->lblCardTierKind->text(), QStringLiteral("计算方式"));
    const ScriptInputs in = f->scriptInputs();
    QCOMPARE(in.countKind, RuleLines::TierKind::Reached);
    QCOMPARE(in.cardKind, RuleLines::TierKind::Reached);
}

void TierKindTest::progressiveWrittenAndOpenedAgain_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("countKind");
    QTest::addColumn<int>("cardKind");
    // The trailing space lets a row append its own steps. The count bands meet without sharing a
    // number, 1 to 99 and 100 upwards, which 超额累进 requires.
    const QString tiers = QStringLiteral("if:足疗 cal:足疗 rule:>=/1/</100/6 rule:>=/100/8 "
                                         "card:>=/5000/</10000/0.03 card:>=/10000/0.05 ");
    // The two numbers are the kinds expected on the count page and the card page, 1 for 超额累进; they
    // are compared both with the enum's value and with the drop-down's index.
    QTest::newRow("both pages") << tiers + "count:超额累进 cards:超额累进 generate" << 1 << 1;
    QTest::newRow("count page") << tiers + "count:超额累进 generate" << 1 << 0;
    QTest::newRow("card page") << tiers + "cards:超额累进 generate" << 0 << 1;
    QTest::newRow("chosen and chosen back") << tiers + "count:超额累进 count:按达到的档全额计算 generate" << 0 << 0;
}

void TierKindTest::progressiveWrittenAndOpenedAgain()
{
    QFETCH(QString, steps);
    QFETCH(int, countKind);
    QFETCH(int, cardKind);
    // this-> is needed because QFETCH has just declared a local string named steps.
    this->steps(steps);
    const QByteArray written = m_dir->read(QStringLiteral("阶梯.txt"));
    QVERIFY(!written.isEmpty());
    // Taken before the choices are reset below, because this is the state that the opened file has
    // to restore.
    const ScriptInputs before = f->scriptInputs();
    QCOMPARE(int(before.countKind), countKind);
    QCOMPARE(int(before.cardKind), cardKind);
    QCOMPARE(ScriptInputsReader::fromBytes(written, 936), before);
    // In the upper tier only the clocks past 99 earn 8, and the lower band is worth 99 × 6 = 594:
    // 150 clocks give 594 + 51 × 8 = 1002. The comparison works both ways, so the statement must
    // be absent when the count page keeps the default.
    QCOMPARE(written.contains(ScriptFile::encode(QStringLiteral("VarSumDeduct := 594 + ( VarClock - 99) * (8);"), 936)),
             countKind == 1);

    // Back to the default on both pages, then the file opened again brings the choices back.
    showPage(0);
    choose(f->cbbTierKind, QStringLiteral("按达到的档全额计算"));
    showPage(1);
    choose(f->cbbCardTierKind, QStringLiteral("按达到的档全额计算"));
    m_dialogs->setNextChoice(1); // 不生成
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    QCOMPARE(f->scriptInputs(), before);
    QCOMPARE(f->cbbTierKind->currentIndex(), countKind);
    QCOMPARE(f->cbbCardTierKind->currentIndex(), cardKind);
    QVERIFY(!f->isModified());
}

void TierKindTest::trialShowsBothKinds_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("arithmetic");
    QTest::addColumn<QString>("kinds");
    const QString count = QStringLiteral("if:足疗 cal:足疗 rule:>=/1/</100/6 rule:>=/100/8 ");
    QTest::newRow("count, progressive")
        << count + "count:超额累进" << "足疗|次数" << "150" << "算式：99 钟 × 6 + 51 钟 × 8 = 1002"
        << "钟数阶梯现用“超额累进”：99 钟 × 6 + 51 钟 × 8 = 1002；换成“按达到的档全额计算”：150 钟 × 8 = 1200";
    QTest::newRow("count, the default") << count << "足疗|次数" << "150" << "算式：150 钟 × 8 = 1200"
                                        << "钟数阶梯现用“按达到的档全额计算”：150 钟 × 8 = 1200；"
                                           "换成“超额累进”：99 钟 × 6 + 51 钟 × 8 = 1002";
    // Turnover is cut at the limits themselves, where clocks are counted whole: 12000 has 5000
    // between 5000 and 10000 and 2000 above, so 150 + 100 = 250. The first 5000 lie below the
    // lowest tier and earn nothing, while the default kind pays 0.05 on all 12000.
    QTest::newRow("card, progressive")
        << QStringLiteral("card:>=/5000/</10000/0.03 card:>=/10000/0.05 cards:超额累进") << "售卡|业绩" << "12000"
        << "算式：5000 元 × 0.03 + 2000 元 × 0.05 = 250"
        << "售卡阶梯现用“超额累进”：5000 元 × 0.03 + 2000 元 × 0.05 = 250；换成“按达到的档全额计算”：12000 元 × 0.05 = 600";
}

void TierKindTest::trialShowsBothKinds()
{
    QFETCH(QString, steps);
    QFETCH(QString, field);
    QFETCH(QString, figure);
    QFETCH(QString, arithmetic);
    QFETCH(QString, kinds);
    this->steps(steps);
    showPage(2);
    QCoreApplication::processEvents(); // the figure fields follow the categories
    // The field is looked up by its key and may appear only after the page has caught up with the
    // steps; retype() needs a real widget.
    QTRY_VERIFY(f->figureEdit(field));
    retype(f->figureEdit(field), figure);
    QTRY_COMPARE(f->lblArithmetic->text(), arithmetic);
    QTRY_COMPARE(f->lblKinds->text(), kinds);
    QVERIFY(f->lblKinds->isVisible());
}

// The judging side stays at 总钟 throughout; only the calculating side and the kind change, and the
// list carries over from one part to the next.
void TierKindTest::entryRefusedWhenTheSidesDiffer()
{
    steps(QStringLiteral("if:足疗 cal:足疗 count:超额累进 typecal:点钟 rule:>=/1/6"));
    QCOMPARE(entries(f->lstRules), QStringList());
    QVERIFY(!m_dialogs->messages.isEmpty());
    const QString said = m_dialogs->messages.last().text;
    QVERIFY2(said.contains(QStringLiteral("计算参数的钟类要和判断参数相同（现在判断“总钟”，计算“点钟”）")), qPrintable(said));
    // The same sides take the band; "=" marks no stretch and is refused.
    steps(QStringLiteral("typecal:总钟 rule:>=/1/6 rule:=/5/6"));
    // One entry after two tries: the band turned down above is now taken, and the "=" rule has
    // left nothing behind.
    QCOMPARE(entries(f->lstRules), QStringList{QStringLiteral("(总钟>=1)\\总钟\\6")});
    QVERIFY2(m_dialogs->messages.last().text.contains(QStringLiteral("“=”")), qPrintable(m_dialogs->messages.last().text));
    // In the other kind the sides may differ, as ever.
    steps(QStringLiteral("count:按达到的档全额计算 typecal:点钟 rule:>=/10/6"));
    QCOMPARE(entries(f->lstRules).size(), 2);
}

// The kind is chosen after both rules are in the list, so here the overlap has to be caught on
// generating, not on entry.
void TierKindTest::overlappingBandsAreNotWritten()
{
    // Turn 100 in both bands: the other kind writes it (the first tier wins), 超额累进 refuses it.
    steps(QStringLiteral("if:足疗 cal:足疗 rule:>=/1/<=/100/6 rule:>=/100/8 count:超额累进 generate"));
    QVERIFY(m_dir->read(QStringLiteral("阶梯.txt")).isEmpty());
    QVERIFY(!m_dialogs->messages.isEmpty());
    const QString said = m_dialogs->messages.last().text;
    QVERIFY2(said.contains(QStringLiteral("钟数阶梯规则第2行“(总钟>=100)\\总钟\\8”和第1行的档在第 100 钟重叠")),
             qPrintable(said));
    steps(QStringLiteral("count:按达到的档全额计算"));
    m_dialogs->setNextChoice(0); // the warnings' question: write anyway
    steps(QStringLiteral("generate"));
    QVERIFY(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty());
}

void TierKindTest::enterWalksThroughTheChoice_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("count rules to their kind") << 0 << "lstRules" << "cbbTierKind";
    QTest::newRow("card-sale rules to their kind") << 1 << "lstCardSaleRule" << "cbbCardTierKind";
    QTest::newRow("card-sale kind to the check box") << 1 << "cbbCardTierKind" << "chkModelType";
}

void TierKindTest::enterWalksThroughTheChoice()
{
    QFETCH(int, page);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QWidget* focus = enterFrom(page, from);
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), to);
}

QTEST_MAIN(TierKindTest)
#include "TierKindTest.moc"
