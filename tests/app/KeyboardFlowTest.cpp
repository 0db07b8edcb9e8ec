#include "tests/app/WindowTest.h"

#include <QRandomGenerator>

// The keyboard flow of both rule pages: Enter through the fields, the worked example typed in.
class KeyboardFlowTest : public WindowTest {
    Q_OBJECT
private slots:
    void workedExampleTypedAndClicked();
    void tiersWithEnterOnly();
    void enterMovesFocus_data();
    void enterMovesFocus();
    void enterOnPushButtonPressesIt();
    void digitsOnlyEditsRefuseOtherKeys();
    void selectorsCompleteWhatIsTyped_data();
    void selectorsCompleteWhatIsTyped();
    void categoriesAddedAsTyped();
    void workedExampleWithTheKeyboard();
    void randomSessionsWithTheKeyboard();
};

void KeyboardFlowTest::workedExampleTypedAndClicked()
{
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    click(f->edtGoodsCal);
    type(QStringLiteral("足疗"));
    enter();

    click(f->cbbSymbol1);
    type(QStringLiteral(">="));
    click(f->edtIFNum1);
    type(QStringLiteral("10"));
    click(f->cbbSymbol2);
    type(QStringLiteral("<"));
    click(f->edtIFNum2);
    type(QStringLiteral("20"));
    click(f->edtRuleMoney);
    type(QStringLiteral("5"));
    click(f->btnAddRule);

    // Second tier: one bound, the second bound cleared.
    click(f->cbbSymbol2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    click(f->edtIFNum2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    click(f->edtIFNum1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("20"));
    click(f->edtRuleMoney);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("8"));
    click(f->btnAddRule);

    showPage(1);
    click(f->cbbCardSymbol1);
    type(QStringLiteral(">="));
    click(f->edtCardSale1);
    type(QStringLiteral("1000"));
    click(f->edtRebate);
    type(QStringLiteral("0.05"));
    click(f->btnAddCardSaleRule);

    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\8")}));
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")});

    click(f->btnSave);
    QFile expected(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), expected.readAll());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Mavo软件提示"));
    QCOMPARE(m_dialogs->messages[0].flags, platform::MB_ICONINFORMATION);
    // Generation leaves the operator's entries as they were.
    QCOMPARE(f->lstRules->count(), 2);
    QCOMPARE(f->edtRebate->text(), QStringLiteral("0.05"));
}

void KeyboardFlowTest::tiersWithEnterOnly()
{
    click(f->cbbSymbol1);
    type(QStringLiteral(">="));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    type(QStringLiteral("10"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum2); // passes over cbbSymbol2
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);
    enter(); // no amount yet: nothing added, back to the lower bound
    QCOMPARE(f->lstRules->count(), 0);
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    enter();
    enter();
    type(QStringLiteral("5"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    QCOMPARE(f->edtIFNum1->selectedText(), QStringLiteral("10"));
    type(QStringLiteral("20")); // overwrites the selected lower bound
    enter();
    enter();
    type(QStringLiteral("8")); // the amount is selected on arrival, too
    enter();
    QCOMPARE(entries(f->lstRules),
             (QStringList{QStringLiteral("(总钟>=10)\\总钟\\5"), QStringLiteral("(总钟>=20)\\总钟\\8")}));

    showPage(1);
    click(f->cbbCardSymbol1);
    type(QStringLiteral(">"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale1);
    type(QStringLiteral("100"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale2); // passes over cbbCardSymbol2
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRebate);
    type(QStringLiteral("0.1"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale1);
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>100)\\提成比例\\0.1")});
}

void KeyboardFlowTest::enterMovesFocus_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("type selector") << 0 << "cbbType"
                                   << "edtGoodsIF";
    QTest::newRow("category list") << 0 << "lstGoodsListCal"
                                   << "cbbSymbol1";
    QTest::newRow("upper bound") << 0 << "edtIFNum2"
                                 << "edtRuleMoney";
    QTest::newRow("last of page one, over page two") << 0 << "cbbTierKind"
                                                     << "btnSave";
    QTest::newRow("second operator") << 0 << "cbbSymbol2"
                                     << "edtIFNum2";
    QTest::newRow("check box") << 1 << "chkModelType"
                               << "btnSave";
    QTest::newRow("card-sale list") << 1 << "lstCardSaleRule"
                                    << "cbbCardTierKind";
    QTest::newRow("page control") << 1 << "pgcMian"
                                  << "cbbCardSymbol1";
    QTest::newRow("trial page: first figure") << 2 << "pgcMian"
                                              << "edtFigure";
    QTest::newRow("trial page: last figure") << 2 << "edtFigure"
                                             << "lstProblems";
    QTest::newRow("trial page: statements") << 2 << "mmoPreview"
                                            << "btnSave";
}

void KeyboardFlowTest::enterMovesFocus()
{
    QFETCH(int, page);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QWidget* focus = enterFrom(page, from);
    QVERIFY(focus);
    while (focus && focus->objectName() != to && focus != f.get())
        focus = focus->parentWidget();
    QCOMPARE(focus ? focus->objectName() : QString(), to);
}

void KeyboardFlowTest::enterOnPushButtonPressesIt()
{
    f->edtGoodsIF->setText(QStringLiteral("推拿"));
    f->btnAddGoodsIF->setFocus(Qt::OtherFocusReason);
    enter();
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("推拿")});
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsIF);

    f->btnSave->setFocus(Qt::OtherFocusReason);
    enter();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(QApplication::focusWidget(), f->btnSave);
    QVERIFY(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty());
}

