#pragma once

#include "exchange/Workbook.h"

#include <QString>

#include <memory>

class QWidget;

// The open dialog of the Excel imports, in BasicExcel/ under the
// installation folder where the blank templates are kept; .xls and .xlsx
// alike. Empty when the operator cancels.
QString chooseWorkbook(QWidget *parent);
// The same dialog starting in another folder (ending with '/').
QString chooseWorkbook(QWidget *parent, const QString &folder);

// The dialog, then the chosen workbook opened; a workbook that cannot be
// opened says "确认选择的数据文件是正确的数据文件！". nullptr when cancelled
// or refused; *path is the chosen file.
std::unique_ptr<Workbook> chooseAndOpenWorkbook(QWidget *parent, const QString &folder, QString *path = nullptr);
