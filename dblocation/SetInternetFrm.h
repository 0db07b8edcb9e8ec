#pragma once

#include "platform/DeploymentSettings.h"
#include "platform/HttpClient.h"
#include "platform/XmlDocument.h"

#include <QString>

// The status line of the lookup client: what it is doing, for a window that shows it.
class TStatusLabel {
public:
    explicit TStatusLabel(QString text) : m_text(std::move(text)) {}
    // The current status text.
    const QString& text() const { return m_text; }
    // Replaces the status text.
    void setText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

// Where the reports of one operation go: to an information box captioned platform::promptCaption() (the
// plain operations), or into the oMessage of a NoMsgbox twin, which shows nothing and runs unattended.
class TReporter {
public:
    // Reports in a message box.
    TReporter() = default;
    // Reports into oMessage, which it empties first; oMessage must outlive the reporter.
    explicit TReporter(QString& oMessage) : m_message(&oMessage) { oMessage.clear(); }

    // Whether reports go to a message box, so that an operator is at hand to be asked.
    bool showsBoxes() const { return m_message == nullptr; }
    // Shows text in the message box, or makes it the text of oMessage.
    void report(const QString& text);
    // Makes text, empty text included, the text of oMessage; the box form shows nothing of it.
    void setOutcome(const QString& text);

private:
    QString* m_message = nullptr;
};

// Client of the address lookup web service: asks for a client's server address and for our own public
// address, and publishes ours. Each reply goes through the reply file "123.XML" in the current folder.
// Network failures are reported in a message box, or in oMessage by the NoMsgbox twins; the operations
// that take a TReporter report where it says.
class TSetInternetForm {
public:
    // A client with the process's deployment settings (DeploymentSettings::process(), which throws for a
    // malformed quandel.conf). Throws platform::Error when no HTTP transfer handle can be had.
    TSetInternetForm();
    // A client with the time-outs, code page and test web site of aSettings; throws as the other.
    explicit TSetInternetForm(const platform::DeploymentSettings& aSettings);

    // Fetches aRemotePathName into the file aLocalPathName; true when fetched and written, false after
    // the network failure message. A blank URL shows "参数出错,请检查!" and throws platform::Abort.
    bool GetHttpFile(const QString& aLocalPathName, const QString& aRemotePathName);
    // As GetHttpFile, with the message in oMessage instead of a box.
    bool GetHttpFileNoMsgbox(const QString& aLocalPathName, const QString& aRemotePathName,
                             QString& oMessage);

    // The server address of client aID from the service at aPath, or empty text. Never throws.
    QString GetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath);
    // As GetInternetIP, with the message in oMessage instead of a box.
    QString GetInternetIPNoMsgbox(const QString& aID, const QString& aPwd, const QString& aPath,
                                  QString& oMessage);

    // Our own public address as the service at aPath sees it, or empty text. Never throws.
    QString GetLocalInternetIP(const QString& aPath);
    // As GetLocalInternetIP, with the message in oMessage instead of a box.
    QString GetLocalInternetIPNoMsgbox(const QString& aPath, QString& oMessage);

    // Publishes our address for client aID with aFile; true when the service answered. Never throws.
    bool SetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath, const QString& aFile);
    // As SetInternetIP, with the message in oMessage instead of a box.
    bool SetInternetIPNoMsgbox(const QString& aID, const QString& aPwd, const QString& aPath,
                               const QString& aFile, QString& oMessage);

    // GetInternetIP or its twin, as aReporter says. Never throws.
    QString GetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath,
                          TReporter& aReporter);
    // GetLocalInternetIP or its twin, as aReporter says. Never throws.
    QString GetLocalInternetIP(const QString& aPath, TReporter& aReporter);
    // SetInternetIP or its twin, as aReporter says. Never throws.
    bool SetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath, const QString& aFile,
                       TReporter& aReporter);

    TStatusLabel lblAwoke;
    platform::HttpClient idhttp;
    platform::XmlDocument XMLDocument1;

private:
    // The network failure message, naming the deployment's test web site.
    QString NetworkFailureMessage() const;

    // GetHttpFile or its twin, as aReporter says.
    bool download(const QString& aLocalPathName, const QString& aRemotePathName, TReporter& aReporter);
    // The "/html/body" text of the reply to aUrl, or empty text.
    QString lookup(const QString& aUrl, TReporter& aReporter);

    QString FNetworkTestSite;
};
