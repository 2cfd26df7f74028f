#include "app/ui/Startup.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/MsgBox.h"

QString databaseFailureMessage()
{
    return QStringLiteral("请确认您的程序是否安装正确，或者没有安装MDAC数据访问组件！");
}

bool openDataModule(TDM &dm, QString *detail)
{
    QString error;
    if (dm.open(DbConfig::forInstallation(AppPaths::ExePath()), &error))
        return true;
    if (detail)
        *detail = error;
    MsgBox::error(nullptr, databaseFailureMessage());
    return false;
}
