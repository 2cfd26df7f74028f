// The settlement report templates and their engine: reading templates (good,
// damaged, GBK, hostile), the four shipped templates rendered to PDF and read
// back with pdftotext, paging, and the fuzzer's corpus.
#include "CorpusRows.h"
#include "app/Capitals.h"
#include "app/GridColumn.h"
#include "documents/ReportTemplate.h"

#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both folders come from path macros defined at build time; the trailing slash lets file names be
// appended directly.
const QString kShipped = QStringLiteral(QUILLON_ASSETS_DIR "/BasicExcel/");
const QString kData = QStringLiteral(QUILLON_TEST_DATA "/report/");

// The CJK fonts map some characters to radicals of the supplement block,
// which normalisation leaves alone.
QString withoutRadicals(QString s)
{
    static const QString from = QStringLiteral("⻘⻚⻆⻓⻔⻋⻅⻢⻛⻜⻝⻩⻬⻰⻳⻮⻉");
    static const QString to = QStringLiteral("青页角长门车见马风飞食黄齐龙龟齿贝");
    // Each character found in from is replaced by the one at the same index in to, so the two
    // strings must keep the same length and order.
    for (QChar &c : s) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return s;
}

// Text of every page of a PDF file as pdftotext lays it out. The CJK fonts
// map some characters to their Kangxi radicals; compatibility normalisation
// brings them back (and makes full-width punctuation plain).
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    // -layout keeps the columns of one row on one text line, which lineWith relies on; "-" sends
    // the text to standard output.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A run longer than 30 seconds or a failing exit gives an empty list, which the callers see as
    // zero pages.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so splitting on it gives one string per page.
    QStringList pages =
        withoutRadicals(QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC))
            .split(u'\f');
    // The form feed after the last page leaves an empty last piece, which is dropped so the list
    // size equals the page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString squeezed(QString s)
{
    // Removing all whitespace lets texts compare equal however the layout spaced them, e.g. "第 1
    // 页" matches "第1页".
    s = s.normalized(QString::NormalizationForm_KC);
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The line of the page that holds the text, or empty.
QString lineWith(const QString &page, const QString &text)
{
    // Returns the first matching line only; callers search for codes that appear once per page.
    for (const QString &line : page.split(u'\n')) {
        if (line.contains(text))
            return line;
    }
    return {};
}

const QStringList kFields = {QStringLiteral("DvpName"),      QStringLiteral("ResCode"),   QStringLiteral("ResName"),
                             QStringLiteral("TotalB"),       QStringLiteral("OcrTime"),   QStringLiteral("DVPCustTotal"),
                             QStringLiteral("PRVCustTotal"), QStringLiteral("BXCust"),    QStringLiteral("TLCust"),
                             QStringLiteral("OtherCust"),    QStringLiteral("TotalA"),    QStringLiteral("Unit"),
                             QStringLiteral("BillID"),       QStringLiteral("HPCode")};

// A deal-list row as the settlement windows hand it: the named values set,
// every other field NULL.
QSqlRecord dealRow(const QVariantMap &values)
{
    QSqlRecord r;
    for (const QString &f : kFields) {
        // A name containing "Total" or ending in "Cust" makes a Double field, e.g. DVPCustTotal
        // and BXCust; ResCode, OcrTime and the rest are strings.
        const bool number = f.contains(QLatin1String("Total")) || f.endsWith(QLatin1String("Cust"));
        r.append(QSqlField(f, QMetaType(number ? QMetaType::Double : QMetaType::QString)));
    }
    // Fields not named in values keep no value, which is how an empty padding row is made.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        r.setValue(it.key(), it.value());
    return r;
}

QList<QSqlRecord> padded(QList<QSqlRecord> rows, int lines)
{
    // Only adds rows and never drops any: 2 deals padded to 24 lines get 22 empty rows after them.
    while (rows.size() < lines)
        rows.append(dealRow({}));
    return rows;
}

// Two deals of one buyer with fen amounts; 555,000.00 yuan in all.
QList<QSqlRecord> buyerDeals()
{
    // In each row TotalA is TotalB plus DVPCustTotal: 500,000 + 45,000.45 = 545,000.45 and 4,500 +
    // 5,499.55 = 9,999.55, together 555,000.00.
    return {dealRow({{QStringLiteral("ResCode"), QStringLiteral("A001")},
                     {QStringLiteral("ResName"), QStringLiteral("清乾隆青花缠枝莲纹赏瓶")},
                     {QStringLiteral("TotalB"), 500000.0},
                     {QStringLiteral("DVPCustTotal"), 45000.45},
                     {QStringLiteral("TotalA"), 545000.45},
                     {QStringLiteral("BillID"), QStringLiteral("CJ20260001")},
                     {QStringLiteral("DvpName"), QStringLiteral("张三")},
                     {QStringLiteral("HPCode"), QStringLiteral("088")}}),
            dealRow({{QStringLiteral("ResCode"), QStringLiteral("A017")},
                     {QStringLiteral("ResName"), QStringLiteral("张大千 山水立轴")},
                     {QStringLiteral("TotalB"), 4500.0},
                     {QStringLiteral("DVPCustTotal"), 5499.55},
                     {QStringLiteral("TotalA"), 9999.55},
                     {QStringLiteral("BillID"), QStringLiteral("CJ20260002")},
                     {QStringLiteral("DvpName"), QStringLiteral("张三")},
                     {QStringLiteral("HPCode"), QStringLiteral("088")}})};
}

// Two deals of one consignor: 504,500.00 sold, 1,050.05 of fees off.
QList<QSqlRecord> sellerDeals()
{
    // In each row TotalA is TotalB less the four fees: 500,000 − 25,000 − 500.05 − 300 − 0 =
    // 474,199.95 and 4,500 − 225 − 0 − 150 − 75 = 4,050.00.
    return {dealRow({{QStringLiteral("ResCode"), QStringLiteral("A001")},
                     {QStringLiteral("ResName"), QStringLiteral("清乾隆青花缠枝莲纹赏瓶")},
                     {QStringLiteral("TotalB"), 500000.0},
                     {QStringLiteral("PRVCustTotal"), 25000.0},
                     {QStringLiteral("BXCust"), 500.05},
                     {QStringLiteral("TLCust"), 300.0},
                     {QStringLiteral("OtherCust"), 0.0},
                     {QStringLiteral("TotalA"), 474199.95},
                     {QStringLiteral("BillID"), QStringLiteral("CJ20260001")}}),
            dealRow({{QStringLiteral("ResCode"), QStringLiteral("A017")},
                     {QStringLiteral("ResName"), QStringLiteral("张大千 山水立轴")},
                     {QStringLiteral("TotalB"), 4500.0},
                     {QStringLiteral("PRVCustTotal"), 225.0},
                     {QStringLiteral("BXCust"), 0.0},
                     {QStringLiteral("TLCust"), 150.0},
                     {QStringLiteral("OtherCust"), 75.0},
                     {QStringLiteral("TotalA"), 4050.0},
                     {QStringLiteral("BillID"), QStringLiteral("CJ20260002")}})};
}

// The named texts as the settlement windows set them.
void fillBuyer(ReportTemplate &t)
{
    t.setText(QStringLiteral("Text3"), QStringLiteral("2026年春季艺术品拍卖会"));
    t.setText(QStringLiteral("Text5"), QStringLiteral("CJ20260001"));
    t.setText(QStringLiteral("Text9"), QStringLiteral("张三"));
    t.setText(QStringLiteral("Text25"), QStringLiteral("088"));
    t.setText(QStringLiteral("Text26"), QStringLiteral("2026-05-18"));
    // The texts agree with buyerDeals: 500,000 + 4,500 = 504,500.00 in Text14, 45,000.45 +
    // 5,499.55 = 50,500.00 in Text16, and their sum 555,000.00 in Text17 and, through
    // MoneyToCapitals, in Text24.
    t.setText(QStringLiteral("Text14"), QStringLiteral("504,500.00"));
    t.setText(QStringLiteral("Text16"), QStringLiteral("50,500.00"));
    t.setText(QStringLiteral("Text17"), QStringLiteral("555,000.00"));
    t.setText(QStringLiteral("Text24"), MoneyToCapitals(555000.0));
}

void fillSeller(ReportTemplate &t)
{
    t.setText(QStringLiteral("Text3"), QStringLiteral("2026年春季艺术品拍卖会"));
    t.setText(QStringLiteral("Text5"), QStringLiteral("CJ20260001"));
    t.setText(QStringLiteral("Text9"), QStringLiteral("李四"));
    t.setText(QStringLiteral("Text26"), QStringLiteral("2026-05-18"));
    t.setText(QStringLiteral("Text14"), QStringLiteral("504,500.00"));
    // Text16 is 25,000 + 225 = 25,225.00, Text30 is 300 + 150 = 450.00, and Text17 is 504,500 −
    // 25,225 − 500.05 − 450 − 75 = 478,249.95, the sum of the rows' TotalA.
    t.setText(QStringLiteral("Text16"), QStringLiteral("25,225.00"));
    t.setText(QStringLiteral("Text29"), QStringLiteral("500.05"));
    t.setText(QStringLiteral("Text30"), QStringLiteral("450.00"));
    t.setText(QStringLiteral("Text31"), QStringLiteral("75.00"));
    t.setText(QStringLiteral("Text17"), QStringLiteral("478,249.95"));
    t.setText(QStringLiteral("Text24"), MoneyToCapitals(478249.95));
}

// One named text and a three-line band with a single column; namedItems and unwritablePdf parse
// it.
const QByteArray kSmall = "<report title=\"t\"><page name=\"Report1.Page1\">"
                          "<text name=\"Text3\" x=\"10\" y=\"10\" w=\"50\" h=\"7\">公告</text>"
                          "<band lines=\"3\" y=\"40\"><column field=\"ResCode\" title=\"编码\" w=\"30\"/></band>"
                          "</page></report>";

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void damaged_data();
    void damaged();
    void loadMessages();
    void gbkFile();
    void namedItems();
    void hostileValuesStayOnThePaper_data();
    void hostileValuesStayOnThePaper();
    void shippedTemplates_data();
    void shippedTemplates();
    void morePagesThanOne();
    void cellFormats();
    void unwritablePdf();
    void corpus_data();
    void corpus();

private:
    // Holds the PDFs and files the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every PDF check reads the text back through pdftotext, so the whole run fails at once when
    // it cannot be found on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed");
}

