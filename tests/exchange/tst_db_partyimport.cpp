// Consignors, bidders, registrations and paddles from sheets into the
// database, on both engines: what is written, what is skipped and reported,
// and that a refused row leaves nothing behind.
#include "SheetFixture.h"
#include "TestDb.h"

#include "app/Clock.h"
#include "app/TextUtil.h"
#include "exchange/PartyImport.h"

#include <QtTest>

namespace {
using PartyImport::Kind;

QVariantList partyRow(const QString &code, const QString &name, const QString &mobile)
{
    // Builds one party row with 13 values, the same count as the Bidders headings checked in
    // headings(). Code, name and mobile vary per call. The post code is the double 310000.0, which
    // is expected back as the text "310000". The eighth value is left empty. The contact name,
    // work phone and mobile are the values the bidder test later finds in TBuyLinker.
    return {code, name, QStringLiteral("杭州"), QStringLiteral("西湖路1号"), 310000.0, QStringLiteral("工行"),
            QStringLiteral("6222"), QString(), QStringLiteral("王五"), QStringLiteral("33010119800101001X"),
            QStringLiteral("0571-1"), mobile, QStringLiteral("a@b.cn")};
}
} // namespace

class TestPartyImport : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a freshly opened database and a fixed clock. The fixed clock makes the
    // year-month part of generated registration numbers predictable, as in BM202612-0001.
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0))); }
    void cleanup()
    {
        // Clears the fixed time before the database is torn down, so it cannot carry into a later
        // test.
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void headings();
    void consignorsTwiceWritesOnce();
    void biddersWithContactsAndNamesAcrossKinds();
    void registrationsRefusedForUnknownAnnouncement();
    void registrationsCreateBidderPaddleAndNumbers();
    void paddles();
    void failedLookupsStopTheImport();

private:
    // Runs a parameterised query and returns its result as text, so counts and ids are compared as
    // strings such as "2".
    QString value(const QString &sql, const QVariantList &params = {}) { return m_dm.GetDataBySQL(sql, params); }

    TDM m_dm;
    TestDb m_db;
};

void TestPartyImport::headings()
{
    // Only the first three consignor headings are pinned here; the bidder list is checked by its
    // length alone.
    QCOMPARE(PartyImport::requiredHeadings(Kind::Consignors).mid(0, 3),
             (QStringList{QStringLiteral("委托人编码"), QStringLiteral("委托人名称"), QStringLiteral("所在地区")}));
    QCOMPARE(PartyImport::requiredHeadings(Kind::Bidders).size(), 13);
    // The sheet has four of the registration headings and no rows, so only the earnest-money
    // heading is absent. The expected message names that heading on two lines.
    const SheetTable t = makeSheet({QStringLiteral("报名编号"), QStringLiteral("竞买人名称"), QStringLiteral("公告号"),
                                    QStringLiteral("竞价号牌")},
                                   {});
    QCOMPARE(PartyImport::missingHeading(t, PartyImport::registrationHeadings()),
             QStringLiteral("没有找到关键字段：缴纳保证金_万\n缴纳保证金_万"));
    // The sheet name is wrapped in square brackets and the detail text follows after a newline.
    QCOMPARE(PartyImport::sheetFailedText(QStringLiteral("报名表"), QStringLiteral("x")),
             QStringLiteral("读取数据表 [报名表] 发生错误，请确认选择的文件是根据我方提供的模板编辑的！\nx"));
}

void TestPartyImport::consignorsTwiceWritesOnce()
{
    // The third row has an empty name, so it is reported and skipped while the other two are
    // written.
    const SheetTable t = makeSheet(PartyImport::requiredHeadings(Kind::Consignors),
                                   {partyRow(QStringLiteral("W1"), QStringLiteral("张三"), QStringLiteral("139")),
                                    partyRow(QStringLiteral("W2"), QStringLiteral("李四"), QStringLiteral("138")),
                                    partyRow(QStringLiteral("W3"), QString(), QStringLiteral("137"))});
    PartyImport::Report r = PartyImport::importParties(m_dm, t, Kind::Consignors);
    QCOMPARE(r.imported, 2);
    // Skipped rows are numbered from 1 at the first data row, so W3, the third data row, is
    // reported as row 3.
    QCOMPARE(r.lines, QStringList{QStringLiteral("第3行 委托人名称为空，该资料已经跳过！")});
    QCOMPARE(value(QStringLiteral("SELECT PostCode FROM TBuy WHERE Name = ?"), {QStringLiteral("张三")}),
             QStringLiteral("310000"));
    QCOMPARE(value(QStringLiteral("SELECT UserType FROM TBuy WHERE Name = ?"), {QStringLiteral("李四")}), QStringLiteral("1"));
    // Consignors store no contact person, so the contact columns of partyRow leave TBuyLinker
    // untouched.
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TBuyLinker")), QStringLiteral("0"));

    // Importing the same sheet again finds both names already stored: nothing is written, and each
    // existing name gets its own report line.
    r = PartyImport::importParties(m_dm, t, Kind::Consignors);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.lines.mid(0, 2), (QStringList{QStringLiteral("名称为：张三的委托人已经存在，该资料已经跳过！"),
                                             QStringLiteral("名称为：李四的委托人已经存在，该资料已经跳过！")}));
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TBuy")), QStringLiteral("2"));
}

