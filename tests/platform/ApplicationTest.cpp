#include "platform/Application.h"
#include "platform/Error.h"
#include "tests/support/TestDialogs.h"

#include <QPushButton>
#include <QTest>
#include <stdexcept>

// The error report at the event loop: what escapes a handler is shown, and the program goes on.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void escapedErrorsAreReported_data();
    void escapedErrorsAreReported();
};

void ApplicationTest::escapedErrorsAreReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown"); // null: nothing shown

    QTest::newRow("general error") << "error"
                                   << "写入失败";
    QTest::newRow("standard exception") << "std"
                                        << "bad thing";
    QTest::newRow("silent abort") << "abort" << QString();
}

void ApplicationTest::escapedErrorsAreReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    testsupport::TestDialogs dialogs;
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (kind == "error")
            throw platform::Error(QStringLiteral("写入失败"));
        if (kind == "std")
            throw std::runtime_error("bad thing");
        throw platform::Abort();
    });
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton); // the program went on
    QCOMPARE(clicks, 2);
    if (shown.isNull()) {
        QVERIFY(dialogs.messages.isEmpty());
        return;
    }
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, shown);
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Quandel"));
    QCOMPARE(dialogs.messages[0].flags, platform::MB_OK | platform::MB_ICONERROR);
}

int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quandel"));
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