void TestReport::damaged_data()
{
    QTest::addColumn<QByteArray>("xml");
    // The message must name where the damage is: a line number for XML errors, or "<report>" when
    // the root element is something else.
    QTest::addColumn<QString>("where");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("第 1 行");
    QTest::newRow("cut short") << QByteArray("<report>\n<page>\n<text name=\"Text3\">") << QStringLiteral("第 3 行");
    QTest::newRow("tags crossed") << QByteArray("<report>\n<page></report>\n</page>") << QStringLiteral("第 2 行");
    QTest::newRow("not a report") << QByteArray("<html><body/></html>") << QStringLiteral("<report>");
    QTest::newRow("binary") << QByteArray("\x00\x01\x02RAV\xff\xfe", 8) << QStringLiteral("第 1 行");
    QTest::newRow("junk after the report") << QByteArray("<report/>\n<report/>") << QStringLiteral("第 2 行");
}

void TestReport::damaged()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, where);
    QString error;
    QVERIFY(!ReportTemplate::parse(xml, &error));
    QVERIFY2(error.startsWith(QStringLiteral("报表文件已损坏（")), qPrintable(error));
    QVERIFY2(error.contains(where), qPrintable(error));
}

void TestReport::loadMessages()
{
    QString error;
    const QString missing = m_dir.filePath(QStringLiteral("BasicExcel/JS_A.xml"));
    QVERIFY(!ReportTemplate::load(missing, &error));
    // A missing file gives the not-found message with the full path.
    QCOMPARE(error, QStringLiteral("找不到报表文件：%1").arg(missing));

    const QString broken = m_dir.filePath(QStringLiteral("broken.xml"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report>\n  <page>\n    <text name=\"Text3\" x=\"1\"\n");
    f.close();
    QVERIFY(!ReportTemplate::load(broken, &error));
    // A file that exists but breaks off gives the damaged message with its path and a line number.
    QVERIFY2(error.startsWith(QStringLiteral("报表文件已损坏：%1（第 ").arg(broken)), qPrintable(error));

    // A damaged file renders nothing: the caller has no template to print.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("broken.pdf"))));

    // A folder in the file's place.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.xml")));
    // A folder at the path is reported as not found, not as damaged.
    QVERIFY(!ReportTemplate::load(m_dir.filePath(QStringLiteral("folder.xml")), &error));
    QVERIFY(error.startsWith(QStringLiteral("找不到报表文件：")));
}

// An operator's editor may save the file as GBK while the declaration still
// says UTF-8.
void TestReport::gbkFile()
{
    QString error;
    // The file declares UTF-8 but holds GBK bytes, and the title, a named text and a column title
    // must still read as the expected Chinese text.
    const auto t = ReportTemplate::load(kData + QStringLiteral("ok-gbk-declared-utf8.xml"), &error);
    QVERIFY2(t, qPrintable(error));
    QCOMPARE(t->title, QStringLiteral("买方结算单"));
    QCOMPARE(t->text(QStringLiteral("Text2")), QStringLiteral("买受人结算单"));
    QCOMPARE(t->band.columns.value(1).title, QStringLiteral("拍品名称"));
}

void TestReport::namedItems()
{
    auto t = ReportTemplate::parse(kSmall);
    QVERIFY(t);
    QVERIFY(t->hasItem(QStringLiteral("Text3")));
    QVERIFY(t->hasItem(QStringLiteral("text3"))); // names as the report engine matched them
    QVERIFY(!t->hasItem(QStringLiteral("Text25")));
    QVERIFY(t->setText(QStringLiteral("Text3"), QStringLiteral("秋季拍卖会")));
    QCOMPARE(t->text(QStringLiteral("Text3")), QStringLiteral("秋季拍卖会"));
    // A seller template carries no paddle: the caller skips it.
    QVERIFY(!t->setText(QStringLiteral("Text25"), QStringLiteral("088")));
    QCOMPARE(t->texts.size(), 1);
    QCOMPARE(t->pageName, QStringLiteral("Report1.Page1"));
    // kSmall names no output, so the parsed default is Preview.
    QCOMPARE(t->output, ReportTemplate::Output::Preview);
    // kSmall's band holds 3 lines: no rows still print one page, 3 rows fill it, and a fourth row
    // starts a second page.
    QCOMPARE(t->pageCount(0), 1);
    QCOMPARE(t->pageCount(3), 1);
    QCOMPARE(t->pageCount(4), 2);
}

void TestReport::hostileValuesStayOnThePaper_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Negative, huge and zero sizes and a line count near the int limit must all end up clamped
    // onto the paper.
    QTest::newRow("negative and huge boxes")
        << QByteArray("<report><page><text x=\"-50\" y=\"1e300\" w=\"-3\" h=\"99999\" size=\"-4\">x</text>"
                      "<rect x=\"200\" y=\"290\" w=\"500\" h=\"500\" width=\"80\"/>"
                      "<band x=\"-10\" y=\"-10\" rowHeight=\"0\" lines=\"2000000000\">"
                      "<column w=\"1e9\"/><column w=\"-5\"/></band></page></report>");
    // Unparsable numbers, NaN, infinities and unknown paper, orientation and output names must
    // still give a usable template.
    QTest::newRow("not numbers")
        << QByteArray("<report paper=\"Z9\" orientation=\"sideways\" output=\"fax\"><page>"
                      "<text x=\"nan\" y=\"inf\" w=\"abc\" h=\"\" size=\"1e999\" bold=\"maybe\">x</text>"
                      "<line x1=\"NaN\" y1=\"-inf\" x2=\"1e308\" y2=\"3\" width=\"-1\"/>"
                      "<band rowHeight=\"x\" lines=\"many\"><column/></band></page></report>");
    // A band starting near the bottom edge with tall rows cannot fit its 24 lines.
    QTest::newRow("band below the paper")
        << QByteArray("<report><page><band y=\"296\" rowHeight=\"50\" lines=\"24\"><column w=\"10\"/></band>"
                      "</page></report>");
    // Unknown elements are skipped, and only the first page is read, so the text named second on
    // the next page is absent.
    QTest::newRow("unknown elements everywhere")
        << QByteArray("<report><style/><page><script>alert(1)</script><text>ok<b>bold</b></text>"
                      "<band lines=\"2\"><row/><column field=\"ResCode\"/></band><band lines=\"9\"/></page>"
                      "<page><text name=\"second\"/></page></report>");
}

