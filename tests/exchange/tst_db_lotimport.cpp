// Lots from a sheet into the database, on both engines: the checks before an
// import, the lots with their parameters, consignors and pictures, the rows
// that are skipped and reported, and that a lot is written whole or not at all.
#include "SheetFixture.h"
#include "TestDb.h"
#include "XlsxFixture.h"

#include "app/Clock.h"
#include "exchange/LotImport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace LotImport;

namespace {
// Collects each key datum's caption in the order keyData() gives, so a sheet built from these
// headings maps every key column automatically.
QStringList captions()
{
    QStringList out;
    for (const KeyDatum &k : keyData())
        out << k.caption;
    return out;
}

// A lot row: code, name, consignor, price style, unit word, qty, unit, start, step, deposit, limit.
QVariantList lotRow(const QString &code, const QString &consignor, const QString &unitWord, double start,
                    const QVariant &qty = 1.0)
{
    // The columns follow the order in the comment above, with step 10, deposit 20 and limit 0
    // fixed. qty is a QVariant so a test can put a non-number, such as a date, in the quantity
    // cell.
    return {code, QStringLiteral("拍品") + code, consignor, QStringLiteral("总价"), unitWord, qty, QStringLiteral("件"),
            start, 10.0, 20.0, 0.0};
}

// Creates the file's parent folders first, because the picture tests put files in a "sub"
// subfolder.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The content ends with the file's own path. This lets a test check which source file a copied
    // picture came from, as the end of picturesByCodeAndSeparator does.
    f.write("\xFF\xD8\xFF\xE0 picture of " + path.toUtf8());
}
} // namespace

class TestLotImport : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. It gives each test a fresh database, a fixed clock and one
    // announcement, m_pub, for the lots to go into.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // A fixed now makes stored picture names predictable. Each copy is named 20261214093005
        // plus the picture's name, as the picture tests check.
        Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2026-秋")}});
        QVERIFY(m_pub > 0);
    }
    void cleanup()
    {
        // A null QDateTime clears the fixed time, so a later test does not inherit this clock.
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void checksInOrder();
    void mapsByCaptionIgnoringCase();
    void parameterSetOfTheLotType();
    void writesLotsWithParametersAndConsignors();
    void skipsAndReportsRows();
    void unitWordsInMoneyCells();
    void picturesByCodeAndSeparator();
    void aFailingLotLeavesNothing();
    void unreadableSaleOrderStopsBeforeTheFirstRow();
    void cancelKeepsWrittenLots();
    void awkwardWorkbooks();

private:
    // Builds options that pass every check. It uses lot type 5, templates 11, 12 and 13, and each
    // key column mapped by caption. A test then breaks or extends these options.
    Options options(const SheetTable &sheet) const
    {
        Options o;
        o.pubId = m_pub;
        o.lotType = 5;
        o.bidTemplate = 11;
        o.dealTemplate = 12;
        o.noSaleTemplate = 13;
        for (const KeyDatum &k : keyData())
            o.keyColumns << autoMapped(sheet, k.caption);
        o.pictureFolder = m_db.installDir() + QStringLiteral("DB/FJImage/");
        return o;
    }
    // Reads the first value of a query as an int. The tests use it for COUNT(*) results.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return m_dm.GetDataBySQL(sql, params).toInt();
    }

    TestDb m_db;
    TDM m_dm;
    int m_pub = -1;
};

