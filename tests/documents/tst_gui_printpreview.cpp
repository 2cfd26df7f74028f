// The document preview and the printed tables of the list grids, on the
// offscreen platform; printed PDF files are read back with pdftotext.
#include "ModalDialog.h"
#include "UserInput.h"

#include "app/RecordTableModel.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/DocumentPrint.h"
#include "documents/TablePrint.h"
#include "documents/ui/TablePreview.h"
#include "documents/ui/TfrmPreviewDoc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Text of every page of a PDF file, as pdftotext reads it.
QStringList pdfPages(const QString &pdf)
{
    // Runs pdftotext with "-" as its output, so the text arrives on standard output. A timeout
    // after 30 seconds or a non-zero exit returns an empty list, which makes the page-count checks
    // fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // The CJK fonts map some characters to their Kangxi radicals ("⽂" for
    // "文"); compatibility normalisation brings them back.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(u'\f');
    // pdftotext ends each page with a form feed, so splitting on it leaves an empty last piece,
    // which is dropped. With three pages, split gives four pieces, and three remain.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Paragraphs "第1段" … "第N段", enough to fill several pages.
void fillParagraphs(QTextDocument *doc, int count)
{
    // An empty document already holds one block. A new block is inserted only from the second
    // paragraph on, so a count of 3 gives exactly three blocks.
    QTextCursor c(doc);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("第%1段 拍卖成交确认书正文").arg(i));
    }
}

// The label reads "current / total", for example "2 / 5".
QString pageLabel(const TfrmPreviewDoc &w)
{
    return w.findChild<QLabel *>(QStringLiteral("pageLabel"))->text();
}

// Returns the first push button whose caption matches exactly, or nullptr when none does.
QPushButton *button(QWidget *w, const QString &text)
{
    const auto buttons = w->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// A list grid of two lots: the ID hidden, a two-row header, a state shown by
// its captions, a footer with a text and a total.
void fillLotGrid(ListGrid *grid)
{
    // The ID column is hidden. The '|' in "成交|总价" splits that caption into two header rows. The
    // State column shows captions by code, so 1 shows as "已成交" and 2 as "流拍". The DealPrice footer
    // sums the column: 1200.5 + 1800.0 gives "3000.50".
    grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                      GridColumn::text(QStringLiteral("LotName"), QStringLiteral("拍品名称"))
                          .withFooter(GridColumn::Footer::Text, QStringLiteral("合计")),
                      GridColumn::number(QStringLiteral("DealPrice"), QStringLiteral("成交|总价"), QStringLiteral("0.00"))
                          .withFooter(GridColumn::Footer::Sum, QStringLiteral("0.00")),
                      GridColumn::coded(QStringLiteral("State"), QStringLiteral("状态"),
                                        {QStringLiteral("未拍"), QStringLiteral("已成交"), QStringLiteral("流拍")})});
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("LotName"), QStringLiteral("DealPrice"),
                             QStringLiteral("State")};
    // The ID values start with HIDDENID, so the PDF test can check that the hidden column never
    // reaches the printout.
    grid->model()->setRecords(
        {RecordTableModel::makeRecord(fields, {QStringLiteral("HIDDENID4711"), QStringLiteral("白玉花瓶"), 1200.5, 1}),
         RecordTableModel::makeRecord(fields, {QStringLiteral("HIDDENID4712"), QStringLiteral("山水立轴"), 1800.0, 2})});
}

} // namespace

// Each test builds its own document or grid. PDF files go to one temporary folder and are read
// back with pdftotext.
class TestPrintPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pageButtonsMoveThroughThePages();
    void zoomBoxOffersItsEntries();
    void typedZoom_data();
    void typedZoom();
    void zoomAppliedWhenTheBoxIsLeft();
    void documentPrintsToPdf();
    void printButtonPrintsThroughThePrintDialog();
    void unwritablePdfIsReported();
    void emptyDocumentOpensNothing();

    void gridTableKeepsShownColumnsAndSplitsHeaders();
    void gridPrintsToPdf();
    void plainTableViewPrintsItsShownColumns();
    void gridPrintOpensTheTablePreview();
    void gridWithoutQueryGivesNoResult();