void TestReport::hostileValuesStayOnThePaper()
{
    QFETCH(QByteArray, xml);
    QString error;
    const auto t = ReportTemplate::parse(xml, &error);
    QVERIFY2(t, qPrintable(error));
    const QSizeF paper = t->paperMm();
    // Even with an unknown paper name the paper size stays above 100 on each side.
    QVERIFY(paper.width() > 100 && paper.height() > 100);
    // The 1e-9 slack lets an item clamped exactly to the edge pass despite rounding.
    auto onPaper = [&](const QRectF &r) {
        return r.left() >= 0 && r.top() >= 0 && r.right() <= paper.width() + 1e-9 &&
               r.bottom() <= paper.height() + 1e-9 && r.width() >= 0 && r.height() >= 0;
    };
    for (const ReportText &item : t->texts) {
        QVERIFY(onPaper(item.box));
        // Font sizes are kept between 4 and 72, and rect border widths at most 5.
        QVERIFY(item.size >= 4 && item.size <= 72);
    }
    for (const ReportRect &r : t->rects) {
        QVERIFY(onPaper(r.box));
        QVERIFY(r.width <= 5);
    }
    for (const ReportLine &l : t->lines)
        QVERIFY(onPaper(QRectF(l.line.p1(), l.line.p2()).normalized()));
    QVERIFY(!t->hasItem(QStringLiteral("second")));
    if (t->band.lines > 0) {
        const ReportBand &b = t->band;
        QVERIFY(b.rowHeight >= 2);
        QVERIFY(b.origin.x() + b.width() <= paper.width() + 1e-6);
        // A header counts as one more row; the band must end on the paper unless it has been cut
        // down to one line, which may still overrun.
        QVERIFY(b.origin.y() + (b.lines + (b.header ? 1 : 0)) * b.rowHeight <= paper.height() + 1e-6 ||
                b.lines == 1);
    }
    // And it renders.
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QPdfWriter writer(&out);
    writer.setPageLayout(t->pageLayout());
    // paintReport returns the number of pages it painted, which must equal pageCount for the same
    // three rows.
    QCOMPARE(paintReport(*t, padded({}, 3), &writer), t->pageCount(3));
}

