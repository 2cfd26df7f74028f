// The list grid's model over real query results: formats, code captions,
// footers, sorting in memory and the shared direction flag.
#include "TestDb.h"

#include "app/RecordTableModel.h"

#include <QtTest>

// Each test gets a fresh database from init with the same three lots and drops it in cleanup, so
// no test sees rows left by another.
class TestListModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_db.tearDown(); }

    void formatsValues_data();
    void formatsValues();
    void displayShowsCaptionsAndFormats();
    void footersCountAndSum();
    void sortsInMemoryByStoredValue();
    void titleClicksShareOneDirectionFlag();
    void failedQueryKeepsTheRows();
    void inMemoryChanges();

private:
    QList<GridColumn> lotColumns() const;
    TDM m_dm;
    TestDb m_db;
};

void TestListModel::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // The direction flag is shared by every grid and outlives a test; resetting it here is what
    // lets titleClicksShareOneDirectionFlag expect ascending on its first call whatever ran
    // before.
    GridSort::reset();
    // The lots are chosen so each sort gives a different order. By PMSort they read A-10, A-9,
    // B-1. Type 13 has no caption, since the type list has four (codes 0 to 3). The prices sum to
    // 12.5 + 0.08 + 100 = 112.58.
    const struct
    {
        int sort;
        const char *code;
        const char *name;
        int type;
        double start;
        int state;
    } lots[] = {{1, "A-10", "拍品乙", 3, 12.5, 0}, {2, "A-9", "拍品甲", 0, 0.08, 1}, {3, "B-1", "拍品丙", 13, 100, 3}};
    for (const auto &l : lots)
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PMSort"), l.sort},
                                             {QStringLiteral("ResCode"), QString::fromUtf8(l.code)},
                                             {QStringLiteral("ResName"), QString::fromUtf8(l.name)},
                                             {QStringLiteral("ResType"), l.type},
                                             {QStringLiteral("MoneyStart"), l.start},
                                             {QStringLiteral("SaleStu"), l.state}});
}

// Column set shared by the model tests. A coded column shows the caption at the index equal to the
// stored code, so ResType 3 shows the fourth caption and SaleStu 1 the second. A Count footer puts
// the row count into its pattern (3 rows give 3条), a Sum footer formats the column total with its
// pattern, and PMSort has no footer.
QList<GridColumn> TestListModel::lotColumns() const
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::number(QStringLiteral("PMSort"), QStringLiteral("交易序号"), QStringLiteral("0")),
            GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码")).withFooter(GridColumn::Footer::Text, QStringLiteral("合计")),
            GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称")).withFooter(GridColumn::Footer::Count, QStringLiteral("0条")),
            GridColumn::coded(QStringLiteral("ResType"), QStringLiteral("拍品类型"),
                              {QStringLiteral("土地"), QStringLiteral("探矿权"), QStringLiteral("采矿权"), QStringLiteral("房产")}),
            GridColumn::number(QStringLiteral("MoneyStart"), QStringLiteral(" 起始价 (万)"), QStringLiteral("0.0000"))
                .withFooter(GridColumn::Footer::Sum, QStringLiteral("0.00")),
            GridColumn::coded(QStringLiteral("SaleStu"), QStringLiteral("交易状态"),
                              {QStringLiteral("待交易"), QStringLiteral("已成交"), QStringLiteral("流拍"), QStringLiteral("已撤消")})};
}

void TestListModel::formatsValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four decimals") << QVariant(0.08) << "0.0000" << "0.0800";
    QTest::newRow("rounds") << QVariant(1.23456) << "0.00" << "1.23";
    QTest::newRow("whole") << QVariant(2.5) << "0" << "3";
    QTest::newRow("negative zero") << QVariant(-0.0001) << "0.00" << "0.00";
    QTest::newRow("number as text") << QVariant(QStringLiteral("7.5")) << "0.00" << "7.50";
    QTest::newRow("null") << QVariant() << "0.00" << "";
    QTest::newRow("iso date text") << QVariant(QStringLiteral("2024-05-18T14:30:00.000")) << "yyyy-MM-dd" << "2024-05-18";
    QTest::newRow("date time") << QVariant(QDateTime(QDate(2024, 5, 18), QTime(9, 5))) << "yyyy-MM-dd hh:mm" << "2024-05-18 09:05";
    QTest::newRow("plain text") << QVariant(QStringLiteral("O'Brien")) << "" << "O'Brien";
}

void TestListModel::formatsValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // A default column with only the pattern set is enough, so no model or database is involved.
    GridColumn c;
    c.format = format;
    QCOMPARE(formatGridValue(value, c), expected);
}

