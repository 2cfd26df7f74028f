// Compiled into every test executable: the tests read .xls workbooks through
// the quillon-xlsread of this build, which is not installed beside them.
#include "exchange/Workbook.h"

#include <QCoreApplication>

namespace {
void useBuiltXlsReader()
{
    if (qEnvironmentVariableIsEmpty("QUILLON_XLSREAD"))
        Workbook::setXlsReaderPath(QStringLiteral(QUILLON_XLSREAD));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(useBuiltXlsReader)
