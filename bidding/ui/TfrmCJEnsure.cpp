/*
 * Asks the clerk to confirm a deal and lets them correct the buyer's paddle first. The constructor
 * puts the proposed paddle in the field and selects it so that typing replaces it, and makes OK
 * the default so that Enter confirms. confirm refuses an empty field. ConfirmDeal runs the dialog
 * modally and returns the field's number on accept, or nullopt when the dialog is cancelled or
 * closed.
 */
#include "bidding/ui/TfrmCJEnsure.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmCJEnsure::TfrmCJEnsure(int hpCode, QWidget *parent)
    : QDialog(parent), m_code(new QLineEdit(this)), m_btnOk(new QPushButton(QStringLiteral("确认"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("成交确认提示"));
    m_code->setObjectName(QStringLiteral("edtHPCode"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The pattern admits digits only, but it also admits an empty field, which is why confirm
    // checks for one.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_code));
    m_code->setText(QString::number(hpCode));
    m_code->selectAll();
    QFont big = m_code->font();
    big.setPointSize(big.pointSize() * 2);
    m_code->setFont(big);
    m_btnOk->setDefault(true);
    // Cancel never becomes the default while it has focus, so Enter goes to OK.
    m_btnCancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(QStringLiteral("您确认当前拍卖已经成功完成吗？"), this);
    question->setFont(big);
    layout->addWidget(question);
    layout->addWidget(new QLabel(QStringLiteral("成交竞买人号牌为："), this));
    layout->addWidget(m_code);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmCJEnsure::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_code->setFocus();
}

int TfrmCJEnsure::hpCode() const
{
    // toInt returns 0 when the digits overflow an int.
    return m_code->text().toInt();
}

void TfrmCJEnsure::confirm()
{
    // Leaving the dialog open keeps the clerk in the field until a paddle is given or Cancel is
    // pressed.
    if (m_code->text().trimmed().isEmpty()) {
        MsgBox::warning(this, QStringLiteral("请输入成交号牌！"));
        m_code->setFocus();
        return;
    }
    accept();
}

std::optional<int> ConfirmDeal(QWidget *parent, int hpCode)
{
    TfrmCJEnsure dlg(hpCode, parent);
    // Cancel, Escape and closing the window all end here.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.hpCode();
}
