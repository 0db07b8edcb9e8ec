#include "tests/app/WindowTest.h"

// 生成阶梯: the checks, the boxes, the file written or refused.
class GenerationTest : public WindowTest {
    Q_OBJECT
private slots:
    void failedWriteIsReportedAndChangesNothing();
    void generationChecks_data();
    void generationChecks();
    void codePageOfTheDeployment();
    void successBoxShowsThePathWhole();
};

void GenerationTest::failedWriteIsReportedAndChangesNothing()
{
    f->lstGoodsList->addItem(QStringLiteral("足疗"));
    const QString path = m_dir->file(QStringLiteral("阶梯.txt"));
    m_dir->write(QStringLiteral("阶梯.txt"), "earlier");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    showPage(1);
    m_dialogs->setNextChoice(0); // 生成 over the file in force
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.size(), 1); // the error report, no confirmation
    const auto report = m_dialogs->messages[0];
    QCOMPARE(report.text,
             QStringLiteral("无法写入文件 %1：没有写入权限").arg(QDir::toNativeSeparators(path)));
    QCOMPARE(report.caption, QStringLiteral("Mavo软件提示")); // the window's one caption
    QCOMPARE(report.flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    QCOMPARE(m_dir->read(QStringLiteral("阶梯.txt")), QByteArray("earlier"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("足疗")});

    // The handler reports the error itself: nothing escapes into Qt's event delivery.
    m_dialogs->setNextChoice(0);
    try {
        f->btnSaveClick();
    } catch (...) {
        QFAIL("an exception left the handler");
    }
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[1].text, report.text);

    // Once the cause is removed the same press writes the script.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    m_dialogs->setNextChoice(0);
    click(f->btnSave);
    QCOMPARE(m_dialogs->messages.last().text, QStringLiteral("阶梯文件生成成功!"));
    QVERIFY(m_dir->read(QStringLiteral("阶梯.txt")).startsWith("//****"));
}

void GenerationTest::generationChecks_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("answer");      // to the warnings' question
    QTest::addColumn<QString>("asked");   // a part of the question; empty: no question
    QTest::addColumn<QString>("refused"); // parts of the error box, "|" between them; empty: none
    QTest::addColumn<bool>("written");

    const QString tiers = "if:足疗 cal:足疗 rule:>=/10/5 rule:>=/20/8"; // the second never applies
    // clang-format off
    QTest::newRow("no problems")                 << "if:足疗 cal:足疗 rule:>=/10/5" << 0
                                                 << "现行的“阶梯.txt”不是阶梯生成器能打开的脚本，列不出改动" << "" << true;
    QTest::newRow("errors, all in one box")      << "if: cal: rule:>=/10/5" << -1 << ""
                                                 << "判断参数的小类第1项“”是空的|计算参数的小类第1项“”是空的" << false;
    QTest::newRow("rules of another type")       << "if:足疗 cal:足疗 rule:>=/10/5 type:点钟" << -1 << ""
                                                 << "按“总钟”判断，判断参数现在却是“点钟”" << false;
    QTest::newRow("errors before warnings")      << "cal: " + tiers << -1 << "" << "计算参数的小类第1项" << false;
    QTest::newRow("warning, 返回修改")           << tiers << 1  << "第2行“(总钟>=20)\\总钟\\8”永远用不上" << "" << false;
    QTest::newRow("warning, Escape")             << tiers << -1 << "永远用不上" << "" << false;
    QTest::newRow("warning, 生成")               << tiers << 0  << "永远用不上" << "" << true;
    QTest::newRow("card-sale rate above 1, 生成") << "card:>=/1000/10" << 0 << "大于1" << "" << true;
    QTest::newRow("tiers meet at 20, 返回修改")  << "if:足疗 cal:足疗 rule:>=/2/<=/20/5 rule:>=/20/8" << 1
                                                 << "把第1行的 <=20 改为 <20" << "" << false;
    QTest::newRow("top closed, 生成")            << "if:足疗 cal:足疗 rule:>=/0/<=/60/5" << 0
                                                 << "总钟 61 钟及以上没有提成" << "" << true;
    QTest::newRow("no categories, 生成")         << "rule:>=/0/5" << 0 << "判断参数没有小类" << "" << true;
    // clang-format on
}

void GenerationTest::generationChecks()
{
    QFETCH(QString, steps);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(QString, refused);
    QFETCH(bool, written);
    const QString script = QStringLiteral("阶梯.txt");
    m_dir->write(script, "earlier");
    this->steps(steps);
    QCOMPARE(m_dialogs->messages.size(), 0); // every entry was taken as typed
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
        QCOMPARE(warned, QByteArray(QTest::currentDataTag()) != "no problems");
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

// The deployment's code page writes the script and reads it back.
void GenerationTest::codePageOfTheDeployment()
{
    platform::DeploymentSettings utf8 = platform::DeploymentSettings::defaults();
    utf8.codePage = 65001;
    f = std::make_unique<TQuandelForm>(utf8);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    steps(QStringLiteral("if:🌸SPA cal:🌸SPA rule:>=/10/5 generate"));
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("🌸SPA")}); // GBK couldn't hold it
    const QByteArray bytes = m_dir->read(QStringLiteral("阶梯.txt"));
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains(QStringLiteral("'🌸SPA|次数'").toUtf8()));

    steps(QStringLiteral("if:推拿"));
    m_dialogs->setNextChoice(1);
    m_dialogs->setNextFileName(m_dir->file(QStringLiteral("阶梯.txt")));
    f->actOpen->trigger();
    QCOMPARE(entries(f->lstGoodsList), QStringList{QStringLiteral("🌸SPA")});
    QCOMPARE(f->MavoAppInfo1->parent(), f.get());
}

// The real success box names the script's path on one line: no break inside it.
void GenerationTest::successBoxShowsThePathWhole()
{
    platform::DeploymentSettings settings = platform::DeploymentSettings::defaults();
    // A folder whose path is wider than a wrapped box's text (half the screen, at most 500 pixels), yet fits
    // on the screen: nested until it is.
    const QFontMetrics metrics(QApplication::font());
    settings.scriptFolder = m_dir->path();
    while (metrics.horizontalAdvance(QStringLiteral("已写入 ") + settings.scriptFolder) < 560)
        settings.scriptFolder += QStringLiteral("/二〇二七年一月总店");
    QVERIFY(QDir().mkpath(settings.scriptFolder));
    f = std::make_unique<TQuandelForm>(settings);
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    m_dialogs.reset();
    const QString path = QDir::toNativeSeparators(settings.scriptFolder + QStringLiteral("/阶梯.txt"));
    QString shown;
    bool wrapped = true;
    int room = 0, needed = 0;
    testsupport::onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(detail);
        shown = detail->text();
        wrapped = detail->wordWrap();
        room = detail->width();
        needed = detail->fontMetrics().horizontalAdvance(shown);
        QTest::keyClick(box, Qt::Key_Return);
    });
    click(f->btnSave);
    QCOMPARE(shown, QStringLiteral("已写入 ") + path);
    QVERIFY(!wrapped);
    QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1 of %2 pixels").arg(room).arg(needed)));
}

QUANDEL_WINDOW_TEST_MAIN(GenerationTest)

#include "GenerationTest.moc"
