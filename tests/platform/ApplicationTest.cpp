#include "platform/Application.h"
#include "platform/Error.h"
#include "tests/support/TestDialogs.h"

#include <QEvent>
#include <QTest>
#include <stdexcept>
#include <utility>

namespace {

// Throws from its own handler of a posted user event: the error leaves through notify() alone, with no
// code of Qt's widgets to unwind on its way.
class Thrower : public QObject {
public:
    explicit Thrower(QString kind) : m_kind(std::move(kind)) {}
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (m_kind == "error")
            throw platform::Error(QStringLiteral("写入失败"));
        if (m_kind == "std")
            throw std::runtime_error("bad thing");
        throw platform::Abort();
    }

private:
    QString m_kind;
};

// Posts a user event to receiver and delivers it.
void deliver(QObject& receiver)
{
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver, QEvent::User);
}

} // namespace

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
    Thrower thrower(kind);

    deliver(thrower);
    deliver(thrower); // the program went on
    QCOMPARE(thrower.handled, 2);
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
