/*
 * Declares the password dialog. It keeps a reference to the data module, which must outlive the
 * dialog, and exposes its three fields so callers can read or fill them.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class TDM;

// "修改密码": old password, new password, confirmation.
class TfrmChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePass(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *oldEdit() const { return m_old; }
    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *confirmEdit() const { return m_confirm; }

public slots:
    void confirm();

private:
    TDM &m_dm;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};
