// The state the desk and the display share: progress table, countdown,
// close and capture requests.
#include "app/AppPaths.h"
#include "display/DisplayChannel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Checks the display state shared through the DisplayChannel singleton: the progress rows built
// from a lot list and the current sale order, the countdown caption and remaining-time text, and
// one-shot close and capture requests. Two helpers build a numbered lot list and the expected row
// text, and the data-driven cases compare whole row lists. Every test reaches the same instance,
// so init resets it before each test function and no countdown or pending request carries over
// from one test to the next.
QVector<SaleLot> saleList(int count)
{
    QVector<SaleLot> lots;
    for (int i = 1; i <= count; ++i) {
        SaleLot l;
        l.pmSort = i;
        l.resName = QStringLiteral("拍品%1").arg(i);
        lots << l;
    }
    return lots;
}

// Builds the expected row: the sale order prefix, a state label padded with two spaces, then the
// name saleList gives lot n.
QString row(int n, const char16_t *state)
{
    return QStringLiteral("第%1宗 ").arg(n) + QString::fromUtf16(state) + QStringLiteral("拍品%1").arg(n);
}
} // namespace

class TestDisplayChannel : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function; without the reset, a countdown or request left by an
    // earlier test would change the outcome.
    void init() { DisplayChannel::instance().reset(); }
    void progress_data();
    void progress();
    void progressRebuiltAtEachStart();
    void countdown_data();
    void countdown();
    void countdownText();
    void closeRequest();
    void captureRequest();
};

void TestDisplayChannel::progress_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pmSort");
    QTest::addColumn<QStringList>("lines");
    // Rows run from four lots before the current one to eight after, clipped to the list; with 3
    // lots and lot 1 current nothing lies before, so all three show.
    QTest::newRow("first lot starts with lot 1")
        << 3 << 1 << QStringList{row(1, u"拍卖中  "), row(2, u"待交易  "), row(3, u"待交易  ")};
    QStringList middle;
    // Lot 10 of 30: lots 6 to 9 read as sold (已成交), lot 10 as in auction (拍卖中), and 11 to 18 as
    // waiting (待交易), thirteen rows in all.
    for (int n = 6; n <= 18; ++n)
        middle << row(n, n < 10 ? u"已成交  " : n == 10 ? u"拍卖中  " : u"待交易  ");
    QTest::newRow("middle: four before, eight after") << 30 << 10 << middle;
    // Lot 11 of 12: four before gives 7 to 10, and only lot 12 lies after, so six rows.
    QTest::newRow("near the end stops at the last lot")
        << 12 << 11 << QStringList{row(7, u"已成交  "), row(8, u"已成交  "), row(9, u"已成交  "), row(10, u"已成交  "),
                                   row(11, u"拍卖中  "), row(12, u"待交易  ")};
    // A sale order with no matching lot, or an empty list, gives no rows at all.
    QTest::newRow("sale order beyond the list") << 2 << 9 << QStringList{};
    QTest::newRow("empty list") << 0 << 1 << QStringList{};
}

void TestDisplayChannel::progress()
{
    QFETCH(int, count);
    QFETCH(int, pmSort);
    QFETCH(QStringList, lines);
    // progressLines is static, so these cases use no instance state.
    QCOMPARE(DisplayChannel::progressLines(saleList(count), pmSort), lines);
}

void TestDisplayChannel::progressRebuiltAtEachStart()
{
    DisplayChannel &c = DisplayChannel::instance();
    // A rebuild replaces the rows instead of appending: after two rebuilds of 3 lots there are
    // still 3 rows, and the later current lot 3 is the one in auction.
    c.rebuildProgress(saleList(3), 1);
    c.rebuildProgress(saleList(3), 3);
    QCOMPARE(c.progress().last(), row(3, u"拍卖中  "));
    QCOMPARE(c.progress().size(), 3);
}

