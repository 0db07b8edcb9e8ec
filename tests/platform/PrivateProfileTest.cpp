// The profile reader and writer beside Windows' own private-profile routines, which they imitate: the same
// files, the same keys, the same answers. Runs where those routines are (Windows, or Wine on the build
// machine).
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {

using Keys = QList<QPair<QString, QString>>; // section, key

const QString missing = QStringLiteral("\x01missing");

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// What GetPrivateProfileStringW answers for key in section of the file at path; missing when nothing.
QString windowsRead(const QString& path, const QString& section, const QString& key)
{
    // Drops what the routines cached of the file, so that they read the bytes on disk.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(path).c_str());
    wchar_t buffer[4096];
    const DWORD n = GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(missing).c_str(),
                                             buffer, DWORD(std::size(buffer)), wide(path).c_str());
    return QString::fromWCharArray(buffer, int(n));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray utf16le(QStringView text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Files of the forms a settings file takes, and the keys asked of each.
void fileTable()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Keys>("keys");
    const Keys db{{"DB", "Server"}, {"DB", "Name"}, {"DB", "Missing"}, {"Other", "Server"}, {"db", "SERVER"}};
    QTest::newRow("plain") << QByteArray("[DB]\r\nServer=host\r\nName = a b \r\n") << db;
    QTest::newRow("blanks around names") << QByteArray("  [ DB ]  \r\n  Server  =  host  \r\n") << db;
    QTest::newRow("line feeds only, no last break") << QByteArray("[DB]\nServer=h\nName=n") << db;
    QTest::newRow("quotes") << QByteArray("[S]\r\nA=\"x y\"\r\nB='q'\r\nC=\"open\r\nD=\"\"\r\nE= \" s \" \r\n")
                            << Keys{{"S", "A"}, {"S", "B"}, {"S", "C"}, {"S", "D"}, {"S", "E"}};
    QTest::newRow("comments and stray lines")
        << QByteArray("; c\r\n[S]\r\n;A=1\r\nA=2\r\nno equals\r\n[broken\r\nB=3\r\n")
        << Keys{{"S", "A"}, {"S", ";A"}, {"S", "B"}, {"broken", "B"}};
    QTest::newRow("section given twice") << QByteArray("[S]\r\nA=1\r\n[T]\r\nA=9\r\n[S]\r\nA=2\r\nB=3\r\n")
                                         << Keys{{"S", "A"}, {"S", "B"}, {"T", "A"}};
    QTest::newRow("key given twice") << QByteArray("[S]\r\nA=1\r\nA=2\r\n") << Keys{{"S", "A"}};
    QTest::newRow("empty values") << QByteArray("[S]\r\nA=\r\nB= \r\n") << Keys{{"S", "A"}, {"S", "B"}};
    QTest::newRow("UTF-16 with Chinese")
        << utf16le(u"[数据库]\r\n服务器=本机\r\nName=宋体\r\n")
        << Keys{{QStringLiteral("数据库"), QStringLiteral("服务器")}, {QStringLiteral("数据库"), "Name"}};
    QTest::newRow("settings file") << QByteArray("[SYSTEM]\r\nDBFILE=C:\\data\\shop.fdb\r\nSHOPID=0012\r\n"
                                                 "[INTERNET]\r\nURL=http://127.0.0.1:8080/ws\r\n")
                                   << Keys{{"SYSTEM", "DBFILE"}, {"SYSTEM", "SHOPID"}, {"INTERNET", "URL"}};
}

} // namespace

class PrivateProfileTest : public QObject {
    Q_OBJECT

private slots:
    void readsAsWindows_data() { fileTable(); }
    void readsAsWindows();
    void writesAsWindows_data();
    void writesAsWindows();

private:
    QTemporaryDir m_dir;
};

void PrivateProfileTest::readsAsWindows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Keys, keys);
    const QString path = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("read.ini")));
    writeBytes(path, bytes);
    for (const auto& [section, key] : keys) {
        const QString ours = platform::profile::readValue(bytes, section, key, int(GetACP())).value_or(missing);
        QCOMPARE(ours, windowsRead(path, section, key));
    }
}

void PrivateProfileTest::writesAsWindows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray file("[DB]\r\nServer=host\r\nName=n\r\n\r\n[Other]\r\nA=1\r\n");
    QTest::newRow("replace") << file << "DB" << "Server" << "127.0.0.1";
    QTest::newRow("replace, name in other case") << file << "db" << "server" << "x";
    QTest::newRow("add to a section") << file << "DB" << "Port" << "3050";
    QTest::newRow("add to the last section") << file << "Other" << "B" << "2";
    QTest::newRow("new section") << file << "New" << "K" << "v";
    QTest::newRow("new file") << QByteArray() << "SYSTEM" << "SHOPID" << "0012";
    QTest::newRow("blanks kept inside") << file << "DB" << "Name" << "a b";
    QTest::newRow("UTF-16 file") << utf16le(u"[数据库]\r\n服务器=本机\r\n") << QStringLiteral("数据库")
                                 << QStringLiteral("服务器") << QStringLiteral("远程");
}

// Windows writes one copy and ours the other; every key then reads the same from both.
void PrivateProfileTest::writesAsWindows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString theirs = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("theirs.ini")));
    const QString ours = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("ours.ini")));
    QFile::remove(theirs);
    if (!bytes.isEmpty())
        writeBytes(theirs, bytes);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(theirs).c_str());
    QVERIFY(WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(value).c_str(),
                                       wide(theirs).c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(theirs).c_str());

    const std::optional<QByteArray> written =
        platform::profile::writeValue(bytes, section, key, value, int(GetACP()));
    QVERIFY(written);
    writeBytes(ours, *written);

    const Keys keys{{section, key}, {"DB", "Server"}, {"DB", "Name"}, {"DB", "Port"}, {"Other", "A"},
                    {"Other", "B"}, {"New", "K"}, {"SYSTEM", "SHOPID"}};
    for (const auto& [s, k] : keys)
        QCOMPARE(windowsRead(ours, s, k), windowsRead(theirs, s, k));
    QCOMPARE(windowsRead(ours, section, key), value);
}

QTEST_GUILESS_MAIN(PrivateProfileTest)
#include "PrivateProfileTest.moc"