void TestLotImport::checksInOrder()
{
    const SheetTable sheet = makeSheet(captions(), {lotRow(QStringLiteral("A1"), QString(), QStringLiteral("万元"), 1)});
    Options o = options(sheet);
    // The first argument says whether a sheet is chosen. With a sheet and valid options the check
    // returns an empty string; without a sheet it returns the sheet message.
    QCOMPARE(checkBeforeImport(true, o), QString());
    QCOMPARE(checkBeforeImport(false, o), QStringLiteral("请选择要导入的拍品数据表！"));

    // Each case breaks two settings at once. The message expected is the earlier check's, so the
    // list pins the order: lot type, bid template, deal template, no-sale template, then key
    // columns.
    struct Case
    {
        std::function<void(Options &)> change;
        QString message;
    };
    const QList<Case> cases = {
        {[](Options &x) { x.lotType = -1; x.bidTemplate = -1; }, QStringLiteral("请首先选择拍品类型，以便软件进行资料对应！")},
        {[](Options &x) { x.bidTemplate = -1; x.dealTemplate = -1; }, QStringLiteral("请选择用于交易的竞价模板！")},
        {[](Options &x) { x.dealTemplate = -1; x.noSaleTemplate = -1; }, QStringLiteral("请选择用于成交的竞价模板！")},
        {[](Options &x) { x.noSaleTemplate = -1; x.keyColumns[0].clear(); }, QStringLiteral("请选择用于流拍的竞价模板！")},
        {[](Options &x) { x.keyColumns[2] = QStringLiteral("  "); x.keyColumns[5].clear(); },
         QStringLiteral("第3个关键数据 委托人 没有指定对应列！\n关键数据必须指定对应列，即便是空列或0数值列！")},
    };
    // Each case starts from a copy of the valid options, so one case's change does not leak into
    // the next.
    for (const Case &c : cases) {
        Options x = o;
        c.change(x);
        QCOMPARE(checkBeforeImport(true, x), c.message);
    }
    // A mapping to a column the sheet does not have stops before anything is written.
    Options x = o;
    // The eleventh key, the limit, is mapped to a heading the sheet lacks. The mapping is not
    // blank, so the error here comes from importLots rather than from the earlier check.
    x.keyColumns[10] = QStringLiteral("底价");
    const Report r = importLots(m_dm, sheet, x);
    QVERIFY(r.error.contains(QStringLiteral("第11个关键数据 保留价")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TRes")), 0);
}

void TestLotImport::mapsByCaptionIgnoringCase()
{
    QStringList headings = captions();
    // The trailing space must not stop the lot-code heading from mapping.
    headings[0] = QStringLiteral("拍品编号 ");
    headings << QStringLiteral("Area") << QStringLiteral("备注");
    const SheetTable sheet = makeSheet(headings, {});
    for (const KeyDatum &k : keyData())
        QVERIFY2(!autoMapped(sheet, k.caption).isEmpty(), qPrintable(k.caption));
    // Matching ignores case and returns the sheet's own heading, "Area", not the caption asked
    // for. A caption with no heading gives an empty string.
    QCOMPARE(autoMapped(sheet, QStringLiteral("AREA")), QStringLiteral("Area"));
    QCOMPARE(autoMapped(sheet, QStringLiteral("面积")), QString());
}

void TestLotImport::parameterSetOfTheLotType()
{
    const int common = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 13}, {QStringLiteral("Title"), QStringLiteral("通用")}});
    // The first parameter set gets ID 1. The fallback checked below relies on this.
    QCOMPARE(common, 1);
    const int paint = m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 5}, {QStringLiteral("Title"), QStringLiteral("字画")}});
    // A second set for type 5. parameterSetFor must still pick paint, the first set for type 5.
    m_dm.insert(QStringLiteral("TExdPara"), {{QStringLiteral("UseForType"), 5}, {QStringLiteral("Title"), QStringLiteral("字画二")}});
    const QList<std::tuple<int, int, QString, int>> props = {
        {paint, 2, QStringLiteral("尺寸"), 0}, {paint, 1, QStringLiteral("年代"), 2}, {paint, 3, QStringLiteral("重量"), 1},
        {common, 1, QStringLiteral("说明"), 0}};
    for (const auto &[set, sort, name, type] : props)
        m_dm.insert(QStringLiteral("TExdParaDetail"), {{QStringLiteral("MainID"), set}, {QStringLiteral("SortIdx"), sort},
                                                        {QStringLiteral("PropertyName"), name}, {QStringLiteral("PropertyType"), type}});
    QCOMPARE(parameterSetFor(m_dm, 5), paint);
    // Type 10 has no set of its own, so the lookup gives set 1.
    QCOMPARE(parameterSetFor(m_dm, 10), 1);
    QList<Parameter> list;
    QVERIFY(parametersOf(m_dm, paint, &list));
    // Only paint's three properties come back, ordered by SortIdx rather than by insert order. So
    // 年代 (sort 1) comes first and 重量 (sort 3) last. Type 2 is captioned 日期 and type 1 数值.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).name, QStringLiteral("年代"));
    QCOMPARE(parameterTypeCaption(list.at(0).type), QStringLiteral("日期"));
    QCOMPARE(list.at(2).name, QStringLiteral("重量"));
    QCOMPARE(parameterTypeCaption(list.at(2).type), QStringLiteral("数值"));
}

