// The deployment settings file quandel.conf: every setting over the build's defaults, and a clear stop,
// naming the file and the line, for anything the file can't mean.

#include "platform/DeploymentSettings.h"
#include "platform/Error.h"
#include "platform/ExePath.h"
#include "tests/support/ErrorOf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using platform::DeploymentSettings;
using testsupport::errorOf;

using Change = std::function<void(DeploymentSettings&)>;
Q_DECLARE_METATYPE(Change)

namespace {

const QString kPath = QStringLiteral("/opt/quandel/quandel.conf");

QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

} // namespace

class DeploymentSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void valuesOverTheDefaults_data();
    void valuesOverTheDefaults();
    void malformedFileStopsNamingFileAndLine_data();
    void malformedFileStopsNamingFileAndLine();
    void missingFileGivesTheDefaults();
    void unreadableFileIsNamed();
    void settingsKeyIsTenHexadecimalDigits_data();
    void settingsKeyIsTenHexadecimalDigits();
    void missingKeyNamesTheSetting();
    void locationPrefersTheFileBesideTheExecutable_data();
    void locationPrefersTheFileBesideTheExecutable();
};

void DeploymentSettingsTest::valuesOverTheDefaults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Change>("change");

    const auto row = [](const char* name, const QByteArray& text, Change change) {
        QTest::newRow(name) << text << change;
    };
    row("empty file", "", [](DeploymentSettings&) {});
    row("comments and blank lines", "; quandel.conf\r\n\r\n  ; nothing set\r\n[Web]\r\n",
        [](DeploymentSettings&) {});
    row("every setting",
        "[Files]\r\nCodePage=65001\r\n"
        "[SystemIni]\r\nKey=0123456789\r\nDefaultDbPassword=masterkey\r\n"
        "[Web]\r\nConnectTimeoutMs=2500\r\nTimeoutMs=9000\r\nNetworkTestSite=www.example.com\r\n"
        "[TransferDatabase]\r\nOdbcDriver=ODBC Driver 18 for SQL Server\r\nPort=14330\r\nTdsVersion=7.3\r\n"
        "LoginTimeoutS=5\r\nStatementTimeoutS=30\r\n",
        [](DeploymentSettings& s) {
            s.codePage = 65001;
            s.settingsKey = QByteArray("\x01\x23\x45\x67\x89", 5);
            s.defaultDbPassword = QStringLiteral("masterkey");
            s.httpConnectTimeoutMs = 2500;
            s.httpTimeoutMs = 9000;
            s.networkTestSite = QStringLiteral("www.example.com");
            s.mssqlOdbcDriver = QStringLiteral("ODBC Driver 18 for SQL Server");
            s.mssqlPort = 14330;
            s.mssqlTdsVersion = QStringLiteral("7.3");
            s.sqlLoginTimeoutSeconds = 5;
            s.sqlStatementTimeoutSeconds = 30;
        });
    row("key of any five bytes, either case", "[SystemIni]\nKey=00fFa0B7e1\n",
        [](DeploymentSettings& s) { s.settingsKey = QByteArray("\x00\xff\xa0\xb7\xe1", 5); });
    row("key in quotes with blanks", "[SystemIni]\n  Key = \"FEDCBA9876\" \n",
        [](DeploymentSettings& s) { s.settingsKey = QByteArray("\xfe\xdc\xba\x98\x76", 5); });
    row("empty key: none", "[SystemIni]\nKey=\n", [](DeploymentSettings& s) { s.settingsKey.clear(); });
    row("empty port: none sent", "[TransferDatabase]\nPort=\n",
        [](DeploymentSettings& s) { s.mssqlPort = 0; });
    row("empty TDS version: none sent", "[TransferDatabase]\nTdsVersion=\n",
        [](DeploymentSettings& s) { s.mssqlTdsVersion.clear(); });
    row("script folder, cleaned", "[Files]\nScriptFolder=/var/lib/quandel/\n",
        [](DeploymentSettings& s) { s.scriptFolder = QStringLiteral("/var/lib/quandel"); });
    row("empty script folder: the executable's", "[Files]\nScriptFolder=\n",
        [](DeploymentSettings& s) { s.scriptFolder.clear(); });
    row("history limit", "[Files]\nHistoryLimit=30\n", [](DeploymentSettings& s) { s.historyLimit = 30; });
    row("history limit 0: every version", "[Files]\nHistoryLimit=0\n",
        [](DeploymentSettings& s) { s.historyLimit = 0; });
    row("TDS version auto", "[TransferDatabase]\nTdsVersion=auto\n",
        [](DeploymentSettings& s) { s.mssqlTdsVersion = QStringLiteral("auto"); });
    row("names without regard to case", "[transferdatabase]\nPORT=1434\n[files]\ncodepage=1252\n",
        [](DeploymentSettings& s) {
            s.mssqlPort = 1434;
            s.codePage = 1252;
        });
    row("a section in two parts", "[Web]\nTimeoutMs=1\n[Files]\nCodePage=936\n[Web]\nConnectTimeoutMs=2\n",
        [](DeploymentSettings& s) {
            s.httpTimeoutMs = 1;
            s.codePage = 936;
            s.httpConnectTimeoutMs = 2;
        });
    row("Chinese text in UTF-8 with a byte-order mark",
        "\xEF\xBB\xBF[Web]\r\nNetworkTestSite=\xE7\xBD\x91\xE7\xAB\x99.cn\r\n",
        [](DeploymentSettings& s) { s.networkTestSite = QStringLiteral("网站.cn"); });
    row("UTF-16 with its byte-order mark",
        utf16le(QStringLiteral("[SystemIni]\r\nDefaultDbPassword=密码\r\n")),
        [](DeploymentSettings& s) { s.defaultDbPassword = QStringLiteral("密码"); });
    row("largest values",
        "[Web]\nTimeoutMs=3600000\n[TransferDatabase]\nPort=65535\nStatementTimeoutS=3600\n",
        [](DeploymentSettings& s) {
            s.httpTimeoutMs = 3600000;
            s.mssqlPort = 65535;
            s.sqlStatementTimeoutSeconds = 3600;
        });
}

