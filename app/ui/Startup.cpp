#include "app/ui/Startup.h"

#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/FileDialogLocale.h"
#include "app/ui/MsgBox.h"
#include "app/ui/QtTextsTranslator.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void useChineseLocale(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    // Installed last, so asked first; it answers only what Qt's catalogue lacks.
    QApplication::installTranslator(new QtTextsTranslator(&app));
    app.installEventFilter(new FileDialogLocale(&app));
}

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
    // A server that refuses us (a wrong password, say) or cannot be reached
    // says why; the installation message is for a missing or damaged file.
    MsgBox::error(nullptr, dm.lastOpenRefusedByServer() ? error : databaseFailureMessage());
    return false;
}
