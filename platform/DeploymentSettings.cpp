#include "platform/DeploymentSettings.h"

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/ExePath.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>
#include <functional>

namespace platform {

namespace {

const QString kFileName = QStringLiteral("quandel.conf");
const QString kSystemFile = QStringLiteral("/etc/quandel/quandel.conf");
constexpr char kSystemFileVariable[] = "QUANDEL_CONF";

// Takes the text of the setting key into the settings; what a text that doesn't fit says of it, or empty
// text when it fits and was taken.
using Apply = std::function<QString(DeploymentSettings&, const QString& key, const QString& text)>;

// One setting of the file: where it stands and how its text becomes a value.
struct Setting {
    // Not unique: several entries share a section. It is compared without regard to case, as the
    // key is.
    QString section;
    // This spelling, not the one typed in the file, appears in messages about the value.
    QString key;
    // Knows neither the file nor the line; fromText() adds both to the text returned here.
    Apply apply;
};

// A whole number of plain decimal digits from low to high; std::nullopt for anything else.
std::optional<int> boundedInteger(const QString& text, int low, int high)
{
    // Nine digits at most give 999999999, which fits an int, so the loop needs no overflow check.
    // Leading zeros count towards the nine.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        // Refuses signs and blanks, and also digits of other scripts, which QChar::isDigit() would
        // let through.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Both bounds are themselves allowed.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Builds the table entry for a number that needs only a range check.
Apply integerSetting(int DeploymentSettings::*field, int low, int high)
{
    // Captures by copy, because the function lives on in the static table after field, low and
    // high are gone.
    return [=](DeploymentSettings& s, const QString& key, const QString& text) {
        const std::optional<int> value = boundedInteger(text, low, high);
        if (!value)
            return QStringLiteral("%1 应为 %2 到 %3 之间的整数").arg(key).arg(low).arg(high);
        // Reached only after the check, so a refused text leaves the field as it was.
        s.*field = *value;
        return QString();
    };
}

// Takes any text as it stands. An empty one counts as a value and replaces the default.
Apply textSetting(QString DeploymentSettings::*field)
{
    return [=](DeploymentSettings& s, const QString&, const QString& text) {
        s.*field = text;
        return QString();
    };
}

// Accepts empty text, "auto" in any case, or one or two numbers from 0 to 99 joined by a dot.
// "7.4" splits into 7 and 4 and passes; "7.4.1" has three parts and fails; "7." fails because its
// second part is empty.
bool isTdsVersion(const QString& text)
{
    if (text.isEmpty() || text.compare(u"auto", Qt::CaseInsensitive) == 0)
        return true;
    const QStringList parts = text.split(u'.');
    if (parts.size() > 2)
        return false;
    for (const QString& part : parts) {
        if (!boundedInteger(part, 0, 99))
            return false;
    }
    return true;
}

// Every setting of the file, the one place that names them.
const QList<Setting>& settingsTable()
{
    static const QList<Setting> table{
        {QStringLiteral("Files"), QStringLiteral("CodePage"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             const std::optional<int> value = boundedInteger(text, 1, 65535);
             if (!value || !CodePage::isSupported(*value))
                 return QStringLiteral(
                            "%1 应为本系统能转换的 Windows 代码页编号,如 936 (GBK) 或 65001 (UTF-8)")
                     .arg(key);
             s.codePage = *value;
             return QString();
         }},
        {QStringLiteral("Files"), QStringLiteral("ScriptFolder"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             // A relative folder would depend on where the program happens to be started from.
             if (!text.isEmpty() && !QDir::isAbsolutePath(text))
                 return QStringLiteral("%1 应为绝对路径(如 /var/lib/quandel),或留空").arg(key);
             s.scriptFolder = text.isEmpty() ? QString() : QDir::cleanPath(text);
             return QString();
         }},
        {QStringLiteral("Files"), QStringLiteral("HistoryLimit"),
         integerSetting(&DeploymentSettings::historyLimit, 0, 999999)},
        {QStringLiteral("SystemIni"), QStringLiteral("Key"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             if (text.isEmpty()) {
                 s.settingsKey.clear();
                 return QString();
             }
             const std::optional<QByteArray> bytes = parseSettingsKey(text);
             if (!bytes)
                 return QStringLiteral("%1 应为 10 位十六进制数字(如 0123456789),或留空").arg(key);
             s.settingsKey = *bytes;
             return QString();
         }},
        {QStringLiteral("SystemIni"), QStringLiteral("DefaultDbPassword"),
         textSetting(&DeploymentSettings::defaultDbPassword)},
        {QStringLiteral("Web"), QStringLiteral("ConnectTimeoutMs"),
         integerSetting(&DeploymentSettings::httpConnectTimeoutMs, 1, 3600000)},
        {QStringLiteral("Web"), QStringLiteral("TimeoutMs"),
         integerSetting(&DeploymentSettings::httpTimeoutMs, 1, 3600000)},
        {QStringLiteral("Web"), QStringLiteral("NetworkTestSite"),
         textSetting(&DeploymentSettings::networkTestSite)},
        {QStringLiteral("TransferDatabase"), QStringLiteral("OdbcDriver"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             if (text.isEmpty())
                 return QStringLiteral("%1 不能为空").arg(key);
             s.mssqlOdbcDriver = text;
             return QString();
         }},
        {QStringLiteral("TransferDatabase"), QStringLiteral("Port"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             if (text.isEmpty()) {
                 s.mssqlPort = 0;
                 return QString();
             }
             const std::optional<int> port = boundedInteger(text, 1, 65535);
             if (!port)
                 return QStringLiteral("%1 应为 1 到 65535 之间的整数,或留空").arg(key);
             s.mssqlPort = *port;
             return QString();
         }},
        {QStringLiteral("TransferDatabase"), QStringLiteral("TdsVersion"),
         [](DeploymentSettings& s, const QString& key, const QString& text) {
             if (!isTdsVersion(text))
                 return QStringLiteral("%1 应为版本号(如 7.4)、auto,或留空").arg(key);
             s.mssqlTdsVersion = text;
             return QString();
         }},
        {QStringLiteral("TransferDatabase"), QStringLiteral("LoginTimeoutS"),
         integerSetting(&DeploymentSettings::sqlLoginTimeoutSeconds, 1, 3600)},
        {QStringLiteral("TransferDatabase"), QStringLiteral("StatementTimeoutS"),
         integerSetting(&DeploymentSettings::sqlStatementTimeoutSeconds, 1, 3600)},
    };
    return table;
}

// Gives every complaint about a line the same form. Since it never returns, the Other case in
// fromText() needs no break.
[[noreturn]] void malformed(const QString& path, int line, const QString& what)
{
    throw Error(QStringLiteral("部署设置文件 %1 第 %2 行有误:%3")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(line)
                    .arg(what));
}

// The number of the first line of bytes that isn't UTF-8, or 0 when all are.
int firstLineNotUtf8(QByteArrayView bytes)
{
    // Going line by line gives the number for the message. Cutting at '\n' can't split a
    // character, because that byte never occurs inside a multi-byte UTF-8 sequence.
    int number = 1;
    qsizetype begin = 0;
    while (begin <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', begin);
        // The last line may lack a newline and then runs to the end of the bytes.
        if (end < 0)
            end = bytes.size();
        if (!CodePage::decodeStrict(bytes.sliced(begin, end - begin), "UTF-8"))
            return number;
        // After the last line this is size + 1, which ends the loop.
        begin = end + 1;
        ++number;
    }
    return 0;
}

// Looks only for a byte-order mark, of either byte order. Neither FF nor FE can occur in valid
// UTF-8, so valid UTF-8 is never taken for UTF-16.
bool isUtf16(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

} // namespace

QString DeploymentSettings::fileName()
{
    return kFileName;
}

QString DeploymentSettings::systemFile()
{
    return kSystemFile;
}

const char* DeploymentSettings::systemFileVariable()
{
    return kSystemFileVariable;
}

QString DeploymentSettings::location()
{
    // Joined without a separator, so exeDir() has to end with one.
    const QString beside = exeDir() + kFileName;
    if (QFileInfo::exists(beside))
        return beside;
    const QString named = qEnvironmentVariable(kSystemFileVariable);
    // An empty variable counts as unset. The named file isn't checked here: if it is missing,
    // fromFile() gives the defaults and doesn't turn to the system file.
    return named.isEmpty() ? kSystemFile : named;
}

DeploymentSettings DeploymentSettings::defaults()
{
    return DeploymentSettings{
        .codePage = QUANDEL_CODE_PAGE,
        .settingsKey = parseSettingsKey(QString::fromLatin1(QUANDEL_SETTINGS_KEY)).value_or(QByteArray()),
        .defaultDbPassword = QString::fromUtf8(QUANDEL_DEFAULT_DB_PASSWORD),
        .httpConnectTimeoutMs = QUANDEL_HTTP_CONNECT_TIMEOUT_MS,
        .httpTimeoutMs = QUANDEL_HTTP_TIMEOUT_MS,
        .networkTestSite = QString::fromUtf8(QUANDEL_NETWORK_TEST_SITE),
        .mssqlOdbcDriver = QString::fromUtf8(QUANDEL_MSSQL_ODBC_DRIVER),
        .mssqlPort = QUANDEL_MSSQL_PORT,
        .mssqlTdsVersion = QString::fromUtf8(QUANDEL_MSSQL_TDS_VERSION),
        .sqlLoginTimeoutSeconds = QUANDEL_SQL_LOGIN_TIMEOUT_S,
        .sqlStatementTimeoutSeconds = QUANDEL_SQL_STATEMENT_TIMEOUT_S,
        .scriptFolder = QString::fromUtf8(QUANDEL_SCRIPT_FOLDER),
        .historyLimit = QUANDEL_HISTORY_LIMIT,
    };
}

DeploymentSettings DeploymentSettings::fromText(QByteArrayView bytes, const QString& path)
{
    if (!isUtf16(bytes)) {
        if (const int line = firstLineNotUtf8(bytes))
            malformed(path, line, QStringLiteral("文本不是有效的 UTF-8"));
    }

    DeploymentSettings settings = defaults();
    QString section;
    bool inSection = false;
    // Keyed by table entry and not by name, so a repeat is found even when it differs in case or
    // stands in a reopened section. Looking up an absent entry gives 0, which therefore means not
    // given yet.
    QHash<const Setting*, int> given; // the line that gave each setting

    for (const profile::Line& line : profile::lines(bytes, CodePage::utf8)) {
        switch (line.kind) {
        case profile::Line::Kind::Blank:
        case profile::Line::Kind::Comment:
            break;
        case profile::Line::Kind::Other:
            malformed(path, line.number, QStringLiteral("该行既不是 [节名],也不是 名称=值"));
        case profile::Line::Kind::Section: {
            // An unknown section is refused even if no key follows it.
            const bool known =
                std::any_of(settingsTable().cbegin(), settingsTable().cend(), [&](const Setting& s) {
                    return s.section.compare(line.name, Qt::CaseInsensitive) == 0;
                });
            if (!known)
                malformed(path, line.number, QStringLiteral("未知的节 [%1]").arg(line.name));
            section = line.name;
            inSection = true;
            break;
        }
        case profile::Line::Kind::Key: {
            if (!inSection)
                malformed(path, line.number, QStringLiteral("设置 %1 不在任何节之下").arg(line.name));
            // Section and key must both match: TimeoutMs is found under [Web] but not under
            // [Files].
            const auto it =
                std::find_if(settingsTable().cbegin(), settingsTable().cend(), [&](const Setting& s) {
                    return s.section.compare(section, Qt::CaseInsensitive) == 0 &&
                           s.key.compare(line.name, Qt::CaseInsensitive) == 0;
                });
            if (it == settingsTable().cend())
                malformed(path, line.number,
                          QStringLiteral("节 [%1] 中没有名为 %2 的设置").arg(section, line.name));
            // A second value would leave the reader to guess which one the administrator meant.
            if (const int first = given.value(&*it))
                malformed(path, line.number, QStringLiteral("%1 已在第 %2 行设置过").arg(it->key).arg(first));
            given.insert(&*it, line.number);
            const QString problem = it->apply(settings, it->key, line.value);
            if (!problem.isEmpty())
                malformed(path, line.number, problem);
            break;
        }
        }
    }
    return settings;
}

DeploymentSettings DeploymentSettings::fromFile(const QString& path)
{
    QFile file(path);
    // Only a missing file means defaults. One that exists but can't be opened is an error, so that
    // its settings aren't silently ignored.
    if (!file.exists())
        return defaults();
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取部署设置文件 %1:%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure; without this check a truncated file
    // could pass for a complete one.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("无法读取部署设置文件 %1:%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return fromText(bytes, path);
}

const DeploymentSettings& DeploymentSettings::process()
{
    // A throwing initialiser leaves the value unset, so the next call reads the file again.
    static const DeploymentSettings settings = fromFile(location());
    // The reference stays valid until the process ends.
    return settings;
}

// The reference points into this object and must not outlive it.
const QByteArray& DeploymentSettings::requireSettingsKey() const
{
    if (settingsKey.isEmpty()) {
        throw Error(QStringLiteral("未配置设置密钥,system.ini 中的加密值无法解开:请在 %1 的 [SystemIni] 节中"
                                   "设置 Key(10 位十六进制数字)")
                        .arg(kFileName));
    }
    return settingsKey;
}

std::optional<QByteArray> parseSettingsKey(QStringView text)
{
    if (text.size() != 10)
        return std::nullopt;
    // This check has to precede fromHex(), which skips characters that aren't hexadecimal and
    // would return a shorter key.
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    // Each pair of digits makes one byte: "0123456789" gives 01 23 45 67 89.
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace platform
