/*
 * Shows and stores the three exchange rates, each as yuan per 100 units of the foreign currency.
 * The constructor reads the stored rates through ExchangeRates before the dialog is shown. save()
 * writes all three field values back in one call and closes with Accepted, or shows an error and
 * keeps the dialog open. ShowWHBL executes the dialog only when that read succeeded.
 */
#include "bidding/ui/TfrmWHBL.h"

#include "app/Money.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "bidding/ExchangeRates.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWHBL::TfrmWHBL(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_usd(new NumberEdit(4, 2, this)), m_hkd(new NumberEdit(4, 2, this)),
      m_eur(new NumberEdit(4, 2, this)), m_btnSave(new QPushButton(QStringLiteral("保存(&S)"), this)),
      m_btnClose(new QPushButton(QStringLiteral("关闭(&X)"), this))
{
    setWindowTitle(QStringLiteral("外汇比例设置"));
    m_usd->setObjectName(QStringLiteral("edtUSD"));
    m_hkd->setObjectName(QStringLiteral("edtHKD"));
    m_eur->setObjectName(QStringLiteral("edtEUR"));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnSave->setAutoDefault(false);
    m_btnClose->setAutoDefault(false);

    auto *grid = new QGridLayout;
    // Each row pairs a caption with its edit; the array order sets the row order, with the US
    // dollar first.
    const std::pair<const char16_t *, NumberEdit *> lines[] = {
        {u"100美圆=", m_usd}, {u"100港币=", m_hkd}, {u"100欧圆=", m_eur}};
    int row = 0;
    for (const auto &[caption, edit] : lines) {
        grid->addWidget(new QLabel(QString::fromUtf16(caption), this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("人民币"), this), row, 2);
        ++row;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(rightButtonRow({m_btnSave, m_btnClose}));

    connect(m_btnSave, &QPushButton::clicked, this, &TfrmWHBL::save);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);

    const auto stored = ExchangeRates::readStored(dm);
    // On a read failure the message is shown, m_ready stays false and ShowWHBL skips exec().
    if (!stored) {
        MsgBox::error(this, ExchangeRates::msgReadFailed());
        return;
    }
    // Without a row the fields stay blank.
    if (stored->present) {
        m_usd->setText(Money::f2(stored->usd));
        m_hkd->setText(Money::f2(stored->hkd));
        m_eur->setText(Money::f2(stored->eur));
    }
    m_ready = true;
}

void TfrmWHBL::save()
{
    // A blank field stores 0, which the desk reads as 100.
    QString why;
    if (!ExchangeRates::saveStored(m_dm, m_usd->value(), m_hkd->value(), m_eur->value(), &why)) {
        MsgBox::error(this, ExchangeRates::msgSaveFailed());
        return;
    }
    accept();
}

void ShowWHBL(QWidget *parent, TDM &dm)
{
    TfrmWHBL dlg(dm, parent);
    if (dlg.isReady())
        dlg.exec();
}
