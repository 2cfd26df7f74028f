#pragma once

#include <QDialog>

class QLineEdit;

// Password prompt: one masked field, "确认(&E)" and "取消(&X)". It checks
// nothing itself.
class TfrmPassInput : public QDialog
{
    Q_OBJECT
public:
    TfrmPassInput(const QString &caption, const QString &prompt, QWidget *parent = nullptr);
    QString text() const;
    QLineEdit *edit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};

// The manager password demand made before restore and rebuild: true when the
// typed text is the manager password. Cancel returns false silently; a wrong
// password shows "管理密码输入不正确！". In script mode (tests) the typed text
// is taken from queuePassword().
bool demandManagerPassword(QWidget *parent);
void queuePassword(const QString &typed);