void DeploymentSettingsTest::valuesOverTheDefaults()
{
    QFETCH(QByteArray, text);
    QFETCH(Change, change);
    DeploymentSettings expected = DeploymentSettings::defaults();
    change(expected);
    QVERIFY(DeploymentSettings::fromText(text, kPath) == expected);
}

void DeploymentSettingsTest::malformedFileStopsNamingFileAndLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says");

    const auto row = [](const char* name, const QByteArray& text, int line, const QString& says) {
        QTest::newRow(name) << text << line << says;
    };
    const QString keyForm = QStringLiteral("Key 应为 10 位十六进制数字");
    row("key too short", "[SystemIni]\r\nKey=012345678\r\n", 2, keyForm);
    row("key too long", "[SystemIni]\r\nKey=0123456789A\r\n", 2, keyForm);
    row("key of five characters", "[SystemIni]\r\nKey=T%k9q\r\n", 2, keyForm);
    row("key with a letter past F", "; key\r\n[SystemIni]\r\nKey=012345678G\r\n", 3, keyForm);
    row("key with an inner blank", "[SystemIni]\nKey=01234 56789\n", 2, keyForm);
    row("key with a 0x prefix", "[SystemIni]\nKey=0x0123456789\n", 2, keyForm);
    row("key in full-width digits",
        "[SystemIni]\nKey=\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95"
        "\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC\x98\xEF\xBC\x99\xEF\xBC\x90\n",
        2, keyForm);
    row("code page not a number", "[Files]\nCodePage=GBK\n", 2, QStringLiteral("CodePage 应为"));
    row("code page unknown", "[Files]\nCodePage=99999\n", 2, QStringLiteral("CodePage 应为"));
    row("time-out zero", "[Web]\nConnectTimeoutMs=0\n", 2,
        QStringLiteral("ConnectTimeoutMs 应为 1 到 3600000"));
    row("time-out negative", "[Web]\nTimeoutMs=-5\n", 2, QStringLiteral("TimeoutMs 应为 1 到 3600000"));
    row("time-out in hexadecimal", "[Web]\nTimeoutMs=0x10\n", 2, QStringLiteral("TimeoutMs 应为"));
    row("time-out too long", "[Web]\nTimeoutMs=3600001\n", 2, QStringLiteral("TimeoutMs 应为"));
    row("time-out with a unit", "[TransferDatabase]\nStatementTimeoutS=15s\n", 2,
        QStringLiteral("StatementTimeoutS 应为 1 到 3600"));
    row("time-out empty", "[TransferDatabase]\nLoginTimeoutS=\n", 2, QStringLiteral("LoginTimeoutS 应为"));
    row("port zero", "[TransferDatabase]\nPort=0\n", 2, QStringLiteral("Port 应为 1 到 65535"));
    row("port too large", "[TransferDatabase]\nPort=65536\n", 2, QStringLiteral("Port 应为"));
    row("TDS version malformed", "[TransferDatabase]\nTdsVersion=7.x\n", 2,
        QStringLiteral("TdsVersion 应为"));
    row("script folder relative", "[Files]\nScriptFolder=scripts\n", 2,
        QStringLiteral("ScriptFolder 应为绝对路径"));
    row("history limit negative", "[Files]\nHistoryLimit=-1\n", 2,
        QStringLiteral("HistoryLimit 应为 0 到 999999"));
    row("history limit not a number", "[Files]\nHistoryLimit=all\n", 2, QStringLiteral("HistoryLimit 应为"));
    row("driver empty", "[TransferDatabase]\nOdbcDriver=\n", 2, QStringLiteral("OdbcDriver 不能为空"));
    row("unknown section", "[Web]\nTimeoutMs=5\n[Proxy]\n", 3, QStringLiteral("未知的节 [Proxy]"));
    row("unknown setting", "[Web]\nTimeout=5\n", 2, QStringLiteral("节 [Web] 中没有名为 Timeout 的设置"));
    row("setting in another section", "[Web]\nKey=0123456789\n", 2,
        QStringLiteral("节 [Web] 中没有名为 Key 的设置"));
    row("setting before any section", "Key=0123456789\n[SystemIni]\n", 1,
        QStringLiteral("设置 Key 不在任何节之下"));
    row("line without =", "[SystemIni]\nKey 0123456789\n", 2,
        QStringLiteral("该行既不是 [节名],也不是 名称=值"));
    row("setting given twice", "[SystemIni]\nKey=0123456789\n\n[systemini]\nkey=9876543210\n", 5,
        QStringLiteral("Key 已在第 2 行设置过"));
    row("bytes that are not UTF-8", "[Web]\nTimeoutMs=5\nNetworkTestSite=\xCD\xF8\xD5\xBE\n", 3,
        QStringLiteral("文本不是有效的 UTF-8"));
}

