/*
 * Switches a combo box to free editing that keeps typed text.
 */
#include "app/ui/EditableCombo.h"

#include <QComboBox>

void keepTypedText(QComboBox *box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
}