private:
    // Shared by all tests for their PDF files and removed together with the test object.
    QTemporaryDir m_dir;
};

// The whole run fails at once when pdftotext is not on the path, because the PDF tests depend on
// it.
void TestPrintPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed");
    MsgBox::setScripted(true);
}

void TestPrintPreview::init()
{
    MsgBox::clearShown();
}

// 150 paragraphs give at least three pages, so Next, Last and Previous each have somewhere to go.
// Next on the last page keeps the label at "N / N".
void TestPrintPreview::pageButtonsMoveThroughThePages()
{
    QTextDocument doc;
    fillParagraphs(&doc, 150);
    TfrmPreviewDoc w(doc);
    QCOMPARE(w.windowTitle(), QStringLiteral("文档打印预览"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int pages = w.pageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QCOMPARE(pageLabel(w), QStringLiteral("1 / %1").arg(pages));

    QVERIFY(press(button(&w, QStringLiteral("下一页"))));
    QCOMPARE(pageLabel(w), QStringLiteral("2 / %1").arg(pages));
    QVERIFY(press(button(&w, QStringLiteral("末页"))));
    QCOMPARE(pageLabel(w), QStringLiteral("%1 / %1").arg(pages));
    QVERIFY(press(button(&w, QStringLiteral("下一页"))));
    QCOMPARE(pageLabel(w), QStringLiteral("%1 / %1").arg(pages));
    QVERIFY(press(button(&w, QStringLiteral("前一页"))));
    QCOMPARE(pageLabel(w), QStringLiteral("%1 / %2").arg(pages - 1).arg(pages));
    QVERIFY(press(button(&w, QStringLiteral("第一页"))));
    QCOMPARE(pageLabel(w), QStringLiteral("1 / %1").arg(pages));
    QCOMPARE(w.currentPage(), 1);

    QVERIFY(press(button(&w, QStringLiteral("关闭"))));
    QVERIFY(!w.isVisible());
}

// The zoom box offers fixed percentages from 200% down to 10%, followed by the two fit modes.
void TestPrintPreview::zoomBoxOffersItsEntries()
{
    QTextDocument doc;
    fillParagraphs(&doc, 3);
    TfrmPreviewDoc w(doc);
    auto *box = w.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                                 QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"),
                                 QStringLiteral("10%"), QStringLiteral("自适应页宽"), QStringLiteral("整页显示")}));
}

// Whole numbers from 10 to 500 are accepted with or without a percent sign. Values outside that
// range, a fraction, letters or nothing are refused with one critical message.
void TestPrintPreview::typedZoom_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("percent"); // 0: refused, the zoom stays at 75 %
    QTest::newRow("percent sign") << QStringLiteral("150%") << 150;
    QTest::newRow("bare number") << QStringLiteral("150") << 150;
    QTest::newRow("lowest") << QStringLiteral("10") << 10;
    QTest::newRow("highest") << QStringLiteral("500%") << 500;
    QTest::newRow("above the range") << QStringLiteral("600") << 0;
    QTest::newRow("below the range") << QStringLiteral("9%") << 0;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    QTest::newRow("fraction") << QStringLiteral("12.5") << 0;
    QTest::newRow("empty") << QString() << 0;
}

