/*
 * Tests the Quandel window by feeding it mouse clicks and key strokes and then checking its lists,
 * labels, recorded dialogs and the bytes of the script it writes. Before each test, init makes a
 * fresh folder, recording dialogs and a new window, and cleanup takes them down again. Many tests
 * are tables whose rows hold small scripts of words, which run, steps and typeFigures turn into
 * clicks and keys. Keys go to whatever has the focus, so a click or setFocus has to come before
 * type and enter. An answer or file name for a dialog has to be queued before the press that opens
 * the dialog.
 */
#include "app/QuandelFrm.h"
#include "platform/Application.h"
#include "platform/DeploymentSettings.h"
#include "rules/ScriptFile.h"
#include "settings/MavoAppInfoUnt.h"
#include "tests/support/ExeDir.h"
#include "tests/support/NextModal.h"
#include "tests/support/TestDialogs.h"

#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

// Drives the real window as an operator would: mouse clicks and typed keys on the focused control.
class QuandelFormTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every row of a table and not just once for each slot,
    // so a row starts with empty lists and an empty folder whatever the row before it did.
    void init();
    void cleanup();

    void startState();
    void workedExampleTypedAndClicked();
    void tiersWithEnterOnly();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row. The two names must stay in step, since Qt Test pairs them by name.
    void enterMovesFocus_data();
    void enterMovesFocus();
    void enterOnPushButtonPressesIt();
    void digitsOnlyEditsRefuseOtherKeys();
    void selectorsCompleteWhatIsTyped_data();
    void selectorsCompleteWhatIsTyped();
    void categoriesAddedAsTyped();
    void doubleClickDeletesSelectedEntry();
    void failedWriteIsReportedAndChangesNothing();
    void listEdits_data();
    void listEdits();
    void undoAfterAddingFromTheFields();
    void undoShowsItsPage();
    void listMenuOffers_data();
    void listMenuOffers();
    void closePrompt_data();
    void closePrompt();
    void realBoxesSpeakChinese();
    void flatButtonsShowFrameUnderPointer();
    void generationChecks_data();
    void generationChecks();
    void trialPage_data();
    void trialPage();
    void trialProblemsLeadToTheEntry();
    void fileMenuInTheTabRow();
    void openChangeOneTierAndGenerate();
    void ruleSheetExported();
    void ruleSheetStartsInTheScriptFolder();
    void openScript_data();
    void openScript();
    void codePageOfTheDeployment();
    void editReplacesInPlace_data();
    void editReplacesInPlace();
    void editModeEnds_data();
    void editModeEnds();
    void mendsOnAdd_data();
    void mendsOnAdd();
    void problemMenuMends_data();
    void problemMenuMends();
    void trialPageHasRoomForMore();
    void labelsHoldTheirText_data();
    void labelsHoldTheirText();
    void pagesBuiltAfterFirstPaint();
    void pagesReachedBeforeFirstPaint_data();
    void pagesReachedBeforeFirstPaint();

private:
    void click(QWidget* w);
    void type(const QString& text);
    void enter();
    void showPage(int index);
    QStringList entries(const QListWidget* list) const;
    // Returns the texts of the entries it added, so that a test can name them by row number
    // instead of writing them out.
    QStringList fill(QListWidget* list);
    // This one works on a single list by its rows, keys and context menu, while steps below fills
    // the fields and presses the buttons of the whole window.
    void run(QListWidget* list, const QString& script);
    // Gives null when no menu came up, so callers check the result before they use it.
    QMenu* openMenu(QListWidget* list, int row);
    QMenu* openProblemMenu(int row);
    void retype(QWidget* field, const QString& text);
    void steps(const QString& script);
    void typeFigures(const QStringList& figures);
    void startBuildingAfterFirstPaint();

    // Declared in the order they are made in init. Members are destroyed from the last to the
    // first, so the window goes before the dialogs and the folder even if cleanup didn't run.
    std::unique_ptr<testsupport::ExeDir> m_dir;
    std::unique_ptr<testsupport::TestDialogs> m_dialogs;
    std::unique_ptr<TQuandelForm> f;
    QFont m_applicationFont; // before the window was made
};

void QuandelFormTest::init()
{
    // The folder comes first because the window's default script path lies in it, as
    // fileMenuInTheTabRow checks. The dialogs stand ready before the window can ask anything.
    m_dir = std::make_unique<testsupport::ExeDir>();
    m_dialogs = std::make_unique<testsupport::TestDialogs>();
    // Taken before the window's constructor runs. Read afterwards, it would already hold any
    // change the constructor made to the application's font, and the check in startState could not
    // fail.
    m_applicationFont = QApplication::font();
    f = std::make_unique<TQuandelForm>();
    f->show();
    // The helpers send keys to QApplication::focusWidget(), and no widget has the focus until the
    // window is active. Without this wait the first keys of a test would have nowhere to go.
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
}

void QuandelFormTest::cleanup()
{
    // The reverse of the order in init: the window goes while the dialogs and the folder still
    // stand, so anything it does on its way out still finds them.
    f.reset();
    m_dialogs.reset();
    m_dir.reset();
}

void QuandelFormTest::click(QWidget* w)
{
    // An editable drop-down is clicked in its edit part, so that typing can follow and the list
    // doesn't drop down. A drop-down that isn't editable has no line edit, so it can't be passed
    // here.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    // Near the left edge and not in the middle, as a check box may be much wider than its box and
    // text. In an edit the click leaves the cursor somewhere in the text and selects nothing,
    // which is why retype selects all before it types.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

// ASCII as key strokes; Chinese arrives as an input method commits it.
void QuandelFormTest::type(const QString& text)
{
    // Looked up once for the whole text: if a key moved the focus halfway, the rest would still go
    // to the first widget. Use enter between fields.
    QWidget* target = QApplication::focusWidget();
    // In a helper a failed QVERIFY returns from the helper alone. The test that called it runs on,
    // though it is already marked as failed.
    QVERIFY(target);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            // A character beyond the basic plane takes two QChars. For 🌸 n is 2, so both halves go
            // in one commit and i moves on by one more below. Sent one at a time, each half would
            // be an invalid character on its own.
            const qsizetype n = c.isHighSurrogate() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, n));
            QApplication::sendEvent(target, &commit);
            i += n - 1;
        }
    }
}

void QuandelFormTest::enter()
{
    // The focus is looked up again at each call, because Enter itself moves it in this window: two
    // calls in a row usually reach two different controls.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void QuandelFormTest::showPage(int index)
{
    // Turns the page by a click on its tab, so the focus moves as it does for the operator. Index
    // 0 is TabSheet1, 1 is ts1 and 2 is tsTrial.
    QTabBar* bar = f->pgcMian->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(f->pgcMian->currentIndex(), index);
}

QStringList QuandelFormTest::entries(const QListWidget* list) const
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void QuandelFormTest::startState()
{
    QCOMPARE(f->windowTitle(), QStringLiteral("阶梯生成器"));
    QCOMPARE(f->size(), QSize(665, 645));
    QCOMPARE(f->font().pixelSize(), 13);
    QCOMPARE(f->font().families().value(0), QStringLiteral("宋体"));
    // The window's font is its own: message boxes and file dialogs keep the desktop's.
    QCOMPARE(QApplication::font(), m_applicationFont);
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(f->pgcMian->tabText(0), QStringLiteral("钟数阶梯规则"));
    QCOMPARE(f->pgcMian->tabText(1), QStringLiteral("售卡阶梯规则"));
    QCOMPARE(f->pgcMian->tabText(2), QStringLiteral("试算"));
    QCOMPARE(f->pgcMian->count(), 3);
    // Three tabs, each 120 wide and 55 high, starting at 0, 120 and 240. The tab row is therefore
    // used up to 360, which leaves the space before btnSave at 534 for btnFile.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f->pgcMian->tabBar()->tabRect(i), QRect(120 * i, 0, 120, 55));
    QCOMPARE(f->btnSave->geometry(), QRect(534, 7, 113, 43));
    QCOMPARE(f->btnSave->text(), QStringLiteral("生成阶梯"));
    QVERIFY(f->btnSave->isVisible());
    QCOMPARE(f->cbbType->currentText(), QStringLiteral("总钟"));
    QCOMPARE(f->cbbTypeCal->currentText(), QStringLiteral("总钟"));
    QCOMPARE(f->cbbType->count(), 3);
    QCOMPARE(f->cbbSymbol1->count(), 5);
    // No operator is chosen at the start. A test that adds a rule has to type one first, whereas
    // the turn types already stand at 总钟.
    for (QComboBox* c : {f->cbbSymbol1, f->cbbSymbol2, f->cbbCardSymbol1, f->cbbCardSymbol2})
        QVERIFY(c->currentText().isEmpty());
    for (QListWidget* l : {f->lstGoodsList, f->lstGoodsListCal, f->lstRules, f->lstCardSaleRule})
        QCOMPARE(l->count(), 0);
    QVERIFY(!f->chkModelType->isChecked());
    QCOMPARE(f->edtRebate->placeholderText(), QStringLiteral("填小数"));
    QCOMPARE(f->edtRebate->toolTip(), QStringLiteral("小数"));
    QCOMPARE(f->lbl3->text(), QStringLiteral("小    类"));
    // A click on these two buttons must not take the focus out of the amount field.
    // undoAfterAddingFromTheFields relies on it.
    QCOMPARE(f->btnAddRule->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f->btnAddCardSaleRule->focusPolicy(), Qt::NoFocus);
    // As a child of the window the object is deleted together with it.
    QCOMPARE(f->MavoAppInfo1->parent(), f.get());
}

void QuandelFormTest::workedExampleTypedAndClicked()
{
    // The category is entered twice because judging and calculating have separate lists: the first
    // decides which turns count towards a tier, the second which turns are paid.
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    click(f->edtGoodsCal);
    type(QStringLiteral("足疗"));
    enter();

    // The first tier runs from 10 up to but not including 20 and pays 5, so a count of 20 is left
    // to the second tier.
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
    // Adding a rule leaves the fields filled. Without the clearing, the old < and 20 would go into
    // the second tier as well. Both have to go, because an operator without its number, or a
    // number without its operator, is refused, as mendsOnAdd shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    click(f->edtIFNum2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    click(f->edtIFNum1);
    // The click selects nothing here, so without Ctrl+A the 20 would be typed into the 10 that
    // still stands in the field.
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
    // Opened without text translation and compared byte for byte, so the encoding and the line
    // ends of the script count as much as its words.
    QFile expected(QStringLiteral(QUANDEL_TEST_DATA_DIR "/worked-example.gbk.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), expected.readAll());
    // One message and no question: the folder held no script before, so there was nothing to ask
    // about.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Mavo软件提示"));
    QCOMPARE(m_dialogs->messages[0].flags, platform::MB_ICONINFORMATION);
    // Generation leaves the operator's entries as they were.
    QCOMPARE(f->lstRules->count(), 2);
    QCOMPARE(f->edtRebate->text(), QStringLiteral("0.05"));
}

void QuandelFormTest::tiersWithEnterOnly()
{
    click(f->cbbSymbol1);
    type(QStringLiteral(">="));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    type(QStringLiteral("10"));
    enter();
    // The second operator is passed over because most tiers typed this way have one bound only.
    // enterMovesFocus checks that Enter still leads on from it when the operator goes there
    // himself.
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum2); // passes over cbbSymbol2
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);
    enter(); // no amount yet: nothing added, back to the lower bound
    QCOMPARE(f->lstRules->count(), 0);
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    // The lower bound still holds the 10, so two Enters lead over the second bound to the amount.
    // The 5 then completes the rule and the next Enter adds it.
    enter();
    enter();
    type(QStringLiteral("5"));
    enter();
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    // The old bound is selected on return, so typing 20 replaces it. If the cursor merely stood in
    // the field, the second tier would get a bound made of both numbers.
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
    // The second bound was left empty on the way, so the entry has a single condition and no "and"
    // part.
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>100)\\提成比例\\0.1")});
}