void TestLotImport::writesLotsWithParametersAndConsignors()
{
    // A TBuy row with UserType 1 is an existing consignor, so the A1 row reuses its ID.
    const int known = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三")}, {QStringLiteral("UserType"), 1}});
    // A bidder of the same name is no consignor.
    m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("李四")}, {QStringLiteral("UserType"), 0}});
    // An earlier lot in the same announcement with sale order 7. New lots continue from it: A1, A2
    // and A3 get 8, 9 and 10.
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub}, {QStringLiteral("PMSort"), 7}, {QStringLiteral("ResCode"), QStringLiteral("OLD")}});

    QStringList headings = captions();
    headings << QStringLiteral("尺寸") << QStringLiteral("重量") << QStringLiteral("年代");
    // A date at midnight of its day. The test checks it comes back from TResPara as the plain date
    // 1899-12-30.
    const QDateTime made(QDate(1899, 12, 30), QTime(0, 0));
    QList<QVariantList> rows;
    rows << (lotRow(QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("万元"), 12.5)
             << QStringLiteral("68×45cm") << 3.25 << QDateTime(QDate(1936, 5, 1), QTime(0, 0)));
    rows << (lotRow(QStringLiteral("A2"), QStringLiteral("李四"), QStringLiteral("元"), 52000)
             << QStringLiteral("") << 1e-5 << made);
    // A3 gives every money and quantity cell as text. It has unit word " 元 " with spaces, "2.5",
    // "5.2E4", "1,000" with a thousands separator, and "￥20000" with a currency sign.
    rows << (QVariantList{QStringLiteral("A3"), QStringLiteral("拍品A3"), QStringLiteral("李四"), QStringLiteral("单价"),
                          QStringLiteral(" 元 "), QStringLiteral("2.5"), QStringLiteral("吨"), QStringLiteral("5.2E4"),
                          QStringLiteral("1,000"), QStringLiteral("￥20000"), QString()});
    const SheetTable sheet = makeSheet(headings, rows);
    Options o = options(sheet);
    // Maps parameter names to sheet headings. 说明 has no heading, so it must not be written.
    o.parameters = {{QStringLiteral("尺寸"), QStringLiteral("尺寸")},
                    {QStringLiteral("重量"), QStringLiteral("重量")},
                    {QStringLiteral("年代"), QStringLiteral("年代")},
                    {QStringLiteral("说明"), QString()}};
    const Report r = importLots(m_dm, sheet, o);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.lines, QStringList());
    QCOMPARE(r.imported, 3);

    auto q = m_dm.select(QStringLiteral("SELECT ResCode, ResName, PMSort, ProvID, PriceStyle, MoneyUnit, Qty, Unit, "
                                        "MoneyStart, MoneyStep, ErnMoney, MoneyLimit, ResType, JJModelID, CJModelID, "
                                        "LPModelID, PubID, SaleStu FROM TRes WHERE ResCode <> 'OLD' ORDER BY PMSort"));
    QVERIFY(q);
    QVERIFY(q->next());
    QCOMPARE(q->value(0).toString(), QStringLiteral("A1"));
    QCOMPARE(q->value(1).toString(), QStringLiteral("拍品A1"));
    // 7 + 1: numbering continues after the announcement's highest sale order.
    QCOMPARE(q->value(2).toInt(), 8);
    QCOMPARE(q->value(3).toInt(), known);
    // The price style 总价 is stored as 0, and the unit word 万元 as money unit 0.
    QCOMPARE(q->value(4).toInt(), 0);
    QCOMPARE(q->value(5).toInt(), 0);
    QCOMPARE(q->value(8).toDouble(), 12.5);
    QCOMPARE(q->value(9).toDouble(), 10.0);
    QCOMPARE(q->value(12).toInt(), 5);
    QCOMPARE(q->value(13).toInt(), 11);
    QCOMPARE(q->value(14).toInt(), 12);
    QCOMPARE(q->value(15).toInt(), 13);
    QCOMPARE(q->value(16).toInt(), m_pub);
    QCOMPARE(q->value(17).toInt(), 0);
    QVERIFY(q->next());
    QCOMPARE(q->value(2).toInt(), 9);
    const int newConsignor = q->value(3).toInt();
    // No TBuy row named 李四 had UserType 1, so a new consignor was made for this lot.
    QVERIFY(newConsignor > known);
    QCOMPARE(q->value(5).toInt(), 1);
    // 52000 元 ÷ 10000 = 5.2 万元. The step of 10 元 likewise becomes 0.001.
    QCOMPARE(q->value(8).toDouble(), 5.2); // 52000 元 stored as 万元
    QCOMPARE(q->value(9).toDouble(), 0.001);
    QVERIFY(q->next());
    QCOMPARE(q->value(3).toInt(), newConsignor); // the consignor is created once
    // 单价 gives price style 1, and " 元 " is trimmed to money unit 1. The text cells are then
    // parsed: 5.2E4 ÷ 10000 = 5.2, "1,000" ÷ 10000 = 0.1, and "￥20000" ÷ 10000 = 2.0. The empty
    // limit becomes 0.
    QCOMPARE(q->value(4).toInt(), 1);
    QCOMPARE(q->value(5).toInt(), 1);
    QCOMPARE(q->value(6).toDouble(), 2.5);
    QCOMPARE(q->value(7).toString(), QStringLiteral("吨"));
    QCOMPARE(q->value(8).toDouble(), 5.2);
    QCOMPARE(q->value(9).toDouble(), 0.1);
    QCOMPARE(q->value(10).toDouble(), 2.0);
    QCOMPARE(q->value(11).toDouble(), 0.0);

    // The new consignor is stored as a consignor (UserType 1), with the row's name as both name
    // and link name, and code LS.
    auto c = m_dm.select(QStringLiteral("SELECT Name, LinkName, Code, UserType FROM TBuy WHERE ID = ?"), {newConsignor});
    QVERIFY(c && c->next());
    QCOMPARE(c->value(0).toString(), QStringLiteral("李四"));
    QCOMPARE(c->value(1).toString(), QStringLiteral("李四"));
    QCOMPARE(c->value(2).toString(), QStringLiteral("LS"));
    QCOMPARE(c->value(3).toInt(), 1);

    // Parameters by the type of their sheet column; an unmapped one is not written.
    auto p = m_dm.select(QStringLiteral("SELECT ParaName, ParaType, ParaValue, FormatStr FROM TResPara p "
                                        "JOIN TRes r ON r.ID = p.ResID WHERE r.ResCode = ? ORDER BY p.ID"),
                         {QStringLiteral("A1")});
    QVERIFY(p);
    const QList<QStringList> expected = {
        {QStringLiteral("尺寸"), QStringLiteral("文本"), QStringLiteral("68×45cm"), QString()},
        {QStringLiteral("重量"), QStringLiteral("数值"), QStringLiteral("3.25"), QStringLiteral("0.0000")},
        {QStringLiteral("年代"), QStringLiteral("日期"), QStringLiteral("1936-05-01"), QStringLiteral("yyyy年MM月dd日")}};
    // The order follows TResPara IDs. The type comes from the sheet cell's value type, not from
    // the parameter set. A number gets format 0.0000, a date is written as yyyy-MM-dd with a 年月日
    // format, and text has no format.
    for (const QStringList &e : expected) {
        QVERIFY(p->next());
        QCOMPARE((QStringList{p->value(0).toString(), p->value(1).toString(), p->value(2).toString(), p->value(3).toString()}), e);
    }
    QVERIFY(!p->next());
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT ParaValue FROM TResPara p JOIN TRes r ON r.ID = p.ResID "
                                              "WHERE r.ResCode = 'A2' AND ParaName = '年代'")),
             QStringLiteral("1899-12-30"));
    // 3 lots × 3 mapped parameters = 9 rows. The unmapped 说明 adds none, and A2 and A3 still get
    // rows.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TResPara")), 9);
}

