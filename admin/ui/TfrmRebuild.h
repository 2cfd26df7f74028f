#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

// "系统重建": the warning and the choice of what to clear. Accepted once the
// operator confirmed a valid choice.
class TfrmRebuild : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRebuild(QWidget *parent = nullptr);

    bool clearBusiness() const;
    bool clearBase() const;
    QCheckBox *businessBox() const { return m_business; }
    QCheckBox *baseBox() const { return m_base; }

private:
    void confirm();

    QPlainTextEdit *m_warning;
    QCheckBox *m_business;
    QCheckBox *m_base;
};
