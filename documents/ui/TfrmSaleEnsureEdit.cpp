/*
 * Edits the deal confirmation of one deal record on top of DocumentEditWindow. The constructor
 * reads the deal and shows its bill number, lot code and lot name. It then adds a contract-date
 * editor that starts from DocRecords::contractDate of the deal time, and calls finishSetUp with
 * three captions. The values come from DocValues::dealConfirmation together with the date
 * currently in the editor.
 */
#include "documents/ui/TfrmSaleEnsureEdit.h"

#include "app/ui/MsgBox.h"
#include "documents/DocValues.h"

#include <QDateEdit>

TfrmSaleEnsureEdit::TfrmSaleEnsureEdit(TDM &dm, int dealId, bool autoGenerate, QWidget *parent)
    : DocumentEditWindow(dm, DocRecords::Kind::Deal, autoGenerate, parent)
{
    QString error;
    const std::optional<DocRecords::Record> record = DocRecords::readDeal(dm, dealId, &error);
    // Without a record the constructor returns before finishSetUp, and a message appears only when
    // the read gave an error text.
    if (!record) {
        if (!error.isEmpty())
            MsgBox::error(parent, DocRecords::readErrorText());
        return;
    }
    addHeaderField(QStringLiteral("交易单号"), record->billId, "edtBillId");
    addHeaderField(QStringLiteral("拍品编码"), record->resCode, "edtResCode");
    addHeaderField(QStringLiteral("拍品名称"), record->resName, "edtResName");
    m_contractDate = new QDateEdit(DocRecords::contractDate(record->ocrTime), this);
    m_contractDate->setObjectName(QStringLiteral("edtContractDate"));
    // The date is shown as year-month-day with a calendar popup, so the operator can pick a date
    // or type one.
    m_contractDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_contractDate->setCalendarPopup(true);
    addHeaderWidget(QStringLiteral("约定合同签定时间"), m_contractDate);
    finishSetUp(*record, {QStringLiteral("新增/修改成交确认书"), QStringLiteral("成交确认书内容"),
                          QStringLiteral("选择模版并生成成交确认书")});
}

std::optional<PlaceholderValues> TfrmSaleEnsureEdit::documentValues(QString *error)
{
    // The date as shown when generating, changed or not.
    return DocValues::dealConfirmation(m_dm, record().id, m_contractDate->date(), error);
}

bool ShowSaleEnsure(QWidget *parent, TDM &dm, int dealId, bool autoGenerate)
{
    // The window is shown only when its set-up finished, and the result says whether the
    // confirmation was saved.
    TfrmSaleEnsureEdit w(dm, dealId, autoGenerate, parent);
    if (!w.isReady())
        return false;
    w.exec();
    return w.wasSaved();
}
