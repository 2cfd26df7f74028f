// A settlement report run as its template says: the preview titled with the
// report's title, or straight to the print dialog.
#include "ModalDialog.h"

#include "app/ui/MsgBox.h"
#include "documents/ReportTemplate.h"
#include "documents/ui/ReportPreview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds count deal rows, each with a string ResCode and a double TotalB. Row i gets "B" plus i
// padded to three digits and a total of 1000.5×i, so deals(2) yields B001/1000.5 and B002/2001.0.
QList<QSqlRecord> deals(int count)
{
    QList<QSqlRecord> rows;
    for (int i = 1; i <= count; ++i) {
        QSqlRecord r;
        r.append(QSqlField(QStringLiteral("ResCode"), QMetaType(QMetaType::QString)));
        r.append(QSqlField(QStringLiteral("TotalB"), QMetaType(QMetaType::Double)));
        r.setValue(0, QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')));
        r.setValue(1, 1000.5 * i);
        rows.append(r);
    }
    return rows;
}

// Parses a fixed template whose output attribute is the given word. Its band holds 24 lines, which
// sets how many pages a given number of rows fills. The dereference relies on parse succeeding on
// this XML.
ReportTemplate report(const char *output)
{
    const QByteArray xml = QByteArray("<report title=\"买受人结算单\" output=\"") + output +
                           "\"><page><text name=\"Text3\" x=\"10\" y=\"10\" w=\"100\" h=\"8\">春季拍卖会</text>"
                           "<band x=\"10\" y=\"30\" lines=\"24\"><column field=\"ResCode\" title=\"拍品编码\" w=\"30\"/>"
                           "<column field=\"TotalB\" title=\"成交价\" w=\"40\" format=\"#,##0.00\"/></band>"
                           "</page></report>";
    return *ReportTemplate::parse(xml);
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void previewShowsThePages();
    void printOutputGoesToThePrintDialog();

private:
    QTemporaryDir m_dir;
};

void TestReportPreview::initTestCase()
{
    // The temporary directory receives the PDF printed by the second test; if it could not be
    // made, that file path would point nowhere.
    QVERIFY(m_dir.isValid());
    MsgBox::setScripted(true);
}

void TestReportPreview::previewShowsThePages()
{
    int pages = -1;
    QString title;
    // Records the window title and the preview widget's page count, then rejects the dialog so
    // PreviewReport can return. The asserts below check what was recorded.
    ModalDialog<QPrintPreviewDialog> preview([&](QPrintPreviewDialog *d) {
        title = d->windowTitle();
        auto *view = d->findChild<QPrintPreviewWidget *>();
        QVERIFY(view);
        pages = view->pageCount();
        d->reject();
    });
    PreviewReport(nullptr, report("preview"), deals(30));
    QVERIFY(preview.verify());
    QCOMPARE(title, QStringLiteral("买受人结算单"));
    // 30 rows at 24 band lines per page need two pages: rows 1–24 on the first, rows 25–30 on the
    // second.
    QCOMPARE(pages, 2);
    QVERIFY(MsgBox::shown().isEmpty());
}

void TestReportPreview::printOutputGoesToThePrintDialog()
{
    const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    ModalDialog<QPrintDialog> dialog([&](QPrintDialog *d) {
        // The operator chooses printing to a file (no printer is set up here).
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers && printers->count() > 0);
        printers->setCurrentIndex(printers->count() - 1);
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(name);
        // Naming the output file gives the PDF that pdftotext reads below; accept() then runs the
        // print.
        name->setText(pdf);
        d->accept();
    });
    PreviewReport(nullptr, report("print"), deals(2));
    QVERIFY(dialog.verify());
    QVERIFY(MsgBox::shown().isEmpty());
    QProcess p;
    // pdftotext with -layout and "-" as the output writes the PDF's text to standard output, which
    // is read once the process ends or 30 seconds pass.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("B002")), qPrintable(text));
    // The second row's TotalB of 2001.0 passed through the column format #,##0.00 gives 2,001.00.
    QVERIFY(text.contains(QStringLiteral("2,001.00")));
    // pdftotext ends each page with a form feed, so exactly one means both rows were printed on a
    // single page.
    QCOMPARE(text.count(u'\f'), 1);
}

QTEST_MAIN(TestReportPreview)
#include "tst_gui_reportpreview.moc"