void DeploymentSettingsTest::malformedFileStopsNamingFileAndLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, says);
    const std::optional<QString> error = errorOf([&] { DeploymentSettings::fromText(text, kPath); });
    QVERIFY(error.has_value());
    const QString head =
        QStringLiteral("部署设置文件 %1 第 %2 行有误:").arg(QDir::toNativeSeparators(kPath)).arg(line);
    QVERIFY2(error->startsWith(head), qPrintable(*error));
    QVERIFY2(error->contains(says), qPrintable(*error));
}

void DeploymentSettingsTest::missingFileGivesTheDefaults()
{
    QTemporaryDir dir;
    QVERIFY(DeploymentSettings::fromFile(dir.filePath(DeploymentSettings::fileName())) ==
            DeploymentSettings::defaults());
}

void DeploymentSettingsTest::unreadableFileIsNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(DeploymentSettings::fileName());
    QVERIFY(QDir().mkdir(path)); // a folder where the file should be
    const std::optional<QString> error = errorOf([&] { DeploymentSettings::fromFile(path); });
    QVERIFY(error.has_value());
    QVERIFY2(error->startsWith(QStringLiteral("无法读取部署设置文件 %1").arg(QDir::toNativeSeparators(path))),
             qPrintable(*error));
}

void DeploymentSettingsTest::settingsKeyIsTenHexadecimalDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("digits") << "0123456789" << true << QByteArray("\x01\x23\x45\x67\x89", 5);
    QTest::newRow("zero bytes") << "0000000000" << true << QByteArray(5, '\0');
    QTest::newRow("mixed case") << "aAbBcCdDeE" << true << QByteArray("\xaa\xbb\xcc\xdd\xee", 5);
    QTest::newRow("empty") << "" << false << QByteArray();
    QTest::newRow("nine digits") << "012345678" << false << QByteArray();
    QTest::newRow("eleven digits") << "0123456789a" << false << QByteArray();
    QTest::newRow("not hexadecimal") << "012345678g" << false << QByteArray();
    QTest::newRow("blank inside") << "01234 6789" << false << QByteArray();
}

