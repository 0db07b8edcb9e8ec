#include "app/QuandelFrm.h"
#include "platform/Application.h"
#include "settings/MavoAppInfoUnt.h"
#include "tests/support/ExeDir.h"
#include "tests/support/TestDialogs.h"

#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Drives the real window as an operator would: mouse clicks and typed keys on the focused control.
class QuandelFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startState();
    void workedExampleTypedAndClicked();
    void tiersWithEnterOnly();
    void enterMovesFocus_data();
    void enterMovesFocus();
    void enterOnPushButtonPressesIt();
    void digitsOnlyEditsRefuseOtherKeys();
    void categoriesAddedAsTyped();
    void doubleClickDeletesSelectedEntry();
    void failedWriteIsReportedAndChangesNothing();

private:
    void click(QWidget* w);
    void type(const QString& text);
    void enter();
    void showPage(int index);
    QStringList entries(const QListWidget* list) const;

    std::unique_ptr<testsupport::ExeDir> m_dir;
    std::unique_ptr<testsupport::TestDialogs> m_dialogs;
    std::unique_ptr<TQuandelForm> f;
};

void QuandelFormTest::init()
{
    m_dir = std::make_unique<testsupport::ExeDir>();
    m_dialogs = std::make_unique<testsupport::TestDialogs>();
    f = std::make_unique<TQuandelForm>();
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
}

void QuandelFormTest::cleanup()
{
    f.reset();
    m_dialogs.reset();
    m_dir.reset();
}

void QuandelFormTest::click(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        w = combo->lineEdit();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

// ASCII as key strokes; Chinese arrives as an input method commits it.
void QuandelFormTest::type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(target, &commit);
        }
    }
}

void QuandelFormTest::enter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void QuandelFormTest::showPage(int index)
{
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
    QCOMPARE(f->pgcMian->currentWidget(), f->TabSheet1);
    QCOMPARE(f->pgcMian->tabText(0), QStringLiteral("钟数阶梯规则"));
    QCOMPARE(f->pgcMian->tabText(1), QStringLiteral("售卡阶梯规则"));
    QCOMPARE(f->btnSave->geometry(), QRect(534, 7, 113, 43));
    QCOMPARE(f->btnSave->text(), QStringLiteral("生成阶梯"));
    QVERIFY(f->btnSave->isVisible());
    QCOMPARE(f->cbbType->currentText(), QStringLiteral("总钟"));
    QCOMPARE(f->cbbTypeCal->currentText(), QStringLiteral("总钟"));
    QCOMPARE(f->cbbType->count(), 3);
    QCOMPARE(f->cbbSymbol1->count(), 5);
    for (QComboBox* c : {f->cbbSymbol1, f->cbbSymbol2, f->cbbCardSymbol1, f->cbbCardSymbol2})
        QVERIFY(c->currentText().isEmpty());
    for (QListWidget* l : {f->lstGoodsList, f->lstGoodsListCal, f->lstRules, f->lstCardSaleRule})
        QCOMPARE(l->count(), 0);
    QVERIFY(!f->chkModelType->isChecked());
    QCOMPARE(f->edtRebate->placeholderText(), QStringLiteral("填小数"));
    QCOMPARE(f->edtRebate->toolTip(), QStringLiteral("小数"));
    QCOMPARE(f->lbl3->text(), QStringLiteral("小    类"));
    QCOMPARE(f->btnAddRule->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f->btnAddCardSaleRule->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f->MavoAppInfo1->parent(), f.get());
}

void QuandelFormTest::workedExampleTypedAndClicked()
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

void QuandelFormTest::tiersWithEnterOnly()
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
    QTest::newRow("last of page one, over page two") << 0 << "lstRules"
                                                     << "btnSave";
    QTest::newRow("second operator") << 0 << "cbbSymbol2"
                                     << "edtIFNum2";
    QTest::newRow("check box") << 1 << "chkModelType"
                               << "btnSave";
    QTest::newRow("card-sale list") << 1 << "lstCardSaleRule"
                                    << "chkModelType";
    QTest::newRow("page control") << 1 << "pgcMian"
                                  << "cbbCardSymbol1";
}

void QuandelFormTest::enterMovesFocus()
{
    QFETCH(int, page);
    QFETCH(QString, from);
    QFETCH(QString, to);
    showPage(page);
    auto* start = f->findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus(Qt::OtherFocusReason);
    enter();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    while (focus && focus->objectName() != to && focus != f.get())
        focus = focus->parentWidget();
    QCOMPARE(focus ? focus->objectName() : QString(), to);
}

void QuandelFormTest::enterOnPushButtonPressesIt()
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

void QuandelFormTest::digitsOnlyEditsRefuseOtherKeys()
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

void QuandelFormTest::categoriesAddedAsTyped()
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

void QuandelFormTest::doubleClickDeletesSelectedEntry()
{
    for (QListWidget* list : {f->lstGoodsList, f->lstRules}) {
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QWidget* view = list->viewport();
        const QPoint below(5, view->height() - 3);
        QTest::mouseClick(view, Qt::LeftButton, {}, below);
        QTest::mouseDClick(view, Qt::LeftButton, {}, below); // nothing selected: nothing happens
        QCOMPARE(list->count(), 3);

        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(view, Qt::LeftButton, {}, second);
        QTest::mouseDClick(view, Qt::LeftButton, {}, second);
        QCOMPARE(entries(list), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(list->selectedItems().isEmpty());
    }
}

void QuandelFormTest::failedWriteIsReportedAndChangesNothing()
{
    f->lstGoodsList->addItem(QStringLiteral("足疗"));
    const QString path = m_dir->file(QStringLiteral("阶梯.txt"));
    m_dir->write(QStringLiteral("阶梯.txt"), "earlier");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    showPage(1);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.size(), 1); // the error report, no confirmation
    const auto& report = m_dialogs->messages[0];
    QVERIFY2(report.text.contains(path), qPrintable(report.text));
    QCOMPARE(report.caption, platform::applicationTitle());
    QCOMPARE(report.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), QByteArray("earlier"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});

    // Once the cause is removed the same press writes the script.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    QVERIFY(m_dir->read(QStringLiteral("阶梯.txt")).startsWith("//****"));
}

int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quandel"));
    QuandelFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QuandelFormTest.moc"
