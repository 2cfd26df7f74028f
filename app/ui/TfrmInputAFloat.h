#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class NumberEdit;

// The small decimal input box: the prompt as caption and label, one number
// field shaped by an edit mask such as "999999.9999", "确认" and "取消".
class TfrmInputAFloat : public QDialog
{
    Q_OBJECT
public:
    TfrmInputAFloat(const QString &prompt, const QString &inputMask, double value, QWidget *parent = nullptr);

    // The number in the field, read through NormalizeNumberText.
    double value() const;

    // Digits before and after the point that a mask of '9's allows; a mask of
    // another shape gives {12, 4}.
    static std::pair<int, int> digitsOfMask(const QString &inputMask);

private:
    friend class TestGuiWHBL;
    QLabel *m_prompt;
    NumberEdit *m_edit;
    QPushButton *m_btnOk, *m_btnCancel;
};

// The number entered, or nullopt when the operator leaves with "取消".
std::optional<double> InputAFloat(QWidget *parent, const QString &prompt, const QString &inputMask, double value);
