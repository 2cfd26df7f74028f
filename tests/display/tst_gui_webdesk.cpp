// The bidding page hands its "下一价位" to the auctioneer's board while it
// runs a lot, whatever rule the clerk set on the panel, and takes it back
// when the lot closes or the page goes.
#include "ModalDialog.h"
#include "TestDb.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "bidding/ui/BiddingPage.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "display/DisplayFeed.h"
#include "display/web/AuctioneerBoard.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

class TestGuiWebDesk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void boardTakesTheDesksNextPrice();

private:
    static void key(int k)
    {
        // Keystrokes go to whichever widget holds focus, so this waits until some widget has it.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k));
    }
    static void type(const QString &text)
    {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Builds the board as it would be served now and returns its "next" field, which is formatted
    // text such as "18,000" rather than a number.
    QString boardNext(int lotId)
    {
        const QJsonObject board = AuctioneerBoard::build(m_dm, lotId, QDateTime::currentDateTime());
        return board.value(QStringLiteral("next")).toString();
    }

    TDM m_dm;
    TestDb m_db;
    int m_pub = -1;
};

void TestGuiWebDesk::init()
{
    // Opens the test database, scripts message boxes so none blocks the test, restores default
    // system parameters, and clears the desk's offer with setDeskNext(-1, 0), so a figure left by
    // an earlier test cannot reach this one.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    Para() = SysParams{};
    DisplayFeed::instance().setDeskNext(-1, 0);
    // Seeds one publication, paddle 8, and a registration of paddle 8 in that publication, which
    // the bids typed as "8" rely on.
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM2026-12")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("冬季拍卖会")}});
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
    m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                  {QStringLiteral("HPCode"), 8},
                                                  {QStringLiteral("AllPP"), 1}});
}

void TestGuiWebDesk::cleanup()
{
    // The feed is a process-wide instance, so the desk's offer is cleared here as well as in init.
    DisplayFeed::instance().setDeskNext(-1, 0);
    Para() = SysParams{};
    m_db.tearDown();
}

void TestGuiWebDesk::boardTakesTheDesksNextPrice()
{
    // The lot belongs to m_pub and has SaleStu 0, which makes it the one the picker's first row
    // leads to.
    const int lotId = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                           {QStringLiteral("PMSort"), 1},
                                                           {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                           {QStringLiteral("ResName"), QStringLiteral("铜镜")},
                                                           {QStringLiteral("Qty"), 1.0},
                                                           {QStringLiteral("MoneyUnit"), 1},
                                                           {QStringLiteral("MoneyStart"), 1.5},
                                                           {QStringLiteral("MoneyStep"), 0.1},
                                                           {QStringLiteral("SaleStu"), 0}});
    {
        // The page lives in this inner scope so that its destruction can be checked after the
        // block.
        BiddingPage page(m_dm);
        page.resize(1200, 760);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // When the publication dialog opens, Return is pressed in its grid to accept the selected
        // row; F3 opens the dialog and verify confirms that it appeared.
        ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) { QTest::keyClick(d->grid()->view(), Qt::Key_Return); });
        key(Qt::Key_F3);
        QVERIFY(picker.verify());
        QCOMPARE(page.state().currentLot()->id, lotId);
        // A lot only prepared is not run: nothing offered.
        QCOMPARE(DisplayFeed::instance().deskNextLot(), -1);

        auto *next = page.findChild<QLineEdit *>(QStringLiteral("edtNextPrice"));
        QVERIFY(next);
        // F5 starts the lot, and only a started lot offers its next price to the board.
        key(Qt::Key_F5);
        QVERIFY(page.state().started());
        // Paddle 8 at the start price: the 2580 rule proposes 18000.
        type(QStringLiteral("8"));
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        // The edit shows four decimals while the board shows thousands separators and no decimals,
        // so 18000 appears as "18000.0000" on the desk and "18,000" on the board.
        QCOMPARE(next->text(), QStringLiteral("18000.0000"));
        QCOMPARE(DisplayFeed::instance().deskNextLot(), lotId);
        QCOMPARE(boardNext(lotId), QStringLiteral("18,000"));

        // The clerk switches 2580 off and types an increment of 300: the
        // board follows the desk, not the rule it would guess.
        auto *use2580 = page.findChild<QCheckBox *>(QStringLiteral("chk2580"));
        auto *increment = page.findChild<QLineEdit *>(QStringLiteral("edtIncrement"));
        QVERIFY(use2580 && increment);
        use2580->click();
        increment->setFocus();
        // Selecting all lets the typed 300 replace the old increment instead of being appended to
        // it.
        increment->selectAll();
        QTest::keyClicks(increment, QStringLiteral("300"));
        key(Qt::Key_F6);
        type(QStringLiteral("8"));
        key(Qt::Key_Return);
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        // The latest price stays at 18000 and the desk adds the typed increment: 18000 + 300 gives
        // 18300.
        QCOMPARE(page.state().latestPrice(), 18000.0);
        QCOMPARE(next->text(), QStringLiteral("18300.0000"));
        QCOMPARE(boardNext(lotId), QStringLiteral("18,300"));
    }
    // The page is gone: the board works the figure out by the desk's rules.
    QCOMPARE(DisplayFeed::instance().deskNextLot(), -1);
    // With no desk offer the board applies its own rules and reaches 20,000, not the desk's last
    // 18,300.
    QCOMPARE(boardNext(lotId), QStringLiteral("20,000"));
}

// QTEST_MAIN builds a full QApplication, which the shown widgets and keyboard focus need.
QTEST_MAIN(TestGuiWebDesk)
#include "tst_gui_webdesk.moc"