void KeyboardFlowTest::digitsOnlyEditsRefuseOtherKeys()
{
    for (QLineEdit* e : {f->edtIFNum1, f->edtIFNum2, f->edtRuleMoney}) {
        click(e);
        type(QStringLiteral("1a-.2 x3"));
        QCOMPARE(e->text(), QStringLiteral("123"));
    }
    showPage(1);
    for (QLineEdit* e : {f->edtCardSale1, f->edtCardSale2}) {
        click(e);
        type(QStringLiteral("-5.0"));
        QCOMPARE(e->text(), QStringLiteral("50"));
    }
    click(f->edtRebate);
    type(QStringLiteral("0.05"));
    QCOMPARE(f->edtRebate->text(), QStringLiteral("0.05"));
}

void KeyboardFlowTest::selectorsCompleteWhatIsTyped_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("completed");
    QTest::newRow("turn type") << "cbbType"
                               << "加"
                               << "加钟";
    QTest::newRow("turn type of the calculation") << "cbbTypeCal"
                                                  << "点"
                                                  << "点钟";
}

// Inline and regardless of case, as an editable combo box completes, from its first use on.
void KeyboardFlowTest::selectorsCompleteWhatIsTyped()
{
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QString, completed);
    auto* c = f->findChild<QComboBox*>(combo);
    QVERIFY(c);
    click(c);
    QTest::keyClick(c->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    type(typed);
    QCOMPARE(c->currentText(), completed);
    QCOMPARE(c->lineEdit()->selectedText(), completed.mid(typed.size()));
}

void KeyboardFlowTest::categoriesAddedAsTyped()
{
    click(f->btnAddGoodsIF); // empty edit: an empty entry
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    click(f->btnAddGoodsIF);
    type(QStringLiteral("足疗")); // the focus is back in the edit
    enter();
    QCOMPARE(entries(f->lstGoodsList),
             (QStringList{QString(), QStringLiteral("足疗"), QStringLiteral("足疗")}));
    QVERIFY(f->edtGoodsIF->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsIF);
    QCOMPARE(f->lstGoodsListCal->count(), 0);
}

