#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;
class RichEditor;

// A document attachment as the lot editor holds it.
struct DocumentAttachment
{
    QString name;      // the attachment's name ("附件名称")
    QString fileName;  // bare file name in the attachments' folder
    // The edited document of a stored file, waiting beside it (bare name)
    // until the lot is saved; empty when the stored document stands.
    QString stagedFileName;
};

// "拍品文档附件编辑": the name and rich-text content of one document
// attachment of a lot. Like the picture dialog it only writes files: a new
// attachment's document under its file name, an edited stored document
// beside the stored file (staged), so that the stored file changes only
// when the lot is saved.
class TfrmResFJDocEdit : public QDialog
{
    Q_OBJECT
public:
    // fjId is -1 for a new attachment; folder is the attachments' folder.
    TfrmResFJDocEdit(int fjId, const DocumentAttachment &current, const QString &folder, QWidget *parent = nullptr);

    // The attachment as saved (valid after the dialog was accepted).
    const DocumentAttachment &attachment() const { return m_result; }
    // The attachment's file name, fixed when the dialog opened.
    const QString &fileName() const { return m_fileName; }
    RichEditor *editor() const { return m_editor; }

public slots:
    void save();
    void print();
    void exportDocument();

private:
    QLineEdit *m_name;
    RichEditor *m_editor;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QPushButton *m_print;
    QPushButton *m_export;

    QString m_folder;
    QString m_fileName;
    bool m_ownsFileName = false;
    QString m_stagedFileName;
    DocumentAttachment m_result;
};

// Opens the document attachment editor (fjId -1 for a new attachment) on the
// folder LotStore::attachmentFolder(); the saved attachment, or nothing when
// cancelled.
std::optional<DocumentAttachment> EditDocumentAttachment(QWidget *parent, int fjId,
                                                         const DocumentAttachment &current);
// The same on another folder.
std::optional<DocumentAttachment> EditDocumentAttachment(QWidget *parent, int fjId,
                                                         const DocumentAttachment &current, const QString &folder);
