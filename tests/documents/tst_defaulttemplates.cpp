// The templates a new database ships, filled from a real database as the
// document windows fill them and printed to PDF: every placeholder they hold
// is one their document fills, and the printed page shows every value.
#include "TestDb.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "db/DefaultTemplates.h"
#include "documents/DocGenerator.h"
#include "documents/DocValues.h"
#include "documents/DocumentPrint.h"
#include "documents/RichDocument.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// The placeholder names a template holds, each once, in order.
QStringList placeholderNames(const QString &html)
{
    QStringList names;
    // Templates are stored as HTML, so the brackets around a name appear escaped. The lazy match
    // keeps neighbours apart: in "[&lt;A&gt;]x[&lt;B&gt;]" it captures "A" and "B", not one span
    // from A to B.
    static const QRegularExpression re(QStringLiteral("\\[&lt;(.+?)&gt;\\]"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Repeats are skipped, keeping the order of first appearance.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// Text as compared: without blanks and line breaks, and in compatibility
// form, since the extracted text may give a CJK character as its radical
// ("⽤" for "用").
QString flattened(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Whitespace is stripped after normalizing, because the text extracted with -layout pads
    // columns with spaces and breaks long lines, which would split a value that wraps.
    return text.normalized(QString::NormalizationForm_KC).remove(blanks);
}

// Whether the printed text holds the value. Characters of the CJK radicals
// supplement have no compatibility form; where the text has one, any CJK
// character of the value matches it.
bool printedHolds(const QString &flatText, const QString &value)
{
    static const QRegularExpression radicals(QStringLiteral("[\\x{2E80}-\\x{2EFF}]"));
    QString text = flatText;
    text.replace(radicals, QStringLiteral("\u0001"));
    QString pattern;
    for (const QChar ch : flattened(value)) {
        // Escaping each character makes punctuation in values, such as "." or "(", match
        // literally.
        const QString escaped = QRegularExpression::escape(QString(ch));
        pattern += ch.unicode() >= 0x2E80 ? QStringLiteral("(?:") + escaped + QStringLiteral("|\u0001)") : escaped;
    }
    return QRegularExpression(pattern).match(text).hasMatch();
}

// Runs a tool and waits at most 60 seconds. A timeout, a crash or a non-zero exit logs the tool's
// stderr and returns false. Stdout is read as UTF-8 only when out is given.
bool run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

} // namespace

// initTestCase and cleanupTestCase run once for the whole class, so the database, clock,
// parameters, sale and people rows are shared by every data row. Each data row adds its own lot,
// registration, bid and deal through valuesFor.
class TestDefaultTemplates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void printsEveryValue_data();
    void printsEveryValue();

private:
    PlaceholderValues valuesFor(int useType, bool lotInYuan);

    TDM m_dm;
    TestDb m_db;
    // Holds the PDFs and page images of all data rows, named by useType and money unit so they do
    // not overwrite each other.
    QTemporaryDir m_out;
    // IDs of the shared sale, buyer and consignor rows, -1 until initTestCase inserts them and
    // checks they are above zero.
    int m_pub = -1;
    int m_buyer = -1;
    int m_consignor = -1;
    // Raised on each valuesFor call, so bill IDs and paddle numbers differ between data rows in
    // the same database.
    int m_serial = 0;
};

void TestDefaultTemplates::initTestCase()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    QVERIFY(m_out.isValid());
    // Pins the time Clock reports, so every run fills date values the same way. cleanupTestCase
    // passes a null QDateTime back.
    Clock::setNow(QDateTime(QDate(2026, 5, 8), QTime(10, 15)));
    // Para() returns a reference, so these assignments change the process-wide parameters until
    // cleanupTestCase assigns a default SysParams back.
    SysParams &p = Para();
    p.entName = QStringLiteral("江城拍卖有限公司");
    p.entAddress = QStringLiteral("江城市中山路1号");
    p.bankName = QStringLiteral("江城银行中山路支行");
    p.bankNo = QStringLiteral("6222000011112222");
    p.orderCity = QStringLiteral("江城市");
    p.orderCitySmp = QStringLiteral("江城");
    m_pub = m_dm.insert(QStringLiteral("TPubMain"),
                        {{QStringLiteral("PubCode"), QStringLiteral("JC2026-05")},
                         {QStringLiteral("PubTitle"), QStringLiteral("五月土地使用权拍卖")},
                         {QStringLiteral("PubDate"), QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
                         {QStringLiteral("SaleDate"), QDateTime(QDate(2026, 5, 8), QTime(9, 30))},
                         {QStringLiteral("SaleAddress"), QStringLiteral("市民中心三楼拍卖厅")}});
    // The UserType-0 row becomes the registrant and deal party (DvpID); the UserType-1 row becomes
    // the lot's ProvID.
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                   {QStringLiteral("Name"), QStringLiteral("张三置业有限公司")},
                                                   {QStringLiteral("Address"), QStringLiteral("江城市解放路8号")}});
    m_consignor = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 1},
                                                       {QStringLiteral("Name"), QStringLiteral("江城市国土资源局")}});
    QVERIFY(m_pub > 0 && m_buyer > 0 && m_consignor > 0);
}

