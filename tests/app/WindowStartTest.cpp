/*
 * Checks the window from its first state to its closing: fonts, geometry, label widths, message
 * boxes, the file menu, and the hidden pages that can be built either at once or after the first
 * paint. Most tests use the fixture's ready window, but those about late building call
 * startBuildingAfterFirstPaint() first and must not touch controls of the hidden pages until these
 * are built. Dialogs are normally recorded and answered from a queue filled beforehand; one test
 * drops the recorder to meet the real boxes. The close tests turn words into edits, then compare
 * the answer given with the file left behind.
 */
#include "tests/app/WindowTest.h"

// The window as it starts and closes: its controls, its boxes, its file menu, its pages built after the first
// paint.
class WindowStartTest : public WindowTest {
    Q_OBJECT
private slots:
    void startState();
    void labelsHoldTheirText_data();
    void labelsHoldTheirText();
    void realBoxesSpeakChinese();
    void flatButtonsShowFrameUnderPointer();
    void fileMenuInTheTabRow();
    void pagesBuiltAfterFirstPaint();
    void pagesReachedBeforeFirstPaint_data();
    void pagesReachedBeforeFirstPaint();
    void closePrompt_data();
    void closePrompt();
};

void WindowStartTest::startState()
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
    // The tabs stand side by side without gaps: at 120 each the third one starts at 240.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f->pgcMian->tabBar()->tabRect(i), QRect(120 * i, 0, 120, 55));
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
    // The add buttons take no focus, so clicking one leaves the keyboard in the field where the
    // operator was typing.
    QCOMPARE(f->btnAddRule->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f->btnAddCardSaleRule->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f->MavoAppInfo1->parent(), f.get());
}

void WindowStartTest::labelsHoldTheirText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pixelSize"); // of the window's font, 0 for its own

    QTest::newRow("钟数阶梯规则") << 0 << 0;
    QTest::newRow("售卡阶梯规则") << 1 << 0;
    QTest::newRow("试算") << 2 << 0;
    // Page 0 is in view when the font changes and page 1 is not, so both a relayout on screen and
    // one made up for later are covered.
    QTest::newRow("钟数阶梯规则, font grown while shown") << 0 << 20;
    QTest::newRow("售卡阶梯规则, font grown while hidden") << 1 << 20;
}

// Every one-line label of a page has the room its text takes in the font it is shown in: none loses its
// last glyph.
void WindowStartTest::labelsHoldTheirText()
{
    QFETCH(int, page);
    QFETCH(int, pixelSize);
    // The font has to change before showPage(), or the row for the hidden page would test a
    // visible one.
    if (pixelSize > 0) {
        // Starts from a copy of the window's font, so the family stays and only the size differs.
        QFont font = f->font();
        font.setPixelSize(pixelSize);
        f->setFont(font);
    }
    showPage(page);
    int seen = 0;
    for (const QLabel* l : f->pgcMian->widget(page)->findChildren<QLabel*>()) {
        // Labels out of sight, empty ones and those that wrap are left out: a wrapped text may
        // rightly be wider than its label.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty())
            continue;
        ++seen;
        // Measured with the label's own font, which need not be the window's.
        const QFontMetrics metrics = l->fontMetrics();
        QVERIFY2(l->width() >= metrics.horizontalAdvance(l->text()) && l->height() >= metrics.height(),
                 qPrintable(QStringLiteral("%1 %2: %3x%4 for %5x%6")
                                .arg(l->objectName(), l->text())
                                .arg(l->width())
                                .arg(l->height())
                                .arg(metrics.horizontalAdvance(l->text()))
                                .arg(metrics.height())));
    }
    // Without this the test would pass on a page where the loop found no label to measure.
    QVERIFY(seen > 0);
}

