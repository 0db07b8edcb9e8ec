/*
 * Fetches an address over HTTP into a local file, and builds on that a small address service:
 * asking for a client's stored address, asking for this machine's own, and sending an update. Each
 * request becomes a URL, passes through download, and reports trouble to a TReporter, which either
 * shows a box or fills the caller's text. The two address queries go on through lookup, which
 * reads the saved reply as XML and then deletes it. The public methods come in pairs that differ
 * only in the reporter they make.
 */
#include "dblocation/SetInternetFrm.h"

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"

#include <chrono>
#include <QFile>
#include <thread>

namespace {

// A relative name, so replies land in the process's current directory. Queries and updates share
// it, so one must finish before the next starts.
const QString kReplyFile = QStringLiteral("123.XML");

// The download has always paused 300 ms after fetching and after writing; callers are used to its pace.
void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Control characters and the space (codes up to 32) count as blank: an empty text or a space and a
// tab give true, while a no-break space (160) gives false.
bool isBlank(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString getUrl(const QString& aID, const QString& aPwd, const QString& aPath)
{
    return aPath + QStringLiteral("/get.asp?ClientID=") + aID + QStringLiteral("&Password=") + aPwd;
}

QString getIpUrl(const QString& aPath)
{
    return aPath + QStringLiteral("/GetIP.asp");
}

// With aFile ":8080" the URL ends in "&File=:8080"; the text carries only what follows the host.
QString updateUrl(const QString& aID, const QString& aPwd, const QString& aPath, const QString& aFile)
{
    return aPath + QStringLiteral("/update.asp?ClientID=") + aID + QStringLiteral("&Password=") + aPwd +
           QStringLiteral("&File=") + aFile;
}

} // namespace

// A later report replaces an earlier one, so the caller's text holds just the last failure.
void TReporter::report(const QString& text)
{
    if (m_message)
        *m_message = text;
    else
        platform::showMessageBox(text, platform::promptCaption(), platform::MB_ICONINFORMATION);
}

// Without a caller's text the outcome is dropped; no box appears for it.
void TReporter::setOutcome(const QString& text)
{
    if (m_message)
        *m_message = text;
}

TSetInternetForm::TSetInternetForm() : TSetInternetForm(platform::DeploymentSettings::process()) {}

TSetInternetForm::TSetInternetForm(const platform::DeploymentSettings& aSettings)
    : lblAwoke(QStringLiteral("提醒")), idhttp(aSettings), FNetworkTestSite(aSettings.networkTestSite)
{
}

QString TSetInternetForm::NetworkFailureMessage() const
{
    return QStringLiteral("网络出错,下载失败。请检查您的电脑是否能正常上网") + QStringLiteral("(请打开网址") +
           FNetworkTestSite + QStringLiteral("检查能否正常上网)");
}

// True only once the reply has been fetched and written. A failure is reported here, so callers
// needn't report it again.
bool TSetInternetForm::download(const QString& aLocalPathName, const QString& aRemotePathName,
                                TReporter& aReporter)
{
    lblAwoke.setText(QStringLiteral("正在下载,请稍候...."));
    if (isBlank(aRemotePathName)) {
        aReporter.report(QStringLiteral("参数出错,请检查!"));
        // Thrown before the try block, as the catch-all below would turn it into a network
        // failure. The built URLs contain at least their page name, so only the GetHttpFile pair
        // can get here.
        throw platform::Abort();
    }
    try {
        QByteArray buffer = idhttp.get(aRemotePathName);
        settle();
        // A false result falls through to the same report as a failed request.
        const bool written = platform::replaceFile(aLocalPathName, buffer);
        buffer = QByteArray();
        if (written) {
            settle();
            lblAwoke.setText(QString());
            return true;
        }
    } catch (...) {
        // no connection, a time-out, an error status, a reply too long: all the same to the user
    }
    aReporter.report(NetworkFailureMessage());
    return false;
}

// Empty text has two meanings: a failed download, already reported, or a reply without a usable
// /html/body, which is not reported.
QString TSetInternetForm::lookup(const QString& aUrl, TReporter& aReporter)
{
    if (!download(kReplyFile, aUrl, aReporter))
        return QString();
    QString result;
    try {
        XMLDocument1.loadFile(kReplyFile);
        result = XMLDocument1.selectSingleNodeText(QStringLiteral("/html/body")).value_or(QString());
    } catch (...) {
        // a reply that isn't XML, or can't be read back, has no address
    }
    QFile::remove(kReplyFile);
    return result;
}

bool TSetInternetForm::GetHttpFile(const QString& aLocalPathName, const QString& aRemotePathName)
{
    TReporter box;
    return download(aLocalPathName, aRemotePathName, box);
}

// A blank aRemotePathName still throws platform::Abort here, after filling oMessage.
bool TSetInternetForm::GetHttpFileNoMsgbox(const QString& aLocalPathName, const QString& aRemotePathName,
                                           QString& oMessage)
{
    TReporter into(oMessage);
    return download(aLocalPathName, aRemotePathName, into);
}

QString TSetInternetForm::GetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath,
                                        TReporter& aReporter)
{
    return lookup(getUrl(aID, aPwd, aPath), aReporter);
}

QString TSetInternetForm::GetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath)
{
    TReporter box;
    return GetInternetIP(aID, aPwd, aPath, box);
}

QString TSetInternetForm::GetInternetIPNoMsgbox(const QString& aID, const QString& aPwd, const QString& aPath,
                                                QString& oMessage)
{
    TReporter into(oMessage);
    return GetInternetIP(aID, aPwd, aPath, into);
}

QString TSetInternetForm::GetLocalInternetIP(const QString& aPath, TReporter& aReporter)
{
    return lookup(getIpUrl(aPath), aReporter);
}

QString TSetInternetForm::GetLocalInternetIP(const QString& aPath)
{
    TReporter box;
    return GetLocalInternetIP(aPath, box);
}

QString TSetInternetForm::GetLocalInternetIPNoMsgbox(const QString& aPath, QString& oMessage)
{
    TReporter into(oMessage);
    return GetLocalInternetIP(aPath, into);
}

bool TSetInternetForm::SetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath,
                                     const QString& aFile, TReporter& aReporter)
{
    const bool ok = download(kReplyFile, updateUrl(aID, aPwd, aPath, aFile), aReporter);
    // The reply is discarded unread, so true means that an answer arrived and was saved, not that
    // the service accepted the update.
    QFile::remove(kReplyFile);
    return ok;
}

bool TSetInternetForm::SetInternetIP(const QString& aID, const QString& aPwd, const QString& aPath,
                                     const QString& aFile)
{
    TReporter box;
    return SetInternetIP(aID, aPwd, aPath, aFile, box);
}

bool TSetInternetForm::SetInternetIPNoMsgbox(const QString& aID, const QString& aPwd, const QString& aPath,
                                             const QString& aFile, QString& oMessage)
{
    TReporter into(oMessage);
    return SetInternetIP(aID, aPwd, aPath, aFile, into);
}
