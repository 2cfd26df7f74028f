#pragma once

#include <QDialog>

class NumberEdit;
class QLineEdit;
class QPushButton;

// "修改交易明细记录": the newest bid's paddle, total and unit price. The two
// amounts follow each other through the lot's quantity.
class TfrmSaleDetailedEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmSaleDetailedEdit(int hpCode, double total, double price, double qty, QWidget *parent = nullptr);
    int hpCode() const;
    double total() const;
    double price() const;

private:
    void totalEdited();
    void priceEdited();

    friend class TestGuiDesk;
    double m_qty;
    QLineEdit *m_code;
    NumberEdit *m_total;
    NumberEdit *m_price;
    QPushButton *m_btnSave;
    QPushButton *m_btnCancel;
};