// The real boxes, not the recording ones: Qt's own buttons read 确定, ours as given.
void WindowStartTest::realBoxesSpeakChinese()
{
    // Without the recorder the window opens real message boxes, which block until they are closed.
    m_dialogs.reset();
    QString text;
    QStringList buttons;
    // Registered before the click, because the click doesn't return until the box is gone; the
    // callback runs while the box is open and has to close it.
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        text = box->text();
        for (const QAbstractButton* b : box->buttons())
            buttons.append(b->text());
        QTest::keyClick(box, Qt::Key_Return);
    });
    click(f->btnSave);
    QCOMPARE(text, QStringLiteral("阶梯文件生成成功!"));
    QCOMPARE(buttons, QStringList{QStringLiteral("确定")});

    // The close prompt: 取消 keeps the window.
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // One category entered makes the window modified, which is what brings up the close prompt.
    click(f->edtGoodsIF);
    type(QStringLiteral("足疗"));
    enter();
    buttons.clear();
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        for (QAbstractButton* b : box->buttons())
            if (b->isVisible())
                buttons.append(b->text());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("取消"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    // close() returns false when the window refuses, which is how 取消 shows here.
    QVERIFY(!f->close());
    QVERIFY(f->isVisible());
    // The order of the buttons in a box depends on the platform's style, so only the set of
    // captions is compared.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{"不生成", "取消", "生成"}));
}

