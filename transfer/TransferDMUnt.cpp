#include "transfer/TransferDMUnt.h"

#include "platform/Application.h"
#include "platform/Error.h"
#include "platform/SqlConnection.h"
#include "platform/SqlDataSet.h"
#include "settings/MavoAppInfoUnt.h"

#include <exception>

TTransferDM::TTransferDM(QObject* aOwner) : TTransferDM(platform::DeploymentSettings::process(), aOwner) {}

TTransferDM::TTransferDM(const platform::DeploymentSettings& aSettings, QObject* aOwner)
    : QObject(aOwner), scnnMain(new platform::SqlConnection(aSettings, this)),
      sdsExec(new platform::SqlDataSet(this)), FSettings(aSettings)
{
    sdsExec->setConnection(scnnMain);
    // As with a data module's OnCreate: the error is reported and the module still comes into being.
    try {
        DataModuleCreate();
    } catch (...) {
        platform::reportException(std::current_exception());
    }
}

TTransferDM::~TTransferDM()
{
    DataModuleDestroy();
}

void TTransferDM::DataModuleCreate()
{
    if (scnnMain->connected())
        throw platform::Error(QStringLiteral("设置时数据库打开了,请重新编译!!"));

    QString dbs;
    QString user;
    QString pwd;
    QString server;
    {
        TMavoAppInfo appInfo(FSettings);
        appInfo.GetTransferDataBaseInfo(dbs, user, pwd, server);
    }

    scnnMain->setDriverName(QStringLiteral("MSSQL"));
    scnnMain->setParam(QStringLiteral("HostName"), server);
    scnnMain->setParam(QStringLiteral("DataBase"), dbs);
    scnnMain->setParam(QStringLiteral("User_Name"), user);
    scnnMain->setParam(QStringLiteral("Password"), pwd);
    AttachDataSets();
}

void TTransferDM::DataModuleDestroy()
{
    for (QObject* component : children()) {
        if (auto* connection = qobject_cast<platform::SqlConnection*>(component))
            connection->close();
        else if (auto* dataSet = qobject_cast<platform::SqlDataSet*>(component))
            dataSet->close();
    }
}

void TTransferDM::AttachDataSets()
{
    for (QObject* component : children()) {
        if (auto* dataSet = qobject_cast<platform::SqlDataSet*>(component))
            dataSet->setConnection(scnnMain);
    }
}
