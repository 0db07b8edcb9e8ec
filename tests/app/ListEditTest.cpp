#include "tests/app/WindowTest.h"

// Editing the four lists: delete, move, undo, the context menu and 编辑.
class ListEditTest : public WindowTest {
    Q_OBJECT
private slots:
    void doubleClickDeletesSelectedEntry();
    void listEdits_data();
    void listEdits();
    void undoAfterAddingFromTheFields();
    void undoShowsItsPage();
    void listMenuOffers_data();
    void listMenuOffers();
    void editReplacesInPlace_data();
    void editReplacesInPlace();
    void editModeEnds_data();
    void editModeEnds();
    void deleteSaysSoOnThePage_data();
    void deleteSaysSoOnThePage();
    void listMenuWritesItsKeys();
    void redoFollowsUndoInAField_data();
    void redoFollowsUndoInAField();
};

void ListEditTest::doubleClickDeletesSelectedEntry()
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

void ListEditTest::listEdits_data()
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
    QTest::newRow("Delete twice deletes one")       << "lstRules"        << "click:0 Del Del"      << "1 2"   << -1;
    QTest::newRow("Ctrl+Up")                        << "lstRules"        << "click:2 C-Up"         << "0 2 1" << 1;
    QTest::newRow("Ctrl+Down, card-sale rules")     << "lstCardSaleRule" << "click:0 C-Down"       << "1 0 2" << 1;
    QTest::newRow("Ctrl+Down twice")                << "lstRules"        << "click:0 C-Down C-Down" << "1 2 0" << 2;
    QTest::newRow("not above the first")            << "lstRules"        << "click:0 C-Up"         << "0 1 2" << 0;
    QTest::newRow("not below the last")             << "lstCardSaleRule" << "click:2 C-Down"       << "0 1 2" << 2;
    QTest::newRow("categories don't move, Ctrl+Up selects") << "lstGoodsList" << "click:2 C-Up"    << "0 1 2" << 1;
    QTest::newRow("undo a delete")                  << "lstRules"        << "click:1 Del C-z"      << "0 1 2" << 1;
    QTest::newRow("undo a double-click delete")     << "lstGoodsListCal" << "dclick:1 C-z"         << "0 1 2" << 1;
    QTest::newRow("undo a move")                    << "lstCardSaleRule" << "click:0 C-Down C-z"   << "0 1 2" << 0;
    QTest::newRow("undo newest first")      << "lstRules" << "click:0 C-Down click:2 Del C-z"     << "1 0 2" << 2;
    QTest::newRow("undo all the way back")  << "lstRules" << "click:0 C-Down click:2 Del C-z C-z" << "0 1 2" << 0;
    QTest::newRow("undo the adds")                  << "lstGoodsList"    << "C-z C-z"              << "0"     << -1;
    QTest::newRow("undo with nothing left")         << "lstGoodsList"    << "C-z C-z C-z C-z"      << ""      << -1;
    QTest::newRow("menu: delete")                   << "lstGoodsList"    << "menu:1 pick:删除"     << "0 2"   << -1;
    QTest::newRow("menu: up")                       << "lstRules"        << "menu:1 pick:上移"     << "1 0 2" << 0;
    QTest::newRow("menu: down")                     << "lstCardSaleRule" << "menu:1 pick:下移"     << "0 2 1" << 2;
    QTest::newRow("menu: undo")             << "lstRules" << "click:0 Del menu:-1 pick:撤销"      << "0 1 2" << 0;
    QTest::newRow("Ctrl+Y redoes a delete")         << "lstRules"        << "click:1 Del C-z C-y"  << "0 2"   << -1;
    QTest::newRow("Ctrl+Shift+Z redoes a move")     << "lstCardSaleRule" << "click:0 C-Down C-z C-S-z" << "1 0 2" << 1;
    QTest::newRow("redo newest undone first") << "lstRules" << "click:0 C-Down click:2 Del C-z C-z C-y" << "1 0 2" << 1;
    QTest::newRow("redo all the way")   << "lstRules" << "click:0 C-Down click:2 Del C-z C-z C-y C-y" << "1 0" << -1;
    QTest::newRow("redo the adds")                  << "lstGoodsList"    << "C-z C-z C-y"          << "0 1"   << 1;
    QTest::newRow("nothing to redo after an edit")  << "lstRules"        << "click:1 Del C-z click:2 Del C-y" << "0 1" << -1;
    QTest::newRow("redo with nothing undone")       << "lstRules"        << "C-y C-S-z"            << "0 1 2" << -1;
    QTest::newRow("menu: redo")             << "lstRules" << "click:0 Del C-z menu:-1 pick:重做"  << "1 2"   << -1;
    // clang-format on
}