void QuandelFormTest::enterMovesFocus_data()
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
    // cbbTierKind is on the first page. The next controls in the order are on the second page,
    // which isn't shown, so the focus has to pass over all of them to the button beside the tabs.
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
    // Starts from the same object name as the row above ends at. With no category entered, the
    // first figure field is also the last, so the next stop is the problem list.
    QTest::newRow("trial page: last figure") << 2 << "edtFigure"
                                             << "lstProblems";
    QTest::newRow("trial page: statements") << 2 << "mmoPreview"
                                            << "btnSave";
}

void QuandelFormTest::enterMovesFocus()
{
    QFETCH(int, page);
    QFETCH(QString, from);
    QFETCH(QString, to);
    showPage(page);
    auto* start = f->findChild<QWidget*>(from);
    QVERIFY(start);
    // The focus is set directly, because a click could do more than move it: on the check box it
    // would also change the tick.
    start->setFocus(Qt::OtherFocusReason);
    enter();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The focus may sit in an inner part of a control, so the names of its parents are tried as
    // well. The climb ends at the window, and the comparison below then shows the window's name
    // instead of the expected one.
    while (focus && focus->objectName() != to && focus != f.get())
        focus = focus->parentWidget();
    QCOMPARE(focus ? focus->objectName() : QString(), to);
}

void QuandelFormTest::enterOnPushButtonPressesIt()
{
    // On a push button Enter presses it instead of moving on. The text is set without typing so
    // that the edit's own handling of Enter plays no part in the test.
    f->edtGoodsIF->setText(QStringLiteral("推拿"));
    f->btnAddGoodsIF->setFocus(Qt::OtherFocusReason);
    enter();
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("推拿")});
    // After the add the focus is back in the edit, ready for the next category, while btnSave
    // below keeps the focus it had.
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsIF);

    f->btnSave->setFocus(Qt::OtherFocusReason);
    enter();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(QApplication::focusWidget(), f->btnSave);
    QVERIFY(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty());
}

void QuandelFormTest::digitsOnlyEditsRefuseOtherKeys()
{
    for (QLineEdit* e : {f->edtIFNum1, f->edtIFNum2, f->edtRuleMoney}) {
        click(e);
        // The letters, the minus, the point and the blank are dropped one by one, and the digits
        // around them stay: 1, 2 and 3 are left.
        type(QStringLiteral("1a-.2 x3"));
        QCOMPARE(e->text(), QStringLiteral("123"));
    }
    showPage(1);
    for (QLineEdit* e : {f->edtCardSale1, f->edtCardSale2}) {
        click(e);
        // Dropping the minus and the point turns -5.0 into 50 and not into 5. The field refuses
        // keys and doesn't work out a value.
        type(QStringLiteral("-5.0"));
        QCOMPARE(e->text(), QStringLiteral("50"));
    }
    click(f->edtRebate);
    // The rate is a decimal, so this field takes the point that the others refuse.
    type(QStringLiteral("0.05"));
    QCOMPARE(f->edtRebate->text(), QStringLiteral("0.05"));
}

void QuandelFormTest::selectorsCompleteWhatIsTyped_data()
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
void QuandelFormTest::selectorsCompleteWhatIsTyped()
{
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(QString, completed);
    auto* c = f->findChild<QComboBox*>(combo);
    QVERIFY(c);
    click(c);
    // The selector already shows 总钟. With all of it selected, the typed character replaces it and
    // the completion starts from that character alone.
    QTest::keyClick(c->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    type(typed);
    QCOMPARE(c->currentText(), completed);
    // The part that was completed stays selected, so that further typing overwrites it. For 加 the
    // whole is 加钟, and the text from position 1 on, 钟, is the selection.
    QCOMPARE(c->lineEdit()->selectedText(), completed.mid(typed.size()));
}

void QuandelFormTest::categoriesAddedAsTyped()
{
    // An empty category is taken in here without a question. It is refused later, when the script
    // is generated, as generationChecks shows.
    click(f->btnAddGoodsIF); // empty edit: an empty entry
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    click(f->btnAddGoodsIF);
    // Typed without a click first, which works only because the add put the focus back in the
    // edit. The second 足疗 makes a second entry: duplicates are kept.
    type(QStringLiteral("足疗")); // the focus is back in the edit
    enter();
    QCOMPARE(entries(f->lstGoodsList),
             (QStringList{QString(), QStringLiteral("足疗"), QStringLiteral("足疗")}));
    QVERIFY(f->edtGoodsIF->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f->edtGoodsIF);
    QCOMPARE(f->lstGoodsListCal->count(), 0);
}

void QuandelFormTest::doubleClickDeletesSelectedEntry()
{
    for (QListWidget* list : {f->lstGoodsList, f->lstRules}) {
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QWidget* view = list->viewport();
        // Three pixels above the bottom edge, which three short entries don't reach, so the point
        // lies on no row.
        const QPoint below(5, view->height() - 3);
        QTest::mouseClick(view, Qt::LeftButton, {}, below);
        QTest::mouseDClick(view, Qt::LeftButton, {}, below); // nothing selected: nothing happens
        QCOMPARE(list->count(), 3);

        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(view, Qt::LeftButton, {}, second);
        // A real double click is a press that selects the row followed by the double click itself,
        // so both are sent. The handler deletes what is selected.
        QTest::mouseDClick(view, Qt::LeftButton, {}, second);
        QCOMPARE(entries(list), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        // The selection must not pass to the neighbour, or another double click or Delete would
        // take an entry nobody chose.
        QVERIFY(list->selectedItems().isEmpty());
    }
}

void QuandelFormTest::failedWriteIsReportedAndChangesNothing()
{
    f->lstGoodsList->addItem(QStringLiteral("足疗"));
    const QString path = m_dir->file(QStringLiteral("阶梯.txt"));
    m_dir->write(QStringLiteral("阶梯.txt"), "earlier");
    // The file stays readable, so the window can still look at the script in force, and the
    // failure comes from the write alone.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    showPage(1);
    // A file is already there, so the window asks before it writes over it. 0 takes the first
    // button, 生成.
    m_dialogs->setNextChoice(0); // 生成 over the file in force
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.size(), 1); // the error report, no confirmation
    const auto report = m_dialogs->messages[0];
    QCOMPARE(report.text,
             QStringLiteral("无法写入文件 %1：没有写入权限").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(report.caption, QStringLiteral("Mavo软件提示")); // the window's one caption
    // The flags may carry more than the icon, so the mask picks out the icon bits before they are
    // compared.
    QCOMPARE(report.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), QByteArray("earlier"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});

    // The handler reports the error itself: nothing escapes into Qt's event delivery.
    m_dialogs->setNextChoice(0);
    try {
        // Called directly, because an exception thrown inside a delivered click could not be
        // caught here.
        f->btnSaveClick();
    } catch (...) {
        QFAIL("an exception left the handler");
    }
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[1].text, report.text);

    // Once the cause is removed the same press writes the script.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Each press asks anew, so each needs its own answer.
    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    QVERIFY(m_dir->read(QStringLiteral("阶梯.txt")).startsWith("//****"));
}

// Three entries added as the operator adds them: typed into the fields, taken in with Enter.
QStringList QuandelFormTest::fill(QListWidget* list)
{
    // The category edits are on the first page and this branch doesn't turn to it. The caller must
    // have that page shown, as it is after init.
    if (list == f->lstGoodsList || list == f->lstGoodsListCal) {
        click(list == f->lstGoodsList ? f->edtGoodsIF : f->edtGoodsCal);
        for (const QString& name : {QStringLiteral("足疗"), QStringLiteral("推拿"), QStringLiteral("采耳")}) {
            type(name);
            enter();
        }
    } else if (list == f->lstRules) {
        // The operator is typed once and stays in its field, so all three rules get >=.
        click(f->cbbSymbol1);
        type(QStringLiteral(">="));
        enter();
        // Each pair is a bound and an amount. For "10 5", the 10 goes into the lower bound, two
        // Enters lead over the second bound to the amount, and the Enter after the 5 adds the rule
        // and returns to the lower bound with its text selected, where the next pair starts.
        for (const char* tier : {"10 5", "20 8", "30 9"}) {
            const QStringList bound = QString::fromLatin1(tier).split(u' ');
            type(bound[0]);
            enter();
            enter();
            type(bound[1]);
            enter();
        }
    } else {
        // Any list that isn't one of the three above is taken to be the card-sale list. This page
        // stays shown afterwards, which run needs for its clicks on the list.
        showPage(1);
        click(f->cbbCardSymbol1);
        type(QStringLiteral(">="));
        enter();
        for (const char* tier : {"1000 0.05", "2000 0.08", "3000 0.1"}) {
            const QStringList bound = QString::fromLatin1(tier).split(u' ');
            type(bound[0]);
            enter();
            enter();
            type(bound[1]);
            enter();
        }
    }
    const QStringList added = entries(list);
    // QCOMPARE leaves the enclosing function with a bare return, which doesn't compile in a
    // function that returns a list. The lambda gives it one to leave. After a failure the test
    // goes on with the shorter list.
    [&] { QCOMPARE(added.size(), 3); }();
    return added;
}

// Runs an operator script on list, one step per word: "click:N" and "dclick:N" on row N, "Del", "C-Up",
// "C-Down" and "C-z" as keys, "menu:N" (N = -1: below the entries) to open the context menu with the right
// button and "pick:TEXT" to click its action.
void QuandelFormTest::run(QListWidget* list, const QString& script)
{
    // A list widget handles the mouse in its viewport, and visualItemRect gives positions in the
    // viewport's coordinates, so clicks are sent there and not to the list itself.
    QWidget* view = list->viewport();
    QMenu* menu = nullptr;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        // Everything after the first colon: "1" for click:1, and empty for a step such as Del.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(QLatin1String("click:"))) {
            QTest::mouseClick(view, Qt::LeftButton, {},
                              list->visualItemRect(list->item(arg.toInt())).center());
        } else if (step.startsWith(QLatin1String("dclick:"))) {
            const QPoint at = list->visualItemRect(list->item(arg.toInt())).center();
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        } else if (step == QLatin1String("Del")) {
            // Keys go to the focus and not to list, so the caller sets the focus first. After 编辑
            // the focus is in a field, and the same words then test the keys from there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        } else if (step == QLatin1String("C-Up")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
        } else if (step == QLatin1String("C-Down")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
        } else if (step == QLatin1String("C-z")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        } else if (step.startsWith(QLatin1String("menu:"))) {
            menu = openMenu(list, arg.toInt());
            QVERIFY(menu);
        } else if (step.startsWith(QLatin1String("pick:"))) {
            QVERIFY(menu);
            const QList<QAction*> actions = menu->actions();
            // Matches the beginning of the action's text, so a script needs to give only as much
            // of it as tells the actions apart.
            const auto action = std::find_if(actions.begin(), actions.end(),
                                             [&](const QAction* a) { return a->text().startsWith(arg); });
            QVERIFY2(action != actions.end(), qPrintable(arg));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*action).center());
            // openMenu finds the menu by its object name, so the old one has to be gone before the
            // next step, or that one would be found again.
            QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("listMenu")));
            // The menu no longer exists. Cleared, the pointer makes a pick without a new menu step
            // fail its check instead of using a deleted object.
            menu = nullptr;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// A right click on row (or below the entries for -1) and the context menu it opens.
