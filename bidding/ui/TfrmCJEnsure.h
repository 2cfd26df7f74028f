#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

// "成交确认提示": the clerk confirms the deal and the buyer's paddle, which
// may be corrected here (digits only).
class TfrmCJEnsure : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCJEnsure(int hpCode, QWidget *parent = nullptr);
    int hpCode() const;

private:
    void confirm();

    friend class TestGuiDesk;
    QLineEdit *m_code;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
};

// The confirmed paddle, or nullopt when the clerk cancelled.
std::optional<int> ConfirmDeal(QWidget *parent, int hpCode);