void TestReport::shippedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("buyer");
    QTest::addColumn<bool>("form");
    QTest::addColumn<int>("lines");
    // The last column is the band's line count, which is also how many rows fill exactly one page.
    QTest::newRow("buyer statement") << QStringLiteral("JS_A.xml") << true << false << 24;
    QTest::newRow("buyer form") << QStringLiteral("JS_AT_1.xml") << true << true << 21;
    QTest::newRow("seller statement") << QStringLiteral("JS_B.xml") << false << false << 24;
    QTest::newRow("seller form") << QStringLiteral("JS_B_1.xml") << false << true << 22;
}

void TestReport::shippedTemplates()
{
    QFETCH(QString, file);
    QFETCH(bool, buyer);
    QFETCH(bool, form);
    QFETCH(int, lines);
    QString error;
    auto t = ReportTemplate::load(kShipped + file, &error);
    QVERIFY2(t, qPrintable(error));
    QCOMPARE(t->pageName, QStringLiteral("Report1.Page1"));
    QCOMPARE(t->band.lines, lines);
    // Only the statements have a header row and a grid.
    QCOMPARE(t->band.header, !form);
    QCOMPARE(t->band.grid, !form);
    QStringList named = {QStringLiteral("Text3"),  QStringLiteral("Text5"),  QStringLiteral("Text9"),
                         QStringLiteral("Text26"), QStringLiteral("Text14"), QStringLiteral("Text16"),
                         QStringLiteral("Text17"), QStringLiteral("Text24")};
    // Buyer templates also name Text25; seller templates name the fee texts Text29 to Text31
    // instead and have no Text25.
    named << (buyer ? QStringList{QStringLiteral("Text25")}
                    : QStringList{QStringLiteral("Text29"), QStringLiteral("Text30"), QStringLiteral("Text31")});
    for (const QString &n : named)
        QVERIFY2(t->hasItem(n), qPrintable(n));
    QCOMPARE(t->hasItem(QStringLiteral("Text25")), buyer);
    // The total in capitals stays as the template has it for a total of 0.
    QCOMPARE(t->text(QStringLiteral("Text24")), QStringLiteral("零元整"));

    buyer ? fillBuyer(*t) : fillSeller(*t);
    // Padding to the band's line count keeps the output at exactly one page.
    const QList<QSqlRecord> rows = padded(buyer ? buyerDeals() : sellerDeals(), lines);
    // The PDFs go to a fixed folder outside m_dir so they outlast the run; the old file is removed
    // first so it cannot satisfy the checks.
    QDir().mkpath(QStringLiteral("/tmp/report-pdfs"));
    const QString pdf = QStringLiteral("/tmp/report-pdfs/") + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf");
    QFile::remove(pdf);
    QVERIFY2(printReportToPdf(*t, rows, pdf, &error), qPrintable(error));
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    const QString flat = squeezed(page);

    // The values the program sets.
    for (const QString &n : named)
        QVERIFY2(flat.contains(squeezed(t->text(n))), qPrintable(n + QLatin1Char('=') + t->text(n)));
    // The total in capitals must appear: for 555,000.00 on the buyer side and 478,249.95 on the
    // seller side.
    QVERIFY(flat.contains(buyer ? QStringLiteral("伍拾伍万伍仟元整") : QStringLiteral("肆拾柒万捌仟贰佰肆拾玖元零玖角伍分整")));
    // Each deal on one line of the band, its amounts to the fen.
    const QString first = lineWith(page, QStringLiteral("A001"));
    const QString second = lineWith(page, QStringLiteral("A017"));
    QVERIFY2(squeezed(first).contains(QStringLiteral("清乾隆青花缠枝莲纹赏瓶")), qPrintable(first));
    if (buyer) {
        // Amounts print with thousands separators and two decimals, down to the fen.
        for (const QString &v : {QStringLiteral("500,000.00"), QStringLiteral("45,000.45"), QStringLiteral("545,000.45")})
            QVERIFY2(first.contains(v), qPrintable(first + QLatin1String(" lacks ") + v));
        for (const QString &v : {QStringLiteral("4,500.00"), QStringLiteral("5,499.55"), QStringLiteral("9,999.55")})
            QVERIFY2(second.contains(v), qPrintable(second + QLatin1String(" lacks ") + v));
    } else {
        for (const QString &v : {QStringLiteral("500,000.00"), QStringLiteral("25,000.00"), QStringLiteral("500.05"),
                                 QStringLiteral("300.00"), QStringLiteral("474,199.95")})
            QVERIFY2(first.contains(v), qPrintable(first + QLatin1String(" lacks ") + v));
        for (const QString &v : {QStringLiteral("4,500.00"), QStringLiteral("225.00"), QStringLiteral("150.00"),
                                 QStringLiteral("75.00"), QStringLiteral("4,050.00")})
            QVERIFY2(second.contains(v), qPrintable(second + QLatin1String(" lacks ") + v));
    }
    // The statement prints its own frame and captions; the form only values.
    const QStringList captions = {QStringLiteral("公告:"), QStringLiteral("拍品编码"), QStringLiteral("合计"),
                                  QStringLiteral("大写金额"), QStringLiteral("经办人:"),
                                  buyer ? QStringLiteral("买受人签字:") : QStringLiteral("委托人签字:"),
                                  buyer ? QStringLiteral("拍卖成交结算单(买受人)") : QStringLiteral("拍卖成交结算单(委托人)")};
    // Each caption is present on a statement and absent from a form.
    for (const QString &c : captions)
        QVERIFY2(flat.contains(c) == !form, qPrintable(c));
}