void TestPartyImport::biddersWithContactsAndNamesAcrossKinds()
{
    // The pre-existing row has UserType 1, the value consignors get, so a matching name counts as
    // existing even across kinds.
    QVERIFY(m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("张三")},
                                                 {QStringLiteral("UserType"), 1}})
            > 0);
    const SheetTable t = makeSheet(PartyImport::requiredHeadings(Kind::Bidders),
                                   {partyRow(QStringLiteral("J1"), QStringLiteral("张三"), QStringLiteral("139")),
                                    partyRow(QStringLiteral("J2"), QStringLiteral("赵六"), QStringLiteral("136"))});
    const PartyImport::Report r = PartyImport::importParties(m_dm, t, Kind::Bidders);
    QCOMPARE(r.imported, 1);
    QCOMPARE(r.lines, QStringList{QStringLiteral("名称为：张三的竞买人已经存在，该资料已经跳过！")});
    // The bidder written here is looked up by name. Its ID is then the MainID key of the contact
    // row that importParties adds from the sheet's contact columns.
    const QString id = value(QStringLiteral("SELECT ID FROM TBuy WHERE Name = ?"), {QStringLiteral("赵六")});
    // Bidders are stored with UserType 0, consignors with UserType 1.
    QCOMPARE(value(QStringLiteral("SELECT UserType FROM TBuy WHERE ID = ?"), {id}), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT Name FROM TBuyLinker WHERE MainID = ?"), {id}), QStringLiteral("王五"));
    QCOMPARE(value(QStringLiteral("SELECT WorkTel FROM TBuyLinker WHERE MainID = ?"), {id}), QStringLiteral("0571-1"));
    QCOMPARE(value(QStringLiteral("SELECT Mobile FROM TBuyLinker WHERE MainID = ?"), {id}), QStringLiteral("136"));
}

void TestPartyImport::registrationsRefusedForUnknownAnnouncement()
{
    QVERIFY(m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}}) > 0);
    // Registration rows hold, in order: number, bidder name, announcement code, earnest money and
    // paddle. Only GG-1 exists, so the second row refers to an unknown announcement.
    const SheetTable t = makeSheet(PartyImport::registrationHeadings(),
                                   {{QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0},
                                    {QString(), QStringLiteral("李四"), QStringLiteral("GG-9"), 5.0, 9.0}});
    // Each unknown announcement yields a line with its data-row number, followed by a closing
    // instruction line. An empty list means the sheet passes, as relied on in the next test.
    QCOMPARE(PartyImport::validateRegistrations(m_dm, t),
             (QStringList{QStringLiteral("第2行 公告号GG-9在本系统中不存在，请首先建立公告/批次！"),
                          QStringLiteral("请将数据文件重新整理后再导入！")}));
}