void ListEditTest::listEdits()
{
    QFETCH(QString, list);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(int, selected);
    auto* l = f->findChild<QListWidget*>(list);
    QVERIFY(l);
    const QStringList filled = fill(l);
    l->setFocus(Qt::OtherFocusReason);

    run(l, script);
    QStringList want;
    for (const QString& row : expected.split(u' ', Qt::SkipEmptyParts))
        want.append(filled.at(row.toInt()));
    QCOMPARE(entries(l), want);
    const QList<QListWidgetItem*> sel = l->selectedItems();
    QCOMPARE(sel.isEmpty() ? -1 : l->row(sel.first()), selected);
}

// Added with the flat button, the focus stays in the amount: Ctrl+Z takes back the line, not the typing
// before.
void ListEditTest::undoAfterAddingFromTheFields()
{
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    click(f->cbbSymbol1);
    type(QStringLiteral(">="));
    click(f->edtIFNum1);
    type(QStringLiteral("10"));
    click(f->edtRuleMoney);
    type(QStringLiteral("5"));
    click(f->btnAddRule);
    QCOMPARE(f->lstRules->count(), 1);
    QCOMPARE(QApplication::focusWidget(), f->edtRuleMoney);

    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->lstRules->count(), 0);
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("5"));

    // Typing after the last list edit is taken back first, in its field.
    type(QStringLiteral("0"));
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("5"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->lstGoodsList->count(), 0);
    QVERIFY(f->edtGoodsIF->text().isEmpty());
}

void ListEditTest::undoShowsItsPage()
{
    fill(f->lstCardSaleRule);
    showPage(0);
    click(f->edtGoodsIF);
    QTest::keyClick(f->edtGoodsIF, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->pgcMian->currentWidget(), f->ts1);
    QCOMPARE(f->lstCardSaleRule->count(), 2);
}

void ListEditTest::listMenuOffers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("script"); // before the menu opens
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("offers"); // "-" after an action: shown but not enabled

    // clang-format off
    QTest::newRow("categories")        << "lstGoodsList"    << ""            << 1  << "删除 撤销 重做-";
    QTest::newRow("rules, middle")     << "lstRules"        << ""            << 1  << "编辑 删除 上移 下移 撤销 重做-";
    QTest::newRow("rules, first")      << "lstCardSaleRule" << ""            << 0  << "编辑 删除 上移- 下移 撤销 重做-";
    QTest::newRow("rules, last")       << "lstRules"        << ""            << 2  << "编辑 删除 上移 下移- 撤销 重做-";
    QTest::newRow("below the entries") << "lstRules"        << ""            << -1 << "编辑- 删除- 上移- 下移- 撤销 重做-";
    QTest::newRow("nothing to undo")   << "lstRules"        << "C-z C-z C-z" << -1 << "编辑- 删除- 上移- 下移- 撤销- 重做";
    // clang-format on
}

void ListEditTest::listMenuOffers()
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
    QStringList shown;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            shown.append(a->text().section(u'\t', 0, 0) + (a->isEnabled() ? "" : "-"));
    QCOMPARE(shown.join(u' '), offers);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("listMenu")));
    QCOMPARE(l->count(), script.isEmpty() ? 3 : 0);
}

