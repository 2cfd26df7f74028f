#include "registration/ui/TfrmCustAreaSelect.h"

// Placeholder until the chooser window is built.
QString SelectArea(QWidget *parent)
{
    Q_UNUSED(parent);
    return {};
}
