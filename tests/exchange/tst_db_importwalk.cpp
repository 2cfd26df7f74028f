// The operator's sale-preparation day, on both engines and with both workbook
// formats: the shipped templates filled in the way an office fills them in
// (several hundred rows of Chinese text, codes as text with leading zeros,
// numbers and dates), then consignors, bidders, lots with pictures, paddles
// and registrations imported in that order through the same calls the import
// windows make. Every record written is compared field by field with its
// sheet row, nothing else may be written, and every report lists exactly
// the rows that were skipped.
#include "TestDb.h"
#include "XlsxFixture.h"

#include "app/Clock.h"
#include "app/Pinyin.h"
#include "exchange/BasicExcel.h"
#include "exchange/LotImport.h"
#include "exchange/PartyImport.h"
#include "exchange/Workbook.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>
#include <set>


namespace {

using PartyImport::Kind;

// Drives a whole import day against a fresh test database for each workbook format. It seeds
// announcements, existing parties, lots, paddles, a registration and parameter sets, then builds
// sheets from the shipped templates' own headings with a fixed-seed generator and writes them as
// .xlsx or .xls. The consignor, bidder, lot, paddle and registration imports then run in that
// order, and each report and count is compared with lists built alongside the rows. Later imports
// lean on earlier ones: lots name imported consignors, and registrations name imported bidders and
// sheet paddles. Every table is then read back in ID or sort order and matched row by row, so any
// extra or missing record fails.
const QString kPub1 = QStringLiteral("2026-冬-01"); // the lots go here
// Second announcement. It already holds lot B7 and a registration with paddle 100, so sheet rows
// aimed at either are refused even though the lots go to the first announcement.
const QString kPub2 = QStringLiteral("2026-冬-02");
// Prefix the picture import puts before each copied file name. It is the digits of the time init
// fixes through Clock::setNow, so copies are expected at pictureFolder + kStamp + file name.
const QString kStamp = QStringLiteral("20261214093005");

// One sheet of a workbook to write: a double is a number, a QDateTime a
// date, anything else text (an empty text is an empty cell).
struct Book
{
    QString sheet;
    QStringList headings;
    // Each row holds its cells in the order of headings, one per heading.
    QList<QVariantList> rows;
    // writeBooks turns each of these into a column index, which is -1 if the heading is not in
    // headings.
    QStringList textHeadings; // formatted "@", as in the templates
};

// One book as .xlsx, the way the office saves the filled-in template: code
// columns formatted as text, dates with a date format.
bool writeXlsx(const QString &file, const Book &b)
{
    // Hands the book's fields to the XlsxFixture writer and passes on its success flag unchanged.
    return writeXlsxBook(file, b.sheet, b.headings, b.rows, b.textHeadings);
}

// Writes the books as .xlsx (libxlsxwriter) or .xls (the BIFF8 writer in
// make_walk_books.py), one workbook per book at files[i].
bool writeBooks(const QString &format, const QList<Book> &books, const QStringList &files, QString *error)
{
    // On the .xlsx path each book is written directly, so files must have at least as many entries
    // as books.
    if (format == QLatin1String("xlsx")) {
        for (qsizetype i = 0; i < books.size(); ++i) {
            if (!writeXlsx(files.at(i), books.at(i))) {
                *error = QStringLiteral("libxlsxwriter failed on ") + files.at(i);
                return false;
            }
        }
        return true;
    }
    // For .xls, every book becomes one JSON object, and all of them go in a single write to the
    // Python writer's standard input.
    QJsonArray all;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const Book &b = books.at(i);
        QJsonArray rows, textColumns;
        for (const QVariantList &row : b.rows) {
            QJsonArray cells;
            for (const QVariant &v : row) {
                // Cell encoding: doubles stay JSON numbers, and dates become an object holding
                // only the ISO date, so any time part is dropped. Empty text and invalid variants
                // become null, and everything else is sent as its string.
                if (v.typeId() == QMetaType::Double)
                    cells.append(v.toDouble());
                else if (v.typeId() == QMetaType::QDateTime)
                    cells.append(QJsonObject{{QStringLiteral("date"), v.toDateTime().date().toString(Qt::ISODate)}});
                else if (v.toString().isEmpty())
                    cells.append(QJsonValue::Null);
                else
                    cells.append(v.toString());
            }
            rows.append(cells);
        }
        for (const QString &h : b.textHeadings)
            textColumns.append(int(b.headings.indexOf(h)));
        all.append(QJsonObject{{QStringLiteral("file"), files.at(i)},
                               {QStringLiteral("sheet"), b.sheet},
                               {QStringLiteral("headings"), QJsonArray::fromStringList(b.headings)},
                               {QStringLiteral("text_columns"), textColumns},
                               {QStringLiteral("rows"), rows}});
    }
    QProcess py;
    // The script path is fixed at compile time from QUILLON_TEST_DATA, and python3 is looked up
    // when the test runs.
    py.start(QStringLiteral("python3"), {QStringLiteral(QUILLON_TEST_DATA "/../exchange/make_walk_books.py")});
    if (!py.waitForStarted()) {
        *error = QStringLiteral("python3 cannot be started");
        return false;
    }
    py.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    py.closeWriteChannel();
    // Waits up to 60 seconds. A timeout, a crash or a nonzero exit all fail, with whatever the
    // script wrote to standard error as the message.
    if (!py.waitForFinished(60000) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0) {
        *error = QString::fromUtf8(py.readAllStandardError());
        return false;
    }
    return true;
}

// Opens a workbook and reads the named sheet (the first when empty).
bool readBook(const QString &file, const QString &sheetName, SheetTable *out, QString *error)
{
    // Workbook::open picks the reader and fills error itself, so a null result just returns false.
    const std::unique_ptr<Workbook> book = Workbook::open(file, error);
    if (!book)
        return false;
    const QStringList names = book->sheetNames();
    // An empty sheetName selects the first sheet. On a workbook with no sheets names.value(0) is
    // empty, and the contains check below then fails.
    const QString name = sheetName.isEmpty() ? names.value(0) : sheetName;
    if (!names.contains(name)) {
        *error = QStringLiteral("no sheet %1 in %2").arg(name, names.join(QLatin1Char(',')));
        return false;
    }
    // readSheet fills out; callers take out->columns as the sheet's heading row.
    return book->readSheet(name, out, error);
}

// The headings of a shipped template, read from the file itself: the .xls
// as it ships in BasicExcel/, the .xlsx as setup writes it.
bool shippedHeadings(const QString &format, const QString &name, const QString &scratch, QStringList *out,
                     QString *error)
{
    // Default source is the .xls template as it ships under the assets directory.
    QString file = QStringLiteral(QUILLON_ASSETS_DIR "/BasicExcel/") + name + QStringLiteral(".xls");
    if (format == QLatin1String("xlsx")) {
        file = scratch + name + QStringLiteral(".xlsx");
        // For .xlsx the template is first generated into scratch, so the headings come from that
        // generated file and not from the shipped .xls.
        if (!BasicExcel::writeXlsx(name, file, error))
            return false;
    }
    SheetTable t;
    // The sheet is looked up as the template name followed by '$'. Only the heading row,
    // t.columns, is kept.
    if (!readBook(file, name + QLatin1Char('$'), &t, error))
        return false;
    *out = t.columns;
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so pictures in nested subfolders such as 细节/更多/ can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY2 in a void helper returns only from this helper on failure, but it records the
    // failure for the running test function.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A party as its sheet row gives it.
struct Party
{
    // Field order matches partyRow and the TBuy column check, so code, city and the rest line up
    // by position in both.
    QString code, name, city, address, postCode, bank, bankNo, homePage, linkName, sfCode, tel, mobile, email;
};

// A lot as its sheet row gives it (money as written in the sheet).
struct Lot
{
    QString code, name, consignor, priceStyle, unitWord, unit, size;
    // Money is in the sheet's unit: yuan when unitWord is 元, otherwise 万元. The database check
    // divides yuan amounts by 10000.
    double qty = 0, start = 0, step = 0, deposit = 0, limit = 0, weight = 0;
    // False leaves the sheet cell empty. The stored limit is then expected as 0, and the weight
    // parameter as an empty value.
    bool hasLimit = true, hasWeight = true;
    // Written as a QDateTime at midnight and expected back as an ISO date in the parameter row.
    QDate made;
};

struct Registration
{
    // billId is the value expected in the database. For rows whose bill cell is left blank, it is
    // the number the import must generate.
    QString billId, bidder, pubNo;
    double deposit = 0;
    // The paddle number as stored; the sheet cell may carry it as zero-padded text.
    int paddle = 0;
};

QString num(double v)
{
    // Renders a double the way the workbook layer turns numbers into text, so expected numeric
    // parameter values match that text form.
    return workbookNumberText(v);
}

} // namespace

