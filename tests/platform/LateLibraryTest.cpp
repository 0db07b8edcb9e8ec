// A library loaded at its first use: its functions when it has them, one clear error naming the library
// and what it is for when it or a function is missing, and one load when two threads ask at once.

#include "platform/LateLibrary.h"
#include "tests/support/ErrorOf.h"

#include <array>
#include <latch>
#include <QTest>
#include <thread>

using platform::LateLibrary;
using testsupport::errorOf;

namespace {

// A library every test program has, with a function whose answer is known.
#ifdef Q_OS_WIN
const QString kPresent = QStringLiteral("msvcrt");
const QString kPresentFile = QStringLiteral("msvcrt.dll");
const QString kAbsentFile = QStringLiteral("quandel-absent.dll");
#else
const QString kPresent = QStringLiteral("m");
const QString kPresentFile = QStringLiteral("libm.so.6");
const QString kAbsentFile = QStringLiteral("libquandel-absent.so.6");
#endif
constexpr int kVersion = 6;

} // namespace

class LateLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void twoThreadsAtOnce();
};

void LateLibraryTest::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("error");   // how the message starts; empty: none
    QTest::addColumn<QString>("package"); // the package named; empty: none

    QTest::newRow("present") << kPresent << "cos" << QString() << QString();
    QTest::newRow("library missing") << "quandel-absent"
                                     << "cos" << QStringLiteral("无法加载 %1（用于测试）：").arg(kAbsentFile)
                                     << QString();
    QTest::newRow("library missing, its package named")
        << "quandel-absent"
        << "cos" << QStringLiteral("无法加载 %1（用于测试）：").arg(kAbsentFile) << "libquandel-absent6";
    QTest::newRow("function missing")
        << kPresent << "quandel_absent"
        << QStringLiteral("%1（用于测试）中没有函数 quandel_absent，库的版本可能不对").arg(kPresentFile)
        << QString();
}

void LateLibraryTest::resolve()
{
    QFETCH(QString, name);
    QFETCH(QString, symbol);
    QFETCH(QString, error);
    QFETCH(QString, package);

    LateLibrary library(name, kVersion, QStringLiteral("测试"), package);
    double (*function)(double) = nullptr;
    const std::optional<QString> message =
        errorOf([&] { function = library.function<double (*)(double)>(symbol.toLatin1().constData()); });
    if (error.isEmpty()) {
        QVERIFY2(!message, qPrintable(message.value_or(QString())));
        QCOMPARE(function(0.0), 1.0);
    } else {
        QVERIFY(message);
        QVERIFY2(message->startsWith(error), qPrintable(*message));
        // Missing is a kind of its own: a tool answers it with the package to install.
        bool missing = false;
        try {
            library.resolve(symbol.toLatin1().constData());
        } catch (const platform::LibraryMissing&) {
            missing = true;
        } catch (const platform::Error&) {
        }
        QVERIFY(missing);
        QCOMPARE(message->endsWith(QStringLiteral("；请安装软件包 ") + package), !package.isEmpty());
    }
}

void LateLibraryTest::twoThreadsAtOnce()
{
    LateLibrary library(kPresent, kVersion, QStringLiteral("测试"));
    std::latch start(2);
    std::array<QFunctionPointer, 2> found{};
    std::array<std::optional<QString>, 2> errors;
    {
        std::array<std::jthread, 2> threads;
        for (std::size_t i = 0; i < threads.size(); ++i)
            threads[i] = std::jthread([&, i] {
                start.arrive_and_wait();
                errors[i] = errorOf([&] { found[i] = library.resolve("cos"); });
            });
    }
    for (const std::optional<QString>& error : errors)
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
    QVERIFY(found[0]);
    QVERIFY(found[0] == found[1]);
}

QTEST_GUILESS_MAIN(LateLibraryTest)
#include "LateLibraryTest.moc"
