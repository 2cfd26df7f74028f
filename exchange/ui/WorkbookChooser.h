#pragma once

#include <QString>

class QWidget;

// The open dialog of the Excel imports, in BasicExcel/ under the
// installation folder where the blank templates are kept; .xls and .xlsx
// alike. Empty when the operator cancels.
QString chooseWorkbook(QWidget *parent);
// The same dialog starting in another folder (ending with '/').
QString chooseWorkbook(QWidget *parent, const QString &folder);
