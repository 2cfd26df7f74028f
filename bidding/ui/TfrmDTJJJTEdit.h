#pragma once

#include "bidding/LadderStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class NumberEdit;
class TDM;

// "新增/查看/修改竞价阶梯约定信息": one bracket of a ladder template.
// exec() returns Accepted when the bracket was saved.
class TfrmDTJJJTEdit : public QDialog
{
    Q_OBJECT
public:
    // bracketId -1 edits a new bracket of the template.
    TfrmDTJJJTEdit(TDM &dm, int templateId, int bracketId, QWidget *parent = nullptr);

    // False when the bracket could not be read (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    int savedId() const { return m_bracket.id; }

public slots:
    void confirm();
    void setNoUpperBound();
    void continueFromMax();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TestGuiLadders;
    TDM &m_dm;
    LadderStore::Bracket m_bracket;
    bool m_ready = false;
    NumberEdit *m_lower;
    QLineEdit *m_upper;
    QPushButton *m_btnInfinity, *m_btnMax;
    QComboBox *m_style;
    NumberEdit *m_step;
    QPushButton *m_btnOk, *m_btnCancel;
};

// Opens the editor; true when the bracket was saved (its ID in *savedId).
bool ShowEditLadderBracket(QWidget *parent, TDM &dm, int templateId, int bracketId, int *savedId = nullptr);
