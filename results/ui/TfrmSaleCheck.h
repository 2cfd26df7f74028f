#pragma once

#include <QDialog>

class NumberEdit;
class QPushButton;
class TDM;

// "成交数据核对校正": the operator checks a deal's total and fees, lets the
// fee schedule compute them again, and stores them.
class TfrmSaleCheck : public QDialog
{
    Q_OBJECT
public:
    TfrmSaleCheck(TDM &dm, int dealId, QWidget *parent = nullptr);
    bool isReady() const { return m_ready; }

private:
    void autoCompute();
    void openCalculator();
    void confirm();

    friend class TestGuiResults;
    TDM &m_dm;
    int m_dealId;
    int m_resType = 0;
    double m_lotFixedFee = 0;
    bool m_ready = false;
    NumberEdit *m_total, *m_buyerFee, *m_consignorFee, *m_insurance, *m_catalogue, *m_other;
    QPushButton *m_btnAuto, *m_btnCalc, *m_btnOk, *m_btnCancel;
};

// Opens the dialog on a deal; true when the operator stored the amounts.
bool ShowSaleCheck(QWidget *parent, TDM &dm, int dealId);
