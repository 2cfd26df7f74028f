// Lists follow other desks' saves without losing what the operator typed:
// the registration list reloads with the filter it shows, keeps its current
// row and waits while a dialog is open over it; the desk asks for the
// manager password before it takes over a lot another desk holds, and a
// lot taken over from it ends on the desk.
#include "TestDb.h"

#include "app/ChangeFeed.h"
#include "app/ManagerPassword.h"
#include "app/SysParams.h"
#include "app/ui/FeedRefresh.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/TfrmPassInput.h"
#include "bidding/LotLock.h"
#include "bidding/ui/BiddingPage.h"
#include "db/Schema.h"
#include "registration/ui/RegisterPage.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {
// A second desk: its name must appear in the take-over question, and its token shows who holds the
// lot lock.
const LotLock::Desk kOtherDesk{QStringLiteral("后台B/clerk"), QStringLiteral("token-b")};
}

// Each test opens a fresh database with one announcement, one buyer, one lot and one THP row. It
// also sets the global parameters so the manager password is the initial one.
class TestGuiFeedRefresh : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registrationListFollowsAnotherDesk();
    void deskTakesOverOnlyWithThePassword_data();
    void deskTakesOverOnlyWithThePassword();
    void lotTakenOverEndsOnTheDesk();
    void outageIsNoTakeOver();

private:
    int registration(int hp);
    // Emits the feed's changed signal with a set of table names, as a save by another desk would,
    // without any other desk running.
    void announce(const QSet<QString> &tables) { emit ChangeFeed::instance()->changed(tables); }

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
    int m_buyer = -1;
    int m_lot = -1;
};

void TestGuiFeedRefresh::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Scripted message boxes take queued answers instead of blocking and record each text shown;
    // clearing makes shownTexts hold only this test's messages.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    Para() = SysParams{};
    Para().jjHPNoReg = 1;
    // Stores the hash of the initial password so the take-over prompt accepts that password.
    Para().managerPass = ManagerPassword::hash(Schema::initialManagerPassword());
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲")},
                                                   {QStringLiteral("UserType"), 0}});
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), 1},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                 {QStringLiteral("ResName"), QStringLiteral("拍品A1")},
                                                 {QStringLiteral("ResType"), 5},
                                                 {QStringLiteral("Qty"), 1},
                                                 {QStringLiteral("MoneyStart"), 100},
                                                 {QStringLiteral("MoneyStep"), 10}});
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
}

void TestGuiFeedRefresh::cleanup()
{
    // Leaves the global parameters at their defaults so the values set in init do not reach other
    // tests.
    Para() = SysParams{};
    m_db.tearDown();
}

// Adds a registration of the test buyer for the test announcement with the given HPCode and
// returns its id.
int TestGuiFeedRefresh::registration(int hp)
{
    return m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                         {QStringLiteral("PubNo"), QStringLiteral("PM-1")},
                                                         {QStringLiteral("DvpID"), m_buyer},
                                                         {QStringLiteral("HPCode"), hp},
                                                         {QStringLiteral("AllPP"), 1}});
}

void TestGuiFeedRefresh::registrationListFollowsAnotherDesk()
{
    const int first = registration(1);
    registration(2);
    RegisterPage page(m_dm);
    page.resize(1000, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.query());
    QCOMPARE(page.grid()->rowCount(), 2);
    // The first registration is the current row that the reloads must keep.
    QVERIFY(page.grid()->selectId(first));

    // Half typed in the filter bar: the reload neither applies nor clears it.
    auto *bidder = page.findChild<QLineEdit *>(QStringLiteral("edtBidder"));
    bidder->setFocus();
    // Keys typed into the bidder filter without applying it.
    QTest::keyClicks(bidder, QStringLiteral("li"));
    registration(3);
    announce({QStringLiteral("TRegisterMain")});
    // Waits for the reload that the announcement triggers.
    QTRY_COMPARE(page.grid()->rowCount(), 3);
    QCOMPARE(bidder->text(), QStringLiteral("li"));
    QCOMPARE(page.grid()->currentId(), first);

    // Tables the page does not show change nothing.
    registration(4);
    // Row 4 exists, but an announcement naming only a table the page does not show must not reload
    // it; the wait gives a wrong reload time to happen.
    announce({QStringLiteral("TSaleDetailed")});
    QTest::qWait(100);
    QCOMPARE(page.grid()->rowCount(), 3);

    // A dialog open over the program: the reload waits until it is closed.
    QDialog dialog(&page);
    dialog.setModal(true);
    dialog.show();
    announce({QStringLiteral("TRegisterMain")});
    // While the modal dialog is open the announcement is held, and the row count stays at 3.
    QTest::qWait(400);
    QCOMPARE(page.grid()->rowCount(), 3);
    dialog.close();
    // Closing the dialog lets the held reload run, picking up the fourth registration and keeping
    // the first as current.
    QTRY_COMPARE(page.grid()->rowCount(), 4);
    QCOMPARE(page.grid()->currentId(), first);
}