void TestListModel::displayShowsCaptionsAndFormats()
{
    RecordTableModel m;
    m.setColumns(lotColumns());
    // Row order comes from ORDER BY PMSort: row 0 is A-10 (type 3), row 1 is A-9 (price 0.08,
    // state 1) and row 2 is B-1 (type 13).
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes ORDER BY PMSort")));
    QCOMPARE(m.rowCount(), 3);
    const int type = m.columnOf(QStringLiteral("restype")); // any letter case
    QCOMPARE(m.data(m.index(0, type)).toString(), QStringLiteral("房产"));
    // A code without a caption (13 here) shows nothing rather than a number.
    QCOMPARE(m.data(m.index(2, type)).toString(), QString());
    // The display role applies the column pattern, while RawValueRole below still returns the
    // stored 0.08.
    QCOMPARE(m.data(m.index(1, m.columnOf(QStringLiteral("MoneyStart")))).toString(), QStringLiteral("0.0800"));
    QCOMPARE(m.data(m.index(1, m.columnOf(QStringLiteral("SaleStu")))).toString(), QStringLiteral("已成交"));
    QCOMPARE(m.data(m.index(1, m.columnOf(QStringLiteral("MoneyStart"))), RecordTableModel::RawValueRole).toDouble(), 0.08);
    // The horizontal header shows the column caption, not the field name.
    QCOMPARE(m.headerData(m.columnOf(QStringLiteral("ResCode")), Qt::Horizontal).toString(), QStringLiteral("拍品编码"));
}

void TestListModel::footersCountAndSum()
{
    RecordTableModel m;
    m.setColumns(lotColumns());
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes")));
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("ResCode"))), QStringLiteral("合计"));
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("ResName"))), QStringLiteral("3条"));
    // Sum of all three prices, 12.5 + 0.08 + 100 = 112.58, formatted with 0.00.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("MoneyStart"))), QStringLiteral("112.58"));
    // A column without a footer gives an empty string.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("PMSort"))), QString());
    // A query with no rows still loads successfully, and the Count footer shows zero through its
    // pattern.
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes WHERE ID<0")));
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("ResName"))), QStringLiteral("0条"));
}

void TestListModel::sortsInMemoryByStoredValue()
{
    RecordTableModel m;
    m.setColumns(lotColumns());
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes ORDER BY PMSort")));
    // Reads ResCode by field name row by row, so it lists the codes in the model's current order
    // after each sort.
    auto codes = [&] {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("ResCode")).toString();
        return out;
    };
    // Ascending by price: 0.08 (A-9), 12.5 (A-10), 100 (B-1).
    m.sort(m.columnOf(QStringLiteral("MoneyStart")), Qt::AscendingOrder);
    QCOMPARE(codes(), (QStringList{QStringLiteral("A-9"), QStringLiteral("A-10"), QStringLiteral("B-1")}));
    // Codes with numbers sort as a person reads them (A-9 before A-10).
    m.sort(m.columnOf(QStringLiteral("ResCode")), Qt::AscendingOrder);
    QCOMPARE(codes(), (QStringList{QStringLiteral("A-9"), QStringLiteral("A-10"), QStringLiteral("B-1")}));
    m.sort(m.columnOf(QStringLiteral("ResCode")), Qt::DescendingOrder);
    QCOMPARE(codes(), (QStringList{QStringLiteral("B-1"), QStringLiteral("A-10"), QStringLiteral("A-9")}));
    // A code column sorts by the code, not by its caption.
    m.sort(m.columnOf(QStringLiteral("ResType")), Qt::AscendingOrder);
    // Stored codes 0 (A-9), 3 (A-10) and 13 (B-1) in ascending order.
    QCOMPARE(codes(), (QStringList{QStringLiteral("A-9"), QStringLiteral("A-10"), QStringLiteral("B-1")}));
    // Chinese names in pinyin order: 丙 (bing) < 甲 (jia) < 乙 (yi).
    m.sort(m.columnOf(QStringLiteral("ResName")), Qt::AscendingOrder);
    QCOMPARE(codes(), (QStringList{QStringLiteral("B-1"), QStringLiteral("A-9"), QStringLiteral("A-10")}));
}

// Each call flips the one flag shared by all grids and returns the new order, starting from
// ascending after the reset in init.
void TestListModel::titleClicksShareOneDirectionFlag()
{
    QCOMPARE(GridSort::nextOrder(), Qt::AscendingOrder);
    QCOMPARE(GridSort::nextOrder(), Qt::DescendingOrder);
    QCOMPARE(GridSort::nextOrder(), Qt::AscendingOrder);
}

// A load that fails returns false and fills the error text, while the three rows of the earlier
// load stay in the model.
void TestListModel::failedQueryKeepsTheRows()
{
    RecordTableModel m;
    m.setColumns(lotColumns());
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes")));
    QString error;
    QVERIFY(!m.load(m_dm, QStringLiteral("SELECT * FROM NoSuchTable"), {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m.rowCount(), 3);
}

// Changes made through the model show at once. B-1 is row 2 under PMSort order, and setting its
// SaleStu to 0 shows the first state caption. Removing row 0 lowers the Count footer from 3条 to
// 2条.
void TestListModel::inMemoryChanges()
{
    RecordTableModel m;
    m.setColumns(lotColumns());
    QVERIFY(m.load(m_dm, QStringLiteral("SELECT * FROM TRes ORDER BY PMSort")));
    const int row = m.findRow(QStringLiteral("ResCode"), QStringLiteral("B-1"));
    QCOMPARE(row, 2);
    m.setValue(row, QStringLiteral("SaleStu"), 0);
    QCOMPARE(m.data(m.index(row, m.columnOf(QStringLiteral("SaleStu")))).toString(), QStringLiteral("待交易"));
    m.removeRecord(0);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("ResName"))), QStringLiteral("2条"));
}

// Runs with a core application only, since the model tests need no widgets.
QTEST_GUILESS_MAIN(TestListModel)
#include "tst_db_listgrid.moc"
