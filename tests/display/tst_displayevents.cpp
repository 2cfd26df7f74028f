// What each desk event writes for the projection display: both files, line
// by line, as the display reads them back, and in which order they go out.
#include "app/AppPaths.h"
#include "display/DisplayEvents.h"
#include "display/DisplayWorkFiles.h"
#include "exchange/ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Drives DisplayWorkFiles::publish for each desk event in a temporary install folder and checks
// both files it writes: the ModelID file with a template id and a lot id, and the Paras file whose
// lines read [<key>]=value. One fixture snapshot is varied per case (money unit, rates, missing
// bid, lot or template), and small helpers assemble the expected lines, because the key order
// differs from event to event. Each case reads Paras back through readParas and also compares raw
// bytes, so UTF-8 and CRLF endings are checked. Further tests cover which file is saved first when
// a save fails, a missing work folder, and the attachment and summary files.
QString L(const QString &key, const QString &value)
{
    return QStringLiteral("[<") + key + QStringLiteral(">]=") + value;
}

// A sale in full swing: lot 3 of 9, 1.5 万元 start, newest bid 2.5 万元 by
// paddle 17. The bank number holds "=", which must travel whole.
DisplaySnapshot fixture(int moneyUnit)
{
    DisplaySnapshot s;
    s.pubId = 7;
    s.pubCode = QStringLiteral("GG-001");
    s.pubTitle = QStringLiteral("春季拍卖公告");
    s.pmhName = QStringLiteral("春季拍卖会");
    SaleLot lot;
    lot.id = 42;
    lot.pubId = 7;
    lot.pmSort = 3;
    lot.resCode = QStringLiteral("R-3");
    lot.resName = QStringLiteral("城东地块");
    lot.resType = 0;
    lot.unit = QStringLiteral("平方米");
    lot.qty = 2;
    lot.moneyStart = 1.5;
    // moneyUnit 0 is 万元 and 1 is 元, as the case names read; the start of 1.5 then prints as 1.5000
    // or as 15,000.
    lot.moneyUnit = moneyUnit;
    lot.jjModelId = 11;
    lot.cjModelId = 12;
    lot.lpModelId = 13;
    s.lot = lot;
    s.lotCount = 9;
    s.mainPicture = QStringLiteral("/inst/DB/FJImage/a.jpg");
    Bid bid;
    bid.hpCode = 17;
    bid.total = 2.5;
    bid.price = 1.25;
    s.newest = bid;
    // The deal event prints this text as 号牌, while the bid refresh prints the newest bid's paddle,
    // 17.
    s.paddleText = QStringLiteral("18");
    // The reduce event reads this field back without scaling: 12000.00 prints as 12,000 and 1.2000
    // stays 1.2000.
    s.priceText = moneyUnit == 1 ? QStringLiteral("12000.00") : QStringLiteral("1.2000");
    s.incrementText = QStringLiteral("500.00");
    s.use2580 = false;
    // The expected foreign totals imply yuan per 100 units, in the order US dollar, Hong Kong
    // dollar, euro: 15,000 × 100 / 700 gives 2,143.
    s.rates = {700, 90, 800};
    s.entName = QStringLiteral("华夏拍卖行");
    s.entAddress = QStringLiteral("长安街1号");
    s.bankName = QStringLiteral("工商银行");
    s.bankNo = QStringLiteral("6222=01");
    s.orderCity = QStringLiteral("北京市");
    s.orderCitySmp = QStringLiteral("京");
    s.today = QDate(2026, 3, 5);
    // The deal event adds this fee to the total in yuan, so 25,000 plus 1,250 prints as 26,250.
    s.dvpCustTotal = 1250;
    // firstTemplateId becomes the first ModelID line of events 1 and 2; chosenTemplateId and the
    // chooser fields feed event 8.
    s.firstTemplateId = 5;
    s.chosenTemplateId = 21;
    s.chooserLotId = 42;
    s.chooserPmSort = 2;
    return s;
}