// A long list continues on a second page that repeats the fixed items.
void TestReport::morePagesThanOne()
{
    QString error;
    auto t = ReportTemplate::load(kShipped + QStringLiteral("JS_A.xml"), &error);
    QVERIFY2(t, qPrintable(error));
    fillBuyer(*t);
    QList<QSqlRecord> rows;
    // Thirty rows against the 24-line band: B001 to B024 fill page one and B025 to B030 go to page
    // two.
    for (int i = 1; i <= 30; ++i) {
        // arg(i, 3, 10, '0') pads to three digits, so the codes run from B001 to B030.
        rows.append(dealRow({{QStringLiteral("ResCode"), QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'))},
                             {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(i)},
                             {QStringLiteral("TotalB"), 1000.0 * i},
                             {QStringLiteral("DVPCustTotal"), 100.01 * i},
                             {QStringLiteral("TotalA"), 1100.01 * i}}));
    }
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY2(printReportToPdf(*t, rows, pdf, &error), qPrintable(error));
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(QStringLiteral("B024")));
    QVERIFY(!pages[0].contains(QStringLiteral("B025")));
    QVERIFY(pages[1].contains(QStringLiteral("B025")));
    QVERIFY(pages[1].contains(QStringLiteral("B030")));
    // Row 30 has TotalA 1100.01 × 30 = 33,000.30.
    QVERIFY(lineWith(pages[1], QStringLiteral("B030")).contains(QStringLiteral("33,000.30")));
    // Page two holds only the rows that did not fit on page one.
    QVERIFY(!pages[1].contains(QStringLiteral("B001 ")));
    // Fixed items, the auction title and the heading among them, repeat on every page.
    for (const QString &p : pages) {
        QVERIFY(squeezed(p).contains(QStringLiteral("2026年春季艺术品拍卖会")));
        QVERIFY(squeezed(p).contains(QStringLiteral("拍卖成交结算单(买受人)")));
    }
    // Each page is numbered against the total of 2.
    QVERIFY(squeezed(pages[0]).contains(QStringLiteral("第1页共2页")));
    QVERIFY(squeezed(pages[1]).contains(QStringLiteral("第2页共2页")));
}