QMenu* QuandelFormTest::openMenu(QListWidget* list, int row)
{
    // For -1 the point is near the lower edge, below the last entry, so the menu opens on no row.
    QWidget* view = list->viewport();
    const QPoint at =
        row >= 0 ? list->visualItemRect(list->item(row)).center() : QPoint(5, view->height() - 3);
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    // QTest sends only the press and the release. The context menu event comes from the platform
    // in normal use, so it is sent by hand here, after the click that selects the row.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menuEvent);
    // sendEvent returns while the menu is still open, so it can be looked up among the window's
    // children. A menu run with its own event loop would not return until it had closed.
    auto* menu = f->findChild<QMenu*>(QStringLiteral("listMenu"));
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

void QuandelFormTest::listEdits_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected"); // rows of the three entries filled in, in their new order
    QTest::addColumn<int>("selected");     // -1: none

    // clang-format off
    QTest::newRow("Delete, judging categories")     << "lstGoodsList"    << "click:1 Del"          << "0 2"   << -1;
    QTest::newRow("Delete, calculation categories") << "lstGoodsListCal" << "click:0 Del"          << "1 2"   << -1;
    QTest::newRow("Delete, count rules")            << "lstRules"        << "click:2 Del"          << "0 1"   << -1;
    QTest::newRow("Delete, card-sale rules")        << "lstCardSaleRule" << "click:1 Del"          << "0 2"   << -1;
    QTest::newRow("Delete with nothing selected")   << "lstRules"        << "Del"                  << "0 1 2" << -1;
    // The first Delete leaves nothing selected, so the second has nothing to take.
    QTest::newRow("Delete twice deletes one")       << "lstRules"        << "click:0 Del Del"      << "1 2"   << -1;
    // The third entry changes places with the second, and the selection goes with it to row 1. A
    // further press would move the same entry again.
    QTest::newRow("Ctrl+Up")                        << "lstRules"        << "click:2 C-Up"         << "0 2 1" << 1;
    QTest::newRow("Ctrl+Down, card-sale rules")     << "lstCardSaleRule" << "click:0 C-Down"       << "1 0 2" << 1;
    // The first entry goes to row 1 and then to row 2. This works only because the selection
    // follows the entry.
    QTest::newRow("Ctrl+Down twice")                << "lstRules"        << "click:0 C-Down C-Down" << "1 2 0" << 2;
    QTest::newRow("not above the first")            << "lstRules"        << "click:0 C-Up"         << "0 1 2" << 0;
    QTest::newRow("not below the last")             << "lstCardSaleRule" << "click:2 C-Down"       << "0 1 2" << 2;
    // Categories have no order to change, so the key keeps the list's usual meaning and moves the
    // selection from row 2 to row 1.
    QTest::newRow("categories don't move, Ctrl+Up selects") << "lstGoodsList" << "click:2 C-Up"    << "0 1 2" << 1;
    QTest::newRow("undo a delete")                  << "lstRules"        << "click:1 Del C-z"      << "0 1 2" << 1;
    QTest::newRow("undo a double-click delete")     << "lstGoodsListCal" << "dclick:1 C-z"         << "0 1 2" << 1;
    QTest::newRow("undo a move")                    << "lstCardSaleRule" << "click:0 C-Down C-z"   << "0 1 2" << 0;
    // The move gives 1 0 2, the Delete then takes the last entry, and one undo brings that back
    // and selects it at row 2. The earlier move stays done until the second undo in the next row.
    QTest::newRow("undo newest first")      << "lstRules" << "click:0 C-Down click:2 Del C-z"     << "1 0 2" << 2;
    QTest::newRow("undo all the way back")  << "lstRules" << "click:0 C-Down click:2 Del C-z C-z" << "0 1 2" << 0;
    // The adds made by fill are steps like any others. Two undos take back the last two of the
    // three.
    QTest::newRow("undo the adds")                  << "lstGoodsList"    << "C-z C-z"              << "0"     << -1;
    // Three undos empty the list and the fourth finds nothing to take back.
    QTest::newRow("undo with nothing left")         << "lstGoodsList"    << "C-z C-z C-z C-z"      << ""      << -1;
    QTest::newRow("menu: delete")                   << "lstGoodsList"    << "menu:1 pick:删除"     << "0 2"   << -1;
    QTest::newRow("menu: up")                       << "lstRules"        << "menu:1 pick:上移"     << "1 0 2" << 0;
    QTest::newRow("menu: down")                     << "lstCardSaleRule" << "menu:1 pick:下移"     << "0 2 1" << 2;
    // The menu is opened below the entries, since undo concerns no row. The deleted entry comes
    // back to row 0, selected.
    QTest::newRow("menu: undo")             << "lstRules" << "click:0 Del menu:-1 pick:撤销"      << "0 1 2" << 0;
    // clang-format on
}

void QuandelFormTest::listEdits()
{
    QFETCH(QString, list);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(int, selected);
    auto* l = f->findChild<QListWidget*>(list);
    QVERIFY(l);
    const QStringList filled = fill(l);
    // fill ends with the focus in an input field, where Delete and Ctrl+Up would mean something
    // else.
    l->setFocus(Qt::OtherFocusReason);

    run(l, script);
    // The numbers stand for the entries as they were filled in: "0 2" asks for the first and the
    // third. The same row of the table thus works for any of the four lists.
    QStringList want;
    for (const QString& row : expected.split(u' ', Qt::SkipEmptyParts))
        want.append(filled.at(row.toInt()));
    QCOMPARE(entries(l), want);
    const QList<QListWidgetItem*> sel = l->selectedItems();
    QCOMPARE(sel.isEmpty() ? -1 : l->row(sel.first()), selected);
}

// Added with the flat button, the focus stays in the amount: Ctrl+Z takes back the line, not the typing
// before.
void QuandelFormTest::undoAfterAddingFromTheFields()
{
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    click(f->cbbSymbol1);
    type(QStringLiteral(">="));
    click(f->edtIFNum1);
    type(QStringLiteral("10"));
    // The second operator and the second bound stay empty, so the rule has one condition.
    click(f->edtRuleMoney);
    type(QStringLiteral("5"));
    click(f->btnAddRule);
    QCOMPARE(f->lstRules->count(), 1);
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);

    // The 5 was typed before the list edit, so the undo passes over it and takes the newer step,
    // the added rule. The field must keep its 5.
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->lstRules->count(), 0);
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("5"));

    // Typing after the last list edit is taken back first, in its field.
    type(QStringLiteral("0"));
    // The field holds 50 at this point. The 0 is newer than the last list edit, so the field's own
    // undo takes it back first and leaves 5.
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("5"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
    // The rule and the 0 are already taken back, so the next step in the window's history is the
    // category, though it is in another list. Its text doesn't return to the edit.
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->lstGoodsList->count(), 0);
    QVERIFY(f->edtGoodsIF->text().isEmpty());
}

void QuandelFormTest::undoShowsItsPage()
{
    fill(f->lstCardSaleRule);
    showPage(0);
    click(f->edtGoodsIF);
    // The key is pressed on the first page while the newest edit was made on the second. The
    // window turns to that page, so the operator sees what changed, and one of the three rules is
    // gone.
    QTest::keyClick(f->edtGoodsIF, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->pgcMian->currentWidget(), f->ts1);
    QCOMPARE(f->lstCardSaleRule->count(), 2);
}

void QuandelFormTest::listMenuOffers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("script"); // before the menu opens
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("offers"); // "-" after an action: shown but not enabled

    // clang-format off
    QTest::newRow("categories")        << "lstGoodsList"    << ""            << 1  << "删除 撤销";
    QTest::newRow("rules, middle")     << "lstRules"        << ""            << 1  << "编辑 删除 上移 下移 撤销";
    // The first rule can't go further up, so 上移 is shown but off. The last one has 下移 off in the
    // same way.
    QTest::newRow("rules, first")      << "lstCardSaleRule" << ""            << 0  << "编辑 删除 上移- 下移 撤销";
    QTest::newRow("rules, last")       << "lstRules"        << ""            << 2  << "编辑 删除 上移 下移- 撤销";
    QTest::newRow("below the entries") << "lstRules"        << ""            << -1 << "编辑- 删除- 上移- 下移- 撤销";
    // Three undos take back the three adds, so even 撤销 is off and the menu offers nothing that
    // could be chosen.
    QTest::newRow("nothing to undo")   << "lstRules"        << "C-z C-z C-z" << -1 << "编辑- 删除- 上移- 下移- 撤销-";
    // clang-format on
}

void QuandelFormTest::listMenuOffers()
{
    QFETCH(QString, list);
    QFETCH(QString, script);
    QFETCH(int, row);
    QFETCH(QString, offers);
    auto* l = f->findChild<QListWidget*>(list);
    fill(l);
    l->setFocus(Qt::OtherFocusReason);
    run(l, script);
    QMenu* menu = openMenu(l, row);
    QVERIFY(menu);
    // Separators are left out. The comparison covers which actions there are, their order and
    // whether each is enabled.
    QStringList shown;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            shown.append(a->text() + (a->isEnabled() ? "" : "-"));
    QCOMPARE(shown.join(u' '), offers);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("listMenu")));
    // Opening and closing the menu changes nothing: three entries as filled in, or none where the
    // script undid them all.
    QCOMPARE(l->count(), script.isEmpty() ? 3 : 0);
}

void QuandelFormTest::closePrompt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer"); // -2: no question expected
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");

    // clang-format off
    QTest::newRow("nothing changed")                << ""                       << -2 << true  << false;
    QTest::newRow("生成")                           << "category"               << 0  << true  << true;
    QTest::newRow("不生成")                         << "category"               << 1  << true  << false;
    QTest::newRow("取消")                           << "category"               << 2  << false << false;
    QTest::newRow("Escape")                         << "category"               << -1 << false << false;
    // 生成 was chosen, but the write fails. The window must stay open, since closing it would lose
    // the changes.
    QTest::newRow("生成, but the write is refused") << "category readonly"      << 0  << false << false;
    QTest::newRow("type selector changed")          << "selector"               << 2  << false << false;
    QTest::newRow("check box changed")              << "checkbox"               << 1  << true  << false;
    QTest::newRow("rule added")                     << "rule"                   << 1  << true  << false;
    // Whether something changed is judged after the undo. Back at the state it started from, the
    // window closes without a question.
    QTest::newRow("change taken back")              << "category undo"          << -2 << true  << false;
    QTest::newRow("generated")                      << "category generate"      << -2 << true  << true;
    // The script was written before the rule was added, so a file is there although the close is
    // cancelled.
    QTest::newRow("changed after generating")       << "category generate rule" << 2  << false << true;
    // clang-format on
}