void ListEditTest::editReplacesInPlace_data()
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
    QTest::newRow("count rule, second bound added")
        << "lstRules" << QStringList{">=", "20", "", "", "8"} << "cbbSymbol2 edtIFNum2"
        << "< 30"
        << "(总钟>=20)and(总钟<30)\\总钟\\8";
}

// 编辑 puts the parts back into the fields; 加入规则 then replaces the line in place, and Ctrl+Z takes the
// replace back in one step.
void ListEditTest::editReplacesInPlace()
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
    run(l, QStringLiteral("menu:1 pick:编辑"));
    QCOMPARE(f->editedList(), l);
    QCOMPARE(f->editedRow(), 1);
    QPushButton* add = card ? f->btnAddCardSaleRule : f->btnAddRule;
    QCOMPARE(add->text(), QStringLiteral("替换第2行"));
    const QList<QWidget*> fields =
        card ? QList<QWidget*>{f->cbbCardSymbol1, f->edtCardSale1, f->cbbCardSymbol2, f->edtCardSale2,
                               f->edtRebate}
             : QList<QWidget*>{f->cbbSymbol1, f->edtIFNum1, f->cbbSymbol2, f->edtIFNum2, f->edtRuleMoney};
    QStringList texts;
    for (QWidget* w : fields)
        texts << shownText(w);
    QCOMPARE(texts, shown);

    const QStringList retyped = field.split(u' '), typed = text.split(u' ');
    for (qsizetype i = 0; i < retyped.size(); ++i)
        retype(f->findChild<QWidget*>(retyped[i]), typed[i]);
    click(card ? f->edtRebate : f->edtRuleMoney);
    enter();
    QCOMPARE(entries(l), (QStringList{filled[0], replaced, filled[2]}));
    QVERIFY(!f->editedList());
    QCOMPARE(add->text(), QStringLiteral("加入规则"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), filled);
    QCOMPARE(l->selectedItems().value(0), l->item(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), filled.mid(0, 2)); // then the add before it
}

void ListEditTest::editModeEnds_data()
{
    QTest::addColumn<QString>("script"); // on lstRules, after 编辑 of row 1
    QTest::addColumn<int>("edited");     // row still in edit mode, -1: none

    // clang-format off
    QTest::newRow("still editing")               << ""                     << 1;
    QTest::newRow("Esc")                         << "Esc"                  << -1;
    QTest::newRow("deleting that line")          << "click:1 Del"          << -1;
    QTest::newRow("deleting another line")       << "click:0 Del"          << -1;
    QTest::newRow("moving a line")               << "click:2 C-Up"         << -1;
    QTest::newRow("undo")                        << "C-z"                  << -1;
    QTest::newRow("编辑 of another line")        << "menu:2 pick:编辑"     << 2;
    // clang-format on
}

void ListEditTest::editModeEnds()
{
    QFETCH(QString, script);
    QFETCH(int, edited);
    const QStringList filled = fill(f->lstRules);
    f->lstRules->setFocus(Qt::OtherFocusReason);
    run(f->lstRules, QStringLiteral("menu:1 pick:编辑"));
    if (script == "Esc")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        run(f->lstRules, script);
    QCOMPARE(f->editedRow(), edited);
    QCOMPARE(f->btnAddRule->text(),
             edited < 0 ? QStringLiteral("加入规则") : QStringLiteral("替换第%1行").arg(edited + 1));
    for (int i = 0; i < f->lstRules->count(); ++i)
        QCOMPARE(f->lstRules->item(i)->font().bold(), i == edited);

    // 加入规则 adds again outside edit mode, replaces inside it.
    const int before = f->lstRules->count();
    click(f->btnAddRule);
    QCOMPARE(f->lstRules->count(), edited < 0 ? before + 1 : before);
}

