#pragma once

#include "bidding/Fees.h"

#include <QDialog>

class NumberEdit;
class QLineEdit;
class QPushButton;
class TDM;

// "新增/修改收费比例信息": one fee bracket of a lot type. exec() returns
// Accepted when the bracket was saved.
class TfrmCastRateEdit : public QDialog
{
    Q_OBJECT
public:
    // id -1 edits a new bracket of the type and market kind.
    TfrmCastRateEdit(TDM &dm, int resType, int marketType, int id, QWidget *parent = nullptr);

    // False when the bracket could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    int savedId() const { return m_bracket.id; }

public slots:
    void confirm();
    void takeMaxUpperBound();
    void setOpenUpperBound();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TestGuiCastRate;
    TDM &m_dm;
    Fees::Bracket m_bracket;
    bool m_ready = false;
    QLineEdit *m_min, *m_max;
    NumberEdit *m_rate, *m_rateZR, *m_bx, *m_other;
    QPushButton *m_btnM, *m_btnInfinity, *m_btnOk, *m_btnCancel;
};

// Opens the editor; true when the bracket was saved (its ID in *savedId).
bool ShowEditCastRate(QWidget *parent, TDM &dm, int resType, int marketType, int id, int *savedId = nullptr);