void QuandelFormTest::closePrompt()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    const QString script = QStringLiteral("阶梯.txt");
    for (const QString& step : change.split(u' ', Qt::SkipEmptyParts)) {
        // Each step does its work through the controls, in the order given, so "category generate
        // rule" leaves the window changed again after a successful write.
        if (step == "category") {
            click(f->edtGoodsIF);
            type(QStringLiteral("足疗"));
            enter();
        } else if (step == "selector") {
            click(f->cbbTypeCal);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("点钟"));
        } else if (step == "checkbox") {
            showPage(1);
            click(f->chkModelType);
        } else if (step == "rule") {
            click(f->cbbSymbol1);
            type(QStringLiteral(">"));
            click(f->edtIFNum1);
            type(QStringLiteral("1"));
            click(f->edtRuleMoney);
            type(QStringLiteral("2"));
            click(f->btnAddRule);
        } else if (step == "undo") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        } else if (step == "generate") {
            click(f->btnSave);
        } else if (step == "readonly") {
            // Puts a file in the way and takes away the right to write it. Because a file now
            // exists, generating over it brings a second question.
            m_dir->write(script, "earlier");
            QVERIFY(QFile::setPermissions(m_dir->file(script), QFile::ReadOwner));
        }
    }
    // Taken after the steps and just before the close, so that what the close itself does to the
    // file and the messages can be told from what came earlier.
    const QByteArray before = m_dir->read(script);
    const qsizetype shownBefore = m_dialogs->messages.size();
    // Answers have to wait in the queue before close is called. For -2 none is queued, as no
    // question is expected.
    if (answer >= -1)
        m_dialogs->setNextChoice(answer);
    // With "category" alone there is no file yet, so 生成 brings one question. With "category
    // readonly" the file holds "earlier", so a second answer is queued, and two questions are
    // expected below.
    const bool overFile = answer == 0 && !before.isEmpty(); // 生成 asks again, over the file in force
    if (overFile)
        m_dialogs->setNextChoice(0);

    QCOMPARE(f->close(), closed);
    QCOMPARE(f->isVisible(), !closed);
    if (answer < -1) {
        QVERIFY(m_dialogs->questions.isEmpty());
    } else {
        QCOMPARE(m_dialogs->questions.size(), overFile ? 2 : 1);
        const auto& q = m_dialogs->questions[0];
        QCOMPARE(q.buttons, (QStringList{"生成", "不生成", "取消"}));
        QCOMPARE(q.defaultIndex, 0);
        QCOMPARE(q.caption, QStringLiteral("Mavo软件提示"));
        QVERIFY2(q.text.contains(QStringLiteral("生成")), qPrintable(q.text));
    }
    const QByteArray after = m_dir->read(script);
    // A file counts as written if it has content other than the placeholder put there by the
    // readonly step. A script generated before the close counts too.
    QCOMPARE(!after.isEmpty() && after != "earlier", written);
    if (answer == 0 && written) {
        // Only in this case did the close do the writing. Where "generate" ran first, the file was
        // already there.
        QVERIFY(after != before);
        QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    }
    if (change.contains("readonly")) {
        // Exactly one more message than before the close: the error, and no report of success
        // beside it.
        QCOMPARE(m_dialogs->messages.size(), shownBefore + 1);
        QCOMPARE(m_dialogs->messages.last().flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
}

// The real boxes, not the recording ones: Qt's own buttons read 确定, ours as given.
void QuandelFormTest::realBoxesSpeakChinese()
{
    // With the recording dialogs gone, the window brings up real message boxes. cleanup resets the
    // same pointer again, which does nothing when it is already empty.
    m_dialogs.reset();
    QString text;
    QStringList buttons;
    // Set up before the click, because the box is modal: the click doesn't return until the box is
    // closed, so nothing after it could press a button. The lambda writes to text and buttons by
    // reference, and both outlive it.
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        text = box->text();
        for (const QAbstractButton* b : box->buttons())
            buttons.append(b->text());
        // Return presses the default button and so lets the click below come back.
        QTest::keyClick(box, Qt::Key_Return);
    });
    click(f->btnSave);
    QCOMPARE(text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(buttons, QStringList{QStringLiteral("确定")});

    // The close prompt: 取消 keeps the window.
    QApplication::setActiveWindow(f.get());
    // The closed box had been the active window. The focus must be back here before the next click
    // and keys.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    buttons.clear();
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        // Buttons that the box holds but doesn't show are left out, since the operator never sees
        // them.
        for (QAbstractButton* b : box->buttons())
            if (b->isVisible())
                buttons.append(b->text());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("取消"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    QVERIFY(!f->close());
    QVERIFY(f->isVisible());
    // The order of the buttons in a box depends on the platform's style, so they are sorted before
    // the comparison. By code point 不 comes before 取 and 取 before 生.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{"不生成", "取消", "生成"}));
}

void QuandelFormTest::flatButtonsShowFrameUnderPointer()
{
    for (QPushButton* b : {f->btnAddRule, f->btnAddCardSaleRule}) {
        showPage(b == f->btnAddRule ? 0 : 1);
        QWidget* page = f->pgcMian->currentWidget();
        // Parks the pointer in the page's corner, away from the button. Otherwise it might still
        // be over the button, and the first image would already show the frame.
        QTest::mouseMove(page, QPoint(2, 2));
        QVERIFY(b->isFlat());
        const QImage atRest = b->grab().toImage();

        QTest::mouseMove(b, b->rect().center());
        // The change comes with the enter event, which may be delivered a little later, so the
        // check is repeated until it holds.
        QTRY_VERIFY(!b->isFlat());
        QVERIFY2(b->grab().toImage() != atRest, "no frame drawn under the pointer");

        QTest::mouseMove(page, QPoint(2, 2));
        QTRY_VERIFY(b->isFlat());
        // The image must be the very one taken at first, so nothing of the frame may remain once
        // the pointer has left.
        QCOMPARE(b->grab().toImage(), atRest);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
}

// Replaces what a field shows as the operator does: click, select all, delete, type.
void QuandelFormTest::retype(QWidget* field, const QString& text)
{
    click(field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Deleting is a step of its own because text may be empty: type then sends no key, and without
    // the Delete the selected text would stay. steps clears the second bound this way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    type(text);
}

// Operator steps, one per word ("~" types a blank): "if:NAME" and "cal:NAME" add a category with Enter
// (NAME may be empty); "rule:OP/N/MONEY" or "rule:OP/N/OP2/N2/MONEY" and "card:OP/N/RATE" or
// "card:OP/N/OP2/N2/RATE" fill the fields and press 加入规则; "type:TEXT" and "typecal:TEXT" retype a
// selector; "apart" ticks the check box; "generate" presses 生成阶梯.
void QuandelFormTest::steps(const QString& script)
{
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        // Steps are separated by blanks, so a blank inside a name is written as ~. "if:~足疗~" types
        // 足疗 with a blank on either side.
        const QString arg = step.section(u':', 1).replace(u'~', u' ');
        // Empty parts are kept: ">=/10/<//5" gives five parts with the fourth empty. This is how a
        // row can leave the second number out while giving its operator.
        const QStringList parts = arg.split(u'/');
        if (step.startsWith(QLatin1String("if:")) || step.startsWith(QLatin1String("cal:"))) {
            // Every step that fills fields turns to its own page first, so steps for different
            // pages can follow one another in any order.
            showPage(0);
            click(step.startsWith(QLatin1String("if:")) ? f->edtGoodsIF : f->edtGoodsCal);
            type(arg);
            enter();
        } else if (step.startsWith(QLatin1String("rule:")) || step.startsWith(QLatin1String("card:"))) {
            const bool card = step.startsWith(QLatin1String("card:"));
            showPage(card ? 1 : 0);
            // Three parts are one bound and five are two. Either way the first two parts and the
            // last one have the same meaning, which is why the amount is read with last.
            const bool two = parts.size() == 5;
            retype(card ? f->cbbCardSymbol1 : f->cbbSymbol1, parts[0]);
            retype(card ? f->edtCardSale1 : f->edtIFNum1, parts[1]);
            // With one bound the second pair is emptied and not skipped, since the fields keep
            // what the rule before typed into them.
            retype(card ? f->cbbCardSymbol2 : f->cbbSymbol2, two ? parts[2] : QString());
            retype(card ? f->edtCardSale2 : f->edtIFNum2, two ? parts[3] : QString());
            retype(card ? f->edtRebate : f->edtRuleMoney, parts.last());
            click(card ? f->btnAddCardSaleRule : f->btnAddRule);
        } else if (step.startsWith(QLatin1String("type:")) || step.startsWith(QLatin1String("typecal:"))) {
            showPage(0);
            retype(step.startsWith(QLatin1String("type:")) ? f->cbbType : f->cbbTypeCal, arg);
        } else if (step == QLatin1String("apart")) {
            showPage(1);
            click(f->chkModelType);
        } else if (step == QLatin1String("generate")) {
            click(f->btnSave);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// "field=value" typed into the trial page's figure fields.
void QuandelFormTest::typeFigures(const QStringList& figures)
{
    showPage(2);
    for (const QString& figure : figures) {
        // A figure field exists for what the rules and categories ask for, and it may appear only
        // some time after the page is shown or a category is added, so the test waits for it. The
        // key is the part before the =, such as 足疗|次数.
        QTRY_VERIFY(f->figureEdit(figure.section(u'=', 0, 0)));
        retype(f->figureEdit(figure.section(u'=', 0, 0)), figure.section(u'=', 1));
    }
}

void QuandelFormTest::generationChecks_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("answer");      // to the warnings' question
    QTest::addColumn<QString>("asked");   // a part of the question; empty: no question
    QTest::addColumn<QString>("refused"); // parts of the error box, "|" between them; empty: none
    QTest::addColumn<bool>("written");

    // The first tier that fits is the one used. From 20 on the first tier already fits, so the
    // second is never reached, which makes a good case for a warning.
    const QString tiers = "if:足疗 cal:足疗 rule:>=/10/5 rule:>=/20/8"; // the second never applies
    // clang-format off
    QTest::newRow("no problems")                 << "if:足疗 cal:足疗 rule:>=/10/5" << 0
                                                 << "现行的“阶梯.txt”不是阶梯生成器能打开的脚本，列不出改动" << "" << true;
    // Both lists get an empty category, and both are named in the same box, so the operator
    // needn't generate again to learn of the second.
    QTest::newRow("errors, all in one box")      << "if: cal: rule:>=/10/5" << -1 << ""
                                                 << "判断参数的小类第1项“”是空的|计算参数的小类第1项“”是空的" << false;
    // The type is part of a rule's text from the moment it is added. Changing the selector
    // afterwards leaves the rule with 总钟, and the two no longer agree.
    QTest::newRow("rules of another type")       << "if:足疗 cal:足疗 rule:>=/10/5 type:点钟" << -1 << ""
                                                 << "按“总钟”判断，判断参数现在却是“点钟”" << false;
    // The second tier would also give a warning. With an error present nothing can be generated,
    // so no question about warnings is asked.
    QTest::newRow("errors before warnings")      << "cal: " + tiers << -1 << "" << "计算参数的小类第1项" << false;
    QTest::newRow("warning, 返回修改")           << tiers << 1  << "第2行“(总钟>=20)\\总钟\\8”永远用不上" << "" << false;
    QTest::newRow("warning, Escape")             << tiers << -1 << "永远用不上" << "" << false;
    QTest::newRow("warning, 生成")               << tiers << 0  << "永远用不上" << "" << true;
    QTest::newRow("card-sale rate above 1, 生成") << "card:>=/1000/10" << 0 << "大于1" << "" << true;
    // At 20 both <=20 and >=20 hold. The question also names the edit that would settle it, which
    // 改正 applies in problemMenuMends.
    QTest::newRow("tiers meet at 20, 返回修改")  << "if:足疗 cal:足疗 rule:>=/2/<=/20/5 rule:>=/20/8" << 1
                                                 << "把第1行的 <=20 改为 <20" << "" << false;
    // The only tier ends at 60, so 61 is the first count that gets nothing. This is a warning and
    // not an error, and the script can still be written.
    QTest::newRow("top closed, 生成")            << "if:足疗 cal:足疗 rule:>=/0/<=/60/5" << 0
                                                 << "总钟 61 钟及以上没有提成" << "" << true;
    QTest::newRow("no categories, 生成")         << "rule:>=/0/5" << 0 << "判断参数没有小类" << "" << true;
    // clang-format on
}

void QuandelFormTest::generationChecks()
{
    QFETCH(QString, steps);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(QString, refused);
    QFETCH(bool, written);
    const QString script = QStringLiteral("阶梯.txt");
    // The content isn't a script of this program, so the window can't list what would change. That
    // is why even the row without problems brings a question.
    m_dir->write(script, "earlier");
    this->steps(steps);
    // Guards the rows themselves: a field that refused its text would have shown a message, and
    // the test would then check some other input.
    QCOMPARE(m_dialogs->messages.size(), 0); // every entry was taken as typed
    // Queued in any case. Where errors stop the work, no question is asked and the answer stays
    // unused.
    m_dialogs->setNextChoice(answer);

    click(f->btnSave);
    if (asked.isEmpty()) {
        QCOMPARE(m_dialogs->questions.size(), 0);
    } else {
        QCOMPARE(m_dialogs->questions.size(), 1);
        const auto& q = m_dialogs->questions[0];
        QVERIFY2(q.text.contains(asked), qPrintable(q.text));
        QCOMPARE(q.buttons, (QStringList{"生成", "返回修改"}));
        // Warnings go back to editing by default; the changes alone are a question.
        const bool warned = q.text.contains(QStringLiteral("仍然生成阶梯文件吗？"));
        // Every row that asks does so because of a warning, except "no problems", which asks only
        // about the file in force.
        QCOMPARE(warned, QByteArray(QTest::currentDataTag()) != "no problems");
        // With a warning the default is 返回修改, at index 1, so a hasty Enter writes nothing. Without
        // one the default is 生成, at index 0.
        QCOMPARE(q.defaultIndex, warned ? 1 : 0);
        QCOMPARE(q.caption, QStringLiteral("Mavo软件提示"));
        QCOMPARE(q.icon, warned ? platform::MB_ICONWARNING : platform::MB_ICONQUESTION);
    }
    if (!refused.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        const auto& box = m_dialogs->messages[0];
        QCOMPARE(box.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
        QCOMPARE(box.caption, QStringLiteral("Mavo软件提示"));
        for (const QString& part : refused.split(u'|'))
            QVERIFY2(box.text.contains(part), qPrintable(box.text));
    }
    QCOMPARE(m_dir->read(script) != "earlier", written);
    // A successful write makes the present entries the saved state. After a refusal or 返回修改 they
    // still count as changed.
    QCOMPARE(f->isModified(), !written);
    if (written) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        const auto& done = m_dialogs->messages[0];
        QCOMPARE(done.text, QStringLiteral("阶梯文件生成成功!"));
        QCOMPARE(done.detail, QStringLiteral("已写入 ") + QDir::toNativeSeparators(m_dir->file(script)));
        QCOMPARE(done.caption, QStringLiteral("Mavo软件提示"));
    } else if (refused.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 0);
    }
}

void QuandelFormTest::trialPage_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("sumDeduct");
    QTest::addColumn<QString>("deductNamedClock");
    QTest::addColumn<QString>("tier"); // a part of the tiers named
    QTest::addColumn<QString>("arithmetic");

    // At 25 turns the second tier pays 8 for each, which is 200, and 5% of 2000 in card sales adds
    // 100, so the first row below expects 300.
    const QString worked = "if:足疗 cal:足疗 rule:>=/10/</20/5 rule:>=/20/8 card:>=/1000/0.05";
    // clang-format off
    QTest::newRow("second tier") << worked << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "300" << "0"
        << "钟数阶梯（总钟 25）：第2行 总钟 20 钟及以上：每钟 8 元" << "25 钟 × 8 + 2000 元 × 0.05 = 300";
    // 15 turns lie between 10 and 20, so each pays 5. 75 and the same 100 for card sales make 175.
    QTest::newRow("first tier") << worked << QStringList{"足疗|次数=15", "售卡|业绩=2000"} << "175" << "0"
        << "第1行 总钟 10 钟及以上、不足 20 钟：每钟 5 元" << "15 钟 × 5 + 2000 元 × 0.05 = 175";
    // 5 turns are below the lowest bound, so no count tier applies and its term is left out of the
    // sum. The card sales still pay 100.
    QTest::newRow("no count tier") << worked << QStringList{"足疗|次数=5", "售卡|业绩=2000"} << "100" << "0"
        << "钟数阶梯（总钟 5）：没有符合的档" << "2000 元 × 0.05 = 100";
    // With the box ticked the two amounts are no longer added: 200 goes to VarSumDeduct and the
    // 100 for card sales to VarDeductNamedClock.
    QTest::newRow("card sale apart") << worked + " apart" << QStringList{"足疗|次数=25", "售卡|业绩=2000"} << "200" << "100"
        << "售卡阶梯（售卡业绩 2000）：第1行" << "25 钟 × 8 = 200；点钟提成 2000 元 × 0.05 = 100";
    // Judging and paying use different figures here. 12 and 10 turns make 22, which reaches the
    // tier at 20, but what is paid is 3 for each of the 7 turns of type 点钟, which is 21.
    QTest::newRow("a field per type") << "if:足疗 if:推拿 typecal:点钟 cal:足疗 rule:>=/20/3"
        << QStringList{"足疗|次数=12", "推拿|次数=10", "足疗|点钟|次数=7"} << "21" << "0"
        << "钟数阶梯（总钟 22）：第1行" << "7 钟 × 3 = 21";
    // clang-format on
}

void QuandelFormTest::trialPage()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, figures);
    QFETCH(QString, sumDeduct);
    QFETCH(QString, deductNamedClock);
    QFETCH(QString, tier);
    QFETCH(QString, arithmetic);
    // The fetched column hides the method of the same name, hence the this.
    this->steps(steps);
    typeFigures(figures);
    // The result is worked out some time after the last key, so the first check waits. Once this
    // label is right, the others are read without waiting.
    QTRY_COMPARE(f->lblSumDeduct->text(), QStringLiteral("阶梯提成（VarSumDeduct）：") + sumDeduct);
    QCOMPARE(f->lblDeductNamedClock->text(),
             QStringLiteral("阶梯点钟提成（VarDeductNamedClock）：") + deductNamedClock);
    QVERIFY2(f->lblTiers->text().contains(tier), qPrintable(f->lblTiers->text()));
    QCOMPARE(f->lblArithmetic->text(), QStringLiteral("算式：") + arithmetic);
    QCOMPARE(f->lstProblems->count(), 0);
    QCOMPARE(f->lblProblems->text(), QStringLiteral("问题：没有发现问题"));
    // The statements that 生成阶梯 would write, and it writes them.
    const QString shown = f->mmoPreview->toPlainText();
    QVERIFY(shown.startsWith(QLatin1String(" Var")));
    click(f->btnSave);
    // The script has \r\n at its line ends while the preview gives \n, so they are brought into
    // line first. The replacing is done on a copy, because replace changes the string it is called
    // on.
    QVERIFY(QString(f->mmoJT()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).contains(shown));

    // Another figure typed: the result follows.
    retype(f->figureEdit(figures.last().section(u'=', 0, 0)), QStringLiteral("0"));
    QTRY_VERIFY(f->lblArithmetic->text() != QStringLiteral("算式：") + arithmetic);
}