void ListEditTest::deleteSaysSoOnThePage_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("note");

    // clang-format off
    QTest::newRow("double-click, count rules")     << "lstRules"        << "dclick:2"  << "已删除第3行（Ctrl+Z 撤销）";
    QTest::newRow("double-click, categories")      << "lstGoodsListCal" << "dclick:0"  << "已删除第1行（Ctrl+Z 撤销）";
    QTest::newRow("Delete, card-sale rules")       << "lstCardSaleRule" << "click:1 Del" << "已删除第2行（Ctrl+Z 撤销）";
    // clang-format on
}

// A double-click deletes at once (no question), and the page says what went and how it comes back, at the
// list where the operator looks.
void ListEditTest::deleteSaysSoOnThePage()
{
    QFETCH(QString, list);
    QFETCH(QString, script);
    QFETCH(QString, note);
    auto* l = f->findChild<QListWidget*>(list);
    const QStringList filled = fill(l);
    l->setFocus(Qt::OtherFocusReason);
    run(l, script);
    QCOMPARE(entries(l).size(), 2);
    QVERIFY(m_dialogs->questions.isEmpty() && m_dialogs->messages.isEmpty());
    auto* shown = f->findChild<QLabel*>(QStringLiteral("entryNote"));
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), note);
    // At the list, on its page.
    const QRect at(shown->mapTo(f.get(), QPoint(0, 0)), shown->size());
    const QRect listAt(l->mapTo(f.get(), QPoint(0, 0)), l->size());
    QVERIFY2(qAbs(at.top() - listAt.bottom()) < 40 || qAbs(at.bottom() - listAt.top()) < 40,
             qPrintable(QStringLiteral("note at %1, list at %2").arg(at.top()).arg(listAt.top())));
    // Another page shown, the note goes with its own.
    showPage(l == f->lstCardSaleRule ? 0 : 1);
    QVERIFY(!shown->isVisible());
    showPage(l == f->lstCardSaleRule ? 1 : 0);
    l->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(entries(l), filled);
}

// The context menu writes its keys as Chinese software does, not as Qt's catalogue words them.
void ListEditTest::listMenuWritesItsKeys()
{
    fill(f->lstRules);
    f->lstRules->setFocus(Qt::OtherFocusReason);
    QMenu* menu = openMenu(f->lstRules, 1);
    QVERIFY(menu);
    QStringList keys;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            keys << (a->text().contains(u'\t') ? a->text().section(u'\t', 1)
                                               : a->shortcut().toString(QKeySequence::NativeText));
    QCOMPARE(keys, (QStringList{"", "Del", "Ctrl+↑", "Ctrl+↓", "Ctrl+Z", "Ctrl+Y"}));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("listMenu")));
}

void ListEditTest::redoFollowsUndoInAField_data()
{
    QTest::addColumn<int>("key"); // Qt::Key_Y with Ctrl, or Qt::Key_Z with Ctrl+Shift
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y);
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z);
}

// What Ctrl+Z took back in a field, either redo key makes again there, before any list edit.
void ListEditTest::redoFollowsUndoInAField()
{
    QFETCH(int, key);
    const Qt::KeyboardModifiers mods =
        key == Qt::Key_Y ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
    fill(f->lstGoodsList);
    click(f->edtRuleMoney);
    type(QStringLiteral("15"));
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->edtRuleMoney->text(), QString());
    QTest::keyClick(f->edtRuleMoney, Qt::Key(key), mods);
    QCOMPARE(f->edtRuleMoney->text(), QStringLiteral("15"));
    QCOMPARE(f->lstGoodsList->count(), 3);
    // Nothing left to make again in the field: the list's undo and redo, then.
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f->edtRuleMoney, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->lstGoodsList->count(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    QCOMPARE(f->lstGoodsList->count(), 3);
}

QUANDEL_WINDOW_TEST_MAIN(ListEditTest)

#include "ListEditTest.moc"
