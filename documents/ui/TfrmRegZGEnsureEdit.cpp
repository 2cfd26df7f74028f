/*
 * Edits the qualification notice of one registration on top of DocumentEditWindow. The constructor
 * reads the registration and adds the bill number, the bidder and the auction venue as header
 * fields, then calls finishSetUp with four captions. Generating a notice needs a venue, and the
 * values come from DocValues::qualificationNotice with the venue text as typed. After a preview
 * the notice is marked as printed.
 */
#include "documents/ui/TfrmRegZGEnsureEdit.h"

#include "app/ui/MsgBox.h"
#include "documents/DocValues.h"

#include <QLineEdit>

TfrmRegZGEnsureEdit::TfrmRegZGEnsureEdit(TDM &dm, int registrationId, bool generate, QWidget *parent)
    : DocumentEditWindow(dm, DocRecords::Kind::Qualification, generate, parent)
{
    QString error;
    const std::optional<DocRecords::Record> record = DocRecords::readRegistration(dm, registrationId, &error);
    // Without a record the constructor returns before finishSetUp; a message appears only when the
    // read gave an error text. ShowRegZGEnsure checks isReady before showing the window.
    if (!record) {
        if (!error.isEmpty())
            MsgBox::error(parent, DocRecords::readErrorText());
        return;
    }
    addHeaderField(QStringLiteral("报名单号"), record->billId, "edtBillId");
    addHeaderField(QStringLiteral("报名人"), record->buyerName, "edtBidder");
    m_venue = addHeaderField(QStringLiteral("拍卖地点"), record->venue, "edtVenue", false);
    finishSetUp(*record, {QStringLiteral("查看/修改竞买资格确认书"), QStringLiteral("竞买资格确认通知书内容"),
                          QStringLiteral("选择模版并生成竞买资格确认通知书"), QStringLiteral("退出(&X)")});
}

bool TfrmRegZGEnsureEdit::readyToGenerate()
{
    // A venue made only of spaces counts as empty.
    if (!m_venue->text().trimmed().isEmpty())
        return true;
    MsgBox::warning(this, QStringLiteral("请首先输入拍卖地点，以便自动生成竞买资格确认信息！"));
    m_venue->setFocus();
    return false;
}

std::optional<PlaceholderValues> TfrmRegZGEnsureEdit::documentValues(QString *error)
{
    // The venue is passed untrimmed, exactly as it stands in the field.
    return DocValues::qualificationNotice(m_dm, record().id, m_venue->text(), error);
}

void TfrmRegZGEnsureEdit::previewed()
{
    // Seen is printed, whether or not the preview printed it; a failed write
    // only leaves the mark off.
    DocRecords::markNoticePrinted(m_dm, record().id);
}

bool ShowRegZGEnsure(QWidget *parent, TDM &dm, int registrationId, bool generate)
{
    TfrmRegZGEnsureEdit w(dm, registrationId, generate, parent);
    // A window that did not finish its set-up is never shown, and the call reports no save.
    if (!w.isReady())
        return false;
    w.exec();
    return w.wasSaved();
}