void TestLotImport::skipsAndReportsRows()
{
    // B9 already exists, but in another announcement. Its sale order 3 must not affect this
    // announcement's numbering, while its code still blocks the row.
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub + 100}, {QStringLiteral("PMSort"), 3}, {QStringLiteral("ResCode"), QStringLiteral("B9")}});
    const QList<QVariantList> rows = {
        lotRow(QStringLiteral("B1"), QString(), QStringLiteral("万元"), 1),
        lotRow(QStringLiteral("B1"), QString(), QStringLiteral("万元"), 2),                          // twice in the sheet
        lotRow(QStringLiteral("B9"), QString(), QStringLiteral("万元"), 3),                          // in another announcement
        lotRow(QString(), QStringLiteral("王五"), QStringLiteral("万元"), 4),                         // no code
        (QVariantList{QStringLiteral("B3"), QStringLiteral("x"), QString(), QString(), QStringLiteral("万元"), 1.0,
                      QString(), QStringLiteral("面议")}),                                            // no number
        lotRow(QStringLiteral("B4"), QString(), QStringLiteral("万元"), 1, QDateTime(QDate(2020, 1, 1), QTime(0, 0))),
        lotRow(QStringLiteral("B5"), QString(), QStringLiteral("万元"), 5),
    };
    const SheetTable sheet = makeSheet(captions(), rows);
    const Report r = importLots(m_dm, sheet, options(sheet));
    QCOMPARE(r.error, QString());
    // Of the seven rows, only the first B1 and B5 are written. A repeated code in the sheet and a
    // code already in the database both give the "exists" line. A non-numeric start price or
    // quantity names the cell's text.
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.lines, (QStringList{QStringLiteral("编号为：B1的拍品已经存在，该拍品资料已经跳过！"),
                                   QStringLiteral("编号为：B9的拍品已经存在，该拍品资料已经跳过！"),
                                   QStringLiteral("第4行没有拍品编号，该行已经跳过！"),
                                   QStringLiteral("编号为：B3的拍品起拍价“面议”不是数值，该拍品资料已经跳过！"),
                                   QStringLiteral("编号为：B4的拍品拍品数量“2020-01-01”不是数值，该拍品资料已经跳过！")}));
    // Skipped rows use up their sale-order numbers; no consignor is made for a skipped row.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT PMSort FROM TRes WHERE ResCode = 'B5'")), QStringLiteral("7"));
    // The announcement has no lots yet, so numbering starts at 1. The second B1, although skipped,
    // used up 2, which is why B5, the seventh row, gets 7.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT PMSort FROM TRes WHERE ResCode = 'B1'")), QStringLiteral("1"));
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT MoneyStart FROM TRes WHERE ResCode = 'B1'")).toDouble(), 1.0);
    // 王五 appears only on the row without a code, so no TBuy row is created.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBuy")), 0);
    // An empty consignor cell leaves the lot without one.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT ProvID FROM TRes WHERE ResCode = 'B5'")), QStringLiteral("-1"));
}