void TestPartyImport::registrationsCreateBidderPaddleAndNumbers()
{
    const int pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}});
    QVERIFY(pub > 0);
    // Paddle 8 already exists, so row 1 reuses it. That use is what makes row 6 fail, since it
    // asks for paddle 8 in the same announcement.
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}}) > 0);
    const SheetTable t = makeSheet(
        PartyImport::registrationHeadings(),
        {{QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0},
         {QString(), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 12.0},          // same bidder again
         {QStringLiteral("BM-OWN-1"), QStringLiteral("李四"), QStringLiteral("GG-1"), QStringLiteral("2.5"), 12.0},
         {QString(), QStringLiteral("王五"), QStringLiteral("GG-1"), 1.0, QString()},     // no paddle
         {QString(), QStringLiteral("赵六"), QStringLiteral("GG-1"), 1.0, QStringLiteral("十二")},
         {QString(), QStringLiteral("钱七"), QStringLiteral("GG-1"), 1.0, 8.0},          // paddle held
         {QStringLiteral("BM-OWN-1"), QStringLiteral("孙八"), QStringLiteral("GG-1"), 1.0, 20.0}, // number used
         {QString(), QStringLiteral("周九"), QStringLiteral("GG-1"), QStringLiteral("五万"), 21.0},
         {QString(), QStringLiteral("吴十"), QStringLiteral("GG-1"), 3.0, 22.0}});
    // Trace of the rows: row 1 is written; row 2 repeats the bidder for GG-1; row 3 keeps its own
    // number and parses the text "2.5"; rows 4 to 8 each fail one check; row 9 is written. That
    // gives 3 imported.
    QVERIFY(PartyImport::validateRegistrations(m_dm, t).isEmpty());
    const PartyImport::Report r = PartyImport::importRegistrations(m_dm, t);
    QCOMPARE(r.imported, 3);
    QCOMPARE(r.lines, (QStringList{QStringLiteral("第2行 指定竞买人对应公告GG-1的报名信息已经存在！"),
                                   QStringLiteral("第4行 竞价号牌不是有效的号牌号码，该行已经跳过！"),
                                   QStringLiteral("第5行 竞价号牌十二不是有效的号牌号码，该行已经跳过！"),
                                   QStringLiteral("第6行 竞价号牌8在公告GG-1中已经被使用，该行已经跳过！"),
                                   QStringLiteral("第7行 报名编号BM-OWN-1已经存在，该行已经跳过！"),
                                   QStringLiteral("第8行 缴纳保证金五万不是数字，该行已经跳过！")}));

    // The first number of the month ends in -0001; the sheet's own number is kept.
    QCOMPARE(value(QStringLiteral("SELECT BillID FROM TRegisterMain WHERE HPCode = 8")), QStringLiteral("BM202612-0001"));
    QCOMPARE(value(QStringLiteral("SELECT BillID FROM TRegisterMain WHERE HPCode = 12")), QStringLiteral("BM-OWN-1"));
    QCOMPARE(value(QStringLiteral("SELECT BillID FROM TRegisterMain WHERE HPCode = 22")), QStringLiteral("BM202612-0002"));
    QCOMPARE(value(QStringLiteral("SELECT EarnestMoney FROM TRegisterMain WHERE HPCode = 12")).toDouble(), 2.5);
    QCOMPARE(value(QStringLiteral("SELECT AllPP FROM TRegisterMain WHERE HPCode = 22")), QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("SELECT PubID FROM TRegisterMain WHERE HPCode = 22")), QString::number(pub));
    // New bidders with their pinyin code, new paddles in use; nothing of the skipped rows.
    QCOMPARE(value(QStringLiteral("SELECT Code FROM TBuy WHERE Name = ?"), {QStringLiteral("李四")}), QStringLiteral("LS"));
    QCOMPARE(value(QStringLiteral("SELECT UseStu FROM THP WHERE HPCode = 22")), QStringLiteral("1"));
    // A bidder is created only for a row that passes every check, so no name from a skipped row
    // reaches TBuy.
    for (const char *skipped : {"王五", "赵六", "钱七", "孙八", "周九"})
        QVERIFY2(value(QStringLiteral("SELECT ID FROM TBuy WHERE Name = ?"), {QString::fromUtf8(skipped)}).isEmpty(), skipped);
    // Row 7 fails on its duplicate number, and its new paddle 20 is not created either.
    QVERIFY(value(QStringLiteral("SELECT ID FROM THP WHERE HPCode = 20")).isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TRegisterMain")), QStringLiteral("3"));

    // The report goes to tmp.txt beside the program.
    const QString file = PartyImport::writeReportFile(r.lines);
    QVERIFY(!file.isEmpty());
    // The file holds exactly the report lines, one per line.
    QCOMPARE(readTextFile(file).trimmed().split(QLatin1Char('\n')), r.lines);
}

