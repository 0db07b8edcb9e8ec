// A library loaded at its first use: its functions when it has them, one clear error naming the library,
// what it is for and its package when it or a function is missing, one load when two threads ask at once,
// and every row of the table there.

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
constexpr bool kNamesPackages = false;
#else
constexpr bool kNamesPackages = true;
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
    QTest::addColumn<QString>("error");      // how the message starts; empty: none
    QTest::addColumn<QByteArray>("package"); // the row's package; empty: none named

    QTest::newRow("present") << QByteArray(kPresent) << "cos" << QString() << QByteArray("libc6");
    QTest::newRow("library missing") << QByteArray("quandel-absent") << "cos"
                                     << QStringLiteral("无法加载 %1（用于测试）：").arg(kAbsentFile) << QByteArray();
    QTest::newRow("library missing, its package named")
        << QByteArray("quandel-absent") << "cos" << QStringLiteral("无法加载 %1（用于测试）：").arg(kAbsentFile)
        << QByteArray("libquandel-absent6");
    QTest::newRow("function missing")
        << QByteArray(kPresent) << "quandel_absent"
        << QStringLiteral("%1（用于测试）中没有函数 quandel_absent，库的版本可能不对").arg(kPresentFile)
        << QByteArray("libc6");
}

void LateLibraryTest::resolve()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, symbol);
    QFETCH(QString, error);
    QFETCH(QByteArray, package);

    LateLibrary library(LateLibraryRow{name.constData(), kVersion, package.constData(), "测试", nullptr});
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
        // Windows has no package to install.
        const QString install = QStringLiteral("；请安装软件包 ") + QString::fromUtf8(package);
        QCOMPARE(message->endsWith(install), kNamesPackages && !package.isEmpty());
    }
}

void LateLibraryTest::twoThreadsAtOnce()
{
    LateLibrary library(LateLibraryRow{kPresent, kVersion, "libc6", "测试", nullptr});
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