// Each case puts a start price into a row whose unit word is given. A unit word inside the cell, 万
// or 元, overrides the lot's unit word. The comparison is fuzzy because the conversion divides by
// 10000.
void TestLotImport::unitWordsInMoneyCells()
{
    // Start price cell, the lot's unit word, the stored 万元 amount.
    const QList<std::tuple<QString, QString, double>> cases = {
        {QStringLiteral("5.2万"), QStringLiteral("元"), 5.2},      {QStringLiteral("5.2万元"), QStringLiteral("元"), 5.2},
        {QStringLiteral("52000元"), QStringLiteral("万元"), 5.2},  {QStringLiteral("52000"), QStringLiteral("元"), 5.2},
        {QStringLiteral("5.2"), QStringLiteral("万元"), 5.2},      {QStringLiteral("￥52,000.00"), QStringLiteral("元"), 5.2},
        {QStringLiteral("5.2E4"), QStringLiteral("元"), 5.2},      {QStringLiteral("5.2万"), QStringLiteral("万元"), 5.2}};
    QList<QVariantList> rows;
    for (int i = 0; i < cases.size(); ++i) {
        // Start is left at 0 here; row[7], the start price cell, is then replaced by the case's
        // text.
        QVariantList row = lotRow(QStringLiteral("U%1").arg(i), QString(), std::get<1>(cases.at(i)), 0);
        row[7] = std::get<0>(cases.at(i));
        rows << row;
    }
    const SheetTable sheet = makeSheet(captions(), rows);
    const Report r = importLots(m_dm, sheet, options(sheet));
    QCOMPARE(r.lines, QStringList());
    for (int i = 0; i < cases.size(); ++i) {
        const double stored =
            m_dm.GetDataBySQL(QStringLiteral("SELECT MoneyStart FROM TRes WHERE ResCode = ?"), {QStringLiteral("U%1").arg(i)}).toDouble();
        QVERIFY2(qFuzzyCompare(stored, std::get<2>(cases.at(i))), qPrintable(std::get<0>(cases.at(i))));
    }
}