// The date prints with the month padded to two digits and the day unpadded; the lot count goes
// before the city abbreviation only when withCount is set, as events 6 and 7 need.
QStringList baseLines(bool withCount = false)
{
    QStringList b{L(QStringLiteral("当前日期"), QStringLiteral("2026年03月5日")),
                  L(QStringLiteral("主办单位名称"), QStringLiteral("华夏拍卖行")),
                  L(QStringLiteral("主办单位地址"), QStringLiteral("长安街1号")),
                  L(QStringLiteral("开户银行"), QStringLiteral("工商银行")),
                  L(QStringLiteral("银行帐号"), QStringLiteral("6222=01")),
                  L(QStringLiteral("所属地市"), QStringLiteral("北京市"))};
    if (withCount)
        b << L(QStringLiteral("拍品总数"), QStringLiteral("9"));
    b << L(QStringLiteral("地市简称"), QStringLiteral("京"));
    return b;
}

// kMap is the main picture line; kTwo is the two-space value written for a field that is present
// but blank.
const QString kMap = L(QStringLiteral("MainMapFile"), QStringLiteral("/inst/DB/FJImage/a.jpg"));
const QString kTwo = QStringLiteral("  ");

QStringList lotTail()
{
    return {L(QStringLiteral("单位"), QStringLiteral("平方米")), L(QStringLiteral("拍品编码"), QStringLiteral("R-3")),
            L(QStringLiteral("拍品名称"), QStringLiteral("城东地块"))};
}

// Event 3 up to the increment, for a given start text.
QStringList startHead(const QString &start, const QString &incr = QStringLiteral("500"))
{
    // 起拍价 and 起始价 both carry the same start text, and resType 0 prints as 国有建设用地使用权.
    return QStringList{kMap,
                       L(QStringLiteral("当前日期"), QStringLiteral("2026年03月5日")),
                       L(QStringLiteral("主办单位名称"), QStringLiteral("华夏拍卖行")),
                       L(QStringLiteral("主办单位地址"), QStringLiteral("长安街1号")),
                       L(QStringLiteral("开户银行"), QStringLiteral("工商银行")),
                       L(QStringLiteral("银行帐号"), QStringLiteral("6222=01")),
                       L(QStringLiteral("所属地市"), QStringLiteral("北京市")),
                       L(QStringLiteral("拍品总数"), QStringLiteral("9")),
                       L(QStringLiteral("地市简称"), QStringLiteral("京")),
                       L(QStringLiteral("公告号"), QStringLiteral("GG-001")),
                       L(QStringLiteral("公告标题"), QStringLiteral("春季拍卖公告")),
                       L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会")),
                       L(QStringLiteral("交易序号"), QStringLiteral("3")),
                       L(QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权")),
                       L(QStringLiteral("起拍价"), start),
                       L(QStringLiteral("起始价"), start),
                       L(QStringLiteral("增价幅度"), incr)};
}

QStringList foreignLines(const QString &usd, const QString &hkd, const QString &eur)
{
    return {L(QStringLiteral("美圆总价"), usd), L(QStringLiteral("港币总价"), hkd), L(QStringLiteral("欧圆总价"), eur)};
}

// Event 4, whole.
QStringList refreshLines(const QString &start, const QString &total, const QString &price, const QString &incr,
                         const QStringList &foreign, const QString &paddle)
{
    // Unlike event 3, the lot count sits between the bank name and the bank number and there is no
    // announcement code or title; the foreign totals and the paddle follow the increment.
    return QStringList{kMap,
                       L(QStringLiteral("当前日期"), QStringLiteral("2026年03月5日")),
                       L(QStringLiteral("主办单位名称"), QStringLiteral("华夏拍卖行")),
                       L(QStringLiteral("主办单位地址"), QStringLiteral("长安街1号")),
                       L(QStringLiteral("开户银行"), QStringLiteral("工商银行")),
                       L(QStringLiteral("拍品总数"), QStringLiteral("9")),
                       L(QStringLiteral("银行帐号"), QStringLiteral("6222=01")),
                       L(QStringLiteral("所属地市"), QStringLiteral("北京市")),
                       L(QStringLiteral("地市简称"), QStringLiteral("京")),
                       L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会")),
                       L(QStringLiteral("交易序号"), QStringLiteral("3")),
                       L(QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权")),
                       L(QStringLiteral("起拍价"), start),
                       L(QStringLiteral("起始价"), start),
                       L(QStringLiteral("总价"), total),
                       L(QStringLiteral("单价"), price),
                       L(QStringLiteral("增价幅度"), incr)}
           + foreign + QStringList{L(QStringLiteral("号牌"), paddle)} + lotTail();
}

// The announcement code, title, sale name and sale order close events 6 and 7.
QStringList closingTail()
{
    return {L(QStringLiteral("公告号"), QStringLiteral("GG-001")), L(QStringLiteral("公告标题"), QStringLiteral("春季拍卖公告")),
            L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会")), L(QStringLiteral("交易序号"), QStringLiteral("3"))};
}

QByteArray rawOf(const QString &path)
{
    QFile f(path);
    // A missing file reads as a marker that can never equal a CRLF-joined expectation, so it
    // cannot pass as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray crlf(const QStringList &lines)
{
    QByteArray b;
    // Every line, the last one included, is UTF-8 encoded and ends in CRLF.
    for (const QString &l : lines)
        b += l.toUtf8() + "\r\n";
    return b;
}

} // namespace

// These declarations let addColumn and QFETCH carry the snapshot and the event enum as test data.
Q_DECLARE_METATYPE(DisplaySnapshot)
Q_DECLARE_METATYPE(DisplayEvent)

class TestDisplayEvents : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void events_data();
    void events();
    void failingFileStopsTheEvent_data();
    void failingFileStopsTheEvent();
    void missingFolderGivesTheSaveMessage();
    void attachmentsAndSummary();

private:
    // Recreated by init for each test function; assigning a new directory destroys the previous
    // one, which removes that folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDisplayEvents::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Points the install path at the temporary folder and creates DisplayWork, which the writers
    // save into but do not create, as missingFolderGivesTheSaveMessage shows.
    AppPaths::setExePath(m_dir->path() + QLatin1Char('/'));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("DisplayWork")));
}

