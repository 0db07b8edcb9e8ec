#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Values of one installation that the source never fixes. The build options give the defaults; the file
// quandel.conf overrides them (location() says which one). A plain value: the start reads it once and
// hands it to whatever needs it; tests make the values they need.
struct DeploymentSettings {
    int codePage;                   // ANSI code page of files and ciphered texts (936 GBK, 65001 UTF-8, ...)
    QByteArray settingsKey;         // key (five bytes) of the ciphered values in system.ini; empty: none
    QString defaultDbPassword;      // what DBPassword gives when system.ini holds none
    int httpConnectTimeoutMs;       // connect time-out of one web service request
    int httpTimeoutMs;              // total time-out of one web service request
    QString networkTestSite;        // web site that the network failure message asks the user to open
    QString mssqlOdbcDriver;        // ODBC driver that the database driver name "MSSQL" stands for
    int mssqlPort;                  // port sent with the server; 0 sends none, so the server text decides
    QString mssqlTdsVersion;        // TDS protocol version; empty sends none
    int sqlLoginTimeoutSeconds;     // how long connecting to a database server may take
    int sqlStatementTimeoutSeconds; // how long one statement may wait for the database server
    QString scriptFolder;           // absolute folder of the commission script; empty: the executable's
    int historyLimit = 0;           // how many replaced scripts 阶梯历史 keeps, the newest; 0: every one

    // The name of the settings file beside the executable: "quandel.conf".
    static QString fileName();
    // The settings file of an installed program: "/etc/quandel/quandel.conf".
    static QString systemFile();
    // The environment variable that names a settings file to read in place of systemFile(): "QUANDEL_CONF".
    static const char* systemFileVariable();
    // The settings file that process() reads: fileName() beside the running executable when it exists (a
    // local build), else the file that systemFileVariable() names, else systemFile(). Never throws.
    static QString location();
    // The values the build was configured with.
    static DeploymentSettings defaults();
    // The values of the settings file at path over defaults(); a missing file gives defaults(). Throws
    // platform::Error, naming the file and the line, for a line that is malformed, an unknown setting or a
    // value out of its range; and naming the file when it can't be read.
    static DeploymentSettings fromFile(const QString& path);
    // The values of the settings file text bytes (UTF-8, or UTF-16 with its byte-order mark) over
    // defaults(); path only names the file in a message. Throws as fromFile.
    static DeploymentSettings fromText(QByteArrayView bytes, const QString& path);
    // The process's values: fromFile() of location(), read at the first call and never changed afterwards.
    // Throws as fromFile while the file is malformed (a later call tries again).
    static const DeploymentSettings& process();

    // The settings key. Throws platform::Error naming the missing setting when none is configured, so that
    // no ciphered value is deciphered under a key it wasn't written with.
    const QByteArray& requireSettingsKey() const;

    // Whether every value is the same.
    friend bool operator==(const DeploymentSettings&, const DeploymentSettings&) = default;
};

// The five bytes that ten hexadecimal digits (either case) stand for; std::nullopt for any other text.
std::optional<QByteArray> parseSettingsKey(QStringView text);

} // namespace platform