void TestDefaultTemplates::cleanupTestCase()
{
    Clock::setNow(QDateTime());
    Para() = SysParams();
    m_db.tearDown();
}

// A lot with its deal, its winning bid and the buyer's registration, and the
// value list of the document of this kind.
PlaceholderValues TestDefaultTemplates::valuesFor(int useType, bool lotInYuan)
{
    // MoneyUnit is 1 when lotInYuan is set and 0 otherwise, so the same template is printed under
    // both money units.
    const int lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("PMSort"), 3},
                                                         {QStringLiteral("ResCode"), QStringLiteral("JC-003")},
                                                         {QStringLiteral("ResName"), QStringLiteral("江北新区12号地块")},
                                                         {QStringLiteral("ProvID"), m_consignor},
                                                         {QStringLiteral("ResType"), 0},
                                                         {QStringLiteral("PriceStyle"), 0},
                                                         {QStringLiteral("Qty"), 100.0},
                                                         {QStringLiteral("Unit"), QStringLiteral("亩")},
                                                         {QStringLiteral("MoneyStart"), 400.0},
                                                         {QStringLiteral("MoneyStep"), 10.0},
                                                         {QStringLiteral("ErnMoney"), 30.0},
                                                         {QStringLiteral("MoneyUnit"), lotInYuan ? 1 : 0}});
    ++m_serial;
    // The first call gives paddle 18, the next 19. The same number goes into the registration, the
    // bid and the deal so that they refer to one another.
    const int paddle = 17 + m_serial;
    const int reg = m_dm.insert(QStringLiteral("TRegisterMain"),
                                {{QStringLiteral("BillID"), QStringLiteral("BM202605-%1").arg(m_serial)},
                                 {QStringLiteral("DvpID"), m_buyer},
                                 {QStringLiteral("PubID"), m_pub},
                                 {QStringLiteral("HPCode"), paddle},
                                 {QStringLiteral("EarnestMoney"), 20.0}});
    m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), reg},
                                                       {QStringLiteral("ResID"), lot},
                                                       {QStringLiteral("ResCode"), QStringLiteral("JC-003")},
                                                       {QStringLiteral("ResName"), QStringLiteral("江北新区12号地块")}});
    const int bid = m_dm.insert(QStringLiteral("TSaleDetailed"), {{QStringLiteral("PubID"), m_pub},
                                                                  {QStringLiteral("ResID"), lot},
                                                                  {QStringLiteral("PMSort"), 3},
                                                                  {QStringLiteral("HPCode"), paddle},
                                                                  {QStringLiteral("Total"), 520.0},
                                                                  {QStringLiteral("Price"), 5.2},
                                                                  {QStringLiteral("JDJG"), QStringLiteral("江城市公证处")},
                                                                  {QStringLiteral("JDR"), QStringLiteral("赵监督")},
                                                                  {QStringLiteral("PMZC"), QStringLiteral("钱会长")},
                                                                  {QStringLiteral("ZCR"), QStringLiteral("孙拍卖师")}});
    // The amounts agree: Price 5.2 × Qty 100 = Total 520. DVPCustTotal 182000 is 520 × 0.035 ×
    // 10000, and PRVCustTotal 52000 is 520 × 0.01 × 10000.
    const int deal = m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("CJ2026-%1").arg(m_serial)},
                                                                  {QStringLiteral("PubID"), m_pub},
                                                                  {QStringLiteral("PMSort"), 3},
                                                                  {QStringLiteral("ResID"), lot},
                                                                  {QStringLiteral("ResCode"), QStringLiteral("JC-003")},
                                                                  {QStringLiteral("SaleType"), 1},
                                                                  {QStringLiteral("DvpID"), m_buyer},
                                                                  {QStringLiteral("HpCode"), paddle},
                                                                  {QStringLiteral("Qty"), 100.0},
                                                                  {QStringLiteral("Price"), 5.2},
                                                                  {QStringLiteral("Total"), 520.0},
                                                                  {QStringLiteral("DVPCustRate"), 0.035},
                                                                  {QStringLiteral("DVPCustTotal"), 182000.0},
                                                                  {QStringLiteral("PRVCustRate"), 0.01},
                                                                  {QStringLiteral("PRVCustTotal"), 52000.0}});
    // A failed insert yields an empty value list, which printsEveryValue rejects at once.
    if (lot <= 0 || reg <= 0 || bid <= 0 || deal <= 0)
        return {};
    std::optional<PlaceholderValues> values;
    // useType chooses the value builder and the row it starts from: 0 takes the bid, 1 the deal
    // with a fixed date, 2 the registration with an address, and any other value the deal with the
    // buyer as payer. A builder returning nothing gives an empty list.
    switch (useType) {
    case 0: values = DocValues::highestBidConfirmation(m_dm, bid); break;
    case 1: values = DocValues::dealConfirmation(m_dm, deal, QDate(2026, 5, 18)); break;
    case 2: values = DocValues::qualificationNotice(m_dm, reg, QStringLiteral("市民中心三楼拍卖厅")); break;
    default: values = DocValues::serviceFeeBill(m_dm, deal, DocValues::FeePayer::Buyer); break;
    }
    return values.value_or(PlaceholderValues{});
}

