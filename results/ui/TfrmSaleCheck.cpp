/*
 * Loads one deal's total and five fees into number fields, lets the operator recompute the fees
 * from the total through the fee schedule, and writes all six values back. The constructor reads
 * the deal and sets m_ready only when that read succeeds, and ShowSaleCheck opens the dialog only
 * in that case. The lot's resource type and fixed fee are kept from the read because autoCompute
 * needs them. confirm saves whatever the fields hold at that moment, whether recomputed or typed.
 */
#include "results/ui/TfrmSaleCheck.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "results/ResultsStore.h"

#include <QFormLayout>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// Display patterns for the fields: the total in ten-thousands of yuan with four decimals, and the
// fees in yuan with two, matching the 9,4 and 9,2 field sizes given in the constructor.
const QString kWan = QStringLiteral("0.0000");
const QString kYuan = QStringLiteral("0.00");
} // namespace

TfrmSaleCheck::TfrmSaleCheck(TDM &dm, int dealId, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_dealId(dealId), m_total(new NumberEdit(9, 4, this)),
      m_buyerFee(new NumberEdit(9, 2, this)), m_consignorFee(new NumberEdit(9, 2, this)),
      m_insurance(new NumberEdit(9, 2, this)), m_catalogue(new NumberEdit(9, 2, this)),
      m_other(new NumberEdit(9, 2, this)), m_btnAuto(new QPushButton(QStringLiteral("自动计算"), this)),
      m_btnCalc(new QPushButton(QStringLiteral("计算器"), this)), m_btnOk(new QPushButton(QStringLiteral("确认"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("成交数据核对校正"));
    m_total->setObjectName(QStringLiteral("edtTotal"));
    m_buyerFee->setObjectName(QStringLiteral("edtBuyerFee"));
    m_consignorFee->setObjectName(QStringLiteral("edtConsignorFee"));
    m_insurance->setObjectName(QStringLiteral("edtInsurance"));
    m_catalogue->setObjectName(QStringLiteral("edtCatalogue"));
    m_other->setObjectName(QStringLiteral("edtOther"));
    m_btnAuto->setObjectName(QStringLiteral("btnAuto"));
    m_btnCalc->setObjectName(QStringLiteral("btnCalc"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("成交总额(万元)"), m_total);
    form->addRow(QStringLiteral("竞买人佣金(元)"), m_buyerFee);
    form->addRow(QStringLiteral("委托方佣金(元)"), m_consignorFee);
    form->addRow(QStringLiteral("保险费(元)"), m_insurance);
    form->addRow(QStringLiteral("图录费(元)"), m_catalogue);
    form->addRow(QStringLiteral("其他费(元)"), m_other);
    auto *root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(rightButtonRow({m_btnAuto, m_btnCalc, m_btnOk, m_btnCancel}));
    // Enter moves to the next field, so the six amounts can be typed in order without the mouse.
    installEnterMovesFocus(this);

    connect(m_btnAuto, &QPushButton::clicked, this, &TfrmSaleCheck::autoCompute);
    connect(m_btnCalc, &QPushButton::clicked, this, &TfrmSaleCheck::openCalculator);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmSaleCheck::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A deal that does not exist leaves the dialog quietly with m_ready false; only other read
    // errors get a message, shown over the parent because this dialog is never shown.
    QString error;
    const auto deal = ResultsStore::readAmounts(dm, dealId, &error);
    if (!deal) {
        if (error != TDM::noSuchRowText())
            MsgBox::error(parent, QStringLiteral("读取数据发生错误！"));
        return;
    }
    // Kept for autoCompute, which sends the fee schedule this type and fixed fee along with
    // whatever total is in the field when the button is pressed.
    m_resType = deal->resType;
    m_lotFixedFee = deal->lotFixedFee;
    m_total->setValue(deal->amounts.total, kWan);
    m_buyerFee->setValue(deal->amounts.buyerFee, kYuan);
    m_consignorFee->setValue(deal->amounts.consignorFee, kYuan);
    m_insurance->setValue(deal->amounts.insurance, kYuan);
    m_catalogue->setValue(deal->amounts.catalogue, kYuan);
    m_other->setValue(deal->amounts.other, kYuan);
    m_ready = true;
}

void TfrmSaleCheck::autoCompute()
{
    QString error;
    // Uses the edited total, so changing the total and then pressing 自动计算 replaces all five fees
    // while the total itself stays as typed; on failure every field keeps its value.
    const auto fees = ResultsStore::computeFees(m_dm, m_resType, m_total->value(), m_lotFixedFee, &error);
    if (!fees) {
        MsgBox::error(this, QStringLiteral("读取数据发生错误！"));
        return;
    }
    m_buyerFee->setValue(fees->buyerFee, kYuan);
    m_consignorFee->setValue(fees->consignorFee, kYuan);
    m_insurance->setValue(fees->insurance, kYuan);
    m_catalogue->setValue(fees->catalogue, kYuan);
    m_other->setValue(fees->other, kYuan);
}

void TfrmSaleCheck::openCalculator()
{
    // The desktop's own calculator, whichever is installed.
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        // Names are tried in list order; a program that is found but fails to start falls through
        // to the next name, and the warning appears only when none of them starts.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    MsgBox::warning(this, QStringLiteral("没有找到计算器程序，请安装 gnome-calculator。"));
}

void TfrmSaleCheck::confirm()
{
    // The six values in the field order of ResultsStore::Amounts; if the save fails the dialog
    // stays open with the store's message and the edits intact.
    const ResultsStore::Amounts a{m_total->value(),     m_buyerFee->value(),  m_consignorFee->value(),
                                  m_insurance->value(), m_catalogue->value(), m_other->value()};
    const auto r = ResultsStore::saveAmounts(m_dm, m_dealId, a);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    accept();
}

bool ShowSaleCheck(QWidget *parent, TDM &dm, int dealId)
{
    // A deal that could not be read is never shown and counts as not saved.
    TfrmSaleCheck dlg(dm, dealId, parent);
    if (!dlg.isReady())
        return false;
    return dlg.exec() == QDialog::Accepted;
}
