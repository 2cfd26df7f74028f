#include "exchange/ui/WorkbookChooser.h"

#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"

QString chooseWorkbook(QWidget *parent)
{
    return chooseWorkbook(parent, AppPaths::ExePath() + QStringLiteral("BasicExcel/"));
}

QString chooseWorkbook(QWidget *parent, const QString &folder)
{
    return FileDialog::getOpenFileName(parent, QStringLiteral("选择用来导入的数据文件"),
                                       QStringLiteral("Excel 数据文件(*.xls *.xlsx)"), folder);
}
