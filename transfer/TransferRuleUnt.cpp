#include "transfer/TransferRuleUnt.h"

#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "platform/SqlDataSet.h"
#include "transfer/TransferDMUnt.h"

#include <QScopeGuard>

TTransferRule::TTransferRule() : TransferDM(std::make_unique<TTransferDM>()) {}

TTransferRule::TTransferRule(const platform::DeploymentSettings& aSettings)
    : TransferDM(std::make_unique<TTransferDM>(aSettings))
{
}

TTransferRule::~TTransferRule() = default;

bool TTransferRule::UpdateIP(const QString& aClientID, const QString& aPassword, const QString& aIP,
                             QString& oMessage)
{
    oMessage.clear();
    bool result = false;
    platform::SqlDataSet* sdsExec = TransferDM->sdsExec;
    platform::SqlConnection* scnnMain = TransferDM->scnnMain;
    // Nothing stays connected, whatever leaves this function.
    const auto closeAll = qScopeGuard([&] {
        sdsExec->close();
        scnnMain->close();
    });

    sdsExec->close();
    sdsExec->setCommandText(QStringLiteral("Update T_CLIENT set F_IP = :F_IP, F_LastDateTime = GetDate() "
                                           "Where F_ClientID = :F_ClientID and F_Password = :F_Password"));
    sdsExec->setParam(QStringLiteral("F_ClientID"), aClientID);
    sdsExec->setParam(QStringLiteral("F_Password"), aPassword);
    sdsExec->setParam(QStringLiteral("F_IP"), aIP);
    try {
        if (sdsExec->execSQL() <= 0)
            oMessage = QStringLiteral("更新IP地址信息失败,可能该客户不存在，请检查！");
        else
            result = true;
    } catch (const platform::Error& e) {
        oMessage = e.message();
    }
    return result;
}

QString TTransferRule::GetIP(const QString& aClientID, const QString& aPassword)
{
    platform::SqlDataSet* sdsExec = TransferDM->sdsExec;
    platform::SqlConnection* scnnMain = TransferDM->scnnMain;
    const auto closeAll = qScopeGuard([&] {
        sdsExec->close();
        scnnMain->close();
    });

    sdsExec->close();
    sdsExec->setCommandText(
        QStringLiteral("Select * From T_CLIENT where F_ClientID = :F_ClientID and F_Password = :F_Password"));
    sdsExec->setParam(QStringLiteral("F_ClientID"), aClientID);
    sdsExec->setParam(QStringLiteral("F_Password"), aPassword);
    sdsExec->open();
    // Every row of the result is in hand; the connection is not needed to read them.
    const platform::SqlRows rows = sdsExec->rows();
    scnnMain->close();

    return rows.recordCount() > 0 ? rows.text(0, u"F_IP") : QString();
}
