// What the display events take from the desk and the database: the sale's
// name, the lot's buyer fee, the first template by kind, the lot's main
// picture, and the chooser's fresh reads; on both engines.
#include "TestDb.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "bidding/DeskState.h"
#include "display/DisplayChannel.h"
#include "display/DisplayEvents.h"
#include "display/DisplayWorkFiles.h"

#include <QDir>
#include <QtTest>

class TestDbDisplaySnapshot : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deskSnapshotReadsNameFeeTemplateAndPicture();
    void feeIsThatOfTheLatestDeal();
    void noTemplateAtAll();
    void startFromTheDeskRebuildsProgressAndWritesFiles();
    void chooserReadsAnnouncementAndLotAfresh();

private:
    int lot(int pmSort, const QString &code, int moneyUnit = 0);
    void result(int lotId, int saleType, double fee);

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
};

void TestDbDisplaySnapshot::init()
{
    // A fixed clock and fresh system parameters are set before each test, and the shared display
    // channel is reset; cleanup restores the clock and parameters, because Para() and Clock
    // outlive a single test.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    Para() = SysParams{};
    Para().entName = QStringLiteral("华夏拍卖行");
    Para().orderCitySmp = QStringLiteral("京");
    Clock::setNow(QDateTime(QDate(2026, 9, 15), QTime(10, 0)));
    DisplayChannel::instance().reset();
    // The DisplayWork folder must exist before any test writes the display request files.
    QVERIFY(QDir().mkpath(m_db.installDir() + QStringLiteral("DisplayWork")));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("秋季拍卖会")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("秋季拍卖公告")}});
    QVERIFY(m_pub > 0);
    // Templates of our own, the lowest kind not first by ID.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TFaceModel")));
    // This kind-3 template gets the lower id; a kind-0 template added later must still be chosen
    // first.
    QVERIFY(m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelType"), 3}, {QStringLiteral("ModelName"), QStringLiteral("成交")}}) > 0);
}

void TestDbDisplaySnapshot::cleanup()
{
    Clock::setNow({});
    Para() = SysParams{};
    m_db.tearDown();
}

// Inserts a lot under the test sale with fixed amounts and template 31 in JJModelID, and returns
// the new row id; with moneyUnit 1, the start price 1.5 is written as "15,000" in the desk test.
int TestDbDisplaySnapshot::lot(int pmSort, const QString &code, int moneyUnit)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), pmSort},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), QStringLiteral("拍品") + code},
                                                {QStringLiteral("ResType"), 5},
                                                {QStringLiteral("Qty"), 1.0},
                                                {QStringLiteral("MoneyUnit"), moneyUnit},
                                                {QStringLiteral("MoneyStart"), 1.5},
                                                {QStringLiteral("MoneyStep"), 0.1},
                                                {QStringLiteral("JJModelID"), 31},
                                                {QStringLiteral("SaleStu"), 0}});
}

// Records a sale result whose bill id is built from the lot id, sale type and fee, so each call
// gets its own id: lot 5, type 1, fee 800 gives "B5-1800".
void TestDbDisplaySnapshot::result(int lotId, int saleType, double fee)
{
    QVERIFY(m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), QStringLiteral("B%1-%2").arg(lotId).arg(saleType * 1000 + int(fee))},
                                                         {QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("ResID"), lotId},
                                                         {QStringLiteral("SaleType"), saleType},
                                                         {QStringLiteral("DVPCustTotal"), fee}})
            > 0);
}

void TestDbDisplaySnapshot::deskSnapshotReadsNameFeeTemplateAndPicture()
{
    const int first = lot(1, QStringLiteral("A"));
    lot(2, QStringLiteral("B"));
    const int lowest = m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelType"), 0}, {QStringLiteral("ModelName"), QStringLiteral("系统名称")}});
    QVERIFY(m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), first}, {QStringLiteral("FileName"), QStringLiteral("A_1.jpg")},
                                                   {QStringLiteral("AsMainMap"), 1}, {QStringLiteral("FJType"), 0}}) > 0);
    // A single deal with fee 1250 for the first lot, which the snapshot reports as dvpCustTotal.
    result(first, 1, 1250);

    DeskState desk(m_dm);
    // An empty string from chooseAnnouncement means success; the desk then stands on the lot with
    // the lowest PMSort, which the snapshot confirms.
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QStringLiteral("秋季拍卖公告")), QString());
    const DisplaySnapshot s = DisplayEvents::snapshotOf(m_dm, desk, false);
    QCOMPARE(s.pmhName, QStringLiteral("秋季拍卖会"));
    QCOMPARE(s.pubCode, QStringLiteral("PM-1"));
    QVERIFY(s.lot);
    QCOMPARE(s.lot->id, first);
    QCOMPARE(s.lotCount, 2);
    QCOMPARE(s.dvpCustTotal, 1250.0);
    // The kind-0 template is chosen over the kind-3 one, even though it was inserted later.
    QCOMPARE(s.firstTemplateId, std::optional<int>(lowest));
    // The main picture is the attachment marked AsMainMap, found under DB/FJImage in the install
    // folder.
    QCOMPARE(s.mainPicture, m_db.installDir() + QStringLiteral("DB/FJImage/A_1.jpg"));
    QCOMPARE(s.entName, QStringLiteral("华夏拍卖行"));
    QCOMPARE(s.today, QDate(2026, 9, 15));
    QVERIFY(!s.startShowsTotal);
}