class TestImportWalk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saleDay_data();
    void saleDay();
    void unknownAnnouncementRefusesSheet_data();
    void unknownAnnouncementRefusesSheet();

private:
    // Runs a scalar query through TDM and returns its text; counts and IDs are parsed from that
    // text.
    QString value(const QString &sql, const QVariantList &params = {}) { return m_dm.GetDataBySQL(sql, params); }
    int count(const QString &table) { return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    int partyId(const QString &name)
    {
        // MIN(ID) picks the first party with the name. Stored names are kept distinct in this
        // test, so this is the party a sheet row refers to.
        return value(QStringLiteral("SELECT MIN(ID) FROM TBuy WHERE Name = ?"), {name}).toInt();
    }

    // m_db owns the test database; m_dm is the data module that every import call receives.
    TestDb m_db;
    TDM m_dm;
    // IDs of the two announcements created in init; -1 before that.
    int m_pub1 = -1, m_pub2 = -1;
};

void TestImportWalk::init()
{
    // init runs before each test function and each data row, so every format starts from an empty
    // database.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Fixes the clock so generated bill numbers and the picture stamp kStamp are predictable.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    // Both announcement inserts must return positive IDs, or the test stops here.
    m_pub1 = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), kPub1}});
    m_pub2 = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), kPub2}});
    QVERIFY(m_pub1 > 0 && m_pub2 > 0);
}

void TestImportWalk::cleanup()
{
    // Puts the clock back to an invalid QDateTime before the database is torn down.
    Clock::setNow(QDateTime());
    m_db.tearDown();
}

void TestImportWalk::saleDay_data()
{
    QTest::addColumn<QString>("format");
    // Each row runs the whole day once, with that workbook format.
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
    QTest::newRow("xls") << QStringLiteral("xls");
}

