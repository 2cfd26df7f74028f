#include "exchange/ui/WorkbookChooser.h"

#include "app/AppPaths.h"
#include "app/ui/MsgBox.h"

QString chooseWorkbook(QWidget *parent)
{
    return FileDialog::getOpenFileName(parent, QStringLiteral("选择用来导入的数据文件"),
                                       QStringLiteral("Excel 数据文件(*.xls *.xlsx)"),
                                       AppPaths::ExePath() + QStringLiteral("BasicExcel/"));
}
