// Spelled with the module folder, which finds Qt's header without the
// widget module on the include path: logic code must still be refused.
#include <QtWidgets/QMessageBox>

int logicWidgetProbe()
{
    return QMessageBox::Yes;
}