void TestDisplayChannel::countdown_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::newRow("default caption") << DisplayChannel::defaultCountdownCaption() << QString();
    // A caption is accepted when it holds the word 倒计时 unbroken anywhere; a space inside the word
    // or an empty caption gets the rejection message.
    QTest::newRow("word in the middle") << QStringLiteral("距开拍倒计时：") << QString();
    QTest::newRow("without the word") << QStringLiteral("拍卖会即将开始") << QStringLiteral("提示信息必须包含 倒计时 3个字。");
    QTest::newRow("split word") << QStringLiteral("倒 计时") << QStringLiteral("提示信息必须包含 倒计时 3个字。");
    QTest::newRow("empty") << QString() << QStringLiteral("提示信息必须包含 倒计时 3个字。");
}

void TestDisplayChannel::countdown()
{
    QFETCH(QString, caption);
    QFETCH(QString, message);
    DisplayChannel &c = DisplayChannel::instance();
    const QDate today(2026, 3, 5);
    // startCountdown returns an empty string on success and the message otherwise; the target is
    // the given time on the given day.
    QCOMPARE(c.startCountdown(caption, QTime(14, 30), today), message);
    QCOMPARE(c.countdown().on, message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(c.countdown().caption, caption);
        QCOMPARE(c.countdown().target, QDateTime(today, QTime(14, 30)));
    } else {
        // A rejected caption leaves the countdown off and the caption at its default, as reset
        // left it.
        QCOMPARE(c.countdown().caption, DisplayChannel::defaultCountdownCaption());
    }
}

void TestDisplayChannel::countdownText()
{
    DisplayChannel &c = DisplayChannel::instance();
    const QDate today(2026, 3, 5);
    // Before any countdown starts the text is empty.
    QCOMPARE(c.countdownText(QDateTime(today, QTime(9, 0))), QString());
    QCOMPARE(c.startCountdown(DisplayChannel::defaultCountdownCaption(), QTime(14, 30), today), QString());
    // 14:30:00 minus 12:28:55 is 2 h 1 min 5 s, each part padded to two digits.
    QCOMPARE(c.countdownText(QDateTime(today, QTime(12, 28, 55))), QStringLiteral("拍卖会开始倒计时 02小时01分05秒"));
    // Past the target the remaining time stays at zero instead of going negative.
    QCOMPARE(c.countdownText(QDateTime(today, QTime(15, 0))), QStringLiteral("拍卖会开始倒计时 00小时00分00秒"));
    c.stopCountdown();
    QCOMPARE(c.countdownText(QDateTime(today, QTime(12, 0))), QString());
}

void TestDisplayChannel::closeRequest()
{
    DisplayChannel &c = DisplayChannel::instance();
    c.requestClose();
    c.displayOpened(); // an event opening a window clears an old request
    QVERIFY(c.displayOpen());
    QVERIFY(!c.takeCloseRequest());
    // On an open display a close request clears the open flag at once; takeCloseRequest reports it
    // a single time and then clears it.
    c.requestClose();
    QVERIFY(!c.displayOpen());
    QVERIFY(c.takeCloseRequest());
    QVERIFY(!c.takeCloseRequest());
    c.displayOpened();
    // displayClosed on its own also clears the open flag.
    c.displayClosed();
    QVERIFY(!c.displayOpen());
}

void TestDisplayChannel::captureRequest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Points the application path at the temporary folder so captureFile resolves inside it.
    AppPaths::setExePath(dir.path() + QLatin1Char('/'));
    // A capture file is already present; requestCapture is expected to delete it.
    QFile old(DisplayChannel::captureFile());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    DisplayChannel &c = DisplayChannel::instance();
    c.requestCapture();
    QVERIFY(!QFile::exists(DisplayChannel::captureFile()));
    // Like the close request, the capture request is consumed by the first take.
    QVERIFY(c.takeCaptureRequest());
    QVERIFY(!c.takeCaptureRequest());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestDisplayChannel)
#include "tst_displaychannel.moc"
