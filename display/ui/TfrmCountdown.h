#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimeEdit;

// "设置倒计时目标时间": the caption shown before the remaining time (it must
// hold "倒计时") and today's clock time the countdown runs to.
class TfrmCountdown : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCountdown(QWidget *parent = nullptr);

private:
    void confirm();

    friend class TestGuiDisplay;
    QLineEdit *m_caption;
    QTimeEdit *m_target;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
};

// Opens the dialog; on confirmation the countdown runs (true).
bool SetCountdown(QWidget *parent);