void TestImportWalk::saleDay()
{
    QFETCH(QString, format);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Chinese folder names make the workbook readers and the picture scan work on non-ASCII paths.
    const QString root = tmp.path() + QLatin1Char('/');
    const QString office = root + QStringLiteral("办公室/");
    const QString lotFolder = root + QStringLiteral("拍品资料/");
    // scratch receives the .xlsx templates generated when headings are read.
    QVERIFY(QDir().mkpath(office) && QDir().mkpath(lotFolder) && QDir().mkpath(root + QStringLiteral("scratch")));
    QString error;

    // What the database holds before the day starts.
    const int oldConsignor = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("杭州文物商店")},
                                                                  {QStringLiteral("UserType"), 1}});
    // One consignor (UserType 1) and one bidder (UserType 0) that the sheets repeat by name. Both
    // sheet rows must be skipped as existing.
    const int oldBidder = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("王建国")},
                                                               {QStringLiteral("UserType"), 0}});
    QVERIFY(oldConsignor > 0 && oldBidder > 0);
    // Lot Z9 at sort 4 in the first announcement, so imported lots are numbered from 5. The lot
    // checks exclude it by its code.
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub1}, {QStringLiteral("PMSort"), 4},
                                                 {QStringLiteral("ResCode"), QStringLiteral("Z9")}}) > 0);
    QVERIFY(m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub2}, {QStringLiteral("PMSort"), 30},
                                                 {QStringLiteral("ResCode"), QStringLiteral("B7")}}) > 0);
    // Paddles 8, 9 and 100 exist already. The sheet's 8 is not counted again, and registrations
    // may still use 8 and 9.
    for (int hp : {8, 9, 100})
        QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}, {QStringLiteral("UseStu"), 1}}) > 0);
    // The existing bidder registered in the second announcement with paddle 100 and bill number
    // 0007 of the BM series. Generated bill numbers therefore continue at 0008, and paddle 100 is
    // taken in that announcement.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"),
                        {{QStringLiteral("BillID"), QStringLiteral("BM202612-0007")}, {QStringLiteral("PubID"), m_pub2},
                         {QStringLiteral("DvpID"), oldBidder}, {QStringLiteral("PubNo"), kPub2},
                         {QStringLiteral("HPCode"), 100}, {QStringLiteral("AllPP"), 1}})
            > 0);
    // The parameter sets: set 1 for every type without its own, set 2 for the lots' type.
    const int lotType = 5;
    // The first TExdPara row must get ID 1, because the general set's detail row below refers to
    // it by that number.
    QCOMPARE(m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 13}, {QStringLiteral("Title"), QStringLiteral("通用")}}), 1);
    const int paintSet = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), lotType},
                                                                  {QStringLiteral("Title"), QStringLiteral("字画")}});
    // Tuples are (set, SortIdx, name, PropertyType). By SortIdx the lot set runs 尺寸, 重量, 创作年代, 品相,
    // and types 0, 1 and 2 come back as 文本, 数值 and 日期 in TResPara. The general set's 说明 must not
    // reach any lot.
    const QList<std::tuple<int, int, QString, int>> props = {
        {1, 1, QStringLiteral("说明"), 0},         {paintSet, 1, QStringLiteral("尺寸"), 0},
        {paintSet, 3, QStringLiteral("创作年代"), 2}, {paintSet, 2, QStringLiteral("重量"), 1},
        {paintSet, 4, QStringLiteral("品相"), 0}};
    for (const auto &[set, sort, name, type] : props)
        QVERIFY(m_dm.insert(QStringLiteral("TExdParaDetail"), {{QStringLiteral("MainID"), set},
                                                                {QStringLiteral("SortIdx"), sort},
                                                                {QStringLiteral("PropertyName"), name},
                                                                {QStringLiteral("PropertyType"), type}}) > 0);

    // The headings, from the shipped templates themselves.
    std::map<QString, QStringList> headings;
    // headings[name] default-constructs the entry that shippedHeadings fills. For .xlsx each
    // template is written to scratch first.
    for (const QString &name : BasicExcel::templateNames())
        QVERIFY2(shippedHeadings(format, name, root + QStringLiteral("scratch/"), &headings[name], &error), qPrintable(error));
    // The lot template's headings must equal the key captions, because lotBook rows are laid out
    // in that caption order.
    QCOMPARE(headings[QStringLiteral("拍品表")], BasicExcel::lotKeyCaptions());

    // Fixed seed, so each format gets the same addresses, account numbers, prices, sizes and
    // random lot consignors. Draws happen in code order, so moving a bounded() call changes every
    // value after it.
    QRandomGenerator rng(20261214);
    const QStringList cities = {QStringLiteral("杭州"), QStringLiteral("宁波"), QStringLiteral("温州"), QStringLiteral("绍兴"),
                                QStringLiteral("湖州"), QStringLiteral("嘉兴"), QStringLiteral("金华"), QStringLiteral("衢州"),
                                QStringLiteral("舟山"), QStringLiteral("台州"), QStringLiteral("丽水"), QStringLiteral("上海"),
                                QStringLiteral("苏州"), QStringLiteral("南京")};
    const QStringList kinds = {QStringLiteral("文物商店"), QStringLiteral("艺术品有限公司"), QStringLiteral("拍卖行"),
                               QStringLiteral("收藏馆"), QStringLiteral("古玩城")};
    const QStringList surnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
                                  QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"),
                                  QStringLiteral("周"), QStringLiteral("吴"), QStringLiteral("徐"), QStringLiteral("孙")};
    const QStringList given = {QStringLiteral("建国"), QStringLiteral("秀英"), QStringLiteral("志强"), QStringLiteral("丽华"),
                               QStringLiteral("海涛"), QStringLiteral("晓明"), QStringLiteral("静怡"), QStringLiteral("国栋"),
                               QStringLiteral("美玲"), QStringLiteral("文博")};

    // ---- Consignors and bidders ----
    auto makeParty = [&](int i, const QString &name) {
        Party p;
        // Code is i + 1 zero-padded to six digits: i = 0 gives 000001 and bidder i = 100 gives
        // 000101. It survives only in a text column.
        p.code = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        p.name = name;
        p.city = cities.at(i % cities.size()) + QStringLiteral("市");
        p.address = p.city + QStringLiteral("解放路%1号%2室").arg(rng.bounded(1, 999)).arg(rng.bounded(101, 2999));
        p.postCode = QString::number(310000 + rng.bounded(0, 999));
        p.bank = QStringLiteral("中国工商银行%1分行").arg(cities.at(i % cities.size()));
        p.bankNo = QStringLiteral("6222%1%2").arg(rng.bounded(100000000, 999999999)).arg(rng.bounded(100000, 999999));
        // Every third party has no home page, which checks that empty cells come back as empty
        // text.
        p.homePage = i % 3 == 0 ? QString() : QStringLiteral("www.pm%1.cn").arg(i);
        p.linkName = surnames.at((i * 7) % surnames.size()) + given.at((i * 3) % given.size());
        // The ID number ends in X when i % 10 == 9, a value that cannot be read as a number.
        p.sfCode = QStringLiteral("3301021980%1%2").arg(rng.bounded(1000, 9999)).arg(i % 10 == 9 ? QStringLiteral("001X") : QStringLiteral("0012"));
        p.tel = QStringLiteral("0571-8%1").arg(rng.bounded(1000000, 9999999));
        p.mobile = QStringLiteral("13%1").arg(rng.bounded(100000000, 999999999));
        p.email = QStringLiteral("user%1@example.cn").arg(i);
        return p;
    };
    // The sheet row; every fifth post code typed as a number, as offices do.
    auto partyRow = [](const Party &p, int i) {
        // Post codes lie between 310000 and 310998, so a number cell has no leading zero to lose
        // and must read back as the same text.
        return QVariantList{p.code, p.name, p.city, p.address,
                            i % 5 == 0 ? QVariant(p.postCode.toDouble()) : QVariant(p.postCode), p.bank, p.bankNo,
                            p.homePage, p.linkName, p.sfCode, p.tel, p.mobile, p.email};
    };
    auto partyBook = [&](const QString &name, const QList<Party> &parties) {
        Book b{name, headings[name], {}, {}};
        // The template's column order is taken from the file; the row is
        // built in the order of the import's heading list.
        const QStringList order = PartyImport::requiredHeadings(name == QStringLiteral("委托人") ? Kind::Consignors : Kind::Bidders);
        for (qsizetype i = 0; i < parties.size(); ++i) {
            const QVariantList byHeading = partyRow(parties.at(i), int(i));
            QVariantList row;
            for (const QString &h : b.headings)
                row << byHeading.value(order.indexOf(h));
            b.rows << row;
        }
        // order.at(0) is the code column. These columns are written as text so that leading zeros
        // and long digit strings are kept.
        b.textHeadings = {order.at(0), QStringLiteral("邮政编码"), QStringLiteral("帐号"), QStringLiteral("身份证号"),
                          QStringLiteral("联系电话"), QStringLiteral("手机号码")};
        return b;
    };

    QList<Party> consignors;
    QStringList consignorLines;
    // Names are city i % 14 plus kind i / 14, which is distinct for every i below 70. i = 0 gives
    // the name that is already in the database.
    for (int i = 0; i < 59; ++i)
        consignors << makeParty(i, cities.at(i % cities.size()) + kinds.at(i / cities.size()));
    consignors << makeParty(59, consignors.at(5).name); // typed twice
    QCOMPARE(consignors.at(0).name, QStringLiteral("杭州文物商店")); // in the database already
    // Expected report: the existing name at row 1 and the repeat at row 60, in sheet order and
    // with the same wording. The other 58 rows are imported.
    for (int i : {0, 59})
        consignorLines << QStringLiteral("名称为：%1的委托人已经存在，该资料已经跳过！").arg(consignors.at(i).name);

    QList<Party> bidders;
    QStringList bidderLines;
    // Names are surname i % 12 plus given name i / 12, distinct for all 117 bidders; i = 0 is the
    // existing bidder.
    for (int i = 0; i < 117; ++i)
        bidders << makeParty(100 + i, surnames.at(i % surnames.size()) + given.at(i / surnames.size()));
    QCOMPARE(bidders.at(0).name, QStringLiteral("王建国")); // in the database already
    // The three inserts go in ascending position, so each lands at its stated index (40, then 80,
    // then 100). bidders.at(3) is still the original fourth bidder.
    bidders.insert(40, makeParty(300, consignors.at(7).name)); // a consignor's name
    bidders.insert(80, makeParty(301, QString()));             // a code without a name
    bidders.insert(100, makeParty(302, bidders.at(3).name));   // typed twice
    // Expected report in row order. The empty name cites its 1-based data row, 81. The existing,
    // consignor-held and repeated names are cited by name, because a consignor's name counts as
    // existing for a bidder too.
    for (qsizetype i = 0; i < bidders.size(); ++i) {
        const QString &name = bidders.at(i).name;
        if (name.isEmpty())
            bidderLines << QStringLiteral("第%1行 竞买人名称为空，该资料已经跳过！").arg(i + 1);
        else if (i == 0 || i == 40 || i == 100)
            bidderLines << QStringLiteral("名称为：%1的竞买人已经存在，该资料已经跳过！").arg(name);
    }
    QCOMPARE(bidders.size(), 120);

    // ---- Lots ----
    const QStringList dynasties = {QStringLiteral("清乾隆"), QStringLiteral("明宣德"), QStringLiteral("民国"),
                                   QStringLiteral("宋"), QStringLiteral("清康熙"), QStringLiteral("近现代")};
    const QStringList crafts = {QStringLiteral("粉彩"), QStringLiteral("青花"), QStringLiteral("斗彩"), QStringLiteral("珐琅彩"),
                                QStringLiteral("水墨"), QStringLiteral("描金"), QStringLiteral("剔红")};
    const QStringList objects = {QStringLiteral("花卉纹瓶"), QStringLiteral("山水立轴"), QStringLiteral("缠枝莲纹盘"),
                                 QStringLiteral("人物故事罐"), QStringLiteral("书法对联"), QStringLiteral("香炉"),
                                 QStringLiteral("笔筒"), QStringLiteral("花鸟册页"), QStringLiteral("砚台")};
    const QStringList newConsignors = {QStringLiteral("钱塘艺术品信托"), QStringLiteral("西泠旧藏"), QStringLiteral("私人藏家甲")};
    // Rows 0 (existing) and 59 (the repeat) are left out, because the consignor import does not
    // write them.
    QStringList importedConsignors; // the names the consignor import writes, in sheet order
    for (int i = 1; i < 59; ++i)
        importedConsignors << consignors.at(i).name;

    QList<Lot> lots;
    // 296 generated lots, with i starting at 1. The four refused rows are inserted later, giving
    // 300 sheet rows.
    for (int i = 1; i <= 296; ++i) {
        Lot l;
        // Every 37th lot gets an all-digit code padded to four places (37 gives 0037), which must
        // stay text.
        l.code = i % 37 == 0 ? QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) : QStringLiteral("A%1").arg(i);
        l.name = dynasties.at(i % dynasties.size()) + crafts.at(i % crafts.size()) + objects.at(i % objects.size())
                 + QStringLiteral("（附原装锦盒及旧题签，编%1）").arg(i);
        // Consignor by i % 10: none, one of three names that no party sheet holds (the lot import
        // must create them), the seeded consignor, or a random imported one.
        switch (i % 10) {
        case 0: break; // no consignor
        case 1: l.consignor = newConsignors.at((i / 10) % newConsignors.size()); break;
        case 2: l.consignor = QStringLiteral("杭州文物商店"); break;
        default: l.consignor = importedConsignors.at(rng.bounded(int(importedConsignors.size())));
        }
        l.priceStyle = i % 3 == 0 ? QStringLiteral("单价") : QStringLiteral("总价");
        l.unitWord = i % 4 == 0 ? QStringLiteral("元") : QStringLiteral("万元");
        l.unit = QStringList{QStringLiteral("件"), QStringLiteral("幅"), QStringLiteral("套")}.at(i % 3);
        l.qty = 1 + i % 5;
        const int k = rng.bounded(1, 60);
        // Start is a multiple of 5200 yuan or of 0.5 万元. For example, k = 3 with 元 gives 15600,
        // which is stored as 1.56 after division by 10000. Step, deposit and limit are fixed
        // fractions of the start.
        l.start = l.unitWord == QStringLiteral("元") ? k * 5200.0 : k * 0.5;
        l.step = l.start / 10;
        l.deposit = l.start / 5;
        // Every sixth lot has no limit.
        l.hasLimit = i % 6 != 0;
        l.limit = l.hasLimit ? l.start * 1.5 : 0;
        l.size = QStringLiteral("%1×%2cm").arg(rng.bounded(20, 200)).arg(rng.bounded(20, 200));
        l.hasWeight = i % 11 != 0;
        // Every eleventh lot has no weight; the others range from 0.5 to 2.0 in steps of 0.25,
        // following i % 7.
        l.weight = l.hasWeight ? 0.5 + (i % 7) * 0.25 : 0;
        // The month is at most 12 and the day at most 28, so each combination is a valid date.
        l.made = QDate(1901 + i % 120, 1 + i % 12, 1 + i % 28);
        lots << l;
    }
    // Rows the import must skip, and where they go in the sheet.
    auto skipLot = [&](qsizetype at, const QString &code) {
        // Copies the lot at position at, changes its code and inserts it there, which pushes the
        // original and every later row down by one.
        Lot l = lots.at(at);
        l.code = code;
        lots.insert(at, l);
    };
    skipLot(50, QStringLiteral("B7"));    // in another announcement already
    skipLot(120, QStringLiteral("A100")); // the sheet's own row 101 has it
    skipLot(200, QString());              // no code
    skipLot(250, QStringLiteral("A900")); // price to be negotiated
    // After the insert at 50, lot i = 100 (A100) sits at index 100, which is sheet row 101, ahead
    // of its copy at index 120.
    QCOMPARE(lots.at(100).code, QStringLiteral("A100"));
    // Indices of the refused rows in the final sheet. Report row numbers are index + 1, e.g. 201
    // for the empty code.
    const std::set<int> skippedLots = {50, 120, 200, 250};
    // Report order follows the sheet: rows 51, 121, 201 and 251.
    const QStringList lotLines = {QStringLiteral("编号为：B7的拍品已经存在，该拍品资料已经跳过！"),
                                  QStringLiteral("编号为：A100的拍品已经存在，该拍品资料已经跳过！"),
                                  QStringLiteral("第201行没有拍品编号，该行已经跳过！"),
                                  QStringLiteral("编号为：A900的拍品起拍价“面议”不是数值，该拍品资料已经跳过！")};

    Book lotBook{QStringLiteral("拍品表"), headings[QStringLiteral("拍品表")], {}, {}};
    // Parameter columns come after the key columns and are named after the properties, so
    // autoMapped finds them; 品相 gets no column.
    lotBook.headings << QStringLiteral("尺寸") << QStringLiteral("重量") << QStringLiteral("创作年代");
    // Only the code column is text; amounts and dates are typed cells.
    lotBook.textHeadings = {QStringLiteral("拍品编号")};
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const Lot &l = lots.at(i);
        // Row 250 carries the text 面议 as its start price, which is why A900 is refused. Empty
        // limit and weight cells follow hasLimit and hasWeight.
        lotBook.rows << QVariantList{l.code, l.name, l.consignor, l.priceStyle, l.unitWord, l.qty, l.unit,
                                     i == 250 ? QVariant(QStringLiteral("面议")) : QVariant(l.start), l.step, l.deposit,
                                     l.hasLimit ? QVariant(l.limit) : QVariant(QString()), l.size,
                                     l.hasWeight ? QVariant(l.weight) : QVariant(QString()),
                                     QDateTime(l.made, QTime(0, 0))};
    }

    // Pictures beside the lot workbook: code followed by the end of the
    // name or a separator, some in a subfolder, some for codes the import
    // does not write, prefixes of other codes (A1, A10, A100).
    const QStringList pictureFiles = {
        QStringLiteral("A1.jpg"),        QStringLiteral("A1-2.JPG"),     QStringLiteral("A1_3.jpg"),
        QStringLiteral("A10.jpg"),       QStringLiteral("A10-2.jpg"),    QStringLiteral("A100 (2).jpg"),
        QStringLiteral("a20.jpg"),       QStringLiteral("A2#背面.jpg"),  QStringLiteral("0037.jpg"),
        QStringLiteral("B7.jpg"),        QStringLiteral("A900.jpg"),     QStringLiteral("X99.jpg"),
        QStringLiteral("A5.png"),        QStringLiteral("A11说明.jpg"),   QStringLiteral("细节/A1-4.jpg"),
        QStringLiteral("细节/A1.jpg"),   QStringLiteral("细节/A3.jpg"),   QStringLiteral("细节/更多/A295-9.jpg")};
    // Each file's content ends with its own relative name, so the later byte comparison also
    // proves which source file was copied.
    for (const QString &f : pictureFiles)
        writeFile(lotFolder + f, "\xFF\xD8\xFF\xE0 " + f.toUtf8());
    // Per lot, its pictures in the order attached (source path inside the folder).
    const QList<QPair<QString, QStringList>> expectedPictures = {
        {QStringLiteral("A1"), {QStringLiteral("A1.jpg"), QStringLiteral("A1-2.JPG"), QStringLiteral("A1_3.jpg"), QStringLiteral("细节/A1-4.jpg")}},
        {QStringLiteral("A2"), {QStringLiteral("A2#背面.jpg")}},
        {QStringLiteral("A3"), {QStringLiteral("细节/A3.jpg")}},
        {QStringLiteral("A10"), {QStringLiteral("A10.jpg"), QStringLiteral("A10-2.jpg")}},
        {QStringLiteral("A20"), {QStringLiteral("a20.jpg")}},
        {QStringLiteral("0037"), {QStringLiteral("0037.jpg")}},
        {QStringLiteral("A100"), {QStringLiteral("A100 (2).jpg")}},
        {QStringLiteral("A295"), {QStringLiteral("细节/更多/A295-9.jpg")}}};

    // ---- Paddles ----
    Book paddleBook{QStringLiteral("号牌"), {QStringLiteral("序号"), QStringLiteral("广告牌编码")}, {}, {QStringLiteral("广告牌编码")}};
    // Expected THP content, built up as rows are added: the three seeded numbers, every valid
    // sheet number, and later the registration paddles from 510 up.
    std::set<int> paddles = {8, 9, 100};
    auto paddleRow = [&](const QVariant &cell) {
        // Column one is a running serial, so the first row gets 1.0.
        paddleBook.rows << QVariantList{double(paddleBook.rows.size() + 1), cell};
    };
    for (int k = 0; k < 180; ++k) {
        const int hp = 200 + k;
        // Every ninth number is text with a leading zero (k = 0 gives 0200) and must be read as
        // 200.
        paddleRow(k % 9 == 0 ? QVariant(QStringLiteral("0%1").arg(hp)) : QVariant(double(hp)));
        paddles.insert(hp);
        // k = 30 repeats 235 and k = 100 repeats 305, each ahead of its own row at k = 35 and k =
        // 105. The later row is therefore the repeat, and the report still stays empty.
        if (k == 30 || k == 100)
            paddleRow(double(205 + k)); // typed twice
    }
    for (int hp = 500; hp < 510; ++hp) { // handed out later at registration
        paddleRow(double(hp));
        paddles.insert(hp);
    }
    paddleRow(8.0); // stored already
    // Invalid cells: text with a dash, a fraction, zero, Chinese text, an empty cell, a negative
    // number and a four-digit number. The report is expected to stay empty, so these rows are
    // passed over without a line.
    for (const QVariant &bad : {QVariant(QStringLiteral("A-12")), QVariant(12.5), QVariant(QStringLiteral("0")),
                                QVariant(QStringLiteral("号牌丢失")), QVariant(QString()), QVariant(-3.0), QVariant(1000.0)})
        paddleRow(bad);
    // The 180 plus 10 sheet numbers are new, while 8, 9 and 100 were seeded, giving 190.
    const int paddlesImported = int(paddles.size()) - 3;

    // ---- Registrations ----
    QStringList importedBidders; // the bidder import's names, in sheet order
    for (qsizetype i = 0; i < bidders.size(); ++i) {
        // Leaves out the rows the bidder import refuses (existing, consignor name, empty, repeat),
        // which gives the 116 names it writes.
        if (!bidders.at(i).name.isEmpty() && i != 0 && i != 40 && i != 100)
            importedBidders << bidders.at(i).name;
    }
    QCOMPARE(importedBidders.size(), 116);
    QList<Registration> registrations;
    QList<QVariantList> regRows;
    QStringList regLines;
    QStringList newBidders; // created by the registration import, in order
    auto regRow = [&](const QString &billId, const QString &bidder, const QString &pubNo, const QVariant &deposit,
                      const QVariant &paddle) {
        regRows << QVariantList{billId, bidder, pubNo, deposit, paddle};
    };
    // Last BM number in the database. Each blank-cell row expects the next one: 0008, 0009 and so
    // on.
    int generated = 7;
    // 139 accepted rows. For j < 100 they use imported bidders, with odd j in the second
    // announcement. From j = 100 they name new bidders that the import creates, always in the
    // first announcement.
    for (int j = 0; j < 139; ++j) {
        Registration r;
        r.bidder = j < 100 ? importedBidders.at(j) : QStringLiteral("新客户%1").arg(j);
        if (j >= 100)
            newBidders << r.bidder;
        r.pubNo = (j < 100 && j % 2 == 1) ? kPub2 : kPub1;
        // j = 3 and j = 4 reuse the seeded paddles 8 and 9. The rest take 500 + j, from 500 to
        // 638, of which 500 to 509 come from the paddle sheet.
        r.paddle = j == 3 ? 8 : j == 4 ? 9 : 500 + j;
        // Every third row leaves the deposit empty and expects 0. Otherwise, e.g. j = 7 gives 7 *
        // 0.5 + 0.5 = 4.0.
        r.deposit = j % 3 == 0 ? 0 : (j % 10) * 0.5 + 0.5;
        // Every fourth row leaves the bill cell blank and expects a generated number. The rest
        // carry their own WB number, e.g. j = 1 gives WB0001.
        r.billId = j % 4 == 0 ? QStringLiteral("BM202612-%1").arg(++generated, 4, 10, QLatin1Char('0'))
                              : QStringLiteral("WB%1").arg(j, 4, 10, QLatin1Char('0'));
        registrations << r;
        // Every fifth paddle is five-digit text: 500 becomes 00500.
        const QVariant paddleCell = j % 5 == 0 ? QVariant(QStringLiteral("%1").arg(r.paddle, 5, 10, QLatin1Char('0')))
                                               : QVariant(double(r.paddle));
        regRow(j % 4 == 0 ? QString() : r.billId, r.bidder, r.pubNo,
               j % 3 == 0 ? QVariant(QString()) : QVariant(r.deposit), paddleCell);
        // Numbers from 510 up are not in the paddle sheet, so the registration import must create
        // them in THP.
        if (r.paddle >= 510)
            paddles.insert(r.paddle);

        // The refused rows, each after a row it may refer to.
        const int n = int(regRows.size()) + 1;
        switch (j) {
        case 10:
            // Refused rows use bidders 110 to 114, who have no accepted row, so the only cause of
            // refusal is the one each row sets up. An empty paddle cell gives a line that names no
            // number.
            regRow(QString(), importedBidders.at(110), kPub1, 1.0, QString());
            regLines << QStringLiteral("第%1行 竞价号牌不是有效的号牌号码，该行已经跳过！").arg(n);
            break;
        case 20:
            regRow(QString(), importedBidders.at(110), kPub1, 1.0, QStringLiteral("A12"));
            regLines << QStringLiteral("第%1行 竞价号牌A12不是有效的号牌号码，该行已经跳过！").arg(n);
            regRow(QString(), importedBidders.at(110), kPub1, 1.0, 12.5);
            regLines << QStringLiteral("第%1行 竞价号牌12.5不是有效的号牌号码，该行已经跳过！").arg(n + 1);
            regRow(QString(), importedBidders.at(110), kPub1, 1.0, QStringLiteral("0"));
            regLines << QStringLiteral("第%1行 竞价号牌0不是有效的号牌号码，该行已经跳过！").arg(n + 2);
            break;
        case 30:
            // Chinese text, NaN and inf in the deposit cell are all refused as not numbers.
            regRow(QString(), importedBidders.at(111), kPub1, QStringLiteral("五万"), 900.0);
            regLines << QStringLiteral("第%1行 缴纳保证金五万不是数字，该行已经跳过！").arg(n);
            regRow(QString(), importedBidders.at(111), kPub1, QStringLiteral("NaN"), 905.0);
            regLines << QStringLiteral("第%1行 缴纳保证金NaN不是数字，该行已经跳过！").arg(n + 1);
            regRow(QString(), importedBidders.at(111), kPub1, QStringLiteral("inf"), 906.0);
            regLines << QStringLiteral("第%1行 缴纳保证金inf不是数字，该行已经跳过！").arg(n + 2);
            break;
        case 40: // the paddle the database gives to 王建国 in the second announcement
            regRow(QString(), importedBidders.at(112), kPub2, 1.0, 100.0);
            regLines << QStringLiteral("第%1行 竞价号牌100在公告%2中已经被使用，该行已经跳过！").arg(n).arg(kPub2);
            regRow(QString(), QStringLiteral("未入库客户"), kPub2, 1.0, 100.0); // nor is this bidder created
            regLines << QStringLiteral("第%1行 竞价号牌100在公告%2中已经被使用，该行已经跳过！").arg(n + 1).arg(kPub2);
            break;
        case 50: // the sheet's own row for bidder 2 in the first announcement holds 502
            regRow(QString(), importedBidders.at(113), kPub1, 1.0, 502.0);
            regLines << QStringLiteral("第%1行 竞价号牌502在公告%2中已经被使用，该行已经跳过！").arg(n).arg(kPub1);
            regRow(QString(), importedBidders.at(113), kPub1, 1.0, 1000.0); // paddles have three digits
            regLines << QStringLiteral("第%1行 竞价号牌1000不是有效的号牌号码，该行已经跳过！").arg(n + 1);
            break;
        case 60:
            regRow(QString(), importedBidders.at(0), kPub1, 1.0, 901.0); // registered at row 1
            regLines << QStringLiteral("第%1行 指定竞买人对应公告%2的报名信息已经存在！").arg(n).arg(kPub1);
            regRow(QString(), QStringLiteral("王建国"), kPub2, 1.0, 902.0); // registered in the database
            regLines << QStringLiteral("第%1行 指定竞买人对应公告%2的报名信息已经存在！").arg(n + 1).arg(kPub2);
            break;
        case 70:
            // WB0001 is the bill number of the accepted row j = 1.
            regRow(QStringLiteral("WB0001"), importedBidders.at(114), kPub2, 1.0, 903.0);
            regLines << QStringLiteral("第%1行 报名编号WB0001已经存在，该行已经跳过！").arg(n);
            regRow(QString(), QString(), kPub1, 1.0, 904.0);
            regLines << QStringLiteral("第%1行 竞买人名称为空，该行已经跳过！").arg(n + 1);
            break;
        default: break;
        }
    }
    // 139 accepted rows plus 15 refused ones.
    QCOMPARE(regRows.size(), 154);
    Book regBook{QStringLiteral("报名表"), headings[QStringLiteral("报名表")], {}, {}};
    // Bill, announcement and paddle columns are text, so zero-padded values such as 00500 reach
    // the reader as strings.
    regBook.textHeadings = {QStringLiteral("报名编号"), QStringLiteral("公告号"), QStringLiteral("竞价号牌")};
    const QStringList regOrder = PartyImport::registrationHeadings();
    for (const QVariantList &byHeading : std::as_const(regRows)) {
        QVariantList row;
        for (const QString &h : regBook.headings)
            row << byHeading.value(regOrder.indexOf(h));
        regBook.rows << row;
    }

    // ---- The workbooks, as the office saves them ----
    const QString ext = QLatin1Char('.') + format;
    // Books and files are listed in the same order, and writeBooks pairs them by index.
    const QList<Book> books = {partyBook(QStringLiteral("委托人"), consignors), partyBook(QStringLiteral("竞买人"), bidders),
                               lotBook, paddleBook, regBook};
    // The lot workbook sits in lotFolder beside the pictures, which picturesIn scans.
    const QStringList files = {office + QStringLiteral("委托人") + ext, office + QStringLiteral("竞买人") + ext,
                               lotFolder + QStringLiteral("拍品表") + ext, office + QStringLiteral("号牌") + ext,
                               office + QStringLiteral("报名表") + ext};
    QVERIFY2(writeBooks(format, books, files, &error), qPrintable(error));
    if (format == QLatin1String("xls")) {
        // Large enough to need SST CONTINUE records and more than one FAT sector.
        QVERIFY(QFileInfo(files.at(2)).size() > 128 * 512);
    }

    // ---- The day: consignors, bidders, lots, paddles, registrations ----
    for (const auto &[kind, file, lines, imported] :
         {std::tuple{Kind::Consignors, files.at(0), consignorLines, 58}, std::tuple{Kind::Bidders, files.at(1), bidderLines, 116}}) {
        // Consignors go first, so that the bidder import sees the consignor name at row 41 and
        // refuses it.
        SheetTable sheet;
        QVERIFY2(readBook(file, PartyImport::sheetName(kind), &sheet, &error), qPrintable(error));
        // Row counts exclude the heading row: 60 consignors and 120 bidders.
        QCOMPARE(sheet.rowCount(), kind == Kind::Consignors ? 60 : 120);
        QCOMPARE(PartyImport::missingHeading(sheet, PartyImport::requiredHeadings(kind)), QString());
        const PartyImport::Report r = PartyImport::importParties(m_dm, sheet, kind);
        QCOMPARE(r.lines, lines);
        QCOMPARE(r.imported, imported);
    }

    SheetTable lotSheet;
    QVERIFY2(readBook(files.at(2), QString(), &lotSheet, &error), qPrintable(error));
    // 296 lots plus the four inserted rows.
    QCOMPARE(lotSheet.rowCount(), 300);
    LotImport::Options o;
    o.pubId = m_pub1;
    o.lotType = lotType;
    // Template IDs 11, 12 and 13 are only checked to come back as stored in JJModelID, CJModelID
    // and LPModelID.
    o.bidTemplate = 11;
    o.dealTemplate = 12;
    o.noSaleTemplate = 13;
    for (const LotImport::KeyDatum &k : LotImport::keyData())
        o.keyColumns << LotImport::autoMapped(lotSheet, k.caption);
    QList<LotImport::Parameter> params;
    // The lot type has its own set, so the general set with ID 1 is not chosen.
    QCOMPARE(LotImport::parameterSetFor(m_dm, lotType), paintSet);
    QVERIFY(LotImport::parametersOf(m_dm, paintSet, &params));
    QCOMPARE(params.size(), 4);
    for (const LotImport::Parameter &p : std::as_const(params))
        o.parameters << qMakePair(p.name, LotImport::autoMapped(lotSheet, p.name));
    QCOMPARE(o.parameters.last(), qMakePair(QStringLiteral("品相"), QString())); // not in the sheet
    // Matches for every file under lotFolder; importLots copies the ones that belong to written
    // lots into pictureFolder.
    o.pictures = LotImport::picturesIn(lotFolder);
    o.pictureFolder = m_db.installDir() + QStringLiteral("DB/FJImage/");
    QCOMPARE(LotImport::checkBeforeImport(true, o), QString());
    const LotImport::Report lotReport = LotImport::importLots(m_dm, lotSheet, o);
    QCOMPARE(lotReport.error, QString());
    QCOMPARE(lotReport.lines, lotLines);
    QCOMPARE(lotReport.imported, 296);

    SheetTable paddleSheet;
    QVERIFY2(readBook(files.at(3), QString(), &paddleSheet, &error), qPrintable(error));
    const QString paddleColumn = LotImport::autoMapped(paddleSheet, QStringLiteral("广告牌编码"));
    QCOMPARE(paddleColumn, QStringLiteral("广告牌编码"));
    const PartyImport::Report paddleReport =
        PartyImport::importPaddles(m_dm, paddleSheet, int(paddleSheet.columns.indexOf(paddleColumn)));
    // There are no report lines despite the repeats, the seeded 8 and the seven invalid cells.
    QCOMPARE(paddleReport.lines, QStringList());
    QCOMPARE(paddleReport.imported, paddlesImported);

    SheetTable regSheet;
    QVERIFY2(readBook(files.at(4), PartyImport::registrationSheetName(), &regSheet, &error), qPrintable(error));
    QCOMPARE(PartyImport::missingHeading(regSheet, PartyImport::registrationHeadings()), QString());
    // Validation finds nothing, because every announcement number in the sheet exists.
    QCOMPARE(PartyImport::validateRegistrations(m_dm, regSheet), QStringList());
    const PartyImport::Report regReport = PartyImport::importRegistrations(m_dm, regSheet);
    QCOMPARE(regReport.lines, regLines);
    QCOMPARE(regReport.imported, int(registrations.size()));

    // ---- Parties: every one in creation order, nothing else ----
    struct PartyRowCheck
    {
        QString name;
        int userType;
        const Party *sheet;
    };
    // Expected TBuy rows by ID: the two seeded parties, 58 consignors and 116 bidders. Then come
    // the three consignors the lot import creates, in first-use order, and after them the
    // registration import's new bidders.
    QList<PartyRowCheck> expectedParties = {{QStringLiteral("杭州文物商店"), 1, nullptr}, {QStringLiteral("王建国"), 0, nullptr}};
    for (int i = 1; i < 59; ++i)
        expectedParties.append({consignors.at(i).name, 1, &consignors.at(i)});
    for (qsizetype i = 0; i < bidders.size(); ++i) {
        // contains also matches the repeat at index 100, so that row is excluded by its index.
        if (importedBidders.contains(bidders.at(i).name) && i != 100)
            expectedParties.append({bidders.at(i).name, 0, &bidders.at(i)});
    }
    for (const Lot &l : std::as_const(lots)) { // consignors the lot import creates, at first use
        if (newConsignors.contains(l.consignor)
            && std::none_of(expectedParties.cbegin(), expectedParties.cend(), [&](const PartyRowCheck &p) { return p.name == l.consignor; }))
            expectedParties.append({l.consignor, 1, nullptr});
    }
    // 179 parties before the registration import adds its new bidders.
    QCOMPARE(expectedParties.size(), 2 + 58 + 116 + 3);
    for (const QString &name : std::as_const(newBidders))
        expectedParties.append({name, 0, nullptr});

    auto q = m_dm.select(QStringLiteral("SELECT ID, Name, UserType, Code, City, Address, PostCode, Bank, BankNo, HomePage, "
                                        "LinkName, SFCode, Tel, Mobile, Email FROM TBuy ORDER BY ID"));
    QVERIFY(q);
    int seen = 0;
    int linkers = 0;
    while (q->next()) {
        // An extra row beyond the expected ones fails here, with its name as the message.
        QVERIFY2(seen < expectedParties.size(), qPrintable(q->value(1).toString()));
        const PartyRowCheck &e = expectedParties.at(seen++);
        QCOMPARE(q->value(1).toString(), e.name);
        QCOMPARE(q->value(2).toInt(), e.userType);
        // Sheet parties are compared on all twelve columns, with the post code as text even where
        // the cell was a number.
        if (e.sheet) {
            const Party &p = *e.sheet;
            const QStringList got = {q->value(3).toString(), q->value(4).toString(), q->value(5).toString(),
                                     q->value(6).toString(), q->value(7).toString(), q->value(8).toString(),
                                     q->value(9).toString(), q->value(10).toString(), q->value(11).toString(),
                                     q->value(12).toString(), q->value(13).toString(), q->value(14).toString()};
            QCOMPARE(got, (QStringList{p.code, p.city, p.address, p.postCode, p.bank, p.bankNo, p.homePage, p.linkName,
                                       p.sfCode, p.tel, p.mobile, p.email}));
            // Each bidder also gets exactly one TBuyLinker row, copying address, post code,
            // contact, telephone, mobile, e-mail and ID number. Consignors get none, as the total
            // of 116 shows.
            if (e.userType == 0) {
                auto c = m_dm.select(QStringLiteral("SELECT Address, PostCode, Name, WorkTel, Mobile, Email, SFCode "
                                                    "FROM TBuyLinker WHERE MainID = ?"), {q->value(0)});
                QVERIFY(c && c->next());
                QCOMPARE((QStringList{c->value(0).toString(), c->value(1).toString(), c->value(2).toString(),
                                      c->value(3).toString(), c->value(4).toString(), c->value(5).toString(),
                                      c->value(6).toString()}),
                         (QStringList{p.address, p.postCode, p.linkName, p.tel, p.mobile, p.email, p.sfCode}));
                QVERIFY(!c->next());
                ++linkers;
            }
        } else if (seen > 2) {
            QCOMPARE(q->value(3).toString(), PinyinInitials(e.name));
            if (e.userType == 1)
                QCOMPARE(q->value(10).toString(), e.name); // LinkName
        }
    }
    QCOMPARE(seen, int(expectedParties.size()));
    QCOMPARE(linkers, 116);
    QCOMPARE(count(QStringLiteral("TBuyLinker")), 116);

    // ---- Lots, field by field, numbered on from the announcement's last lot ----
    q = m_dm.select(QStringLiteral("SELECT ID, PMSort, ResCode, ResName, ProvID, PriceStyle, MoneyUnit, Qty, Unit, MoneyStart, "
                                   "MoneyStep, ErnMoney, MoneyLimit, ResType, JJModelID, CJModelID, LPModelID "
                                   "FROM TRes WHERE PubID = ? AND ResCode <> 'Z9' ORDER BY PMSort"), {m_pub1});
    QVERIFY(q);
    // Maps each lot code to its TRes ID for the picture checks.
    std::map<QString, int> lotIds;
    qsizetype next = 0;
    int paraRows = 0;
    while (q->next()) {
        // Steps over refused sheet rows. PMSort is 5 + sheet index, so numbering leaves a gap at
        // each refused row: index 49 gets 54 and index 51 gets 56.
        while (skippedLots.count(int(next)))
            ++next;
        QVERIFY(next < lots.size());
        const Lot &l = lots.at(next);
        const bool yuan = l.unitWord == QStringLiteral("元");
        const double scale = yuan ? 10000.0 : 1.0;
        QCOMPARE(q->value(1).toInt(), 5 + int(next));
        QCOMPARE(q->value(2).toString(), l.code);
        QCOMPARE(q->value(3).toString(), l.name);
        // ProvID is -1 without a consignor; otherwise it is the party with that name, which must
        // be a consignor (UserType 1).
        QCOMPARE(q->value(4).toInt(), l.consignor.isEmpty() ? -1 : partyId(l.consignor));
        if (!l.consignor.isEmpty())
            QCOMPARE(value(QStringLiteral("SELECT UserType FROM TBuy WHERE ID = ?"), {q->value(4)}), QStringLiteral("1"));
        // PriceStyle is 0 for 总价 and 1 otherwise; MoneyUnit records that the sheet used yuan,
        // while amounts are stored in 万元.
        QCOMPARE(q->value(5).toInt(), l.priceStyle == QStringLiteral("总价") ? 0 : 1);
        QCOMPARE(q->value(6).toInt(), yuan ? 1 : 0);
        QCOMPARE(q->value(7).toDouble(), l.qty);
        QCOMPARE(q->value(8).toString(), l.unit);
        QCOMPARE(q->value(9).toDouble(), l.start / scale);
        QCOMPARE(q->value(10).toDouble(), l.step / scale);
        QCOMPARE(q->value(11).toDouble(), l.deposit / scale);
        QCOMPARE(q->value(12).toDouble(), l.limit / scale);
        QCOMPARE((QList<int>{q->value(13).toInt(), q->value(14).toInt(), q->value(15).toInt(), q->value(16).toInt()}),
                 (QList<int>{lotType, 11, 12, 13}));
        lotIds[l.code] = q->value(0).toInt();

        // Parameter rows of this lot in insertion order.
        auto p = m_dm.select(QStringLiteral("SELECT ParaName, ParaType, ParaValue, FormatStr FROM TResPara WHERE ResID = ? ORDER BY ID"),
                             {q->value(0)});
        QVERIFY(p);
        QList<QStringList> got;
        while (p->next())
            got << QStringList{p->value(0).toString(), p->value(1).toString(), p->value(2).toString(), p->value(3).toString()};
        // In the set's order (SortIdx): 尺寸, 重量, 创作年代; 品相 has no column.
        const QList<QStringList> want = {
            {QStringLiteral("尺寸"), QStringLiteral("文本"), l.size, QString()},
            {QStringLiteral("重量"), QStringLiteral("数值"), l.hasWeight ? num(l.weight) : QString(), QStringLiteral("0.0000")},
            {QStringLiteral("创作年代"), QStringLiteral("日期"), l.made.toString(Qt::ISODate), QStringLiteral("yyyy年MM月dd日")}};
        // The weight row exists even when its value is empty, and 品相 produces no row because it
        // has no mapped column.
        QCOMPARE(got, want);
        paraRows += int(got.size());
        ++next;
    }
    // 296 distinct codes were written to the first announcement.
    QCOMPARE(int(lotIds.size()), 296);
    // The two seeded lots plus 296 imported ones.
    QCOMPARE(count(QStringLiteral("TRes")), 2 + 296);
    // No parameter rows exist other than those of these lots.
    QCOMPARE(count(QStringLiteral("TResPara")), paraRows);

    // ---- Pictures: attached to the right lot, the first as main picture, copied ----
    QList<QStringList> wantPictures;
    // Not expected: 细节/A1.jpg, whose file name repeats A1.jpg; B7 and A900, whose rows are
    // refused; X99 (no lot) and A5.png; and A11说明.jpg, where text follows the code with no
    // separator.
    for (const auto &[code, sources] : expectedPictures) {
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString name = QFileInfo(sources.at(i)).fileName();
            // Expected row: lot ID, the original file name, the stamped copy name, and 1 only for
            // the first picture of each lot.
            wantPictures << QStringList{QString::number(lotIds.at(code)), name, kStamp + name, i == 0 ? QStringLiteral("1") : QStringLiteral("0")};
            QCOMPARE(fileBytes(o.pictureFolder + kStamp + name), fileBytes(lotFolder + sources.at(i)));
        }
    }
    // A stable sort by lot ID keeps each lot's own picture order and matches the query's MainID,
    // ID order.
    std::stable_sort(wantPictures.begin(), wantPictures.end(),
                     [](const QStringList &a, const QStringList &b) { return a.at(0).toInt() < b.at(0).toInt(); });
    q = m_dm.select(QStringLiteral("SELECT MainID, FJName, FileName, AsMainMap, FJType FROM TResFJ ORDER BY MainID, ID"));
    QVERIFY(q);
    QList<QStringList> gotPictures;
    while (q->next()) {
        QCOMPARE(q->value(4).toInt(), 0);
        gotPictures << QStringList{q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString()};
    }
    QCOMPARE(gotPictures, wantPictures);
    // 12 pictures across eight lots.
    QCOMPARE(lotReport.pictures, int(wantPictures.size()));
    QStringList copies = QDir(o.pictureFolder).entryList(QDir::Files);
    QStringList wantCopies;
    for (const QStringList &p : std::as_const(wantPictures))
        wantCopies << p.at(2);
    copies.sort();
    wantCopies.sort();
    // The copy folder must hold exactly these copies and nothing for unmatched files.
    QCOMPARE(copies, wantCopies);

    // ---- Paddles: exactly the sheet's numbers, the database's and those handed out at registration ----
    q = m_dm.select(QStringLiteral("SELECT HPCode, UseStu FROM THP ORDER BY HPCode"));
    QVERIFY(q);
    QList<int> gotPaddles;
    while (q->next()) {
        gotPaddles << q->value(0).toInt();
        QCOMPARE(q->value(1).toInt(), 1);
    }
    // 3 seeded, 190 from the sheet and 129 from registration (510 to 638), all with UseStu 1.
    QCOMPARE(gotPaddles, QList<int>(paddles.begin(), paddles.end()));

    // ---- Registrations, field by field ----
    q = m_dm.select(QStringLiteral("SELECT BillID, PubID, DvpID, AllPP, PubNo, HPCode, EarnestMoney FROM TRegisterMain "
                                   "WHERE BillID <> 'BM202612-0007' ORDER BY ID"));
    // The seeded registration is excluded; the rest must follow the accepted rows in ID order.
    QVERIFY(q);
    qsizetype reg = 0;
    while (q->next()) {
        QVERIFY(reg < registrations.size());
        const Registration &r = registrations.at(reg++);
        QCOMPARE(q->value(0).toString(), r.billId);
        QCOMPARE(q->value(1).toInt(), r.pubNo == kPub1 ? m_pub1 : m_pub2);
        // Looks up the bidder by name, which includes the bidders the registration import created.
        QCOMPARE(q->value(2).toInt(), partyId(r.bidder));
        // Every imported registration has AllPP set to 1.
        QCOMPARE(q->value(3).toInt(), 1);
        QCOMPARE(q->value(4).toString(), r.pubNo);
        QCOMPARE(q->value(5).toInt(), r.paddle);
        QCOMPARE(q->value(6).toDouble(), r.deposit);
    }
    QCOMPARE(reg, registrations.size());
    // The seeded registration plus 139 imported ones.
    QCOMPARE(count(QStringLiteral("TRegisterMain")), 1 + int(registrations.size()));
    // The bidder on the refused paddle-100 row was not created.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TBuy WHERE Name = ?"), {QStringLiteral("未入库客户")}), QStringLiteral("0"));
}