void TestDisplayEvents::events_data()
{
    QTest::addColumn<DisplayEvent>("event");
    QTest::addColumn<DisplaySnapshot>("snapshot");
    QTest::addColumn<QStringList>("modelId");
    QTest::addColumn<QStringList>("paras");

    // 万元 keeps four decimals; 元 multiplies by 10,000 and groups thousands with no decimals.
    const QString wanStart = QStringLiteral("1.5000");
    const QString yuanStart = QStringLiteral("15,000");
    // 15,000 yuan divided by 700, 90 and 800 per 100 units gives 2,143, 16,667 and 1,875, or
    // 0.2143, 1.6667 and 0.1875 when kept in 万元.
    const QStringList wanStartForeign = foreignLines(QStringLiteral("0.2143"), QStringLiteral("1.6667"), QStringLiteral("0.1875"));
    const QStringList yuanStartForeign = foreignLines(QStringLiteral("2,143"), QStringLiteral("16,667"), QStringLiteral("1,875"));
    // The bidding template 11 and lot id 42 make up the ModelID file of events 3 to 5.
    const QStringList jj{QStringLiteral("11"), QStringLiteral("42")};
    // Events 3 and 5 show no bid, so the paddle line carries two spaces.
    const QString noPaddle = L(QStringLiteral("号牌"), kTwo);

    // Events 1 and 2 write the first template id followed by 0 as ModelID.
    QTest::newRow("1 small window: base and the sale's name")
        << DisplayEvent::OpenSmall << fixture(0) << QStringList{QStringLiteral("5"), QStringLiteral("0")}
        << baseLines() + QStringList{L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会"))};
    {
        DisplaySnapshot s = fixture(0);
        // With no template the first ModelID line is written empty, still followed by 0.
        s.firstTemplateId.reset();
        QTest::newRow("1 without any template: empty first line")
            << DisplayEvent::OpenSmall << s << QStringList{QString(), QStringLiteral("0")}
            << baseLines() + QStringList{L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会"))};
    }
    QTest::newRow("2 second screen: base only") << DisplayEvent::OpenScreen2 << fixture(0)
                                                << QStringList{QStringLiteral("5"), QStringLiteral("0")} << baseLines();

    QTest::newRow("3 万元, start shown as total")
        << DisplayEvent::StartLot << fixture(0) << jj
        << startHead(wanStart) + QStringList{L(QStringLiteral("总价"), wanStart), L(QStringLiteral("单价"), wanStart)}
               + wanStartForeign + QStringList{noPaddle} + lotTail();
    QTest::newRow("3 元, start shown as total")
        << DisplayEvent::StartLot << fixture(1) << jj
        << startHead(yuanStart) + QStringList{L(QStringLiteral("总价"), yuanStart), L(QStringLiteral("单价"), yuanStart)}
               + yuanStartForeign + QStringList{noPaddle} + lotTail();
    {
        DisplaySnapshot s = fixture(0);
        // With start-as-total off, total, the three foreign totals and unit price each carry two
        // spaces, and unit price moves after the foreign lines; 2580 mode writes 2、5、8 with a
        // trailing space as the increment.
        s.startShowsTotal = false;
        s.use2580 = true;
        QTest::newRow("3 option off: two blanks; 2580 mode")
            << DisplayEvent::StartLot << s << jj
            << startHead(wanStart, QStringLiteral("2、5、8 ")) + QStringList{L(QStringLiteral("总价"), kTwo)}
                   + foreignLines(kTwo, kTwo, kTwo) + QStringList{L(QStringLiteral("单价"), kTwo), noPaddle} + lotTail();
    }
    {
        DisplaySnapshot s = fixture(1);
        s.lot->moneyStart = 0;
        // A 元 start of 0 prints as 0, and total, unit price and every foreign total are left
        // empty.
        QTest::newRow("3 元 start 0: totals and foreign empty")
            << DisplayEvent::StartLot << s << jj
            << startHead(QStringLiteral("0")) + QStringList{L(QStringLiteral("总价"), {}), L(QStringLiteral("单价"), {})}
                   + foreignLines({}, {}, {}) + QStringList{noPaddle} + lotTail();
    }
    {
        DisplaySnapshot s = fixture(0);
        s.lot->moneyStart = 0;
        // In 万元 a zero start prints as 0.0000 and the foreign totals are still computed as 0.0000,
        // while total and unit price stay empty.
        QTest::newRow("3 万元 start 0: foreign still computed")
            << DisplayEvent::StartLot << s << jj
            << startHead(QStringLiteral("0.0000")) + QStringList{L(QStringLiteral("总价"), {}), L(QStringLiteral("单价"), {})}
                   + foreignLines(QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("0.0000"))
                   + QStringList{noPaddle} + lotTail();
    }
    {
        DisplaySnapshot s = fixture(1);
        s.rates.usd = 0;
        // A zero rate empties only its own foreign total; the other two are computed as usual.
        QTest::newRow("3 rate 0: that total empty, the rest written")
            << DisplayEvent::StartLot << s << jj
            << startHead(yuanStart) + QStringList{L(QStringLiteral("总价"), yuanStart), L(QStringLiteral("单价"), yuanStart)}
                   + foreignLines({}, QStringLiteral("16,667"), QStringLiteral("1,875")) + QStringList{noPaddle} + lotTail();
    }

    {
        DisplaySnapshot s = fixture(0);
        s.use2580 = true;
        // After a bid, total and unit price come from the newest bid (2.5 and 1.25 万元), the
        // foreign totals are based on that total, 25,000 × 100 / 700 giving 3,571, and the paddle
        // is the bidder's 17.
        QTest::newRow("4 万元 after a bid, 2580 mode")
            << DisplayEvent::BidRefresh << s << jj
            << refreshLines(wanStart, QStringLiteral("2.5000"), QStringLiteral("1.2500"), QStringLiteral("2、5、8 "),
                            foreignLines(QStringLiteral("0.3571"), QStringLiteral("2.7778"), QStringLiteral("0.3125")),
                            QStringLiteral("17"));
    }
    // In 元 the bid values are scaled by 10,000: 2.5 prints as 25,000 and 1.25 as 12,500.
    QTest::newRow("4 元 after a bid: 1.5 万元 reads 15,000")
        << DisplayEvent::BidRefresh << fixture(1) << jj
        << refreshLines(yuanStart, QStringLiteral("25,000"), QStringLiteral("12,500"), QStringLiteral("500"),
                        foreignLines(QStringLiteral("3,571"), QStringLiteral("27,778"), QStringLiteral("3,125")),
                        QStringLiteral("17"));
    {
        DisplaySnapshot s = fixture(0);
        s.newest.reset();
        // Without a bid, total, unit price and paddle are empty; in 万元 the foreign totals of zero
        // are still written as 0.0000.
        QTest::newRow("4 万元 without bids: foreign of 0 computed")
            << DisplayEvent::BidRefresh << s << jj
            << refreshLines(wanStart, {}, {}, QStringLiteral("500"),
                            foreignLines(QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("0.0000")), {});
    }
    {
        DisplaySnapshot s = fixture(1);
        s.newest.reset();
        // In 元 the same case leaves the foreign totals empty, as with a zero start in event 3.
        QTest::newRow("4 元 without bids: foreign empty")
            << DisplayEvent::BidRefresh << s << jj
            << refreshLines(yuanStart, {}, {}, QStringLiteral("500"), foreignLines({}, {}, {}), {});
    }
    {
        DisplaySnapshot s = fixture(0);
        s.rates = {0, 0, 0};
        // The increment text is trimmed and loses its trailing point: " 2." prints as 2, just as
        // 500.00 prints as 500.
        s.incrementText = QStringLiteral(" 2.");
        QTest::newRow("4 every rate 0; step field cleaned")
            << DisplayEvent::BidRefresh << s << jj
            << refreshLines(wanStart, QStringLiteral("2.5000"), QStringLiteral("1.2500"), QStringLiteral("2"),
                            foreignLines({}, {}, {}), QStringLiteral("17"));
    }

    // Event 5 puts the picture line first, then the base lines and the announcement and lot
    // header, before the price lines.
    const QStringList reduceHead = QStringList{kMap} + baseLines()
                                   + QStringList{L(QStringLiteral("公告号"), QStringLiteral("GG-001")),
                                                 L(QStringLiteral("公告标题"), QStringLiteral("春季拍卖公告")),
                                                 L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会")),
                                                 L(QStringLiteral("交易序号"), QStringLiteral("3")),
                                                 L(QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权"))};
    // Here 起始价 comes before 起拍价, the reverse of event 3, and both show the price field rather than
    // the lot's start.
    QTest::newRow("5 元: the price field unscaled")
        << DisplayEvent::Reduce << fixture(1) << jj
        << reduceHead
               + QStringList{L(QStringLiteral("起始价"), QStringLiteral("12,000")), L(QStringLiteral("起拍价"), QStringLiteral("12,000")),
                             L(QStringLiteral("增价幅度"), QStringLiteral("500")), noPaddle}
               + lotTail();
    QTest::newRow("5 万元")
        << DisplayEvent::Reduce << fixture(0) << jj
        << reduceHead
               + QStringList{L(QStringLiteral("起始价"), QStringLiteral("1.2000")), L(QStringLiteral("起拍价"), QStringLiteral("1.2000")),
                             L(QStringLiteral("增价幅度"), QStringLiteral("500")), noPaddle}
               + lotTail();

    // The deal template 12 and lot id 42 form the ModelID of event 6.
    const QStringList cj{QStringLiteral("12"), QStringLiteral("42")};
    auto dealLines = [&](const QString &dealPrice, const QString &fee, const QString &total) {
        // The deal lines show paddle 18 from the paddle field rather than the newest bid's 17,
        // repeat the fee under both 佣金 and 服务费, and end with the counted base lines and the
        // closing tail.
        return QStringList{L(QStringLiteral("当前日期"), QStringLiteral("2026年03月5日")), L(QStringLiteral("号牌"), QStringLiteral("18")),
                           L(QStringLiteral("成交价"), dealPrice), L(QStringLiteral("佣金"), fee),
                           L(QStringLiteral("服务费"), fee), L(QStringLiteral("总价"), total), kMap}
               + lotTail() + baseLines(true) + closingTail();
    };
    // The deal price keeps the lot's unit (2.5000 in 万元), while fee and total are in yuan: 25,000
    // plus 1,250 is 26,250.
    QTest::newRow("6 万元: total in yuan with the fee")
        << DisplayEvent::Deal << fixture(0) << cj << dealLines(QStringLiteral("2.5000"), QStringLiteral("1,250"), QStringLiteral("26,250"));
    QTest::newRow("6 元") << DisplayEvent::Deal << fixture(1) << cj
                         << dealLines(QStringLiteral("25,000"), QStringLiteral("1,250"), QStringLiteral("26,250"));
    {
        DisplaySnapshot s = fixture(1);
        s.dvpCustTotal = 0;
        // A zero fee prints as 0 rather than empty, and the total is the deal price alone.
        QTest::newRow("6 without a fee: \"0\"") << DisplayEvent::Deal << s << cj
                                                << dealLines(QStringLiteral("25,000"), QStringLiteral("0"), QStringLiteral("25,000"));
    }

    // The no-sale event uses template 13 and writes no price lines.
    QTest::newRow("7 no sale") << DisplayEvent::NoSale << fixture(0) << QStringList{QStringLiteral("13"), QStringLiteral("42")}
                               << QStringList{L(QStringLiteral("当前日期"), QStringLiteral("2026年03月5日")),
                                              L(QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权")),
                                              L(QStringLiteral("拍品编码"), QStringLiteral("R-3")),
                                              L(QStringLiteral("拍品名称"), QStringLiteral("城东地块"))}
                                      + baseLines(true) + closingTail();

    // Event 8 prints the chooser's sale order 2 rather than the lot's 3, and labels the
    // announcement code 公告编号 instead of 公告号.
    const QStringList chooserHead = baseLines()
                                    + QStringList{L(QStringLiteral("交易序号"), QStringLiteral("2")), kMap,
                                                  L(QStringLiteral("拍卖会名称"), QStringLiteral("春季拍卖会")),
                                                  L(QStringLiteral("公告编号"), QStringLiteral("GG-001")),
                                                  L(QStringLiteral("公告标题"), QStringLiteral("春季拍卖公告"))};
    // The lot lines end with the quantity, 2 printed with four decimals, and the unit.
    QTest::newRow("8 chosen template with its lot")
        << DisplayEvent::ChosenTemplate << fixture(0) << QStringList{QStringLiteral("21"), QStringLiteral("42")}
        << chooserHead
               + QStringList{L(QStringLiteral("拍品编码"), QStringLiteral("R-3")), L(QStringLiteral("拍品名称"), QStringLiteral("城东地块")),
                             L(QStringLiteral("拍品类型"), QStringLiteral("国有建设用地使用权")),
                             L(QStringLiteral("数量"), QStringLiteral("2.0000")), L(QStringLiteral("单位"), QStringLiteral("平方米"))};
    {
        DisplaySnapshot s = fixture(0);
        s.lot.reset();
        // With no readable lot its lines are dropped, yet the ModelID still carries the chooser's
        // lot id 42.
        QTest::newRow("8 lot unreadable: its lines left out")
            << DisplayEvent::ChosenTemplate << s << QStringList{QStringLiteral("21"), QStringLiteral("42")} << chooserHead;
    }
}

void TestDisplayEvents::events()
{
    QFETCH(DisplayEvent, event);
    QFETCH(DisplaySnapshot, snapshot);
    QFETCH(QStringList, modelId);
    QFETCH(QStringList, paras);

    // An empty return means both files were saved.
    QCOMPARE(DisplayWorkFiles::publish(event, snapshot), QString());
    QCOMPARE(rawOf(DisplayWorkFiles::modelIdFile()), crlf(modelId));
    const std::optional<QStringList> read = DisplayWorkFiles::readParas();
    QVERIFY(read);
    // Comparing line by line first names the line number and both texts on a mismatch; the size
    // and raw byte checks after it catch extra lines, missing lines, and wrong encoding or line
    // endings.
    for (int i = 0; i < qMin(read->size(), paras.size()); ++i)
        QVERIFY2(read->at(i) == paras.at(i), qPrintable(QStringLiteral("line %1: %2 | expected %3")
                                                            .arg(i + 1)
                                                            .arg(read->at(i), paras.at(i))));
    QCOMPARE(read->size(), paras.size());
    QCOMPARE(rawOf(DisplayWorkFiles::parasFile()), crlf(paras));
}

void TestDisplayEvents::failingFileStopsTheEvent_data()
{
    QTest::addColumn<DisplayEvent>("event");
    QTest::addColumn<bool>("modelIdFirst");
    // modelIdFirst records the save order: events 1, 6, 7 and 8 save ModelID before Paras, while
    // events 3 to 5 save Paras first.
    QTest::newRow("1 ModelID first") << DisplayEvent::OpenSmall << true;
    QTest::newRow("3 Paras first") << DisplayEvent::StartLot << false;
    QTest::newRow("4 Paras first") << DisplayEvent::BidRefresh << false;
    QTest::newRow("5 Paras first") << DisplayEvent::Reduce << false;
    QTest::newRow("6 ModelID first") << DisplayEvent::Deal << true;
    QTest::newRow("7 ModelID first") << DisplayEvent::NoSale << true;
    QTest::newRow("8 ModelID first") << DisplayEvent::ChosenTemplate << true;
}

void TestDisplayEvents::failingFileStopsTheEvent()
{
    QFETCH(DisplayEvent, event);
    QFETCH(bool, modelIdFirst);
    // A folder in the place of Paras.txt: that file cannot be saved.
    QVERIFY(QDir().mkdir(DisplayWorkFiles::parasFile()));
    // The returned text is the shared save-failure message from ExchangeFiles.
    QCOMPARE(DisplayWorkFiles::publish(event, fixture(0)), ExchangeFiles::saveFailedText());
    // Saved before the failure stays; after it, nothing is written.
    QCOMPARE(QFile::exists(DisplayWorkFiles::modelIdFile()), modelIdFirst);
}

void TestDisplayEvents::missingFolderGivesTheSaveMessage()
{
    // With DisplayWork removed, every writer fails with the same message, and the last check
    // confirms that none of them created the folder again.
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("DisplayWork")));
    QCOMPARE(DisplayWorkFiles::publish(DisplayEvent::BidRefresh, fixture(0)), QStringLiteral("存储临时数据文件发生错误！"));
    QCOMPARE(DisplayWorkFiles::writeAttachment(QStringLiteral("a.jpg"), 0), QStringLiteral("存储临时数据文件发生错误！"));
    QCOMPARE(DisplayWorkFiles::writeSummary(7, true), QStringLiteral("存储临时数据文件发生错误！"));
    QVERIFY(!QDir(m_dir->path()).exists(QStringLiteral("DisplayWork")));
}

void TestDisplayEvents::attachmentsAndSummary()
{
    // Kind 0 writes the picture file and kind 1 the document file, each holding the single name
    // plus CRLF; writing one leaves the other absent.
    QCOMPARE(DisplayWorkFiles::writeAttachment(QStringLiteral("42_1.jpg"), 0), QString());
    QCOMPARE(rawOf(DisplayWorkFiles::pictureFile()), QByteArray("42_1.jpg\r\n"));
    QVERIFY(!QFile::exists(DisplayWorkFiles::documentFile()));
    QCOMPARE(DisplayWorkFiles::writeAttachment(QStringLiteral("42_2.rvf"), 1), QString());
    QCOMPARE(rawOf(DisplayWorkFiles::documentFile()), QByteArray("42_2.rvf\r\n"));

    // A negative announcement id or a display that is not open is refused with a message, and no
    // summary file is written.
    QCOMPARE(DisplayWorkFiles::writeSummary(-1, true), QStringLiteral("请首先选择公告！"));
    QCOMPARE(DisplayWorkFiles::writeSummary(7, false),
             QStringLiteral("大屏幕窗口没有启动！\n由于拍卖成果表显示在大屏幕，需要先启动大屏幕显示。"));
    QVERIFY(!QFile::exists(DisplayWorkFiles::summaryFile()));
    // With an announcement and an open display, the summary file holds just the id.
    QCOMPARE(DisplayWorkFiles::writeSummary(7, true), QString());
    QCOMPARE(rawOf(DisplayWorkFiles::summaryFile()), QByteArray("7\r\n"));
}

QTEST_GUILESS_MAIN(TestDisplayEvents)
#include "tst_displayevents.moc"