// A problem clicked (or taken with Enter) on the trial page shows its entry on its page.
void QuandelFormTest::trialProblemsLeadToTheEntry()
{
    // Two faults on purpose: the empty calculation category is an error, and the second tier,
    // which the first one always forestalls, is a warning.
    steps(QStringLiteral("if:足疗 typecal:点钟 cal: rule:>=/10/5 rule:>=/20/8"));
    showPage(2);
    QTRY_COMPARE(f->lstProblems->count(), 2);
    QVERIFY(f->lblArithmetic->text().startsWith(QStringLiteral("输入有错误")));
    QVERIFY(f->lblTiers->text().isEmpty());
    // With an error no amount is worked out. The label shows a dash and not 0, which could be
    // taken for a result.
    QCOMPARE(f->lblSumDeduct->text(), QStringLiteral("阶梯提成（VarSumDeduct）：—"));
    QVERIFY(f->lblProblems->text().contains(QStringLiteral("1 个错误，1 个警告")));

    // Finds a problem by part of its text, so the test doesn't depend on the order of the
    // problems. It gives -1 when there is none, which is used below to see the error go.
    const auto rowOf = [&](const QString& part) {
        for (int i = 0; i < f->lstProblems->count(); ++i)
            if (f->lstProblems->item(i)->text().contains(part))
                return i;
        return -1;
    };
    const int warning = rowOf(QStringLiteral("警告：钟数阶梯规则第2行"));
    const int error = rowOf(QStringLiteral("错误：计算参数的小类第1项"));
    QVERIFY(warning >= 0 && error >= 0);

    QTest::mouseClick(f->lstProblems->viewport(), Qt::LeftButton, {},
                      f->lstProblems->visualItemRect(f->lstProblems->item(warning)).center());
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), f->lstRules);
    // The message counts rows from 1 and the list from 0, so 第2行 is item 1.
    QCOMPARE(f->lstRules->selectedItems().value(0), f->lstRules->item(1));

    showPage(2);
    f->lstProblems->setFocus(Qt::OtherFocusReason);
    f->lstProblems->setCurrentRow(error);
    // The second way in: the row is chosen with the keyboard and taken with Enter, and must lead
    // to the entry just as the click did.
    enter();
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(QApplication::focusWidget(), f->lstGoodsListCal);
    QCOMPARE(f->lstGoodsListCal->selectedItems().value(0), f->lstGoodsListCal->item(0));

    // Mended, the error goes (an empty list of calculation categories is a warning of its own).
    QTest::keyClick(f->lstGoodsListCal, Qt::Key_Delete);
    showPage(2);
    QTRY_COMPARE(rowOf(QStringLiteral("错误：")), -1);
    QVERIFY(rowOf(QStringLiteral("警告：钟数阶梯规则第2行")) >= 0);
}