void TestGuiFeedRefresh::deskTakesOverOnlyWithThePassword_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("started");
    // answer is the reply to the take-over question, password is what is typed at the password
    // prompt, and started is whether the lot must start.
    QTest::newRow("take over") << true << Schema::initialManagerPassword() << true;
    QTest::newRow("wrong password") << true << QStringLiteral("000") << false;
    QTest::newRow("declined") << false << QString() << false;
}

void TestGuiFeedRefresh::deskTakesOverOnlyWithThePassword()
{
    QFETCH(bool, answer);
    QFETCH(QString, password);
    QFETCH(bool, started);
    // The other desk holds the lot before this page tries to start it.
    QCOMPARE(int(LotLock::take(m_dm.database(), m_lot, kOtherDesk).result), int(LotLock::Take::Taken));
    BiddingPage page(m_dm);
    // An empty string from chooseAnnouncement means the announcement was chosen.
    QCOMPARE(page.state().chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    MsgBox::queueAnswer(answer);
    // The declined row has a null password, so no password is queued; an empty string would still
    // be queued.
    if (!password.isNull())
        queuePassword(password);
    page.startLot();
    QCOMPARE(page.state().started(), started);
    const QStringList shown = MsgBox::shownTexts();
    QVERIFY(!shown.isEmpty());
    // The first message shown must name the desk that holds the lot.
    QVERIFY2(shown.first().contains(kOtherDesk.name), qPrintable(shown.join(QLatin1Char('|'))));
    // The lock moves to this desk only when the lot started; otherwise the other desk keeps it.
    QCOMPARE(LotLock::holder(m_dm.database(), m_lot)->token,
             started ? page.state().desk().token : kOtherDesk.token);
}

void TestGuiFeedRefresh::lotTakenOverEndsOnTheDesk()
{
    BiddingPage page(m_dm);
    QCOMPARE(page.state().chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    page.startLot();
    QVERIFY(page.state().started());
    // The other desk takes the lock while this desk runs the lot.
    QVERIFY(LotLock::forceTake(m_dm.database(), m_lot, kOtherDesk));
    auto *beat = page.findChild<QTimer *>(QStringLiteral("TimerLotLock"));
    QVERIFY(beat);
    // The lock timer is sped up to 20 ms so the page notices the lost lock within the wait.
    beat->setInterval(20);
    beat->start();
    QTRY_VERIFY(!page.state().started());
    QTRY_VERIFY(MsgBox::shownTexts().contains(BiddingPage::lotTakenOverText()));
}

void TestGuiFeedRefresh::outageIsNoTakeOver()
{
    BiddingPage page(m_dm);
    QCOMPARE(page.state().chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString()), QString());
    page.startLot();
    QVERIFY(page.state().started());
    auto *notice = page.findChild<QLabel *>(QStringLiteral("lblOutage"));
    QVERIFY(notice);
    QVERIFY(notice->isHidden());
    auto *beat = page.findChild<QTimer *>(QStringLiteral("TimerLotLock"));
    QVERIFY(beat);
    // The database cannot be reached for a while: the desk says so and keeps
    // the lot; nobody took it over.
    m_dm.database().close();
    beat->setInterval(20);
    beat->start();
    QTRY_VERIFY(!notice->isHidden());
    // After the notice shows, the wait gives the timer further ticks, during which the lot must
    // stay started.
    QTest::qWait(100);
    QVERIFY(page.state().started());
    QVERIFY(!MsgBox::shownTexts().contains(BiddingPage::lotTakenOverText()));
    QCOMPARE(notice->text(), TDM::connectionLostText());
    // Back: the notice goes and the lot is this desk's as before.
    QVERIFY(m_dm.database().open());
    QTRY_VERIFY(notice->isHidden());
    QVERIFY(page.state().started());
    QCOMPARE(LotLock::holder(m_dm.database(), m_lot)->token, page.state().desk().token);
    QVERIFY(MsgBox::shownTexts().isEmpty());
}

// QTEST_MAIN builds a full application because these tests show widgets.
QTEST_MAIN(TestGuiFeedRefresh)
#include "tst_gui_feedrefresh.moc"
