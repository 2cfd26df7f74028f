/*
 * Holds the behaviour shared by the generated-document dialogs. The constructor only makes the
 * widgets. A subclass then adds its header lines with addHeaderField or addHeaderWidget and calls
 * finishSetUp, which lays everything out, connects the buttons, loads any stored document and sets
 * m_ready. showEvent starts one automatic generation when asked to and no document file exists
 * yet. generate runs in a fixed order: readyToGenerate, template choice, template text, the
 * subclass's documentValues, then placeholder substitution. save writes the file first and the
 * record second, and closes the dialog only when both succeed.
 */
#include "documents/ui/DocumentEditWindow.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"
#include "documents/DocGenerator.h"
#include "documents/DocumentPrint.h"
#include "documents/WordModelStore.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmPreviewDoc.h"
#include "documents/ui/TfrmWordModel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

// The generate and cancel buttons get their captions later, in finishSetUp. The editor is made
// with PastePlain, so pasted text takes the document's plain style.
DocumentEditWindow::DocumentEditWindow(TDM &dm, DocRecords::Kind kind, bool autoGenerate, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_kind(kind), m_autoGenerate(autoGenerate), m_header(new QGridLayout),
      m_editor(new RichEditor(RichEditor::PastePlain, this)), m_group(new QGroupBox(this)),
      m_btnGenerate(namedButton(QString(), "btnGenerate", this)), m_btnSave(namedButton(QStringLiteral("保存(&S)"), "btnSave", this)),
      m_btnCancel(namedButton(QString(), "btnCancel", this)), m_btnPreview(namedButton(QStringLiteral("打印预览"), "btnPreview", this)),
      m_btnPrint(namedButton(QStringLiteral("打印"), "btnPrint", this))
{
    // Modal through exec(), as the callers open it.
    m_editor->setObjectName(QStringLiteral("editor"));
}

DocumentEditWindow::~DocumentEditWindow() = default;

QLineEdit *DocumentEditWindow::addHeaderField(const QString &caption, const QString &value, const char *name,
                                              bool readOnly)
{
    auto *field = new QLineEdit(value, this);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(readOnly);
    addHeaderWidget(caption, field);
    return field;
}

void DocumentEditWindow::addHeaderWidget(const QString &caption, QWidget *field)
{
    // Two lines side by side per row.
    const int n = m_header->count() / 2;
    // Each header line puts two items in the grid, a label and a field, so half the item count is
    // the number of lines already added. Line n goes to row n/2, with its label in column (n%2)*2.
    // For example, after three lines the count is 6 and n is 3, so the fourth line goes to row 1,
    // with its label in column 2 and its field in column 3.
    const int row = n / 2;
    const int col = (n % 2) * 2;
    auto *label = new QLabel(caption, this);
    label->setBuddy(field);
    m_header->addWidget(label, row, col);
    m_header->addWidget(field, row, col + 1);
}

void DocumentEditWindow::finishSetUp(const DocRecords::Record &record, const Captions &captions)
{
    m_record = record;
    setWindowTitle(captions.title);
    m_group->setTitle(captions.group);
    m_btnGenerate->setText(captions.generate);
    m_btnCancel->setText(captions.cancel);

    // The layouts are built here, not in the constructor, so the header lines the subclass added
    // in between are already in m_header when it is placed at the top.
    auto *groupLayout = new QVBoxLayout(m_group);
    groupLayout->addWidget(m_editor);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnGenerate);
    buttons->addStretch();
    for (QPushButton *b : {m_btnPreview, m_btnPrint, m_btnSave, m_btnCancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_header);
    layout->addWidget(m_group, 1);
    layout->addLayout(buttons);
    resize(920, 700);

    connect(m_btnGenerate, &QPushButton::clicked, this, &DocumentEditWindow::generate);
    connect(m_btnSave, &QPushButton::clicked, this, &DocumentEditWindow::save);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnPreview, &QPushButton::clicked, this, &DocumentEditWindow::preview);
    connect(m_btnPrint, &QPushButton::clicked, this, &DocumentEditWindow::print);

    // A document that cannot be read opens as what could be read of it; the
    // file itself is left alone until the operator saves.
    if (DocGenerator::documentExists(folder(), m_record.id)) {
        // When loadDocument gives nothing the editor stays empty, and the file on disk is left
        // unchanged.
        if (const auto stored = DocGenerator::loadDocument(folder(), m_record.id))
            m_editor->setStoredText(*stored);
    }
    // m_ready is set only at the end of setup. A window whose subclass never reached finishSetUp
    // therefore reports not ready, and showEvent starts no generation for it.
    m_ready = true;
}

void DocumentEditWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: the template choice and the questions re-activate
    // the window, which must not start another generation.
    if (m_autoDone || !m_ready)
        return;
    m_autoDone = true;
    // The zero-delay timer lets the dialog appear on screen before the template choice opens over
    // it. An existing document file suppresses the automatic run, so a saved document is never
    // replaced unasked.
    if (m_autoGenerate && !DocGenerator::documentExists(folder(), m_record.id))
        QTimer::singleShot(0, this, &DocumentEditWindow::generate);
}

void DocumentEditWindow::generate()
{
    if (!readyToGenerate())
        return;
    const std::optional<ChosenTemplate> chosen = SelectDocTemplate(this, m_dm, m_record.lotType, int(m_kind));
    // No choice means the operator cancelled, and the editor keeps what it had.
    if (!chosen)
        return;
    QString error;
    const std::optional<QString> text = WordModelStore::templateText(m_dm, chosen->id, &error);
    if (!text) {
        MsgBox::error(this, DocRecords::templateReadErrorText());
        return;
    }
    // The template is in the editor before the values are read: a read that
    // fails leaves it unfilled there, as the operator can see.
    m_editor->setStoredText(*text);
    // The template read's error is cleared. After nullopt, a non-empty error then means the values
    // could not be read, and an empty one means the subclass or the operator stopped the
    // generation, which shows no message.
    error.clear();
    const std::optional<PlaceholderValues> values = documentValues(&error);
    if (!values) {
        if (!error.isEmpty())
            MsgBox::error(this, DocRecords::templateReadErrorText());
        return;
    }
    // Filled inside the editor's own document, so pictures the template
    // carries stay registered with it.
    Placeholders::substitute(*m_editor->document(), *values);
}

void DocumentEditWindow::save()
{
    QString error;
    // The file is written before the record. A failed file write leaves the record untouched. A
    // failed writeBack after the file was written keeps the dialog open with m_saved still false.
    if (!DocGenerator::saveDocument(folder(), m_record.id, m_editor->storedText(), &error)) {
        MsgBox::error(this, DocRecords::fileWriteErrorText());
        return;
    }
    if (!DocRecords::writeBack(m_dm, m_kind, m_record.id, &error)) {
        MsgBox::error(this, DocRecords::saveErrorText());
        return;
    }
    // Set before accept(), so a caller checking wasSaved after exec() returns sees true.
    m_saved = true;
    accept();
}

void DocumentEditWindow::preview()
{
    if (m_editor->isEmpty())
        return;
    PreviewDocument(this, *m_editor->document(), windowTitle());
    // The subclass hook runs only after PreviewDocument has returned, and only when there was
    // something to preview.
    previewed();
}

void DocumentEditWindow::print()
{
    if (m_editor->isEmpty())
        return;
    // Printing goes straight to the system's default printer with no dialog. It uses A4 paper, the
    // same kPrintMarginMm margin on all four sides and one copy.
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        MsgBox::warning(this, QStringLiteral("没有可用的打印机！"));
        return;
    }
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
                           QPageLayout::Millimeter);
    printer.setDocName(windowTitle());
    printer.setCopyCount(1);
    QString error;
    // A negative result from paintDocumentPages signals failure; its error text is appended on a
    // new line below the message.
    if (paintDocumentPages(*m_editor->document(), &printer, &error) < 0)
        MsgBox::error(this, QStringLiteral("打印发生错误！") + QLatin1Char('\n') + error);
}
