/*
 * Drives a TQuandelForm through synthesized mouse, key and input-method events and reads back what
 * its widgets show. Keys go to whichever widget has the focus, so a click or setFocus() has to
 * come before type() and enter(). The small helpers are combined by fill() and by run() and
 * steps(), which interpret scripts of blank-separated words. The window in f has to exist first,
 * made by init() or by startBuildingAfterFirstPaint(). A failed check returns only from the helper
 * it stands in, so the calling helper carries on unless it tests for the failure.
 */
#include "tests/app/WindowTest.h"

void WindowTest::click(QWidget* w)
{
    // QTest sends the event straight to the given widget, so an editable combo box has to be
    // swapped for its inner edit, or the click would miss the text part. Other widgets are clicked
    // as they are.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        w = combo->lineEdit();
    // Close to the left edge and halfway down: on a wide check box this hits the box or its text,
    // not the empty space to the right.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

// ASCII as key strokes; Chinese arrives as an input method commits it.
void WindowTest::type(const QString& text)
{
    // Looked up once, so the whole text goes to one widget even if a key stroke moves the focus.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            // A character outside the basic plane takes two QChars and must be committed whole.
            // For U+20000 at i = 4, n is 2, mid(4, 2) takes both halves, and i += 1 plus the
            // loop's ++i go on at 6. For 足, n is 1 and i is left alone.
            const qsizetype n = c.isHighSurrogate() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, n));
            QApplication::sendEvent(target, &commit);
            i += n - 1;
        }
    }
}