void TestReport::cellFormats()
{
    // The field names ocrtime and TOTALB differ in letter case from OcrTime and TotalB but must
    // still find them; NoSuchField matches no field.
    const QByteArray xml = "<report><page><band x=\"10\" y=\"20\" lines=\"5\" header=\"false\">"
                           "<column field=\"ocrtime\" w=\"40\" format=\"yyyy-MM-dd\"/>"
                           "<column field=\"TOTALB\" w=\"40\" format=\"0.00\"/>"
                           "<column field=\"Unit\" w=\"20\"/>"
                           "<column field=\"NoSuchField\" w=\"20\" format=\"0.00\"/>"
                           "</band></page></report>";
    auto t = ReportTemplate::parse(xml);
    QVERIFY(t);
    QSqlRecord row = dealRow({{QStringLiteral("OcrTime"), QStringLiteral("2026-05-18T14:30:00")},
                              {QStringLiteral("TotalB"), 1234.005},
                              {QStringLiteral("Unit"), QStringLiteral("件")}});
    const QString pdf = m_dir.filePath(QStringLiteral("formats.pdf"));
    QVERIFY(printReportToPdf(*t, {row}, pdf));
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    // The yyyy-MM-dd format drops the time of day, 1234.005 with "0.00" must print as 1234.01, and
    // Unit, with no format, prints as stored.
    const QString line = lineWith(pages[0], QStringLiteral("2026-05-18"));
    QVERIFY2(!line.contains(QStringLiteral("14:30")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("1234.01")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("件")), qPrintable(line));
}

