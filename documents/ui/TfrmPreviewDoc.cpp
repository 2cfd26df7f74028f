/*
 * Shows a clone of a rich-text document in a QPrintPreviewWidget that is bound to a
 * high-resolution A4 printer, with a zoom box, page buttons, a page label and a print button. The
 * preview and the print dialog share that one printer, so settings chosen for printing also shape
 * the preview, which is rebuilt after each print. Every time the widget builds its preview, the
 * pages are painted from the clone through paintDocumentPages. The previewChanged signal keeps the
 * page label and the zoom text in step with the view. PreviewDocument is the entry point: it opens
 * the dialog maximised and modal.
 */
#include "documents/ui/TfrmPreviewDoc.h"

#include "app/ui/MsgBox.h"
#include "documents/DocumentPrint.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// applyZoom matches the two fit entries by exact trimmed text; any other text is read as a
// percentage.
const QString kFitWidth = QStringLiteral("自适应页宽");
const QString kWholePage = QStringLiteral("整页显示");

QPushButton *toolButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // Enter in the zoom box applies the zoom; it must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// The clone gives the dialog its own document, so the caller's document may change or go away
// while the preview stays open.
TfrmPreviewDoc::TfrmPreviewDoc(const QTextDocument &doc, QWidget *parent, const QString &caption,
                               const QString &docName)
    : QDialog(parent), m_doc(doc.clone()), m_printer(QPrinter::HighResolution)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Page size and margins are set before the preview widget is created on this printer, so its
    // first layout already uses them.
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_printer.setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
                             QPageLayout::Millimeter);
    // The job's name also proposes the PDF file's name: a "/" in a title
    // ("新增/修改成交确认书") must not turn into a folder.
    QString jobName = docName.isEmpty() ? caption : docName;
    // Both slash kinds become dashes, for example "新增/修改成交确认书" becomes "新增-修改成交确认书"; the caption
    // shown in the title bar keeps its slashes.
    jobName.replace(u'/', u'-').replace(u'\\', u'-');
    m_printer.setDocName(jobName);
    m_printer.setCopyCount(1);

    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    // The seven percentages come first and the two fit modes last; applyZoom accepts any of them
    // as typed text as well.
    m_zoom->addItems(zoomEntries());
    m_zoom->setMinimumContentsLength(8);
    // No completion: "10" typed must stay 10, not become "100%".
    m_zoom->setCompleter(nullptr);

    QPushButton *first = toolButton(QStringLiteral("第一页"), this);
    QPushButton *prev = toolButton(QStringLiteral("前一页"), this);
    QPushButton *next = toolButton(QStringLiteral("下一页"), this);
    QPushButton *last = toolButton(QStringLiteral("末页"), this);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    // The label reserves the width of "0000 / 0000", so the bar does not shift when the page count
    // grows to four digits.
    m_pageLabel->setMinimumWidth(m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    QPushButton *print = toolButton(QStringLiteral("打印"), this);
    QPushButton *close = toolButton(QStringLiteral("关闭"), this);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("比例"), this));
    bar->addWidget(m_zoom);
    bar->addSpacing(12);
    bar->addWidget(first);
    bar->addWidget(prev);
    bar->addWidget(m_pageLabel);
    bar->addWidget(next);
    bar->addWidget(last);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(close);

    m_view = new QPrintPreviewWidget(&m_printer, this);
    m_view->setObjectName(QStringLiteral("previewView"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    resize(900, 700);

    // The widget asks for pages whenever it rebuilds, on zoom-independent layout changes and after
    // updatePreview, and they are always painted from the clone.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { paintDocumentPages(*m_doc, printer); });
    // A rebuilt preview can change the page count, and in the fit modes it can change the factor,
    // so both displays are refreshed.
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        updatePageLabel();
        showZoom();
    });

    // A click on an entry, Enter, or leaving the box after typing applies the
    // zoom.
    connect(m_zoom, &QComboBox::textActivated, this, &TfrmPreviewDoc::applyZoom);
    QLineEdit *edit = m_zoom->lineEdit();
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { applyZoom(edit->text()); });
    // editingFinished also fires after Enter. showZoom clears the modified flag once a zoom has
    // been applied, so the isModified test keeps the same text from being applied twice.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (edit->isModified())
            applyZoom(edit->text());
    });

    connect(first, &QPushButton::clicked, this, [this] { goToPage(1); });
    // Previous and next may ask for a page outside the document; goToPage clamps it, so previous
    // on page 1 asks for 0 and stays on 1.
    connect(prev, &QPushButton::clicked, this, [this] { goToPage(m_view->currentPage() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { goToPage(m_view->currentPage() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { goToPage(m_view->pageCount()); });
    connect(print, &QPushButton::clicked, this, &TfrmPreviewDoc::printDocument);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The dialog opens fitted to the page width, and the box then shows the percentage this works
    // out to.
    m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    updatePageLabel();
    showZoom();
}

TfrmPreviewDoc::~TfrmPreviewDoc() = default;

QStringList TfrmPreviewDoc::zoomEntries()
{
    return {QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
            QStringLiteral("50%"),  QStringLiteral("25%"),  QStringLiteral("10%"),  kFitWidth,
            kWholePage};
}

int TfrmPreviewDoc::pageCount() const
{
    return m_view->pageCount();
}

int TfrmPreviewDoc::currentPage() const
{
    return m_view->currentPage();
}

int TfrmPreviewDoc::zoomPercent() const
{
    // For example, a zoom factor of 0.754 is shown as 75.
    return qRound(m_view->zoomFactor() * 100);
}

void TfrmPreviewDoc::applyZoom(const QString &text)
{
    const QString t = text.trimmed();
    if (t == kFitWidth) {
        m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    } else if (t == kWholePage) {
        m_view->setZoomMode(QPrintPreviewWidget::FitInView);
    } else if (const std::optional<int> percent = parseZoomPercent(t)) {
        m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_view->setZoomFactor(*percent / 100.0);
    } else {
        // Back to the zoom in force first: the box loses the focus to the
        // message, which must not apply the bad text a second time.
        showZoom();
        MsgBox::error(this, QStringLiteral("请输入数值 10 到 500"), QStringLiteral("比例"));
        return;
    }
    // The immediate call clears the modified flag at once, so editingFinished cannot apply the
    // text again.
    showZoom();
    // The fit modes know their factor once the view has laid out again.
    QTimer::singleShot(0, this, &TfrmPreviewDoc::showZoom);
}

void TfrmPreviewDoc::showZoom()
{
    // The box always shows the effective percentage, even in a fit mode; a factor of 1.5 reads
    // "150%".
    m_zoom->setEditText(QStringLiteral("%1%").arg(zoomPercent()));
    m_zoom->lineEdit()->setModified(false);
}

void TfrmPreviewDoc::goToPage(int page)
{
    const int count = m_view->pageCount();
    // With no pages the current page is left alone and only the label is refreshed; otherwise a
    // request for page 7 of 5 goes to 5.
    if (count > 0)
        m_view->setCurrentPage(std::clamp(page, 1, count));
    updatePageLabel();
}

void TfrmPreviewDoc::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("%1 / %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void TfrmPreviewDoc::printDocument()
{
    // The dialog works on the preview's own printer, so printer, orientation and copy choices stay
    // in effect for the preview too.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // Only whole-document printing is offered: no page range, selection or current-page choice.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // A negative result means the painting failed, and error then holds the message to show.
    if (paintDocumentPages(*m_doc, &m_printer, &error) < 0)
        MsgBox::error(this, error);
    // The preview shares the printer: show it again on its page layout.
    m_view->updatePreview();
}

void PreviewDocument(QWidget *parent, const QTextDocument &doc, const QString &title)
{
    // A document without content opens no dialog at all.
    if (doc.isEmpty())
        return;
    // The caption is fixed, and the title becomes the print job's name and so the proposed PDF
    // name.
    TfrmPreviewDoc preview(doc, parent, QStringLiteral("文档打印预览"), title);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}