void WindowTest::enter()
{
    // The focus is looked up afresh on each call, because the Enter before may have moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QWidget* WindowTest::enterFrom(int page, const QString& from)
{
    showPage(page);
    auto* start = f->findChild<QWidget*>(from);
    // QVERIFY2 leaves with a plain return, which a function returning a pointer cannot contain.
    // The lambda takes that return, so the test for null below has to end this function itself.
    [&] { QVERIFY2(start, qPrintable(from)); }();
    if (!start)
        return nullptr;
    start->setFocus(Qt::OtherFocusReason);
    enter();
    return QApplication::focusWidget();
}

void WindowTest::showPage(int index)
{
    QTabBar* bar = f->pgcMian->tabBar();
    // The tab itself is clicked instead of calling setCurrentIndex(), so the switch takes the
    // operator's path; the comparison then proves that the click had an effect.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(f->pgcMian->currentIndex(), index);
}

QStringList WindowTest::entries(const QListWidget* list) const
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Three entries added as the operator adds them: typed into the fields, taken in with Enter.
QStringList WindowTest::fill(QListWidget* list)
{
    // The list decides which fields are typed into. These lists and lstRules need page 0 to be
    // showing already; any other list falls to the last branch, which fills the card rules and
    // turns to page 1 itself.
    if (list == f->lstGoodsList || list == f->lstGoodsListCal) {
        click(list == f->lstGoodsList ? f->edtGoodsIF : f->edtGoodsCal);
        // The field is clicked only once, so each further name relies on Enter leaving the focus
        // where the next name belongs.
        for (const QString& name : {QStringLiteral("足疗"), QStringLiteral("推拿"), QStringLiteral("采耳")}) {
            type(name);
            enter();
        }
    } else if (list == f->lstRules) {
        click(f->cbbSymbol1);
        type(QStringLiteral(">="));
        enter();
        // The symbol is typed for the first tier only. "10 5" becomes 10, Enter, Enter, 5, Enter,
        // with nothing typed between the middle Enters, and the next tier starts wherever the last
        // Enter left the focus.
        for (const char* tier : {"10 5", "20 8", "30 9"}) {
            const QStringList bound = QString::fromLatin1(tier).split(u' ');
            type(bound[0]);
            enter();
            enter();
            type(bound[1]);
            enter();
        }
    } else {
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
    // This counts the whole list, so the list must be empty before fill(). The lambda is needed as
    // in enterFrom(); after a mismatch the entries are still returned.
    [&] { QCOMPARE(added.size(), 3); }();
    return added;
}

// Runs an operator script on list, one step per word: "click:N" and "dclick:N" on row N, "Del", "C-Up",
// "C-Down", "C-z", "C-y" and "C-S-z" as keys, "menu:N" (N = -1: below the entries) to open the context menu
// with the right button and "pick:TEXT" to click its action.
void WindowTest::run(QListWidget* list, const QString& script)
{
    QWidget* view = list->viewport();
    // Carried from a "menu:" step to the "pick:" step that uses it, and cleared once the action is
    // clicked.
    QMenu* menu = nullptr;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        // All that follows the first colon: "click:2" gives "2", "Del" gives an empty string. As
        // the script is split at blanks, TEXT in "pick:TEXT" cannot contain one.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(QLatin1String("click:"))) {
            QTest::mouseClick(view, Qt::LeftButton, {},
                              list->visualItemRect(list->item(arg.toInt())).center());
        } else if (step.startsWith(QLatin1String("dclick:"))) {
            const QPoint at = list->visualItemRect(list->item(arg.toInt())).center();
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        } else if (step == QLatin1String("Del")) {
            // Keys go to the focused widget and not to list, so a script normally clicks a row
            // before its first key step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        } else if (step == QLatin1String("C-Up")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
        } else if (step == QLatin1String("C-Down")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
        } else if (step == QLatin1String("C-z")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        } else if (step == QLatin1String("C-y")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        } else if (step == QLatin1String("C-S-z")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (step.startsWith(QLatin1String("menu:"))) {
            menu = openMenu(list, arg.toInt());
            QVERIFY(menu);
        } else if (step.startsWith(QLatin1String("pick:"))) {
            QVERIFY(menu);
            const QList<QAction*> actions = menu->actions();
            // Matching the beginning lets a script give just the start of an action's text; the
            // first action that fits is taken.
            const auto action = std::find_if(actions.begin(), actions.end(),
                                             [&](const QAction* a) { return a->text().startsWith(arg); });
            QVERIFY2(action != actions.end(), qPrintable(arg));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*action).center());
            // Both menus of a script would carry the same object name, so the old one must be gone
            // before the next openMenu() searches for it.
            QTRY_VERIFY(!f->findChild<QMenu*>(QStringLiteral("listMenu")));
            menu = nullptr;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// A right click on row (or below the entries for -1) and the context menu it opens.
QMenu* WindowTest::openMenu(QListWidget* list, int row)
{
    QWidget* view = list->viewport();
    // For -1 the point lies 3 pixels above the lower edge, which is below the entries only while
    // they do not fill the view.
    const QPoint at =
        row >= 0 ? list->visualItemRect(list->item(row)).center() : QPoint(5, view->height() - 3);
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    // A right click sent by QTest directly to a widget brings no context menu event with it, so
    // one is sent by hand at the same point.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menuEvent);
    // Searched for as soon as sendEvent() returns, so the handler has to show the menu without
    // blocking. Null means either no menu or one that was never exposed.
    auto* menu = f->findChild<QMenu*>(QStringLiteral("listMenu"));
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

// A right click on the trial page's problem row and the context menu it opens.
QMenu* WindowTest::openProblemMenu(int row)
{
    QWidget* view = f->lstProblems->viewport();
    // Needs an existing row and the trial page showing; there is no -1 case as in openMenu().
    const QPoint at = f->lstProblems->visualItemRect(f->lstProblems->item(row)).center();
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &menuEvent);
    auto* menu = f->findChild<QMenu*>(QStringLiteral("problemMenu"));
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

// Replaces what a field shows as the operator does: click, select all, delete, type.
void WindowTest::retype(QWidget* field, const QString& text)
{
    click(field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Needed for an empty text, where type() sends nothing and the old content would otherwise
    // stay.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    type(text);
}

// Operator steps, one per word ("~" types a blank): "if:NAME" and "cal:NAME" add a category with Enter
// (NAME may be empty); "rule:OP/N/MONEY" or "rule:OP/N/OP2/N2/MONEY" and "card:OP/N/RATE" or
// "card:OP/N/OP2/N2/RATE" fill the fields and press 加入规则; "type:TEXT" and "typecal:TEXT" retype a
// selector; "apart" ticks the check box; "generate" presses 生成阶梯.
void WindowTest::steps(const QString& script)
{
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        // The blanks are put in after the script has been split, so "if:a~b" stays one step and
        // types "a b".
        const QString arg = step.section(u':', 1).replace(u'~', u' ');
        const QStringList parts = arg.split(u'/');
        if (step.startsWith(QLatin1String("if:")) || step.startsWith(QLatin1String("cal:"))) {
            showPage(0);
            click(step.startsWith(QLatin1String("if:")) ? f->edtGoodsIF : f->edtGoodsCal);
            type(arg);
            enter();
        } else if (step.startsWith(QLatin1String("rule:")) || step.startsWith(QLatin1String("card:"))) {
            const bool card = step.startsWith(QLatin1String("card:"));
            showPage(card ? 1 : 0);
            // "rule:>=/10/5" has three parts and one condition; "rule:>=/10/</20/5" has five and
            // two. The amount is the last part in both forms.
            const bool two = parts.size() == 5;
            retype(card ? f->cbbCardSymbol1 : f->cbbSymbol1, parts[0]);
            retype(card ? f->edtCardSale1 : f->edtIFNum1, parts[1]);
            // With one condition the second pair is emptied, so that nothing left from an earlier
            // step gets into this rule.
            retype(card ? f->cbbCardSymbol2 : f->cbbSymbol2, two ? parts[2] : QString());
            retype(card ? f->edtCardSale2 : f->edtIFNum2, two ? parts[3] : QString());
            retype(card ? f->edtRebate : f->edtRuleMoney, parts.last());
            click(card ? f->btnAddCardSaleRule : f->btnAddRule);
        } else if (step.startsWith(QLatin1String("type:")) || step.startsWith(QLatin1String("typecal:"))) {
            showPage(0);
            retype(step.startsWith(QLatin1String("type:")) ? f->cbbType : f->cbbTypeCal, arg);
        } else if (step == QLatin1String("apart")) {
            showPage(1);
            // The click toggles, so a second "apart" in a script would take the tick away again.
            click(f->chkModelType);
        } else if (step == QLatin1String("generate")) {
            click(f->btnSave);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

// "field=value" typed into the trial page's figure fields.
void WindowTest::typeFigures(const QStringList& figures)
{
    showPage(2);
    for (const QString& figure : figures) {
        // Retried because the field may not exist yet right after the page is turned. "N=15" gives
        // the name "N" and the text "15".
        QTRY_VERIFY(f->figureEdit(figure.section(u'=', 0, 0)));
        retype(f->figureEdit(figure.section(u'=', 0, 0)), figure.section(u'=', 1));
    }
}

// The window as the program starts it: the pages not shown first get their controls after the first paint.
void WindowTest::startBuildingAfterFirstPaint()
{
    // Only constructed here; showing and activating it, which init() does for its own window, is
    // left to the test.
    f = std::make_unique<TQuandelForm>(platform::DeploymentSettings::process(), nullptr,
                                       TQuandelForm::PageBuild::AfterFirstPaint);
}

void WindowTest::init()
{
    m_dir = std::make_unique<testsupport::ExeDir>();
    m_dialogs = std::make_unique<testsupport::TestDialogs>();
    prepareFolder();
    // A failed check in prepareFolder() returns only from there, so the failure has to be asked
    // for here.
    if (QTest::currentTestFailed())
        return;
    m_applicationFont = QApplication::font();
    if (!windowAtInit())
        return;
    f = std::make_unique<TQuandelForm>();
    f->show();
    QApplication::setActiveWindow(f.get());
    // QApplication::focusWidget() is null until a window of the application is active, and the
    // typing helpers depend on it.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
}

void WindowTest::cleanup()
{
    // The window goes first, while the dialogs and the folder it may use still exist. Resetting an
    // empty pointer does nothing, so this also suits a test without a window.
    f.reset();
    m_dialogs.reset();
    m_dir.reset();
}

QByteArray testData(const char* name)
{
    QFile file(QStringLiteral(QUANDEL_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString shownText(QWidget* w)
{
    if (const auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    // Whatever is not a combo box has to be a QLineEdit.
    return qobject_cast<QLineEdit*>(w)->text();
}

QStringList objectNames(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << w->objectName();
    return names;
}
