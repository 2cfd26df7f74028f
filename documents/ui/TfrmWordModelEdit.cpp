/*
 * Edits one document template: a header with name, kind, enabled state and lot type above a
 * rich-text body, stored through WordModelStore. The constructor builds the widgets with the
 * defaults for a new template. ReadyData, which must run before exec, then overwrites them from
 * the stored row when the id is not negative. save copies the loaded row, replaces its fields from
 * the widgets, and accepts the dialog only after the store reports success. print and export work
 * on the editor's current document without saving it.
 */
#include "documents/ui/TfrmWordModelEdit.h"

#include "app/TDM.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotCodes.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "documents/DocGenerator.h"
#include "documents/RichDocument.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmPreviewDoc.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Items are added in list order, so an item's index is the code that ReadyData selects and save
// stores.
QComboBox *combo(QWidget *parent, const QStringList &items, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

} // namespace

TfrmWordModelEdit::TfrmWordModelEdit(QWidget *parent, TDM &dm, int id) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("新增/修改文档模板"));
    resize(960, 720);
    // Only the id is set here; the rest of m_row is filled by ReadyData for an existing template
    // and stays as Row constructs it for a new one.
    m_row.id = id;

    auto *header = new QGroupBox(this);
    m_name = new QLineEdit(header);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_kind = combo(header, WordModelStore::kindCaptions(), "cmbKind");
    m_enabled = combo(header, {QStringLiteral("禁用"), QStringLiteral("启用")}, "cmbEnabled");
    m_lotType = combo(header, LotCodes::lotTypeCaptions(), "cmbLotType");
    auto *grid = new QGridLayout(header);
    grid->addWidget(new QLabel(QStringLiteral("模板名称"), header), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("模板类型"), header), 0, 4);
    grid->addWidget(m_kind, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("启用状态"), header), 1, 0);
    grid->addWidget(m_enabled, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("应用拍品"), header), 1, 2);
    grid->addWidget(m_lotType, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_editor = new RichEditor(RichEditor::Tables | RichEditor::Placeholders | RichEditor::FileImportExport
                                  | RichEditor::Pictures,
                              this);
    m_editor->setObjectName(QStringLiteral("editor"));
    // The picker gives an empty string when SelectExdParaProperty returns nullopt.
    m_editor->setExtendedParameterPicker([this](QWidget *parent) {
        return SelectExdParaProperty(parent, m_dm).value_or(QString());
    });

    auto *saveButton = button(this, QStringLiteral("保存"), "btnSave");
    auto *printButton = button(this, QStringLiteral("打印"), "btnPrint");
    auto *exportButton = button(this, QStringLiteral("导出为Doc"), "btnExport");
    auto *cancelButton = button(this, QStringLiteral("取消(&X)"), "btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_editor, 1);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &TfrmWordModelEdit::save);
    connect(printButton, &QPushButton::clicked, this, &TfrmWordModelEdit::print);
    connect(exportButton, &QPushButton::clicked, this, &TfrmWordModelEdit::exportDocument);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // A new template: the first kind, the first lot type, enabled.
    m_kind->setCurrentIndex(0);
    m_lotType->setCurrentIndex(0);
    // Index 1 is the 启用 item; ReadyData and save use the same rule that index 1 means enabled.
    m_enabled->setCurrentIndex(1);
}

bool TfrmWordModelEdit::ReadyData()
{
    // A negative id is a new template: there is nothing to read, and the constructor's defaults
    // stay.
    if (m_row.id < 0)
        return true;
    QString error;
    const std::optional<WordModelStore::Row> row = WordModelStore::read(m_dm, m_row.id, &error);
    // On failure the generic read error is shown, and false tells ShowWordModelEdit not to open
    // the dialog.
    if (!row) {
        MsgBox::error(this, WordModelStore::readErrorText());
        return false;
    }
    m_row = *row;
    m_name->setText(m_row.name);
    // Stored codes outside a combo's range are clamped. For example, a useType of 7 with 5 kinds
    // selects index 4, and a negative code selects index 0; saving then writes the clamped index
    // back.
    m_kind->setCurrentIndex(qBound(0, m_row.useType, m_kind->count() - 1));
    m_lotType->setCurrentIndex(qBound(0, m_row.resType, m_lotType->count() - 1));
    m_enabled->setCurrentIndex(m_row.enabled ? 1 : 0);
    // A body of 100 bytes or fewer was read as empty.
    m_editor->setStoredText(m_row.content.isEmpty() ? QString() : DocGenerator::templateHtml(m_row.content));
    return true;
}

void TfrmWordModelEdit::save()
{
    // Starting from m_row keeps the id and whatever else the loaded row holds that the form does
    // not show.
    WordModelStore::Row row = m_row;
    row.name = m_name->text().trimmed();
    // A name of only spaces trims to empty and is refused before anything is written.
    if (row.name.isEmpty()) {
        MsgBox::warning(this, WordModelStore::emptyNameText());
        m_name->setFocus();
        return;
    }
    // currentIndex is -1 when a combo has no current item; qMax stores 0 instead.
    row.useType = qMax(0, m_kind->currentIndex());
    row.resType = qMax(0, m_lotType->currentIndex());
    row.enabled = m_enabled->currentIndex() == 1;
    // An empty editor is stored as an empty byte array; otherwise the editor's stored text is
    // saved as UTF-8.
    row.content = m_editor->isEmpty() ? QByteArray() : m_editor->storedText().toUtf8();
    const WordModelStore::Result r = WordModelStore::save(m_dm, row);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // m_row changes only after success, and takes the id the store returns, so a new template's -1
    // becomes the assigned id seen by templateId().
    m_row = row;
    m_row.id = r.id;
    accept();
}

void TfrmWordModelEdit::print()
{
    // An empty document is not previewed; the name field's text is passed along with the document.
    if (m_editor->isEmpty())
        return;
    PreviewDocument(this, *m_editor->document(), m_name->text());
}

void TfrmWordModelEdit::exportDocument()
{
    // Exports the editor's current content, whether or not it has been saved.
    m_editor->exportWithDialog(QStringLiteral("导出公告为Word文档"));
}

// ReadyData runs first, so a template that cannot be read never opens the editor; save is the only
// place that accepts, so true means it saved.
bool ShowWordModelEdit(QWidget *parent, TDM &dm, int id)
{
    TfrmWordModelEdit f(parent, dm, id);
    return f.ReadyData() && f.exec() == QDialog::Accepted;
}
