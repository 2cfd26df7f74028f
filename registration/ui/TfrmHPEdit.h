#pragma once

#include "registration/PaddleStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

// "新增/修改竞价牌号信息": one paddle number of the pool and its state.
// exec() returns Accepted when the paddle was saved.
class TfrmHPEdit : public QDialog
{
    Q_OBJECT
public:
    // id -1 edits a new paddle.
    TfrmHPEdit(TDM &dm, int id, QWidget *parent = nullptr);

    // False when the paddle could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    // The saved paddle's ID (valid after Accepted).
    int savedId() const { return m_paddle.id; }

public slots:
    void confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TestGuiPaddles;
    TDM &m_dm;
    Paddle m_paddle;
    bool m_ready = false;
    QLineEdit *m_code;
    QComboBox *m_useStu;
    QPushButton *m_btnOk, *m_btnCancel;
};

// Opens the editor; true when the paddle was saved (its ID in *savedId).
bool ShowEditHP(QWidget *parent, TDM &dm, int id, int *savedId = nullptr);