// The zoom is first set to 75, a known value, so a refused entry can be seen to leave it
// unchanged. The box then shows "75%" even though only "75" was typed.
void TestPrintPreview::typedZoom()
{
    QFETCH(QString, typed);
    QFETCH(int, percent);
    QTextDocument doc;
    fillParagraphs(&doc, 40);
    TfrmPreviewDoc w(doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *box = w.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    QLineEdit *edit = box->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("75"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w.zoomPercent(), 75);
    QCOMPARE(edit->text(), QStringLiteral("75%"));

    // Selecting all and pressing Delete empties the field. In the "empty" row nothing is typed, so
    // Return is pressed on an empty text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    if (percent) {
        QVERIFY(MsgBox::shown().isEmpty());
        QCOMPARE(w.zoomPercent(), percent);
        QCOMPARE(edit->text(), QStringLiteral("%1%").arg(percent));
    } else {
        QCOMPARE(MsgBox::shown().size(), 1);
        QCOMPARE(MsgBox::shown().first().text, QStringLiteral("请输入数值 10 到 500"));
        QCOMPARE(MsgBox::shown().first().caption, QStringLiteral("比例"));
        QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Critical);
        QCOMPARE(w.zoomPercent(), 75);
        QCOMPARE(edit->text(), QStringLiteral("75%"));
    }
    // The window's buttons ignore the Enter that applied the zoom.
    QVERIFY(w.isVisible());
}

