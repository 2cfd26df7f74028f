/*
 * Lets the clerk correct a bid's paddle code, total and unit price. The quantity is fixed at
 * construction and ties the two amounts together, so typing in one rewrites the other. Save only
 * accepts the dialog: the caller reads hpCode(), total() and price() afterwards and does the
 * storing.
 */
#include "bidding/ui/TfrmSaleDetailedEdit.h"

#include "app/Money.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/NumberEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmSaleDetailedEdit::TfrmSaleDetailedEdit(int hpCode, double total, double price, double qty, QWidget *parent)
    : QDialog(parent), m_qty(qty), m_code(new QLineEdit(this)), m_total(new NumberEdit(10, 4, this)),
      m_price(new NumberEdit(10, 4, this)), m_btnSave(new QPushButton(QStringLiteral("保存(&S)"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("取消(&X)"), this))
{
    setWindowTitle(QStringLiteral("修改交易明细记录"));
    m_code->setObjectName(QStringLiteral("edtHPCode"));
    m_total->setObjectName(QStringLiteral("edtTotal"));
    m_price->setObjectName(QStringLiteral("edtPrice"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Auto-default is off on both buttons so a focused button does not become the default and take
    // the Enter key.
    m_btnSave->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    // The code accepts up to five digits, or nothing.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_code));
    m_code->setText(QString::number(hpCode));
    m_total->setText(Money::f4(total));
    m_price->setText(Money::f4(price));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("竞价牌号"), this), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("总    价"), this), 1, 0);
    grid->addWidget(m_total, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("万元"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("单    价"), this), 2, 0);
    grid->addWidget(m_price, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("万元"), this), 2, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rightButtonRow({m_btnSave, m_btnCancel}));

    // textEdited fires for the clerk's typing only, so the two never chase each other.
    connect(m_total, &QLineEdit::textEdited, this, &TfrmSaleDetailedEdit::totalEdited);
    connect(m_price, &QLineEdit::textEdited, this, &TfrmSaleDetailedEdit::priceEdited);
    connect(m_btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);
}

int TfrmSaleDetailedEdit::hpCode() const
{
    // A blank code converts to 0.
    return m_code->text().toInt();
}

double TfrmSaleDetailedEdit::total() const
{
    return m_total->value();
}

double TfrmSaleDetailedEdit::price() const
{
    return m_price->value();
}

// With a quantity of 4, typing a total of 10 sets the unit price to the Money::f4 text of 2.5.
void TfrmSaleDetailedEdit::totalEdited()
{
    // A quantity of 0 cannot give a unit price: the unit price stays as it is.
    if (m_qty != 0)
        m_price->setText(Money::f4(m_total->value() / m_qty));
}

// The total always follows the price. With a quantity of 4, a price of 2.5 gives a total of 10;
// with a quantity of 0, any price gives 0.
void TfrmSaleDetailedEdit::priceEdited()
{
    m_total->setText(Money::f4(m_price->value() * m_qty));
}