// The file commands sit in the tab row, where no control was, and open with the keyboard anywhere.
void QuandelFormTest::fileMenuInTheTabRow()
{
    const QRect lastTab = f->pgcMian->tabBar()->tabRect(f->pgcMian->count() - 1);
    // The tab's rectangle is in the tab bar's coordinates and the button's in the window's, so the
    // corner is mapped before the two are compared.
    QVERIFY(f->btnFile->x() > f->pgcMian->tabBar()->mapTo(f.get(), lastTab.topRight()).x());
    QVERIFY(f->btnFile->geometry().right() < f->btnSave->x());
    QVERIFY(f->btnFile->geometry().bottom() < f->pgcMian->tabBar()->geometry().bottom());
    QCOMPARE(f->btnFile->text(), QStringLiteral("文件"));
    QCOMPARE(f->btnFile->menu(), f->mnuFile);
    QCOMPARE(f->mnuFile->actions(),
             (QList<QAction*>{f->actOpen, f->actPrint, f->actExportPdf, f->actHistory}));
    QCOMPARE(f->actOpen->text(), QStringLiteral("打开阶梯…"));
    QCOMPARE(f->actOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // One control for each page, indexed by the page number: a list, a line edit and a text box.
    // Each handles keys in its own way, and none of them may swallow Ctrl+O.
    const QList<QWidget*> focused{f->lstRules, f->edtRebate, f->mmoPreview};
    for (int page : {0, 1, 2}) {
        showPage(page);
        focused[page]->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        // No file name is queued, so nothing is opened. The count of requests alone shows that the
        // key arrived, once for each page.
        QCOMPARE(m_dialogs->fileRequests.size(), page + 1);
    }
    const auto& asked = m_dialogs->fileRequests[0];
    QVERIFY(!asked.save);
    // The dialog starts at the script in force, so opening it again takes no searching.
    QCOMPARE(asked.startPath, QDir::toNativeSeparators(m_dir->file(QStringLiteral("阶梯.txt"))));
    QVERIFY2(asked.filter.contains(QStringLiteral("*.txt")), qPrintable(asked.filter));
}

namespace {

QByteArray testData(const char* name)
{
    // An empty result stands for a file that couldn't be opened. The test that asked for it then
    // fails at its comparison.
    QFile file(QStringLiteral(QUANDEL_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What an edit or an editable drop-down shows.
QString shownText(QWidget* w)
{
    if (const auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    // Takes a combo box or a line edit and nothing else: for any other widget the cast gives null,
    // which is used here unchecked.
    return qobject_cast<QLineEdit*>(w)->text();
}

} // namespace

// A month's adjustment: the script read back, one tier edited, generated again.
void QuandelFormTest::openChangeOneTierAndGenerate()
{
    const QString script = QStringLiteral("阶梯.txt");
    m_dir->write(script, testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(script));
    QTest::keyClick(f->edtGoodsIF, Qt::Key_O, Qt::ControlModifier);
    // Nothing had been entered, so there was nothing to lose and nothing to ask.
    QCOMPARE(m_dialogs->questions.size(), 0);
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
    QCOMPARE(entries(f->lstGoodsListCal), QStringList{QStringLiteral("足疗")});
    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\8")}));
    QCOMPARE(entries(f->lstCardSaleRule), QStringList{QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")});
    // Entries that come from a file count as saved, although the lists have changed.
    QVERIFY(!f->isModified());

    f->lstRules->setFocus(Qt::OtherFocusReason);
    run(f->lstRules, QStringLiteral("menu:1 pick:编辑"));
    QCOMPARE(QApplication::focusWidget(), f->edtIFNum1);
    // The button says which line it will replace, counted from 1. The menu step names the same
    // line as row 1.
    QCOMPARE(f->btnAddRule->text(), QStringLiteral("替换第2行"));
    click(f->edtRuleMoney);
    QTest::keyClick(f->edtRuleMoney, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10"));
    // Enter in the amount field adds a rule at other times. In edit mode it replaces the line, so
    // the list still has two entries.
    enter();
    QCOMPARE(entries(f->lstRules), (QStringList{QStringLiteral("(总钟>=10)and(总钟<20)\\总钟\\5"),
                                                QStringLiteral("(总钟>=20)\\总钟\\10")}));
    QVERIFY(f->isModified());

    m_dialogs->setNextChoice(0);
    // Nothing is wrong with the rules, so the question that follows only sets out the difference
    // from the file in force: 8 became 10 in the second tier, and the card sales are unchanged.
    click(f->btnSave);
    QCOMPARE(m_dialogs->questions.size(), 1); // what changes against the script in force
    QVERIFY2(m_dialogs->questions[0].text.contains(
                 QStringLiteral("钟数阶梯第2档：每钟 8 元 → 每钟 10 元\n售卡阶梯：不变")),
             qPrintable(m_dialogs->questions[0].text));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dir->read(script), testData("worked-example-second-tier-10.gbk.txt"));
}

// The staff-room sheet of the rules read back: saved where the operator chose, the tiers in words and in
// order; nothing written when the save dialog is cancelled.
void QuandelFormTest::ruleSheetExported()
{
    m_dir->write(QStringLiteral("阶梯.txt"), testData("worked-example.gbk.txt"));
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    QTest::keyClick(f->edtGoodsIF, Qt::Key_O, Qt::ControlModifier);

    m_dialogs->setNextFileName(QString()); // cancelled
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    // After the cancel the folder holds just the script opened above, so not even an empty file
    // was left.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("阶梯.txt")});
    const auto& asked = m_dialogs->fileRequests.last();
    QVERIFY(asked.save);
    QCOMPARE(asked.startPath, QDir::toNativeSeparators(m_dir->file(QStringLiteral("提成规则说明.pdf"))));

    // Typed without a suffix, the name must still give a file ending in .pdf.
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("规则"))); // the suffix left out
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(m_dialogs->messages.size(), 0);
    QVERIFY(m_dir->read(QStringLiteral("规则.pdf")).startsWith("%PDF-"));
#ifndef Q_OS_WIN // poppler reads the sheet back on Linux; a Windows build has no such tool
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                     m_dir->file(QStringLiteral("规则.pdf")), QStringLiteral("-")});
    // Needs pdftotext on the machine that runs the test.
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    qsizetype at = 0;
    // The sheet speaks in words and not in the script's signs: >=10 and <20 become 10 钟及以上、不足 20
    // 钟, and the rate 0.05 becomes 5%.
    for (const char* sentence : {"提成规则说明", "足疗", "总钟 10 钟及以上、不足 20 钟：每钟 5 元",
                                 "总钟 20 钟及以上：每钟 8 元", "售卡业绩 1000 元及以上：按 5% 提成"}) {
        // The search starts where the sentence before was found, so a sentence that stands earlier
        // in the sheet isn't found and the test fails. The order is checked this way, not just the
        // presence.
        const qsizetype next = text.indexOf(QString::fromUtf8(sentence), at);
        QVERIFY2(next >= 0,
                 qPrintable(QString::fromUtf8(sentence) + QStringLiteral(" not in order in:\n") + text));
        at = next;
    }
#endif
}

// With the deployment's script folder set (the installed package's /var/lib/quandel), 导出PDF… starts there
// and not beside the executable.
void QuandelFormTest::ruleSheetStartsInTheScriptFolder()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    settings.scriptFolder = m_dir->file(QStringLiteral("scripts"));
    QVERIFY(QDir().mkpath(settings.scriptFolder));
    // The new window is built before the old one from init is destroyed, so for a moment both
    // exist.
    f = std::make_unique<TQuandelForm>(settings);
    f->show();
    // init activated the window that has just been replaced. The new one has to be shown and made
    // active in the same way before keys can reach it.
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));

    m_dialogs->setNextFileName(QString()); // cancelled
    QTest::keyClick(f->lstRules, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(!m_dialogs->fileRequests.isEmpty());
    const auto& asked = m_dialogs->fileRequests.last();
    QVERIFY(asked.save);
    QCOMPARE(asked.startPath,
             QDir::toNativeSeparators(m_dir->file(QStringLiteral("scripts/提成规则说明.pdf"))));
}

void QuandelFormTest::openScript_data()
{
    QTest::addColumn<QString>("before"); // operator steps before 打开阶梯…
    QTest::addColumn<int>("choice");     // answer to the question; -2: none expected
    QTest::addColumn<QString>("file");   // the file chosen: worked, foreign, or empty for Cancel
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("generated"); // 阶梯.txt written before opening

    // clang-format off
    QTest::newRow("unchanged: no question")   << "if:推拿 generate" << -2 << "worked"  << true  << true;
    QTest::newRow("file dialog cancelled")    << "if:推拿 generate" << -2 << ""        << false << true;
    // A file of another kind is turned down after it was chosen. The entries stay as they were and
    // the window still counts as unchanged.
    QTest::newRow("foreign script")           << "if:推拿 generate" << -2 << "foreign" << false << true;
    QTest::newRow("changed, 取消")            << "if:推拿"          << 2  << "worked"  << false << false;
    QTest::newRow("changed, Escape")          << "if:推拿"          << -1 << "worked"  << false << false;
    QTest::newRow("changed, 不生成")          << "if:推拿"          << 1  << "worked"  << true  << false;
    QTest::newRow("changed, 生成")            << "if:推拿"          << 0  << "worked"  << true  << true;
    // The empty calculation category is an error, so 生成 writes nothing. Opening must stop there,
    // because going on would throw the changes away.
    QTest::newRow("changed, 生成 refused")    << "if:推拿 cal: rule:>=/10/5" << 0 << "worked" << false << false;
    // clang-format on
}

void QuandelFormTest::openScript()
{
    QFETCH(QString, before);
    QFETCH(int, choice);
    QFETCH(QString, file);
    QFETCH(bool, loaded);
    QFETCH(bool, generated);
    m_dir->write(QStringLiteral("worked.txt"), testData("worked-example.gbk.txt"));
    // The name is another program's, but otherwise it has the frame of a script, so it can't be
    // told apart by being empty or garbled.
    m_dir->write(QStringLiteral("foreign.txt"), "Program Other;\r\nbegin\r\nEnd.\r\n");
    steps(before);
    // Kept so that a cancelled or refused opening can be shown to have changed nothing at all.
    const ScriptInputs earlier = f->scriptInputs();
    // The generate step has already shown its own message, so later ones are counted from here.
    const qsizetype shown = m_dialogs->messages.size();
    if (choice >= -1)
        m_dialogs->setNextChoice(choice);
    m_dialogs->setNextFileName(file.isEmpty() ? QString() : m_dir->file(file + QStringLiteral(".txt")));

    f->actOpen->trigger();
    QCOMPARE(m_dialogs->questions.size(), choice >= -1 ? 1 : 0);
    if (choice >= -1) {
        QCOMPARE(m_dialogs->questions[0].buttons, (QStringList{"生成", "不生成", "取消"}));
        QVERIFY(m_dialogs->questions[0].text.contains(QStringLiteral("打开前")));
    }
    // The file dialog comes up only once the changes are settled: after 不生成, after a 生成 that
    // really wrote, or when there was nothing to ask. 取消, Escape and a refused 生成 end the matter
    // before it.
    const bool asked = choice == 1 || (choice == 0 && generated) || choice < -1;
    QCOMPARE(m_dialogs->fileRequests.size(), asked ? 1 : 0);
    QCOMPARE(!m_dir->read(QStringLiteral("阶梯.txt")).isEmpty(), generated);
    if (loaded) {
        QCOMPARE(entries(f->lstRules).size(), 2);
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        QVERIFY(!f->isModified());
    } else {
        QCOMPARE(f->scriptInputs(), earlier);
    }
    if (file == "foreign") {
        QCOMPARE(m_dialogs->messages.size(), shown + 1);
        const auto& box = m_dialogs->messages.last();
        QVERIFY2(box.text.startsWith(QStringLiteral("这不是阶梯生成器写出的脚本")), qPrintable(box.text));
        QCOMPARE(box.detail, QDir::toNativeSeparators(m_dir->file(QStringLiteral("foreign.txt"))));
        QCOMPARE(box.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
        QVERIFY(!f->isModified());
    }
}

// The deployment's code page writes the script and reads it back.
void QuandelFormTest::codePageOfTheDeployment()
{
    platform::DeploymentSettings utf8 = platform::DeploymentSettings::defaults();
    // 65001 is the Windows number for UTF-8.
    utf8.codePage = 65001;
    f = std::make_unique<TQuandelForm>(utf8);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    steps(QStringLiteral("if:🌸SPA cal:🌸SPA rule:>=/10/5 generate"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("🌸SPA")}); // GBK couldn't hold it
    const QByteArray bytes = m_dir->read(QStringLiteral("阶梯.txt"));
    // The script in UTF-8 starts with the byte order mark EF BB BF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains(QStringLiteral("'🌸SPA|次数'").toUtf8()));

    // Makes the window changed, so that reading the file back has something to replace: if the
    // opening did nothing, 推拿 would still be in the list.
    steps(QStringLiteral("if:推拿"));
    // 1 is 不生成: the added category is dropped and the file stays as generated.
    m_dialogs->setNextChoice(1);
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("🌸SPA")});
    QCOMPARE(f->MavoAppInfo1->parent(), f.get());
}