void TestDbDisplaySnapshot::feeIsThatOfTheLatestDeal()
{
    const int id = lot(1, QStringLiteral("A"));
    // A lot with no result yields a fee of 0.
    QCOMPARE(DisplayEvents::dealFee(m_dm, id), 0.0);
    // Passed first, put back on sale, then sold: the deal's fee counts.
    result(id, 2, 0);
    // The type-2 row with fee 0 is ignored once a type-1 deal exists; the later deal of 900 then
    // replaces 800, so the newest type-1 row counts.
    result(id, 1, 800);
    QCOMPARE(DisplayEvents::dealFee(m_dm, id), 800.0);
    result(id, 1, 900);
    QCOMPARE(DisplayEvents::dealFee(m_dm, id), 900.0);
}

void TestDbDisplaySnapshot::noTemplateAtAll()
{
    QVERIFY(m_dm.exec(QStringLiteral("delete from TFaceModel")));
    // With no template rows, firstTemplateId gives nullopt rather than a default id.
    QCOMPARE(DisplayEvents::firstTemplateId(m_dm), std::nullopt);
}

void TestDbDisplaySnapshot::startFromTheDeskRebuildsProgressAndWritesFiles()
{
    lot(1, QStringLiteral("A"));
    const int second = lot(2, QStringLiteral("B"), 1);
    DeskState desk(m_dm);
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QStringLiteral("秋季拍卖公告")), QString());
    // Index 1 selects the second lot by PMSort, the one with moneyUnit 1, as model.lotId confirms
    // below.
    desk.selectLot(1);
    // publishDesk returns an empty string on success; it also rebuilds the channel's progress,
    // where the earlier lot is listed as 已成交 and the current one as 拍卖中.
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    QCOMPARE(DisplayChannel::instance().progress(),
             (QStringList{QStringLiteral("第1宗 已成交  拍品A"), QStringLiteral("第2宗 拍卖中  拍品B")}));
    // The template request read back names template 31, taken from the lot's JJModelID, together
    // with the second lot's id.
    const DisplayWorkFiles::ModelRequest model = DisplayWorkFiles::readModelId();
    QCOMPARE(int(model.state), int(DisplayWorkFiles::ReadState::Ready));
    QCOMPARE(model.templateId, 31);
    QCOMPARE(model.lotId, second);
    const std::optional<QStringList> paras = DisplayWorkFiles::readParas();
    QVERIFY(paras);
    QCOMPARE(DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<拍卖会名称>]")), std::optional<QString>(QStringLiteral("秋季拍卖会")));
    // The start price 1.5 with moneyUnit 1 is written as 1.5 × 10000 with thousands grouping:
    // "15,000".
    QCOMPARE(DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<起拍价>]")), std::optional<QString>(QStringLiteral("15,000")));
    QCOMPARE(DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<拍品类型>]")), std::optional<QString>(QStringLiteral("古玩字画")));
    // The date comes from the fixed clock set in init.
    QCOMPARE(DisplayWorkFiles::firstValue(*paras, QStringLiteral("[<当前日期>]")), std::optional<QString>(QStringLiteral("2026年09月15日")));
}

void TestDbDisplaySnapshot::chooserReadsAnnouncementAndLotAfresh()
{
    const int id = lot(4, QStringLiteral("D"));
    // chooserSnapshot reads the announcement and the lot from the database, not from a desk; build
    // puts the template id 21 first in modelId, and 3 appears as the 交易序号 line.
    DisplaySnapshot s = DisplayEvents::chooserSnapshot(m_dm, m_pub, id, 21, 3, 7);
    QCOMPARE(s.pubCode, QStringLiteral("PM-1"));
    QCOMPARE(s.pubTitle, QStringLiteral("秋季拍卖公告"));
    QCOMPARE(s.pmhName, QStringLiteral("秋季拍卖会"));
    QVERIFY(s.lot);
    QCOMPARE(s.lot->resCode, QStringLiteral("D"));
    DisplayFiles f = DisplayEvents::build(DisplayEvent::ChosenTemplate, s);
    QCOMPARE(f.modelId, (QStringList{QStringLiteral("21"), QString::number(id)}));
    QVERIFY(f.paras.contains(QStringLiteral("[<交易序号>]=3")));

    // A lot deleted meanwhile: its lines are left out, its ID still names the values.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TRes where ID=?"), {id}));
    s = DisplayEvents::chooserSnapshot(m_dm, m_pub, id, 21, 3, 7);
    // After the deletion the snapshot has no lot, yet build still writes the lot id after the
    // template id.
    QVERIFY(!s.lot);
    f = DisplayEvents::build(DisplayEvent::ChosenTemplate, s);
    QCOMPARE(f.modelId, (QStringList{QStringLiteral("21"), QString::number(id)}));
    QVERIFY(!f.paras.join(QLatin1Char('\n')).contains(QStringLiteral("[<拍品编码>]")));
}

QTEST_GUILESS_MAIN(TestDbDisplaySnapshot)
#include "tst_db_displaysnapshot.moc"