void TestLotImport::picturesByCodeAndSeparator()
{
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    // The files cover the code alone and the code followed by "-", "_", " (" or a digit or letter.
    // They also include a name found both at top level and in "sub", and a .png and a .txt file,
    // neither of which is listed below.
    for (const char *name : {"A1.jpg", "A1-2.JPG", "A1_3.jpg", "A1-10.jpg", "A10.jpg", "A1x.jpg", "A12-1.jpg",
                             "sub/A1 (4).jpg", "sub/A10.jpg", "B1.png", "notes.txt"})
        touch(f + QString::fromUtf8(name));

    // The list: the folder's own pictures first, in natural order; a name found twice once.
    QStringList names;
    for (const Picture &p : picturesIn(f))
        names << p.name;
    // The order is natural, so A1-10 follows A1-2. The subfolder's A1 (4).jpg comes after the
    // top-level pictures, and sub/A10.jpg is dropped because A10.jpg was already found.
    QCOMPARE(names, (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("A1-2.JPG"), QStringLiteral("A1-10.jpg"),
                                 QStringLiteral("A1_3.jpg"), QStringLiteral("A1x.jpg"), QStringLiteral("A10.jpg"),
                                 QStringLiteral("A12-1.jpg"), QStringLiteral("A1 (4).jpg")}));

    // A picture belongs to a code when, ignoring case, the code is followed by the extension, "-",
    // "_", " (" or a full-width "（". A following digit or letter, as in A10 or A1x, makes another
    // code. An empty code owns nothing.
    const QList<std::tuple<QString, QString, bool>> belongs = {
        {QStringLiteral("A1.jpg"), QStringLiteral("A1"), true},   {QStringLiteral("a1-2.JPG"), QStringLiteral("A1"), true},
        {QStringLiteral("A1_3.jpg"), QStringLiteral("A1"), true}, {QStringLiteral("A10.jpg"), QStringLiteral("A1"), false},
        {QStringLiteral("A1x.jpg"), QStringLiteral("A1"), false}, {QStringLiteral("A1（2）.jpg"), QStringLiteral("A1"), true},
        {QStringLiteral("A10.jpg"), QStringLiteral("A10"), true}, {QStringLiteral("A1.jpg"), QString(), false}};
    for (const auto &[picture, code, yes] : belongs)
        QVERIFY2(pictureBelongsTo(picture, code) == yes, qPrintable(picture + QLatin1Char(' ') + code));

    // A1-10 is a lot of its own: its picture is not A1's.
    const SheetTable sheet = makeSheet(captions(), {lotRow(QStringLiteral("A1"), QString(), QStringLiteral("万元"), 1),
                                                    lotRow(QStringLiteral("A10"), QString(), QStringLiteral("万元"), 1),
                                                    lotRow(QStringLiteral("A1-10"), QString(), QStringLiteral("万元"), 1)});
    Options o = options(sheet);
    o.pictures = picturesIn(f);
    const Report r = importLots(m_dm, sheet, o);
    QCOMPARE(r.error, QString());
    // A1 gets A1.jpg, A1-2, A1_3 and A1 (4); A10 gets A10.jpg; A1-10 gets A1-10.jpg, a 6th
    // picture. There is no lot A12, so A12-1 stays unused. A1-10's picture is not given to A1 as
    // well, even though "A1-" matches.
    QCOMPARE(r.pictures, 6);

    auto q = m_dm.select(QStringLiteral("SELECT r.ResCode, j.FJName, j.FileName, j.AsMainMap, j.FJType FROM TResFJ j "
                                        "JOIN TRes r ON r.ID = j.MainID ORDER BY j.ID"));
    QVERIFY(q);
    QStringList got;
    while (q->next()) {
        got << QStringLiteral("%1 %2 %3").arg(q->value(0).toString(), q->value(1).toString(), q->value(3).toString());
        // The stored file name is the clock stamp set in init plus the picture's name. The file
        // must exist in the picture folder.
        QCOMPARE(q->value(2).toString(), QStringLiteral("20261214093005") + q->value(1).toString());
        QCOMPARE(q->value(4).toInt(), 0);
        QVERIFY2(QFileInfo::exists(o.pictureFolder + q->value(2).toString()), qPrintable(q->value(2).toString()));
    }
    // In each lot, only the first picture is marked as the main one (1).
    QCOMPARE(got, (QStringList{QStringLiteral("A1 A1.jpg 1"), QStringLiteral("A1 A1-2.JPG 0"), QStringLiteral("A1 A1_3.jpg 0"),
                               QStringLiteral("A1 A1 (4).jpg 0"), QStringLiteral("A10 A10.jpg 1"),
                               QStringLiteral("A1-10 A1-10.jpg 1")}));
    // The copy is the picture found (in a subfolder too).
    QFile copy(o.pictureFolder + QStringLiteral("20261214093005A1 (4).jpg"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copied file's content ends with the source path, which shows the subfolder file was the
    // one copied.
    QVERIFY(copy.readAll().endsWith("sub/A1 (4).jpg"));
}

void TestLotImport::aFailingLotLeavesNothing()
{
    // The third lot's second picture cannot be written.
    if (m_dm.isPostgres()) {
        // The trigger refuses C3's second picture, so the failure comes partway through writing
        // lot C3. It is written for both engines: PostgreSQL needs a function for a trigger, and
        // SQLite can raise inside the trigger body.
        QVERIFY(m_dm.exec(QStringLiteral(
            "CREATE FUNCTION refuse_boom() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.FJName = 'C3-2.jpg' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$")));
        QVERIFY(m_dm.exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON TResFJ FOR EACH ROW EXECUTE FUNCTION refuse_boom()")));
    } else {
        QVERIFY(m_dm.exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON TResFJ WHEN NEW.FJName = 'C3-2.jpg' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/C3.jpg"));
    touch(dir.path() + QStringLiteral("/C3-2.jpg"));
    touch(dir.path() + QStringLiteral("/C1.jpg"));
    QStringList headings = captions();
    headings << QStringLiteral("说明");
    // Each lot has its own consignor and one 说明 parameter, so the test can check whether
    // consignors and parameters of the failed lot remain.
    const SheetTable sheet = makeSheet(headings, {lotRow(QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("万元"), 1) << QStringLiteral("ok"),
                                                  lotRow(QStringLiteral("C2"), QStringLiteral("乙"), QStringLiteral("万元"), 1) << QStringLiteral("ok"),
                                                  lotRow(QStringLiteral("C3"), QStringLiteral("丙"), QStringLiteral("万元"), 1) << QStringLiteral("ok"),
                                                  lotRow(QStringLiteral("C4"), QStringLiteral("丁"), QStringLiteral("万元"), 1) << QStringLiteral("ok")});
    Options o = options(sheet);
    o.parameters = {{QStringLiteral("说明"), QStringLiteral("说明")}};
    o.pictures = picturesIn(dir.path());
    const Report r = importLots(m_dm, sheet, o);
    // The import stops at the failing lot, the third row. C1 and C2 stay written, while C3 and its
    // later rows are absent.
    QVERIFY(r.error.contains(QStringLiteral("refused")));
    QCOMPARE(r.stoppedAtRow, 3);
    QCOMPARE(r.imported, 2);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT COUNT(*) FROM TRes WHERE ResCode IN ('C3', 'C4')")), QStringLiteral("0"));
    // The consignor created for C3 goes with the rest of the failed lot.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TBuy WHERE Name = ?"), {QStringLiteral("丙")}), 0);
    // Only C1 and C2 keep a 说明 parameter, and only C1.jpg stays in TResFJ.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TResPara")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TResFJ")), 1);
    // Only C1's copy remains in the picture folder. No copy of C3.jpg is left from the failed lot.
    QCOMPARE(QDir(o.pictureFolder).entryList(QDir::Files), QStringList{QStringLiteral("20261214093005C1.jpg")});
}

void TestLotImport::unreadableSaleOrderStopsBeforeTheFirstRow()
{
    // The announcement's sale orders cannot be read (the codes still can):
    // numbering from 0 would hand out numbers its lots already carry.
    QVERIFY(m_dm.exec(QStringLiteral("ALTER TABLE TRes RENAME COLUMN PMSort TO PMSortGone")));
    const SheetTable sheet = makeSheet(captions(), {lotRow(QString(), QString(), QStringLiteral("万元"), 1),
                                                    lotRow(QString(), QString(), QStringLiteral("万元"), 2)});
    int progressCalls = 0;
    // The progress callback would always continue. Counting its calls shows the import stops
    // before the first row is offered.
    const Report r = importLots(m_dm, sheet, options(sheet), [&](int, int) { return ++progressCalls > 0; });
    QVERIFY(!r.error.isEmpty());
    QVERIFY2(r.error.contains(QStringLiteral("PMSort"), Qt::CaseInsensitive), qPrintable(r.error));
    // -1 means the import stopped before any row.
    QCOMPARE(r.stoppedAtRow, -1);
    QCOMPARE(progressCalls, 0);
    QCOMPARE(r.lines, QStringList());
    QCOMPARE(r.imported, 0);
}

void TestLotImport::cancelKeepsWrittenLots()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 5; ++i)
        rows << lotRow(QStringLiteral("D%1").arg(i), QString(), QStringLiteral("万元"), i);
    const SheetTable sheet = makeSheet(captions(), rows);
    QList<int> seen;
    // The callback is asked before each row and once at the end. It returns true to go on, so
    // returning false when done reaches 2 cancels after two lots.
    const Report r = importLots(m_dm, sheet, options(sheet), [&](int done, int total) {
        seen << done;
        return done < 2 && total == 5;
    });
    QVERIFY(r.cancelled);
    QCOMPARE(r.imported, 2);
    // It was called with 0 and 1, which let rows go on, then with 2, which cancelled. The two lots
    // already written are kept.
    QCOMPARE(seen, (QList<int>{0, 1, 2}));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TRes")), 2);
}

void TestLotImport::awkwardWorkbooks()
{
    QTemporaryDir dir;
    auto read = [](const QString &file, SheetTable *sheet) {
        QString error;
        auto book = Workbook::open(file, &error);
        // value(0) gives an empty name when the workbook has no sheets, and then readSheet fails.
        return book && book->readSheet(book->sheetNames().value(0), sheet, &error);
    };

    // A cell the reader cut (it kept 32,767 of 100,000 characters): the lot
    // is written and the cut reported.
    QList<QVariantList> rows{lotRow(QStringLiteral("L1"), QString(), QStringLiteral("万元"), 1),
                             lotRow(QStringLiteral("L2"), QString(), QStringLiteral("万元"), 0)};
    // kMaxCellChars characters of one kind as the lot name. The database must keep all 32767 of
    // them.
    rows[0][1] = QString(WorkbookLimits::kMaxCellChars, QChar(u'瓷'));
    rows[1][7] = QStringLiteral("1.5E1"); // scientific notation typed as text
    QVERIFY(writeXlsxBook(dir.filePath(QStringLiteral("long.xlsx")), QStringLiteral("拍品表"), captions() << QStringLiteral("年代"),
                          {rows[0] << QStringLiteral("1850-01-01"), rows[1] << QStringLiteral("1899-12-31")}));
    SheetTable sheet;
    QVERIFY(read(dir.filePath(QStringLiteral("long.xlsx")), &sheet));
    // The report must carry the sheet's notes as its own lines, so this note is expected back
    // unchanged in r.lines.
    sheet.notes << QStringLiteral("工作表 拍品表 的 B2 单元格文字超过 32767 个字符，已截去多余部分");
    Options o = options(sheet);
    o.parameters = {{QStringLiteral("年代"), QStringLiteral("年代")}};
    Report r = importLots(m_dm, sheet, o);
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.lines, sheet.notes);
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT ResName FROM TRes WHERE ResCode = 'L1'")).size(), 32767);
    // "1.5E1" as text is parsed as 15, and with unit 万元 it is stored unchanged.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT MoneyStart FROM TRes WHERE ResCode = 'L2'")).toDouble(), 15.0);
    // Dates before 1900 are text in a workbook and stay as typed.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT ParaValue || ParaType FROM TResPara p JOIN TRes t ON t.ID = p.ResID "
                                              "WHERE t.ResCode = 'L1'")),
             QStringLiteral("1850-01-01文本"));

    // Merged heading cells: the hidden headings are missing, so the mapping
    // stops the import before anything is written.
    const QString merged = dir.filePath(QStringLiteral("merged.xlsx"));
    // Written directly with libxlsxwriter, because only this test needs a merged heading range.
    lxw_workbook *wb = workbook_new(QFile::encodeName(merged).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "拍品表");
    const QStringList heads = captions();
    // The merge covers columns A and B, so B1 has no heading of its own and the lot-name caption
    // finds no column.
    worksheet_merge_range(ws, 0, 0, 0, 1, "拍品编号", nullptr); // over 拍品名称's place
    for (int c = 2; c < heads.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads.at(c).toUtf8().constData(), nullptr);
    worksheet_write_string(ws, 1, 0, "M1", nullptr);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    // sheet is reused, and the options are rebuilt so the mapping comes from the merged workbook's
    // headings.
    QVERIFY(read(merged, &sheet));
    o = options(sheet);
    QCOMPARE(checkBeforeImport(true, o),
             QStringLiteral("第2个关键数据 拍品名称 没有指定对应列！\n关键数据必须指定对应列，即便是空列或0数值列！"));

    // An empty sheet has no columns to map.
    QVERIFY(writeXlsxBook(dir.filePath(QStringLiteral("empty.xlsx")), QStringLiteral("拍品表"), {}, {}));
    QVERIFY(read(dir.filePath(QStringLiteral("empty.xlsx")), &sheet));
    QCOMPARE(sheet.columnCount(), 0);
    // With no columns, every key is unmapped, and the check reports the first one.
    QVERIFY(checkBeforeImport(true, options(sheet)).startsWith(QStringLiteral("第1个关键数据 拍品编号 没有指定对应列！")));
    // The two lots come from the long-cell workbook earlier in this test. The merged and empty
    // sheets added none.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT COUNT(*) FROM TRes")), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestLotImport)
#include "tst_db_lotimport.moc"