void QuandelFormTest::editReplacesInPlace_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("shown"); // operator, bound, second operator, second bound, amount or rate
    QTest::addColumn<QString>("field");     // retyped before Enter, blanks between fields
    QTest::addColumn<QString>("text");      // what each gets, blanks between
    QTest::addColumn<QString>("replaced");

    QTest::newRow("count rule") << "lstRules" << QStringList{">=", "20", "", "", "8"} << "edtRuleMoney"
                                << "9"
                                << "(总钟>=20)\\总钟\\9";
    QTest::newRow("card-sale rule, bound")
        << "lstCardSaleRule" << QStringList{">=", "2000", "", "", "0.08"} << "edtCardSale1"
        << "2500"
        << "(售卡业绩>=2500)\\提成比例\\0.08";
    // Names and texts are paired by position: < goes into cbbSymbol2 and 30 into edtIFNum2. The
    // amount isn't touched, so the 8 shown from the old line must come through.
    QTest::newRow("count rule, second bound added")
        << "lstRules" << QStringList{">=", "20", "", "", "8"} << "cbbSymbol2 edtIFNum2"
        << "< 30"
        << "(总钟>=20)and(总钟<30)\\总钟\\8";
}

// 编辑 puts the parts back into the fields; 加入规则 then replaces the line in place, and Ctrl+Z takes the
// replace back in one step.
void QuandelFormTest::editReplacesInPlace()
{
    QFETCH(QString, list);
    QFETCH(QStringList, shown);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    auto* l = f->findChild<QListWidget*>(list);
    const bool card = l == f->lstCardSaleRule;
    const QStringList filled = fill(l);
    l->setFocus(Qt::OtherFocusReason);
    // Row 1 is the second of the three entries from fill, so there is a neighbour on either side
    // that the replacement could disturb.
    run(l, QStringLiteral("menu:1 pick:编辑"));
    QCOMPARE(f->editedList(), l);
    QCOMPARE(f->editedRow(), 1);
    QPushButton* add = card ? f->btnAddCardSaleRule : f->btnAddRule;
    QCOMPARE(add->text(), QStringLiteral("替换第2行"));
    const QList<QWidget*> fields =
        card ? QList<QWidget*>{f->cbbCardSymbol1, f->edtCardSale1, f->cbbCardSymbol2, f->edtCardSale2,
                               f->edtRebate}
             : QList<QWidget*>{f->cbbSymbol1, f->edtIFNum1, f->cbbSymbol2, f->edtIFNum2, f->edtRuleMoney};
    // All five fields are read, including the empty ones. A second bound left over from earlier
    // typing would show up here.
    QStringList texts;
    for (QWidget* w : fields)
        texts << shownText(w);
    QCOMPARE(texts, shown);

    const QStringList retyped = field.split(u' '), typed = text.split(u' ');
    for (qsizetype i = 0; i < retyped.size(); ++i)
        retype(f->findChild<QWidget*>(retyped[i]), typed[i]);
    // Enter adds or replaces from the amount or rate field only. From a bound it would just move
    // on.
    click(card ? f->edtRebate : f->edtRuleMoney);
    enter();
    QCOMPARE(entries(l), (QStringList{filled[0], replaced, filled[2]}));
    QVERIFY(!f->editedList());
    QCOMPARE(add->text(), QStringLiteral("加入规则"));

    // One undo restores the old line in its place, although several fields were typed into for the
    // replacement. The next one reaches the step before it, the add of the third line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), filled);
    QCOMPARE(l->selectedItems().value(0), l->item(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), filled.mid(0, 2)); // then the add before it
}

void QuandelFormTest::editModeEnds_data()
{
    QTest::addColumn<QString>("script"); // on lstRules, after 编辑 of row 1
    QTest::addColumn<int>("edited");     // row still in edit mode, -1: none

    // clang-format off
    QTest::newRow("still editing")               << ""                     << 1;
    QTest::newRow("Esc")                         << "Esc"                  << -1;
    // The line being edited is gone, so there is nothing left to replace.
    QTest::newRow("deleting that line")          << "click:1 Del"          << -1;
    // Removing the first line moves the edited one up. A row number kept from before would then
    // point at the wrong line, so edit mode ends here too.
    QTest::newRow("deleting another line")       << "click:0 Del"          << -1;
    QTest::newRow("moving a line")               << "click:2 C-Up"         << -1;
    // The undo takes back the add of the third line. The edited line is still there, but the list
    // has changed, and that ends the mode.
    QTest::newRow("undo")                        << "C-z"                  << -1;
    // The mode moves over to the other line instead of ending.
    QTest::newRow("编辑 of another line")        << "menu:2 pick:编辑"     << 2;
    // clang-format on
}

void QuandelFormTest::editModeEnds()
{
    QFETCH(QString, script);
    QFETCH(int, edited);
    const QStringList filled = fill(f->lstRules);
    f->lstRules->setFocus(Qt::OtherFocusReason);
    run(f->lstRules, QStringLiteral("menu:1 pick:编辑"));
    // run has no word for this key. It goes to the field that 编辑 put the focus in, not to the
    // list.
    if (script == "Esc")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        run(f->lstRules, script);
    QCOMPARE(f->editedRow(), edited);
    QCOMPARE(f->btnAddRule->text(),
             edited < 0 ? QStringLiteral("加入规则") : QStringLiteral("替换第%1行").arg(edited + 1));
    // The edited line is set in bold, and no other one is, so after the end of the mode no entry
    // may be bold.
    for (int i = 0; i < f->lstRules->count(); ++i)
        QCOMPARE(f->lstRules->item(i)->font().bold(), i == edited);

    // 加入规则 adds again outside edit mode, replaces inside it.
    const int before = f->lstRules->count();
    // Leaving edit mode doesn't empty the fields, so they still hold a complete rule and the press
    // has something to add.
    click(f->btnAddRule);
    QCOMPARE(f->lstRules->count(), edited < 0 ? before + 1 : before);
}

void QuandelFormTest::mendsOnAdd_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("refusal"); // a part of the box; empty: none

    // clang-format off
    QTest::newRow("rate .5")              << "card:>=/1000/.5"   << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.5"} << "";
    // Full-width digits, the full-width point and the wide blank at the end, as an input method
    // may leave them, are turned into plain 0.05.
    QTest::newRow("full-width rate")      << "card:>=/1000/０．０５　" << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    QTest::newRow("operator ≥")           << "card:≥/1000/0.05"  << "lstCardSaleRule" << QStringList{"(售卡业绩>=1000)\\提成比例\\0.05"} << "";
    // => and =< are taken as slips for >= and <= and put right in the entry. There is no other way
    // to read them.
    QTest::newRow("operators => and =<")  << "rule:=>/10/=</20/5" << "lstRules"       << QStringList{"(总钟>=10)and(总钟<=20)\\总钟\\5"} << "";
    QTest::newRow("category with blanks") << "if:~足疗~"         << "lstGoodsList"    << QStringList{"足疗"} << "";
    // Not turned into 0.05 but refused, with the text as typed named in the message.
    QTest::newRow("rate 5% refused")      << "card:>=/1000/5%"   << "lstCardSaleRule" << QStringList{} << "提成比例“5%”不是数";
    QTest::newRow("rate 0,05 refused")    << "card:>=/1000/0,05" << "lstCardSaleRule" << QStringList{} << "提成比例“0,05”不是数";
    QTest::newRow("operator 》 refused")  << "rule:》/10/5"      << "lstRules"        << QStringList{} << "第一个运算符“》”";
    // 🌸 has no place in code page 936, which the window in this test writes with. It is refused at
    // the entry, long before the script is written.
    QTest::newRow("category beyond GBK")  << "cal:🌸SPA"         << "lstGoodsListCal" << QStringList{} << "代码页936写不下的字符“🌸”";
    // An operator and its number belong together. Dropping the half-filled pair without a word
    // would give a rule with no upper end that the operator never meant, so it is refused.
    QTest::newRow("second operator alone")   << "rule:>=/10/<//5"         << "lstRules"        << QStringList{} << "判断规则的第二个运算符是“<”，第二个数却没有填";
    QTest::newRow("second number alone")     << "card:>=/1000//8000/0.05" << "lstCardSaleRule" << QStringList{} << "业绩规则的第二个数“8000”没有运算符";
    // clang-format on
}

void QuandelFormTest::mendsOnAdd()
{
    QFETCH(QString, steps);
    QFETCH(QString, list);
    QFETCH(QStringList, entries);
    QFETCH(QString, refusal);
    this->steps(steps);
    // The column entries hides the method here, just as steps does above.
    QCOMPARE(this->entries(f->findChild<QListWidget*>(list)), entries);
    if (refusal.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 0);
        return;
    }
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY2(m_dialogs->messages[0].text.contains(refusal), qPrintable(m_dialogs->messages[0].text));
    QCOMPARE(m_dialogs->messages[0].caption, QStringLiteral("Mavo软件提示"));
    QCOMPARE(m_dialogs->messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    if (list == "lstGoodsListCal") // the text waits in its edit, to be mended there
        QCOMPARE(f->edtGoodsCal->text(), QStringLiteral("🌸SPA"));
    if (refusal.contains(QStringLiteral("第二个"))) { // what was typed waits in its field
        // In the first of the two cases the < is still in the count rule's field and the card-sale
        // fields are empty. In the second it is the other way round, with the 8000 waiting on the
        // card-sale page.
        QCOMPARE(f->cbbSymbol2->currentText(), list == "lstRules" ? QStringLiteral("<") : QString());
        QCOMPARE(f->edtCardSale2->text(), list == "lstRules" ? QString() : QStringLiteral("8000"));
    }
}

void QuandelFormTest::problemMenuMends_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("problem"); // a part of the problem's row on the trial page
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("mended"); // empty: 改正 is offered but not enabled

    // clang-format off
    QTest::newRow("tiers meet at 20") << "if:足疗 cal:足疗 rule:>=/2/<=/20/5 rule:>=/20/8" << "在总钟为20时都成立"
        << "lstRules" << 0 << "(总钟>=2)and(总钟<20)\\总钟\\5";
    // The tier ends just below 8000 and none follows, so the mend drops the upper bound and the
    // tier stays open at the top.
    QTest::newRow("turnover closed at 8000") << "card:>=/0/</8000/0.05" << "售卡业绩 8000 元及以上没有提成"
        << "lstCardSaleRule" << 0 << "(售卡业绩>=0)\\提成比例\\0.05";
    // It could be mended by swapping the tiers or by giving the first one an upper end. No single
    // edit is certain to be meant, so none is offered.
    QTest::newRow("no edit mends it") << "if:足疗 cal:足疗 rule:>=/10/5 rule:>=/20/8" << "永远用不上"
        << "lstRules" << 1 << "";
    // clang-format on
}

