/*
 * Edits the service-fee bill of one deal on top of DocumentEditWindow. The constructor reads the
 * fee deal and shows its bill number, buyer and consignor. When generating, it reads the deal's
 * fees and settles who pays: DocValues::obviousPayer decides when it can, and otherwise the
 * operator is asked. It then builds the values with DocValues::serviceFeeBill for that payer.
 */
#include "documents/ui/TfrmServerCustEdit.h"

#include "app/ui/MsgBox.h"
#include "documents/DocValues.h"

TfrmServerCustEdit::TfrmServerCustEdit(TDM &dm, int dealId, bool autoGenerate, QWidget *parent)
    : DocumentEditWindow(dm, DocRecords::Kind::ServiceFee, autoGenerate, parent)
{
    QString error;
    const std::optional<DocRecords::Record> record = DocRecords::readFeeDeal(dm, dealId, &error);
    if (!record) {
        // Without a record the constructor returns before finishSetUp, and a message appears only
        // when the read gave an error text.
        if (!error.isEmpty())
            MsgBox::error(parent, DocRecords::readErrorText());
        return;
    }
    addHeaderField(QStringLiteral("交易单号"), record->billId, "edtBillId");
    addHeaderField(QStringLiteral("竞买人"), record->buyerName, "edtBuyer");
    addHeaderField(QStringLiteral("提供方"), record->consignorName, "edtConsignor");
    finishSetUp(*record, {QStringLiteral("查看/修改服务费收缴核算单"), QStringLiteral("服务费收缴核算单内容"),
                          QStringLiteral("选择模版并生成服务费收缴核算单")});
}

QString TfrmServerCustEdit::payerQuestion()
{
    return QStringLiteral("竞买人与提供方均需缴纳服务费！") + QLatin1Char('\n')
           + QStringLiteral("选择[Yes]按照竞买人生成核算单！") + QLatin1Char('\n')
           + QStringLiteral("选择[No]按照提供方生成核算单！");
}

std::optional<PlaceholderValues> TfrmServerCustEdit::documentValues(QString *error)
{
    const std::optional<DocValues::DealFees> fees = DocValues::dealFees(m_dm, record().id, error);
    // If the fees cannot be read, generation stops with error as dealFees left it.
    if (!fees)
        return std::nullopt;
    // The question comes up only when obviousPayer gives no answer; Yes bills the buyer and No
    // bills the consignor.
    std::optional<DocValues::FeePayer> payer = DocValues::obviousPayer(fees->buyer, fees->consignor);
    if (!payer)
        payer = MsgBox::question(this, payerQuestion()) ? DocValues::FeePayer::Buyer : DocValues::FeePayer::Consignor;
    return DocValues::serviceFeeBill(m_dm, record().id, *payer, error);
}

bool ShowServerCustEdit(QWidget *parent, TDM &dm, int dealId, bool autoGenerate)
{
    // The window is shown only when its set-up finished, and the result says whether the bill was
    // saved.
    TfrmServerCustEdit w(dm, dealId, autoGenerate, parent);
    if (!w.isReady())
        return false;
    w.exec();
    return w.wasSaved();
}
