/*
 * Shows the shared open-file dialog for the Excel imports and opens the chosen workbook. A file
 * that cannot be opened is reported to the operator. The one-argument chooser starts in
 * BasicExcel/ under the executable's folder.
 */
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

std::unique_ptr<Workbook> chooseAndOpenWorkbook(QWidget *parent, const QString &folder, QString *path)
{
    const QString chosen = chooseWorkbook(parent, folder);
    // The chosen path is handed back before opening, so the caller knows the file even when it is
    // refused.
    if (path)
        *path = chosen;
    if (chosen.isEmpty())
        return nullptr;
    QString error;
    std::unique_ptr<Workbook> book = Workbook::open(chosen, &error);
    if (!book)
        MsgBox::error(parent, QStringLiteral("确认选择的数据文件是正确的数据文件！"));
    return book;
}
