#pragma once

#include <QString>

class QWidget;
class TDM;

// The read-only trail of one lot: who changed which bid, price or state, when.
void ShowAuditTrail(QWidget *parent, TDM &dm, int lotId, const QString &lotTitle);