void TestImportWalk::unknownAnnouncementRefusesSheet_data()
{
    // The same two format rows as saleDay.
    saleDay_data();
}

// One unknown announcement number refuses the whole sheet: the report lists
// that row alone, and the window imports nothing. A number kept as text with
// its leading zeros is found.
void TestImportWalk::unknownAnnouncementRefusesSheet()
{
    QFETCH(QString, format);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Announcement 007 exists as text with leading zeros; init also created kPub1 and kPub2.
    QVERIFY(m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("007")}}) > 0);
    QString error;
    QStringList headings;
    QVERIFY2(shippedHeadings(format, QStringLiteral("报名表"), tmp.path() + QLatin1Char('/'), &headings, &error), qPrintable(error));
    const QStringList order = PartyImport::registrationHeadings();
    // Rows 1 and 3 name existing announcements. Row 2 names an unknown code, and row 4 holds the
    // number 2026, which is not found.
    const QList<QVariantList> byHeading = {
        {QString(), QStringLiteral("李秀英"), QStringLiteral("007"), 1.0, 5.0},
        {QString(), QStringLiteral("张志强"), QStringLiteral("2026-春-09"), 1.0, 6.0},
        {QString(), QStringLiteral("刘丽华"), kPub1, 1.0, 7.0},
        {QString(), QStringLiteral("陈海涛"), 2026.0, 1.0, 8.0}};
    // Only the announcement column is text, so 007 keeps its zeros.
    Book book{QStringLiteral("报名表"), headings, {}, {QStringLiteral("公告号")}};
    for (const QVariantList &r : byHeading) {
        QVariantList row;
        for (const QString &h : headings)
            row << r.value(order.indexOf(h));
        book.rows << row;
    }
    const QString file = tmp.path() + QStringLiteral("/报名表.") + format;
    QVERIFY2(writeBooks(format, {book}, {file}, &error), qPrintable(error));
    SheetTable sheet;
    QVERIFY2(readBook(file, PartyImport::registrationSheetName(), &sheet, &error), qPrintable(error));
    QCOMPARE(PartyImport::missingHeading(sheet, order), QString());
    // Validation lists each unknown row by its data row number, then adds a closing line.
    QCOMPARE(PartyImport::validateRegistrations(m_dm, sheet),
             (QStringList{QStringLiteral("第2行 公告号2026-春-09在本系统中不存在，请首先建立公告/批次！"),
                          QStringLiteral("第4行 公告号2026在本系统中不存在，请首先建立公告/批次！"),
                          QStringLiteral("请将数据文件重新整理后再导入！")}));
    // Only validation runs here. It creates neither registrations nor bidders, and both tables are
    // empty after the test's seeding.
    QCOMPARE(count(QStringLiteral("TRegisterMain")), 0);
    QCOMPARE(count(QStringLiteral("TBuy")), 0);
}

// Runs the tests with a non-GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestImportWalk)
#include "tst_db_importwalk.moc"