// The worked example as the operator enters it with the keyboard alone: Enter through the fields, which
// adding never empties; the open top after the closed first tier is entered by emptying the second number
// and leaving its operator where it is.
void KeyboardFlowTest::workedExampleWithTheKeyboard()
{
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    };
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    key(Qt::Key_Tab); // 添加
    key(Qt::Key_Tab); // the list
    key(Qt::Key_Tab); // the calculation type
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsCal);
    type(QStringLiteral("足疗"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsCal);

    // First tier: 10 to under 20, 5 a turn.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->cbbSymbol1);
    type(QStringLiteral(">="));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    type(QStringLiteral("10"));
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->cbbSymbol2);
    type(QStringLiteral("<"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum2);
    type(QStringLiteral("20"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);
    type(QStringLiteral("5"));
    enter();
    QCOMPARE(f->lstRules->count(), 1);
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    QCOMPARE(f->edtIFNum1->selectedText(), QStringLiteral("10"));

    // Second tier: 20 and more, 8 a turn. The second number emptied, its operator left as it was.
    type(QStringLiteral("20"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum2);
    QCOMPARE(f->edtIFNum2->selectedText(), QStringLiteral("20"));
    key(Qt::Key_Delete);
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);
    type(QStringLiteral("8"));
    enter();
    QCOMPARE(m_dialogs->messages.size(), 0); // no box
    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\8")}));
    // The fields keep what was typed.
    QCOMPARE(f->cbbSymbol2->currentText(), QStringLiteral("<"));
    QCOMPARE(f->edtIFNum1->text(), QStringLiteral("20"));
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("8"));

    // The card-sale tier on the next page: 1000 and more at 0.05.
    key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(f->pgcMian->currentWidget(), f->ts1);
    click(f->cbbCardSymbol1);
    type(QStringLiteral(">="));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale1);
    type(QStringLiteral("1000"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale2);
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRebate);
    type(QStringLiteral("0.05"));
    enter();
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")});
    QCOMPARE(QApplication::focusWidget(), f->edtCardSale1);

    f->btnSave->setFocus(Qt::OtherFocusReason);
    key(Qt::Key_Space);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), testData("worked-example.gbk.txt"));
}

// Plausible sessions, drawn at random but repeatably: ascending tiers on both pages, each closed or open at
// the top, entered with the keyboard as above. None stops at 加入规则, and every tier is the line intended.
void KeyboardFlowTest::randomSessionsWithTheKeyboard()
{
    QRandomGenerator random(27);
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    for (int session = 0; session < 40; ++session) {
        f = std::make_unique<TQuandelForm>();
        f->show();
        QApplication::setActiveWindow(f.get());
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        const bool card = session % 2 == 1;
        showPage(card ? 1 : 0);
        QComboBox* symbol1 = card ? f->cbbCardSymbol1 : f->cbbSymbol1;
        QComboBox* symbol2 = card ? f->cbbCardSymbol2 : f->cbbSymbol2;
        QListWidget* list = card ? f->lstCardSaleRule : f->lstRules;
        const QString lowerOp = random.bounded(2) ? QStringLiteral(">=") : QStringLiteral(">");
        const QString upperOp = random.bounded(2) ? QStringLiteral("<") : QStringLiteral("<=");
        const QString subject = card ? QStringLiteral("售卡业绩") : QStringLiteral("总钟");
        const QString label = card ? QStringLiteral("提成比例") : QStringLiteral("总钟");
        click(symbol1);
        type(lowerOp);
        enter();
        QStringList expected;
        int lower = int(random.bounded(1, 20)) * (card ? 500 : 1);
        QString upperShown; // what the second number shows
        const int tiers = int(random.bounded(2, 6));
        for (int tier = 0; tier < tiers; ++tier) {
            const bool open = tier == tiers - 1 || random.bounded(4) == 0;
            const int upper = lower + int(random.bounded(1, 15)) * (card ? 500 : 1);
            const QString value = card ? QStringLiteral("0.0%1").arg(tier + 1) : QString::number(5 + tier);
            type(QString::number(lower)); // over the lower bound, selected
            if (!open && symbol2->currentText().isEmpty()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), symbol2);
                type(upperOp);
            }
            enter();
            QCOMPARE(QApplication::focusWidget(), card ? f->edtCardSale2 : f->edtIFNum2);
            if (open)
                key(Qt::Key_Delete); // the number emptied, its operator left
            else
                type(QString::number(upper));
            enter();
            type(value);
            enter();
            QCOMPARE(QApplication::focusWidget(), card ? f->edtCardSale1 : f->edtIFNum1);
            const QString first = QStringLiteral("(%1%2%3)").arg(subject, lowerOp).arg(lower);
            expected << first +
                            (open ? QString()
                                  : QStringLiteral("and(%1%2%3)").arg(subject, upperOp).arg(upper)) +
                            u'\\' + label + u'\\' + value;
            lower = upper;
        }
        QVERIFY2(
            m_dialogs->messages.isEmpty(),
            qPrintable(QStringLiteral("session %1: %2").arg(session).arg(m_dialogs->messages.value(0).text)));
        QCOMPARE(entries(list), expected);
        f.reset();
    }
}

QUANDEL_WINDOW_TEST_MAIN(KeyboardFlowTest)

#include "KeyboardFlowTest.moc"