void DeploymentSettingsTest::settingsKeyIsTenHexadecimalDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, key);
    const std::optional<QByteArray> got = platform::parseSettingsKey(text);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, key);
}

void DeploymentSettingsTest::missingKeyNamesTheSetting()
{
    DeploymentSettings settings = DeploymentSettings::defaults();
    settings.settingsKey.clear();
    const std::optional<QString> error = errorOf([&] { settings.requireSettingsKey(); });
    QVERIFY(error.has_value());
    QVERIFY2(error->contains(QStringLiteral("quandel.conf")) &&
                 error->contains(QStringLiteral("[SystemIni]")) && error->contains(QStringLiteral("Key")),
             qPrintable(*error));
    settings.settingsKey = QByteArray("\x01\x02\x03\x04\x05", 5);
    QCOMPARE(settings.requireSettingsKey(), QByteArray("\x01\x02\x03\x04\x05", 5));
}

void DeploymentSettingsTest::locationPrefersTheFileBesideTheExecutable_data()
{
    QTest::addColumn<bool>("beside");   // quandel.conf beside the executable
    QTest::addColumn<bool>("variable"); // QUANDEL_CONF names a file
    QTest::addColumn<QString>("read");  // "beside", "variable" or "system"
    QTest::newRow("a local build") << true << true << "beside";
    QTest::newRow("installed, with a file named") << false << true << "variable";
    QTest::newRow("installed") << false << false << "system";
}

// A local build keeps its own file; an installed program reads /etc, or the file a test names instead.
void DeploymentSettingsTest::locationPrefersTheFileBesideTheExecutable()
{
    QFETCH(bool, beside);
    QFETCH(bool, variable);
    QFETCH(QString, read);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    platform::setExeNameForTesting(dir.filePath(QStringLiteral("bin/quandel")));
    const QString besideFile = QDir::toNativeSeparators(dir.filePath(QStringLiteral("bin/quandel.conf")));
    if (beside) {
        QFile f(besideFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString named = dir.filePath(QStringLiteral("etc/quandel/quandel.conf"));
    const QByteArray before = qgetenv(DeploymentSettings::systemFileVariable());
    if (variable)
        qputenv(DeploymentSettings::systemFileVariable(), QFile::encodeName(named));
    else
        qunsetenv(DeploymentSettings::systemFileVariable());
    const QString location = DeploymentSettings::location();
    qputenv(DeploymentSettings::systemFileVariable(), before);
    platform::setExeNameForTesting(QString());
    const QString expected = read == "beside"     ? besideFile
                             : read == "variable" ? named
                                                  : "/etc/quandel/quandel.conf";
    QCOMPARE(location, expected);
    QCOMPARE(DeploymentSettings::systemFile(), QStringLiteral("/etc/quandel/quandel.conf"));
}

QTEST_GUILESS_MAIN(DeploymentSettingsTest)
#include "DeploymentSettingsTest.moc"