void WindowStartTest::flatButtonsShowFrameUnderPointer()
{
    for (QPushButton* b : {f->btnAddRule, f->btnAddCardSaleRule}) {
        showPage(b == f->btnAddRule ? 0 : 1);
        QWidget* page = f->pgcMian->currentWidget();
        // Parks the pointer in a corner of the page, so the picture at rest isn't taken with the
        // pointer already over the button.
        QTest::mouseMove(page, QPoint(2, 2));
        QVERIFY(b->isFlat());
        const QImage atRest = b->grab().toImage();

        QTest::mouseMove(b, b->rect().center());
        // The change follows the mouse event, so it is waited for, both on entering and on
        // leaving.
        QTRY_VERIFY(!b->isFlat());
        // Compares the pixels as well, since the flat flag could change without anything new being
        // drawn.
        QVERIFY2(b->grab().toImage() != atRest, "no frame drawn under the pointer");

        QTest::mouseMove(page, QPoint(2, 2));
        QTRY_VERIFY(b->isFlat());
        // The picture must return exactly, so that no trace of the frame stays behind.
        QCOMPARE(b->grab().toImage(), atRest);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
}

// The file commands sit in the tab row, where no control was, and open with the keyboard anywhere.
void WindowStartTest::fileMenuInTheTabRow()
{
    const QRect lastTab = f->pgcMian->tabBar()->tabRect(f->pgcMian->count() - 1);
    // The tab's corner is mapped into the window's coordinates, in which the button's x is given;
    // the button has to lie between the last tab and 生成阶梯.
    QVERIFY(f->btnFile->x() > f->pgcMian->tabBar()->mapTo(f.get(), lastTab.topRight()).x());
    QVERIFY(f->btnFile->geometry().right() < f->btnSave->x());
    QVERIFY(f->btnFile->geometry().bottom() < f->pgcMian->tabBar()->geometry().bottom());
    QCOMPARE(f->btnFile->text(), QStringLiteral("文件"));
    QCOMPARE(f->btnFile->menu(), f->mnuFile);
    QCOMPARE(f->mnuFile->actions(), (QList<QAction*>{f->actOpen, f->actPrint, f->actExportPdf, f->actHistory}));
    QCOMPARE(f->actOpen->text(), QStringLiteral("打开阶梯…"));
    QCOMPARE(f->actOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // One control for each page, by index: a list, a line to type in and the preview. Ctrl+O has
    // to open the dialog from them all and not be swallowed by the one with the focus.
    const QList<QWidget*> focused{f->lstRules, f->edtRebate, f->mmoPreview};
    for (int page : {0, 1, 2}) {
        showPage(page);
        focused[page]->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        // Each press adds one request, so after page 0, 1 and 2 there are 1, 2 and 3; a shortcut
        // that fired twice would fail too.
        QCOMPARE(m_dialogs->fileRequests.size(), page + 1);
    }
    const auto& asked = m_dialogs->fileRequests[0];
    QVERIFY(!asked.save);
    QCOMPARE(asked.startPath, QDir::toNativeSeparators(m_dir->file(QStringLiteral("阶梯.txt"))));
    QVERIFY2(asked.filter.contains(QStringLiteral("*.txt")), qPrintable(asked.filter));
}

// Once painted, the window built after its first paint is the window built at once, and works as it does.
void WindowStartTest::pagesBuiltAfterFirstPaint()
{
    // The window to compare with, its pages built by the constructor; it is never shown.
    const TQuandelForm atOnce;
    startBuildingAfterFirstPaint();
    QVERIFY(!f->hiddenPagesBuilt());
    // Until the pages are built these pointers are null, so code that may run before the first
    // paint has to get the pages built before using them.
    QVERIFY(!f->chkModelType && !f->lstCardSaleRule && !f->lstProblems && !f->btnStaffTable);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QTRY_VERIFY(f->hiddenPagesBuilt());

    QCOMPARE(f->scriptInputs(), atOnce.scriptInputs());
    QVERIFY(!f->isModified());
    // The two windows have different widgets, so their tab orders are compared by object name.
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
    // The card rule was entered last, so it is the one taken back, although its page was built
    // later than the count page.
    QVERIFY(f->undoListEdit());
    QCOMPARE(entries(f->lstCardSaleRule).size(), 0);
}

void WindowStartTest::pagesReachedBeforeFirstPaint_data()
{
    QTest::addColumn<QString>("reach");

    QTest::newRow("打开阶梯…") << "open";
    QTest::newRow("a category added") << "category";
    QTest::newRow("试算 chosen, hidden") << "trial";
    QTest::newRow("售卡阶梯规则 chosen, shown") << "card shown";
    QTest::newRow("closed") << "close";
}

// What reaches the pages before the first paint builds them first, and finds them as the window built at
// once has them.
void WindowStartTest::pagesReachedBeforeFirstPaint()
{
    QFETCH(QString, reach);
    m_dir->write(QStringLiteral("worked.txt"), testData("worked-example.gbk.txt"));
    startBuildingAfterFirstPaint();
    if (reach == "open") {
        m_dialogs->setNextFileName(m_dir->file(QStringLiteral("worked.txt")));
        // The window has not been shown yet: opening a file has to build the card page to fill its
        // list, and still leave the window unmodified.
        f->actOpen->trigger();
        QCOMPARE(entries(f->lstRules).size(), 2);
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        QVERIFY(!entries(f->lstCardSaleRule).isEmpty());
        QVERIFY(!f->isModified());
    } else if (reach == "category") {
        // Sets the text and calls click() directly, since mouse and keyboard can't be used on a
        // window that isn't shown.
        f->edtGoodsIF->setText(QStringLiteral("足疗"));
        f->btnAddGoodsIF->click();
        QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});
        QVERIFY(f->isModified());
        QVERIFY(f->undoListEdit());
        QVERIFY(entries(f->lstGoodsList).isEmpty());
    } else if (reach == "trial") {
        f->pgcMian->setCurrentWidget(f->tsTrial);
        QVERIFY(f->lstProblems);
    } else if (reach == "card shown") {
        // No events are handled between show() and the change of page, so the page is asked for
        // before the first paint.
        f->show();
        f->pgcMian->setCurrentWidget(f->ts1);
        QVERIFY(f->chkModelType && f->chkModelType->isVisible() && f->lstCardSaleRule->isVisible());
    } else if (reach == "close") {
        // An untouched window closes without a question. The rest of the test needs an open
        // window, so this case ends here.
        QVERIFY(f->close());
        QVERIFY(m_dialogs->questions.isEmpty());
        return;
    }
    QVERIFY(f->hiddenPagesBuilt());
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // Widgets added to a page after it is shown stay hidden until they are shown too, so a child
    // is checked and not just the page.
    QVERIFY(f->pgcMian->currentWidget()->findChildren<QWidget*>().first()->isVisible());
    showPage(2);
    QVERIFY(f->lstProblems->isVisible() && f->btnStaffTable->isVisible());
    QTRY_VERIFY(!f->lblArithmetic->text().isEmpty());
}

