/*
 * Shows the highest-bid confirmation of one bid record in the shared document window. The lot code
 * and name appear as header fields, and the placeholder values come from DocValues for the
 * record's id. When the bid record cannot be read, the constructor returns before adding the
 * fields and calling finishSetUp. ShowMastPriceEnsure returns false without exec whenever isReady
 * reports false.
 */
#include "documents/ui/TfrmuMastPriceEdit.h"

#include "app/ui/MsgBox.h"
#include "documents/DocValues.h"

TfrmuMastPriceEdit::TfrmuMastPriceEdit(TDM &dm, int bidId, const QString &resCode, const QString &resName,
                                       bool autoGenerate, QWidget *parent)
    : DocumentEditWindow(dm, DocRecords::Kind::HighestBid, autoGenerate, parent)
{
    QString error;
    const std::optional<DocRecords::Record> record = DocRecords::readBid(dm, bidId, &error);
    if (!record) {
        // An empty error means the read failed without a message, and then no box is shown.
        if (!error.isEmpty())
            MsgBox::error(parent, DocRecords::readErrorText());
        return;
    }
    addHeaderField(QStringLiteral("拍品编码"), resCode, "edtResCode");
    addHeaderField(QStringLiteral("拍品名称"), resName, "edtResName");
    finishSetUp(*record, {QStringLiteral("最高报价确认书"), QStringLiteral("最高报价确认书内容"),
                          QStringLiteral("选择模版并生成最高报价确认书")});
}

std::optional<PlaceholderValues> TfrmuMastPriceEdit::documentValues(QString *error)
{
    return DocValues::highestBidConfirmation(m_dm, record().id, error);
}

bool ShowMastPriceEnsure(QWidget *parent, TDM &dm, int bidId, [[maybe_unused]] const QString &pubCode,
                         const QString &resCode, bool autoGenerate, const QString &resName)
{
    TfrmuMastPriceEdit w(dm, bidId, resCode, resName, autoGenerate, parent);
    if (!w.isReady())
        return false;
    w.exec();
    return w.wasSaved();
}