// Moving the focus off the zoom box applies the typed value without Return.
void TestPrintPreview::zoomAppliedWhenTheBoxIsLeft()
{
    QTextDocument doc;
    fillParagraphs(&doc, 40);
    TfrmPreviewDoc w(doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Qt delivers focus-in and focus-out events only inside the active window, so the window is
    // made active before the focus moves.
    QApplication::setActiveWindow(&w);
    auto *box = w.findChild<QComboBox *>(QStringLiteral("zoomBox"));
    QLineEdit *edit = box->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("50"));
    button(&w, QStringLiteral("下一页"))->setFocus();
    QCOMPARE(w.zoomPercent(), 50);

    // The fit modes by their names: the whole page of an A4 sheet is smaller
    // than its width fitted.
    edit->setFocus();
    edit->selectAll();
    typeText(edit, QStringLiteral("自适应页宽"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The fit-width percent is computed from the page, so the test waits until the box shows
    // whatever percent was applied.
    QTRY_VERIFY(edit->text() == QStringLiteral("%1%").arg(w.zoomPercent()));
    const int fitWidth = w.zoomPercent();
    edit->selectAll();
    typeText(edit, QStringLiteral("整页显示"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(w.zoomPercent() < fitWidth);
    QTRY_COMPARE(edit->text(), QStringLiteral("%1%").arg(w.zoomPercent()));
    QVERIFY(MsgBox::shown().isEmpty());
}

// The PDF is printed from the same document that the preview shows, and the two must agree on the
// page count.
void TestPrintPreview::documentPrintsToPdf()
{
    QTextDocument doc;
    fillParagraphs(&doc, 150);
    TfrmPreviewDoc w(doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const QString pdf = m_dir.filePath(QStringLiteral("doc.pdf"));
    QString error;
    QVERIFY2(printDocumentToPdf(doc, pdf, &error), qPrintable(error));
    const QStringList pages = pdfPages(pdf);
    // The file breaks the pages where the preview does.
    QCOMPARE(pages.size(), w.pageCount());
    QVERIFY2(pages.first().contains(QStringLiteral("第1段 拍卖成交确认书正文")), qPrintable(pages.first()));
    // The first page must not reach the last paragraph, so the PDF really splits the text across
    // pages.
    QVERIFY(!pages.first().contains(QStringLiteral("第150段")));
    QVERIFY(pages.last().contains(QStringLiteral("第150段")));
    const QString all = pages.join(QString());
    // Every paragraph appears in the joined text, so no paragraph is lost at a page break.
    for (int i = 1; i <= 150; ++i)
        QVERIFY2(all.contains(QStringLiteral("第%1段").arg(i)), qPrintable(QString::number(i)));
}

void TestPrintPreview::printButtonPrintsThroughThePrintDialog()
{
    QTextDocument doc;
    fillParagraphs(&doc, 150);
    TfrmPreviewDoc w(doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    ModalDialog<QPrintDialog> dialog([&](QPrintDialog *d) {
        // The operator chooses printing to a file (no printer is set up here).
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        // The last printer entry is taken as the print-to-file target. A missing box gives -1, and
        // the check below stops the test.
        const int toFile = printers ? printers->count() - 1 : -1;
        QVERIFY(toFile >= 0);
        printers->setCurrentIndex(toFile);
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(name);
        name->setText(pdf);
        d->accept();
    });
    // Printing goes through the print dialog, and the handler above routes the output to a PDF in
    // the temporary folder.
    QVERIFY(press(button(&w, QStringLiteral("打印"))));
    QVERIFY(dialog.verify());
    QVERIFY(MsgBox::shown().isEmpty());
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), w.pageCount());
    QVERIFY(pages.last().contains(QStringLiteral("第150段")));
}

void TestPrintPreview::unwritablePdfIsReported()
{
    QTextDocument doc;
    fillParagraphs(&doc, 2);
    QString error;
    // The folder does not exist, so writing fails, and the error text names the file.
    QVERIFY(!printDocumentToPdf(doc, m_dir.filePath(QStringLiteral("no/such/folder/doc.pdf")), &error));
    QVERIFY(error.contains(QStringLiteral("doc.pdf")));
}

void TestPrintPreview::emptyDocumentOpensNothing()
{
    // An empty document opens no preview dialog, and NoModalDialog checks that no modal dialog
    // appeared.
    NoModalDialog none;
    QTextDocument doc;
    PreviewDocument(nullptr, doc, QStringLiteral("空文档"));
    QVERIFY(none.verify());
}

// The table keeps only visible columns, so the hidden ID leaves three. The "|" caption gives two
// header rows, and a one-row caption such as "拍品名称" is repeated in both rows. The footer becomes
// the third row, and the empty State footer gives an empty cell.
void TestPrintPreview::gridTableKeepsShownColumnsAndSplitsHeaders()
{
    ListGrid grid;
    fillLotGrid(&grid);
    PrintTable t;
    QString error;
    QVERIFY(tableFromView(QStringLiteral("成交清单"), grid.view(), &t, &error));
    QCOMPARE(t.columns.size(), 3);
    QCOMPARE(t.headerRowCount(), 2);
    QCOMPARE(t.headerText(0, 0), QStringLiteral("拍品名称"));
    QCOMPARE(t.headerText(0, 1), QStringLiteral("拍品名称"));
    QCOMPARE(t.headerText(1, 0), QStringLiteral("成交"));
    QCOMPARE(t.headerText(1, 1), QStringLiteral("总价"));
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(t.rows.at(0), (QStringList{QStringLiteral("白玉花瓶"), QStringLiteral("1200.50"), QStringLiteral("已成交")}));
    QVERIFY(t.hasFooter);
    QCOMPARE(t.rows.at(2), (QStringList{QStringLiteral("合计"), QStringLiteral("3000.50"), QString()}));

    // A column the operator hid and a grid without its footer line.
    grid.view()->setColumnHidden(3, true);
    grid.setFooterVisible(false);
    QVERIFY(tableFromView(QStringLiteral("成交清单"), grid.view(), &t, &error));
    QCOMPARE(t.columns.size(), 2);
    QCOMPARE(t.rows.size(), 2);
    QVERIFY(!t.hasFooter);
}

// Two lots fit on one page. The title, captions, coded states and the footer total all appear in
// the PDF text.
void TestPrintPreview::gridPrintsToPdf()
{
    ListGrid grid;
    fillLotGrid(&grid);
    const QString pdf = m_dir.filePath(QStringLiteral("grid.pdf"));
    QString error;
    QVERIFY2(printTableToPdf(QStringLiteral("成交清单"), grid.view(), pdf, &error), qPrintable(error));
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    const QString text = pages.first();
    for (const QString &s : {QStringLiteral("成交清单"), QStringLiteral("总价"), QStringLiteral("状态"),
                             QStringLiteral("白玉花瓶"), QStringLiteral("1200.50"), QStringLiteral("已成交"),
                             QStringLiteral("山水立轴"), QStringLiteral("1800.00"), QStringLiteral("流拍"),
                             QStringLiteral("合计"), QStringLiteral("3000.50")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
    // "拍品名称" fills both header rows.
    QCOMPARE(text.count(QStringLiteral("拍品名称")), 2);
    // The hidden column's values are absent from the printout.
    QVERIFY(!text.contains(QStringLiteral("HIDDENID")));
}

void TestPrintPreview::plainTableViewPrintsItsShownColumns()
{
    // A summary table filled cell by cell: its headers and texts as shown.
    QStandardItemModel model(2, 3);
    // "号牌" has no '|' and so fills both header rows, while "应价|金额" splits into two.
    model.setHorizontalHeaderLabels({QStringLiteral("号牌"), QStringLiteral("内部"), QStringLiteral("应价|金额")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("8")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("x")));
    auto *amount = new QStandardItem(QStringLiteral("5,000"));
    // The printed column keeps only the horizontal part of the alignment: AlignRight |
    // AlignVCenter gives AlignRight.
    amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model.setItem(0, 2, amount);
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    PrintTable t;
    QString error;
    // Row 1 of the model is empty but still counts, so the table has two rows and no footer.
    QVERIFY(tableFromView(QStringLiteral("结果汇总"), &view, &t, &error));
    QCOMPARE(t.columns.size(), 2);
    QCOMPARE(t.headerRowCount(), 2);
    QCOMPARE(t.headerText(0, 1), QStringLiteral("号牌"));
    QCOMPARE(t.columns.at(1).align, Qt::Alignment(Qt::AlignRight));
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.at(0), (QStringList{QStringLiteral("8"), QStringLiteral("5,000")}));
    QVERIFY(!t.hasFooter);
}

void TestPrintPreview::gridPrintOpensTheTablePreview()
{
    // With the table preview installed, printing from the grid opens a TfrmPreviewDoc instead of
    // printing directly.
    installTablePreview();
    ListGrid grid;
    fillLotGrid(&grid);
    grid.setExportTitle(QStringLiteral("成交清单"));
    grid.show();
    QString label;
    QString title;
    ModalDialog<TfrmPreviewDoc> preview([&](TfrmPreviewDoc *d) {
        title = d->windowTitle();
        label = d->findChild<QLabel *>(QStringLiteral("pageLabel"))->text();
        press(button(d, QStringLiteral("关闭")));
    });
    // Printing starts from the grid's context menu. The preview's title and page label are read
    // inside the handler before it closes the preview.
    QVERIFY(chooseMenuEntry(grid.contextMenu(), QStringLiteral("打印")));
    QVERIFY(preview.verify());
    QCOMPARE(title, QStringLiteral("打印预览窗口"));
    QCOMPARE(label, QStringLiteral("1 / 1"));
    QVERIFY(MsgBox::shown().isEmpty());
}

// A grid with columns but no records has nothing to print.
void TestPrintPreview::gridWithoutQueryGivesNoResult()
{
    installTablePreview();
    ListGrid grid;
    grid.setColumns({GridColumn::text(QStringLiteral("LotName"), QStringLiteral("拍品名称"))});
    const QString pdf = m_dir.filePath(QStringLiteral("empty.pdf"));
    QString error;
    // Printing to PDF fails with "无查询结果！" and writes no file.
    QVERIFY(!printTableToPdf(QStringLiteral("成交清单"), grid.view(), pdf, &error));
    QCOMPARE(error, QStringLiteral("无查询结果！"));
    QVERIFY(!QFile::exists(pdf));

    NoModalDialog none;
    // grid.print shows the same message and opens no dialog.
    grid.print();
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("无查询结果！")});
    QVERIFY(none.verify());
}

QTEST_MAIN(TestPrintPreview)
#include "tst_gui_printpreview.moc"
