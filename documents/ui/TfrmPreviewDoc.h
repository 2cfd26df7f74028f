#pragma once

#include <QDialog>
#include <QPrinter>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QTextDocument;

// The print preview of a rich-text document ("文档打印预览"): the pages as
// they will print on A4 with 20 mm margins, a zoom box, page buttons with the
// "%1 / %2" page label, "打印" and "关闭". The window keeps its own copy of
// the document. The table preview of the list grids uses it as well.
class TfrmPreviewDoc : public QDialog
{
    Q_OBJECT
public:
    // caption: the window's title; docName: the print job's name.
    explicit TfrmPreviewDoc(const QTextDocument &doc, QWidget *parent = nullptr,
                            const QString &caption = QStringLiteral("文档打印预览"),
                            const QString &docName = QString());
    ~TfrmPreviewDoc() override;

    // The entries of the zoom box, in order.
    static QStringList zoomEntries();

    int pageCount() const;
    int currentPage() const;
    // The view's zoom in per cent, rounded.
    int zoomPercent() const;

private:
    // Applies a zoom box text: one of the two fit modes or a percentage.
    void applyZoom(const QString &text);
    void showZoom();
    void goToPage(int page);
    void updatePageLabel();
    void printDocument();

    std::unique_ptr<QTextDocument> m_doc;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view;
    QComboBox *m_zoom;
    QLabel *m_pageLabel;
};

// Shows the document's pages modally; a document without content opens
// nothing.
void PreviewDocument(QWidget *parent, const QTextDocument &doc, const QString &title);
