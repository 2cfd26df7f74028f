#include "app/ui/TfrmInitSys.h"

#include <QTimer>

TfrmInitSys::TfrmInitSys(QWidget *parent) : QDialog(parent)
{
    QTimer::singleShot(10, this, &QDialog::accept);
}
