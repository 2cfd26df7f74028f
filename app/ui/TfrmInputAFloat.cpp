/*
 * A modal prompt for one decimal number. The edit mask is reduced to counts of digits for the
 * NumberEdit, and the starting value is formatted by Money::f2 and selected. InputAFloat runs the
 * dialog and reads the number back only when the dialog was accepted.
 */
#include "app/ui/TfrmInputAFloat.h"

#include "app/Money.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/NumberEdit.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TfrmInputAFloat::TfrmInputAFloat(const QString &prompt, const QString &inputMask, double value, QWidget *parent)
    : QDialog(parent), m_prompt(new QLabel(prompt, this)),
      m_edit(new NumberEdit(digitsOfMask(inputMask).first, digitsOfMask(inputMask).second, this)),
      m_btnOk(new QPushButton(QStringLiteral("确认"), this)), m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(prompt);
    m_prompt->setTextFormat(Qt::PlainText);
    m_edit->setObjectName(QStringLiteral("edtValue"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // "确认" is the default button: Enter in the field confirms.
    m_btnOk->setDefault(true);
    m_btnCancel->setAutoDefault(false);
    m_edit->setText(Money::f2(value));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));

    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With focus in the field and its text selected, the first key typed replaces the starting
    // value.
    m_edit->setFocus();
    m_edit->selectAll();
}

double TfrmInputAFloat::value() const
{
    return m_edit->value();
}

std::pair<int, int> TfrmInputAFloat::digitsOfMask(const QString &inputMask)
{
    // Only a run of '9's, optionally followed by a point and more '9's, is understood. "999" gives
    // {3, 0} because the missing second group has length 0. "99." or "9,99" do not match and fall
    // back to {12, 4}. Spaces around the mask are trimmed first.
    static const QRegularExpression shape(QStringLiteral("^(9+)(?:\\.(9+))?$"));
    const QRegularExpressionMatch m = shape.match(inputMask.trimmed());
    if (!m.hasMatch())
        return {12, 4};
    return {int(m.capturedLength(1)), int(m.capturedLength(2))};
}

std::optional<double> InputAFloat(QWidget *parent, const QString &prompt, const QString &inputMask, double value)
{
    TfrmInputAFloat dlg(prompt, inputMask, value, parent);
    // Any result other than Accepted, including closing the window, is treated like 取消 and gives
    // nullopt.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.value();
}