void TestPartyImport::paddles()
{
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 3}}) > 0);
    // The paddle column is the second one. Trace: 3 already exists, 4 is new, "x" is not a number,
    // the text "5" is accepted, and the second 4 repeats a number from earlier in the sheet. That
    // leaves two imported and three paddles in THP.
    const SheetTable t = makeSheet({QStringLiteral("备注"), QStringLiteral("号牌")},
                                   {{QStringLiteral("a"), 3.0}, {QStringLiteral("b"), 4.0}, {QStringLiteral("c"), QStringLiteral("x")},
                                    {QStringLiteral("d"), QStringLiteral("5")}, {QStringLiteral("e"), 4.0}});
    QCOMPARE(t.columnIndex(QStringLiteral("号牌")), 1);
    const PartyImport::Report r = PartyImport::importPaddles(m_dm, t, t.columnIndex(QStringLiteral("号牌")));
    QCOMPARE(r.imported, 2);
    QCOMPARE(value(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("3"));
    // A paddle created by the import is marked with UseStu 1.
    QCOMPARE(value(QStringLiteral("SELECT UseStu FROM THP WHERE HPCode = 5")), QStringLiteral("1"));
}

void TestPartyImport::failedLookupsStopTheImport()
{
    // Renaming a table makes every lookup against it fail, without changing the importer.
    const auto rename = [this](const QString &from, const QString &to) {
        return m_dm.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    };
    QVERIFY(m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")}}) > 0);

    // Registrations: whether the bidder is registered already cannot be read.
    // Taking that for "not registered" would go on to write the row.
    QVERIFY(rename(QStringLiteral("TRegisterMain"), QStringLiteral("TRegisterMainGone")));
    // Row 1 has no bidder name and is skipped before any lookup, so it is still reported. Row 2
    // hits the failing lookup and stops the import. Row 3's bad deposit is never reached.
    const SheetTable regs = makeSheet(PartyImport::registrationHeadings(),
                                      {{QString(), QString(), QStringLiteral("GG-1"), 5.0, 7.0},
                                       {QStringLiteral("BM-OWN-1"), QStringLiteral("张三"), QStringLiteral("GG-1"), 5.0, 8.0},
                                       {QString(), QStringLiteral("李四"), QStringLiteral("GG-1"), QStringLiteral("五万"), 9.0}});
    PartyImport::Report r = PartyImport::importRegistrations(m_dm, regs);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(r.stoppedAtRow, 2);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.lines, QStringList{QStringLiteral("第1行 竞买人名称为空，该行已经跳过！")}); // nothing after row 2
    QVERIFY(value(QStringLiteral("SELECT ID FROM TBuy WHERE Name = ?"), {QStringLiteral("张三")}).isEmpty());
    QVERIFY(value(QStringLiteral("SELECT ID FROM THP WHERE HPCode = 8")).isEmpty());
    // The stop message gives the row number and the count already imported before it, followed by
    // the error text after a newline.
    QVERIFY(PartyImport::stoppedText(r).startsWith(
        QStringLiteral("读取数据库发生错误，导入在第2行停止，此前的 0 条数据已经导入。\n")));
    // The table is restored so the following sections of this same test see a normal schema.
    QVERIFY(rename(QStringLiteral("TRegisterMainGone"), QStringLiteral("TRegisterMain")));

    // Paddles: whether the number is stored already cannot be read.
    QVERIFY(rename(QStringLiteral("THP"), QStringLiteral("THPGone")));
    // The invalid "x" in row 1 is rejected without a lookup, so the stop comes at row 2.
    const SheetTable paddles = makeSheet({QStringLiteral("号牌")}, {{QStringLiteral("x")}, {4.0}, {5.0}});
    r = PartyImport::importPaddles(m_dm, paddles, 0);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(r.stoppedAtRow, 2);
    QCOMPARE(r.imported, 0);
    QVERIFY(rename(QStringLiteral("THPGone"), QStringLiteral("THP")));

    // Parties: whether the name is taken cannot be read.
    QVERIFY(rename(QStringLiteral("TBuy"), QStringLiteral("TBuyGone")));
    const SheetTable parties = makeSheet(PartyImport::requiredHeadings(Kind::Bidders),
                                         {partyRow(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("139")),
                                          partyRow(QStringLiteral("A2"), QStringLiteral("乙"), QStringLiteral("138"))});
    r = PartyImport::importParties(m_dm, parties, Kind::Bidders);
    QVERIFY(!r.error.isEmpty());
    // The name check runs first for each party row, so the import stops at row 1 with no report
    // lines.
    QCOMPARE(r.stoppedAtRow, 1);
    QCOMPARE(r.lines, QStringList());
    QVERIFY(rename(QStringLiteral("TBuyGone"), QStringLiteral("TBuy")));
}

QTEST_GUILESS_MAIN(TestPartyImport)
#include "tst_db_partyimport.moc"
