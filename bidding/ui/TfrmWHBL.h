#pragma once

#include <QDialog>

class NumberEdit;
class QPushButton;
class TDM;

// "外汇比例设置": the yuan paid for 100 US dollars, Hong Kong dollars and
// euros. exec() returns Accepted when the rates were saved.
class TfrmWHBL : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWHBL(TDM &dm, QWidget *parent = nullptr);

    // False when the rates could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }

public slots:
    void save();

private:
    friend class TestGuiWHBL;
    TDM &m_dm;
    bool m_ready = false;
    NumberEdit *m_usd, *m_hkd, *m_eur;
    QPushButton *m_btnSave, *m_btnClose;
};

// Opens the rate dialog (base data menu "外汇比例设置").
void ShowWHBL(QWidget *parent, TDM &dm);