// 改正 in a problem's context menu on the trial page applies the one edit that mends it; Ctrl+Z takes it back
// in one step.
void QuandelFormTest::problemMenuMends()
{
    QFETCH(QString, steps);
    QFETCH(QString, problem);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, mended);
    this->steps(steps);
    auto* l = f->findChild<QListWidget*>(list);
    const QStringList before = entries(l);
    showPage(2);
    // Each row is made to have exactly one problem. With two, row 0 might not be the one looked
    // for.
    QTRY_COMPARE(f->lstProblems->count(), 1);
    QVERIFY2(f->lstProblems->item(0)->text().contains(problem), qPrintable(f->lstProblems->item(0)->text()));

    QMenu* menu = openProblemMenu(0);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QAction* mend = menu->actions().first();
    QCOMPARE(mend->text(), QStringLiteral("改正"));
    QCOMPARE(mend->isEnabled(), !mended.isEmpty());
    if (mended.isEmpty()) {
        menu->close();
        return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(mend).center());
    QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("problemMenu")));
    QStringList after = before;
    // Just the one entry may differ. The rest of the list, its length and its order stay.
    after[row] = mended;
    QCOMPARE(entries(l), after);
    QTRY_COMPARE(f->lstProblems->count(), 0);
    // The mend leaves the operator on the trial page, where the problem can be seen to go. The
    // undo below turns to the list's page, which is why the test then comes back to page 2.
    QCOMPARE(f->pgcMian->currentWidget(), f->tsTrial);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), before);
    QCOMPARE(l->selectedItems().value(0), l->item(row));
    showPage(2);
    QTRY_COMPARE(f->lstProblems->count(), 1);
}

// The trial page keeps its parts where they were, and has a place for more below the figures and the
// result, above the problems, where 员工提成表… stands; the page makes room for what goes there.
void QuandelFormTest::trialPageHasRoomForMore()
{
    showPage(2);
    QVBoxLayout* area = f->trialPage()->extraArea();
    QVERIFY(area);
    // Just the one button stands there, so the table added below comes after it.
    QCOMPARE(area->count(), 1);
    QCOMPARE(area->itemAt(0)->widget(), f->btnStaffTable);
    // Fixed positions: what goes into the extra area may push the lower parts down but not move
    // these two boxes.
    QCOMPARE(f->grpFigures->geometry(), QRect(18, 10, 300, 250));
    QCOMPARE(f->grpResult->geometry(), QRect(330, 10, 313, 250));
    QVERIFY(f->btnStaffTable->geometry().top() > f->grpResult->geometry().bottom());
    QVERIFY(f->lstProblems->geometry().top() > f->btnStaffTable->geometry().bottom());
    QCOMPARE(f->lstProblems->size(), QSize(625, 112));

    // Made without a parent. addWidget puts it under the page's widget, which then owns and
    // deletes it.
    auto* table = new QTableWidget(5, 4);
    table->setMinimumHeight(150);
    area->addWidget(table);
    // The layout is worked out when events are next handled, so size and position are waited for.
    QTRY_VERIFY(table->isVisible() && table->height() >= 150);
    QTRY_VERIFY2(table->geometry().top() > f->grpResult->geometry().bottom(),
                 qPrintable(QStringLiteral("%1 %2").arg(table->y()).arg(f->height())));
    QVERIFY(table->geometry().bottom() < f->lblProblems->geometry().top());
    // The room must not be taken from the preview alone: it has to stay tall enough to read.
    QVERIFY(f->mmoPreview->height() > 50);
}

void QuandelFormTest::labelsHoldTheirText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pixelSize"); // of the window's font, 0 for its own

    QTest::newRow("钟数阶梯规则") << 0 << 0;
    QTest::newRow("售卡阶梯规则") << 1 << 0;
    QTest::newRow("试算") << 2 << 0;
    // The first page is on show when the font changes, and in the row below the second page is
    // not. Labels have to fit again in both cases, and a page that is hidden may get the news
    // later.
    QTest::newRow("钟数阶梯规则, font grown while shown") << 0 << 20;
    QTest::newRow("售卡阶梯规则, font grown while hidden") << 1 << 20;
}

// Every one-line label of a page has the room its text takes in the font it is shown in: none loses its
// last glyph.
void QuandelFormTest::labelsHoldTheirText()
{
    QFETCH(int, page);
    QFETCH(int, pixelSize);
    // Done before the page is turned, so for the second page the font really does change while it
    // is hidden.
    if (pixelSize > 0) {
        QFont font = f->font();
        font.setPixelSize(pixelSize);
        f->setFont(font);
    }
    showPage(page);
    int seen = 0;
    for (const QLabel* l : f->pgcMian->widget(page)->findChildren<QLabel*>()) {
        // Labels that wrap take their width from the page and not from their text, so the rule
        // doesn't hold for them. Hidden and empty ones lose nothing.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty())
            continue;
        ++seen;
        const QFontMetrics metrics = l->fontMetrics();
        QVERIFY2(l->width() >= metrics.horizontalAdvance(l->text()) && l->height() >= metrics.height(),
                 qPrintable(QStringLiteral("%1 %2: %3x%4 for %5x%6")
                                .arg(l->objectName(), l->text())
                                .arg(l->width())
                                .arg(l->height())
                                .arg(metrics.horizontalAdvance(l->text()))
                                .arg(metrics.height())));
    }
    // If no label passed the filter, the loop would check nothing and the test would pass for no
    // reason.
    QVERIFY(seen > 0);
}

// The window as the program starts it: the pages not shown first get their controls after the first paint.
void QuandelFormTest::startBuildingAfterFirstPaint()
{
    // Takes the place of the window from init and isn't shown yet, so a test can look at it, or
    // use it, before anything is painted.
    f = std::make_unique<TQuandelForm>(platform::DeploymentSettings::process(), nullptr,
                                       TQuandelForm::PageBuild::AfterFirstPaint);
}

namespace {

QStringList objectNames(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << w->objectName();
    return names;
}

} // namespace

// Once painted, the window built after its first paint is the window built at once, and works as it does.
void QuandelFormTest::pagesBuiltAfterFirstPaint()
{
    // Stays hidden throughout and serves as the model: it is built in full by its constructor, and
    // what it holds at the start is what the other must hold once it is finished.
    const TQuandelForm atOnce;
    startBuildingAfterFirstPaint();
    QVERIFY(!f->hiddenPagesBuilt());
    // Until the pages are built these pointers are null, so code that may run this early has to
    // have the pages built before it uses them.
    QVERIFY(!f->chkModelType && !f->lstCardSaleRule && !f->lstProblems && !f->btnStaffTable);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // The building follows the first paint and needs the event loop to run, hence the waiting.
    QTRY_VERIFY(f->hiddenPagesBuilt());

    QCOMPARE(f->scriptInputs(), atOnce.scriptInputs());
    QVERIFY(!f->isModified());
    // The two windows have different widgets, so the order is compared by name.
    QCOMPARE(objectNames(f->tabOrder()), objectNames(atOnce.tabOrder()));
    QCOMPARE(f->lblSumDeduct->text(), atOnce.lblSumDeduct->text());
    QCOMPARE(f->lblArithmetic->text(), atOnce.lblArithmetic->text());
    QCOMPARE(f->lblProblems->text(), atOnce.lblProblems->text());
    QVERIFY(f->figureEdit(QStringLiteral("售卡|业绩")));

    steps(QStringLiteral("if:足疗 cal:足疗 rule:>=/10/</20/5 rule:>=/20/8 card:>=/1000/0.05"));
    QCOMPARE(entries(f->lstCardSaleRule).size(), 1);
    QCOMPARE(entries(f->lstRules).size(), 2);
    QVERIFY(f->isModified());
    showPage(2);
    QVERIFY(f->lstProblems->isVisible());
    QTRY_VERIFY(f->mmoPreview->toPlainText().contains(QStringLiteral("足疗")));
    // The card-sale rule was the last step, so it is the one taken back, and its list is empty
    // again.
    QVERIFY(f->undoListEdit());
    QCOMPARE(entries(f->lstCardSaleRule).size(), 0);
}

void QuandelFormTest::pagesReachedBeforeFirstPaint_data()
{
    QTest::addColumn<QString>("reach");

    QTest::newRow("打开阶梯…") << "open";
    QTest::newRow("a category added") << "category";
    // The window has not been shown at all here, so turning the page must itself cause the
    // building.
    QTest::newRow("试算 chosen, hidden") << "trial";
    QTest::newRow("售卡阶梯规则 chosen, shown") << "card shown";
    QTest::newRow("closed") << "close";
}

// What reaches the pages before the first paint builds them first, and finds them as the window built at
// once has them.
void QuandelFormTest::pagesReachedBeforeFirstPaint()
{
    QFETCH(QString, reach);
    m_dir->write(QStringLiteral("worked.txt"), testData("worked-example.gbk.txt"));
    startBuildingAfterFirstPaint();
    if (reach == "open") {
        m_dialogs->setNextFileName(m_dir->file(QStringLiteral("worked.txt")));
        f->actOpen->trigger();
        QCOMPARE(entries(f->lstRules).size(), 2);
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        // The card-sale rules are on a page that wasn't built when the file was chosen. Had the
        // lists been filled first and the page made afterwards, its rules would be missing.
        QVERIFY(!entries(f->lstCardSaleRule).isEmpty());
        QVERIFY(!f->isModified());
    } else if (reach == "category") {
        f->edtGoodsIF->setText(QStringLiteral("足疗"));
        f->btnAddGoodsIF->click();
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        QVERIFY(f->isModified());
        // The building must not get into the undo history or lose it: the one step there is the
        // category, and taking it back empties the list.
        QVERIFY(f->undoListEdit());
        QVERIFY(entries(f->lstGoodsList).isEmpty());
    } else if (reach == "trial") {
        f->pgcMian->setCurrentWidget(f->tsTrial);
        QVERIFY(f->lstProblems);
    } else if (reach == "card shown") {
        f->show();
        f->pgcMian->setCurrentWidget(f->ts1);
        QVERIFY(f->chkModelType && f->chkModelType->isVisible() && f->lstCardSaleRule->isVisible());
    } else if (reach == "close") {
        // Nothing was entered, so the window closes without a question, and building the pages
        // must not count as a change. The checks below need a window on show, so this case ends
        // here.
        QVERIFY(f->close());
        QVERIFY(m_dialogs->questions.isEmpty());
        return;
    }
    // Checked before the window is shown in all cases but one, so it was the access and not a
    // paint that built the pages.
    QVERIFY(f->hiddenPagesBuilt());
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QVERIFY(f->pgcMian->currentWidget()->findChildren<QWidget*>().first()->isVisible());
    showPage(2);
    QVERIFY(f->lstProblems->isVisible() && f->btnStaffTable->isVisible());
    QTRY_VERIFY(!f->lblArithmetic->text().isEmpty());
}

// A right click on the trial page's problem row and the context menu it opens.
QMenu* QuandelFormTest::openProblemMenu(int row)
{
    QWidget* view = f->lstProblems->viewport();
    const QPoint at = f->lstProblems->visualItemRect(f->lstProblems->item(row)).center();
    // The same pair of events as in openMenu, since the click alone brings up no menu. The row
    // must exist, so callers wait for the problem list to fill first.
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menuEvent);
    auto* menu = f->findChild<QMenu*>(QStringLiteral("problemMenu"));
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

int main(int argc, char* argv[])
{
    // Written out instead of QTEST_MAIN, because the window is to run under the program's own
    // application class. It has to exist before any widget is made.
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quandel"));
    // Closing the window is under test: the test program must outlive it.
    platform::Application::setQuitOnLastWindowClosed(false);
    // Declared after app and so destroyed before it, which Qt requires of anything that may still
    // hold widgets.
    QuandelFormTest test;
    // The result is the number of failed tests, so the program returns 0 only when all have
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "QuandelFormTest.moc"