void TestReport::unwritablePdf()
{
    auto t = ReportTemplate::parse(kSmall);
    QVERIFY(t);
    QString error;
    // The folder does not exist, so writing fails, and the message names only the file name.
    QVERIFY(!printReportToPdf(*t, {}, m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")), &error));
    QCOMPARE(error, QStringLiteral("无法写入文件 x.pdf"));
    // With no paint device paintReport returns a negative count instead of a number of pages.
    QVERIFY(paintReport(*t, {}, nullptr, &error) < 0);
}

void TestReport::corpus_data()
{
    QTest::addColumn<QString>("path");
    // addCorpusRows fills the path column of this data table.
    addCorpusRows("report", 1);
}

// Whatever the bytes: a template or a message, never a crash; a template
// stays within its limits and prints.
void TestReport::corpus()
{
    QFETCH(QString, path);
    QString error;
    const auto t = ReportTemplate::load(path, &error);
    const QString name = QFileInfo(path).fileName();
    // Files named ok- must load and bad- files must fail; any other file may do either, but a
    // failure must carry the damaged-file message.
    if (name.startsWith(QLatin1String("ok-")))
        QVERIFY2(t, qPrintable(error));
    if (name.startsWith(QLatin1String("bad-")))
        QVERIFY(!t);
    if (!t) {
        QVERIFY(error.startsWith(QStringLiteral("报表文件已损坏：")));
        return;
    }
    // A parsed template stays within the item, column and line limits ReportTemplate declares.
    QVERIFY(t->texts.size() + t->lines.size() + t->rects.size() <= ReportTemplate::kMaxItems);
    QVERIFY(t->band.columns.size() <= ReportTemplate::kMaxColumns);
    QVERIFY(t->band.lines <= ReportTemplate::kMaxLines);
    // Nothing outside the template is read into it.
    for (const ReportText &item : t->texts)
        QVERIFY(!item.text.contains(QLatin1String("root:")));
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QPdfWriter writer(&out);
    writer.setPageLayout(t->pageLayout());
    // The two buyer deals padded to 3 rows must print on as many pages as pageCount(3) predicts.
    QCOMPARE(paintReport(*t, padded(buyerDeals(), 3), &writer), t->pageCount(3));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