void TestDefaultTemplates::printsEveryValue_data()
{
    QTest::addColumn<int>("useType");
    QTest::addColumn<bool>("lotInYuan");
    QTest::newRow("highest bid") << 0 << false;
    QTest::newRow("highest bid, yuan") << 0 << true;
    QTest::newRow("deal") << 1 << false;
    QTest::newRow("deal, yuan") << 1 << true;
    QTest::newRow("qualification notice") << 2 << false;
    QTest::newRow("service fee bill") << 3 << false;
}

void TestDefaultTemplates::printsEveryValue()
{
    QFETCH(int, useType);
    QFETCH(bool, lotInYuan);
    const QList<DefaultTemplates::Template> all = DefaultTemplates::all();
    // The templates are indexed by useType, and matching t.useType confirms that the index is the
    // kind.
    QCOMPARE(all.size(), 4);
    const DefaultTemplates::Template &t = all.at(useType);
    QCOMPARE(t.useType, useType);

    const PlaceholderValues values = valuesFor(useType, lotInYuan);
    QVERIFY(!values.isEmpty());
    const QStringList names = placeholderNames(t.html);
    // Requiring at least eight distinct placeholders catches a template that has lost most of its
    // fields.
    QVERIFY(names.size() >= 8);
    // Only placeholders the document fills, and no value left blank.
    for (const QString &name : names) {
        const QString value = Placeholders::valueOf(values, Placeholders::key(name));
        // A null value means the document's list has no entry for that name; a blank-only value
        // counts as empty.
        QVERIFY2(!value.isNull(), qPrintable(QStringLiteral("not filled: ") + name));
        QVERIFY2(!value.trimmed().isEmpty(), qPrintable(QStringLiteral("empty: ") + name));
    }

    QTextDocument doc;
    // The placeholders are filled into the HTML, loaded into a QTextDocument and printed. On
    // failure, printDocumentToPdf fills error for the message.
    RichDocument::load(doc, DocGenerator::generate(t.html, values));
    const QString pdf = m_out.filePath(QStringLiteral("%1-%2.pdf").arg(useType).arg(lotInYuan));
    QString error;
    QVERIFY2(printDocumentToPdf(doc, pdf, &error), qPrintable(error));

    // Page 1 as a picture: there, and not blank.
    const QString png = m_out.filePath(QStringLiteral("page-%1-%2").arg(useType).arg(lotInYuan));
    // Renders only page 1 at 50 dpi. -singlefile writes the name without a page suffix, which is
    // why ".png" alone is appended.
    QVERIFY(run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                 QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                 png}));
    QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // Counts pixels darker than mid-grey; more than 500 shows that text was drawn on the page.
    int ink = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    QVERIFY2(ink > 500, qPrintable(QStringLiteral("dark pixels: %1").arg(ink)));

    // The printed text: every value, no placeholder left.
    QString text;
    // -layout keeps the page's reading order, and "-" sends the UTF-8 text to stdout, which run
    // captures.
    QVERIFY(run(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")},
                &text));
    const QString flat = flattened(text);
    // The title heads the page.
    QVERIFY2(printedHolds(flat.left(t.name.size()), t.name),
             qPrintable(text));
    for (const QString &name : names) {
        const QString value = Placeholders::valueOf(values, Placeholders::key(name));
        QVERIFY2(printedHolds(flat, value), qPrintable(name + QStringLiteral(" = ") + value + QStringLiteral("\n") + text));
    }
    // Neither a raw nor an escaped bracket may survive, so no placeholder went unfilled and no
    // HTML escaping leaked into the print.
    QVERIFY2(!text.contains(QStringLiteral("[<")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("&lt;")));
}

QTEST_MAIN(TestDefaultTemplates)
#include "tst_defaulttemplates.moc"
