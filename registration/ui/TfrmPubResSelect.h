#pragma once

#include "registration/RegisterStore.h"

#include <QDialog>

class ListGrid;
class TDM;

// "公告[code]的可报名拍品": every lot of an announcement with a tick column;
// the lots a registration already lists start ticked.
class TfrmPubResSelect : public QDialog
{
    Q_OBJECT
public:
    TfrmPubResSelect(TDM &dm, int pubId, const QString &pubCode, const QList<RegisterLot> &listed,
                     QWidget *parent = nullptr);

    // False when the lots could not be read (the message was shown).
    bool isReady() const { return m_ready; }
    // The ticked lots, in the grid's order.
    QList<RegisterLot> chosen() const;

private:
    void checkAll(bool on);

    friend class TestGuiRegistrations;
    ListGrid *m_grid;
    bool m_ready = false;
};

// The lot selector: on "确认" replaces `lots` with the ticked lots and
// returns true; "取消" changes nothing.
bool SelectPubRes(QWidget *parent, TDM &dm, int pubId, const QString &pubCode, QList<RegisterLot> &lots);
