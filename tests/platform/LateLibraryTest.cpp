// A library loaded at its first use: its functions when it has them, one clear error naming the library
// and what it is for when it or a function is missing, and one load when two threads ask at once.

#include "platform/LateLibrary.h"
#include "platform/LateLibraryTable.h"
#include "tests/support/ErrorOf.h"

#include <array>
#include <latch>
#include <QTest>
#include <thread>

using platform::LateLibrary;
using platform::LateLibraryRow;
using testsupport::errorOf;

namespace {

// A library every test program has, with a function whose answer is known, as a row of the table.
#ifdef Q_OS_WIN
const char* const kPresent = "msvcrt";
const QString kPresentFile = QStringLiteral("msvcrt.dll");
const QString kAbsentFile = QStringLiteral("quandel-absent.dll");
#else
const char* const kPresent = "m";
const QString kPresentFile = QStringLiteral("libm.so.6");
const QString kAbsentFile = QStringLiteral("libquandel-absent.so.6");
#endif
constexpr int kVersion = 6;
#ifdef Q_OS_WIN
const QString kInstall; // a Windows DLL has no package
#else
const QString kInstall = QStringLiteral("\n请安装软件包 quandel-test-package。");
#endif

} // namespace

class LateLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void twoThreadsAtOnce();
    void tableRowsLoad();
};

void LateLibraryTest::resolve_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("error"); // how the message starts; empty: none
    QTest::addColumn<QString>("end");   // how it ends: the package to install

    QTest::newRow("present") << QByteArray(kPresent) << "cos" << QString() << QString();
    QTest::newRow("library missing") << QByteArray("quandel-absent") << "cos"
                                     << QStringLiteral("无法加载 %1（用于测试）：").arg(kAbsentFile)
                                     << kInstall;
    QTest::newRow("function missing")
        << QByteArray(kPresent) << "quandel_absent"
        << QStringLiteral("%1（用于测试）中没有函数 quandel_absent，库的版本可能不对").arg(kPresentFile)
        << kInstall;
}

void LateLibraryTest::resolve()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, symbol);
    QFETCH(QString, error);
    QFETCH(QString, end);

    LateLibrary library(LateLibraryRow{name.constData(), kVersion, "quandel-test-package", "测试", nullptr});
    double (*function)(double) = nullptr;
    const std::optional<QString> message =
        errorOf([&] { function = library.function<double (*)(double)>(symbol.toLatin1().constData()); });
    if (error.isEmpty()) {
        QVERIFY2(!message, qPrintable(message.value_or(QString())));
        QCOMPARE(function(0.0), 1.0);
    } else {
        QVERIFY(message);
        QVERIFY2(message->startsWith(error), qPrintable(*message));
        QVERIFY2(message->endsWith(end), qPrintable(*message));
    }
}

void LateLibraryTest::twoThreadsAtOnce()
{
    LateLibrary library(LateLibraryRow{kPresent, kVersion, "quandel-test-package", "测试", nullptr});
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

// Each library of the table is there under its name and version (the build machine has every package
// that the Debian package names for them); on Windows each DLL of Windows' own that a row names.
void LateLibraryTest::tableRowsLoad()
{
    for (const platform::LateLibraryRow& row : platform::late::all) {
#ifdef Q_OS_WIN
        if (!row.windows)
            continue; // linked in
#endif
        LateLibrary library(row);
        const std::optional<QString> message = errorOf([&] { library.resolve("quandel_absent"); });
        QVERIFY(message);
        QVERIFY2(message->contains(QStringLiteral("中没有函数 quandel_absent")), qPrintable(*message));
    }
}

QTEST_GUILESS_MAIN(LateLibraryTest)
#include "LateLibraryTest.moc"