void WindowStartTest::closePrompt_data()
{
    QTest::addColumn<QString>("change");
    // 0, 1 and 2 are the buttons 生成, 不生成 and 取消 in order, and -1 is Escape, which keeps the window
    // open as 取消 does.
    QTest::addColumn<int>("answer"); // -2: no question expected
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");

    // clang-format off
    QTest::newRow("nothing changed")                << ""                       << -2 << true  << false;
    QTest::newRow("生成")                           << "category"               << 0  << true  << true;
    QTest::newRow("不生成")                         << "category"               << 1  << true  << false;
    QTest::newRow("取消")                           << "category"               << 2  << false << false;
    QTest::newRow("Escape")                         << "category"               << -1 << false << false;
    QTest::newRow("生成, but the write is refused") << "category readonly"      << 0  << false << false;
    QTest::newRow("type selector changed")          << "selector"               << 2  << false << false;
    QTest::newRow("check box changed")              << "checkbox"               << 1  << true  << false;
    QTest::newRow("rule added")                     << "rule"                   << 1  << true  << false;
    // Undoing the only edit makes the window unmodified again, so it closes as if nothing had been
    // done.
    QTest::newRow("change taken back")              << "category undo"          << -2 << true  << false;
    QTest::newRow("generated")                      << "category generate"      << -2 << true  << true;
    // written is true although the answer is 取消: the file comes from the generate step before the
    // second change.
    QTest::newRow("changed after generating")       << "category generate rule" << 2  << false << true;
    // clang-format on
}

void WindowStartTest::closePrompt()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    const QString script = QStringLiteral("阶梯.txt");
    for (const QString& step : change.split(u' ', Qt::SkipEmptyParts)) {
        if (step == "category") {
            click(f->edtGoodsIF);
            type(QStringLiteral("足疗"));
            enter();
        } else if (step == "selector") {
            click(f->cbbTypeCal);
            // The selector can be typed into; selecting its text first makes the typed word
            // replace 总钟 and not join it.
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
            // The file has to exist before it is made read-only; its content "earlier" shows
            // afterwards that nothing was written over it.
            m_dir->write(script, "earlier");
            QVERIFY(QFile::setPermissions(m_dir->file(script), QFile::ReadOwner));
        }
    }
    const QByteArray before = m_dir->read(script);
    // Generating in a step may already have shown a message, so only those that come after this
    // point are counted.
    const qsizetype shownBefore = m_dialogs->messages.size();
    // Escape is queued as an answer too; only -2 queues nothing, because no question should come.
    if (answer >= -1)
        m_dialogs->setNextChoice(answer);
    const bool overFile = answer == 0 && !before.isEmpty(); // 生成 asks again, over the file in force
    if (overFile)
        m_dialogs->setNextChoice(0);

    QCOMPARE(f->close(), closed);
    QCOMPARE(f->isVisible(), !closed);
    if (answer < -1) {
        QVERIFY(m_dialogs->questions.isEmpty());
    } else {
        // Two questions come only in the read-only row, where 生成 meets the file already there; in
        // the plain 生成 row the folder has no script, so one is enough.
        QCOMPARE(m_dialogs->questions.size(), overFile ? 2 : 1);
        const auto& q = m_dialogs->questions[0];
        QCOMPARE(q.buttons, (QStringList{"生成", "不生成", "取消"}));
        QCOMPARE(q.defaultIndex, 0);
        QCOMPARE(q.caption, QStringLiteral("Mavo软件提示"));
        QVERIFY2(q.text.contains(QStringLiteral("生成")), qPrintable(q.text));
    }
    const QByteArray after = m_dir->read(script);
    // A file still holding "earlier" counts as not written, which tells a refused write from a
    // successful one.
    QCOMPARE(!after.isEmpty() && after != "earlier", written);
    if (answer == 0 && written) {
        QVERIFY(after != before);
        QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    }
    if (change.contains("readonly")) {
        // The refused write is reported by exactly one message, and it carries the error icon; the
        // mask strips the other flags before comparing.
        QCOMPARE(m_dialogs->messages.size(), shownBefore + 1);
        QCOMPARE(m_dialogs->messages.last().flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
}

QUANDEL_WINDOW_TEST_MAIN(WindowStartTest)

#include "WindowStartTest.moc"
