/*
 * Edits the name and rich-text content of one document attachment of a lot. On opening, an
 * existing attachment loads its staged copy or else its stored file, while a new one only gets a
 * proposed file name. Saving an existing attachment writes a new hidden staged file next to the
 * stored one. Saving a new one writes the file under its own name. The result is returned through
 * attachment(), and EditDocumentAttachment gives it to the caller only when the dialog is
 * accepted. Print goes through PreviewDocument and export through the editor.
 */
#include "documents/ui/TfrmResFJDocEdit.h"

#include "app/FileUtil.h"
#include "app/TextUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotStore.h"
#include "documents/Attachments.h"
#include "documents/RichDocument.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmPreviewDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// A new hidden file in the folder holding the text, complete, with the usual
// permissions; its bare name, or empty when it cannot be written.
QString writeStagedDocument(const QString &folder, const QString &text)
{
    // QTemporaryFile replaces XXXXXX with a unique suffix, and the leading dot makes the file
    // hidden on Unix-like systems.
    QTemporaryFile tmp(folder + QStringLiteral(".doc-XXXXXX.RVF"));
    // The staged file must outlive this object so that the lot editor can find it when the lot is
    // saved.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return {};
    const QString path = tmp.fileName();
    // The file is closed before writeTextFile, which writes the file by its path.
    tmp.close();
    if (!writeTextFile(path, text)) {
        // A write that fails leaves no partly written staged file behind.
        QFile::remove(path);
        return {};
    }
    SetUsualPermissions(path);
    // Only the bare name is returned, because callers join it with the folder themselves.
    return QFileInfo(path).fileName();
}

} // namespace

TfrmResFJDocEdit::TfrmResFJDocEdit(int fjId, const DocumentAttachment &current, const QString &folder,
                                   QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(this)),
      m_editor(new RichEditor(RichEditor::Tables | RichEditor::FileImportExport | RichEditor::Pictures, this)),
      m_save(new QPushButton(QStringLiteral("保存(&S)"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消(&X)"), this)),
      m_print(new QPushButton(QStringLiteral("打印"), this)),
      m_export(new QPushButton(QStringLiteral("导出为Doc"), this)),
      m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    setWindowTitle(QStringLiteral("拍品文档附件编辑"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(920, 680);

    m_name->setObjectName(QStringLiteral("edtFJName"));
    m_editor->setObjectName(QStringLiteral("richFJDoc"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_print->setObjectName(QStringLiteral("btnPrint"));
    m_export->setObjectName(QStringLiteral("btnExport"));
    for (QPushButton *b : {m_save, m_cancel, m_print, m_export})
        b->setAutoDefault(false);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("附件名称"), this));
    nameRow->addWidget(m_name, 1);

    auto *group = new QGroupBox(QStringLiteral("附件文档内容："), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_editor);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addWidget(m_export);
    buttons->addLayout(rightButtonRow({m_save, m_cancel}), 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &TfrmResFJDocEdit::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, &TfrmResFJDocEdit::print);
    connect(m_export, &QPushButton::clicked, this, &TfrmResFJDocEdit::exportDocument);

    m_name->setText(current.name);
    // The dialog owns a file name only when one was given. A new attachment (fjId -1) that already
    // has a file from earlier in the session also owns it, while an existing one without a file
    // owns nothing.
    if (fjId >= 0 || !current.fileName.isEmpty()) {
        m_fileName = current.fileName;
        m_ownsFileName = !m_fileName.isEmpty();
    }
    // A staged copy is taken over only together with an owned file.
    if (m_ownsFileName)
        m_stagedFileName = current.stagedFileName;
    if (m_fileName.isEmpty()) {
        // The proposed name is not written until save, and since m_ownsFileName stays false, save
        // writes directly under that name.
        m_fileName = newAttachmentFileName(m_folder, QStringLiteral("RVF"));
    } else {
        // An edit not yet saved with the lot shows over the stored document.
        const QString path =
            m_folder + (m_stagedFileName.isEmpty() ? m_fileName : m_stagedFileName);
        // A missing file leaves the editor empty rather than failing.
        if (QFileInfo::exists(path))
            m_editor->setStoredText(readTextFile(path));
    }
    // Loading the text does not count as a change.
    m_editor->document()->setModified(false);
}

void TfrmResFJDocEdit::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("请输入附件名称。"));
        m_name->setFocus();
        return;
    }
    const QString text = m_editor->storedText();
    // The folder is created if it does not exist yet, before either write.
    QDir().mkpath(m_folder);
    QString staged;
    // For an owned file the stored document stays untouched; every save writes a fresh staged
    // file, and its name is returned in stagedFileName.
    if (m_ownsFileName) {
        // The stored document is replaced only when the lot is saved.
        staged = writeStagedDocument(m_folder, text);
        if (staged.isEmpty()) {
            MsgBox::error(this, QStringLiteral("存储数据发生错误！"));
            return;
        }
    } else {
        // A name proposed when the editor opened that another attachment has
        // taken meanwhile gives way to a new one.
        if (attachmentFileExists(m_folder, m_fileName))
            m_fileName = newAttachmentFileName(m_folder, QStringLiteral("RVF"));
        // A new attachment's document goes straight under its own name, and stagedFileName stays
        // empty.
        if (!writeTextFile(m_folder + m_fileName, text)) {
            MsgBox::error(this, QStringLiteral("存储数据发生错误！"));
            return;
        }
    }
    m_result.name = name;
    m_result.fileName = m_fileName;
    m_result.stagedFileName = staged;
    accept();
}

void TfrmResFJDocEdit::print()
{
    // The print job is named after the window title.
    PreviewDocument(this, *m_editor->document(), windowTitle());
}

void TfrmResFJDocEdit::exportDocument()
{
    m_editor->exportWithDialog(QStringLiteral("导出公告为Word文档"));
}

std::optional<DocumentAttachment> EditDocumentAttachment(QWidget *parent, int fjId, const DocumentAttachment &current,
                                                         const QString &folder)
{
    TfrmResFJDocEdit dlg(fjId, current, folder, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.attachment();
}

std::optional<DocumentAttachment> EditDocumentAttachment(QWidget *parent, int fjId, const DocumentAttachment &current)
{
    // This overload opens the dialog on the lot store's attachment folder.
    return EditDocumentAttachment(parent, fjId, current, LotStore::attachmentFolder());
}
