// The desk page driven as the clerk drives it: the keys shown in the
// captions, the paddle grid, the confirmation dialogs and the questions; the
// rows it stores are checked in the database.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/ui/ListGrid.h"
#include "app/ui/NumberEdit.h"
#include "app/ui/TfrmInputAFloat.h"
#include "app/ui/MsgBox.h"
#include "bidding/BidStore.h"
#include "bidding/DeskState.h"
#include "bidding/ui/Applause.h"
#include "bidding/ui/BiddingPage.h"
#include "bidding/ui/PaddleGrid.h"
#include "bidding/ui/TfrmCJEnsure.h"
#include "bidding/ui/TfrmSaleDetailedEdit.h"
#include "catalogue/ui/TfrmPubSelect.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Accepts the shortcut override of every Ctrl+letter, as X11's key
// bindings make a line edit do for Ctrl+E ("end of line") and others.
class ClaimsCtrlLetters : public QObject
{
public:
    // Accepting a ShortcutOverride makes Qt deliver the key to the widget instead of firing a
    // shortcut. Returning false lets the event go on either way.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        // Only Ctrl alone counts; Ctrl+Shift and others pass untouched.
        if (ke->modifiers() == Qt::ControlModifier && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z)
            event->accept();
        return false;
    }
};

class TestGuiDesk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wholeLotFromTheKeyboard();
    void refusalsAndCorrections();
    void passReauctionAndDealAgain();
    void correctionsRunFromTheirKeys();
    void questionsShowNamesAsTyped();

private:
    // Every lot gets ResType 5 to match the commission brackets init stores. Start, step and limit
    // are in 万元, and moneyUnit chooses the unit the price field shows.
    int lot(int pmSort, const QString &code, int moneyUnit, double start, double step, double limit);
    int count(const QString &sql, const QVariantList &params = {});
    void openDesk(BiddingPage &page);
    // Keys go where the focus is, as on the real desk; a dialog that just
    // closed hands the focus back once the event loop has run.
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // QTRY_VERIFY waits through the event loop until some widget holds the focus, so a key
        // pressed right after a dialog closes is not lost.
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    }
    static void type(const QString &text)
    {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    TDM m_dm;
    TestDb m_db;
    // Stays -1 until init stores the announcement.
    int m_pub = -1;
    // Filled by the Applause hook, one entry per sound played, so a deal can be counted.
    QStringList m_applause;
};

// MsgBox in scripted mode records question texts in shownTexts and answers them from queueAnswer,
// so no real box blocks the test. The fixed clock gives every run the same moment.
void TestGuiDesk::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    Para() = SysParams{};
    Para().useCJZS = true;
    m_applause.clear();
    Applause::setHook([this](const QString &file) { m_applause << file; });
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 0)));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM2026-12")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("冬季拍卖会")},
                                                     {QStringLiteral("SaleAddress"), QStringLiteral("一号厅")}});
    // Paddles 25 and 99 are in the pool but registered to no buyer; only 8 and 12 are registered
    // below.
    for (int hp : {8, 12, 25, 99})
        m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}});
    for (auto [name, hp] : {std::pair{QStringLiteral("王"), 8}, std::pair{QStringLiteral("李"), 12}}) {
        const int b = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), name}, {QStringLiteral("UserType"), 0}});
        m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                      {QStringLiteral("DvpID"), b},
                                                      {QStringLiteral("HPCode"), hp},
                                                      {QStringLiteral("AllPP"), 1}});
    }
    // Brackets for ResType 5: 3.5% up to 100, 3% above, which fixes the commission checked after a
    // deal.
    for (auto [lo, hi, rate] : {std::tuple{0, 100, 3.5}, std::tuple{100, 1000000000, 3.0}})
        m_dm.insert(QStringLiteral("TCastRate"), {{QStringLiteral("ResType"), 5}, {QStringLiteral("MarketType"), 0},
                                                  {QStringLiteral("MinMoney"), lo}, {QStringLiteral("MaxMoney"), hi},
                                                  {QStringLiteral("Rate"), rate}});
}

// Undoes the process-wide state init changed: the sound hook, the clock and the parameters.
void TestGuiDesk::cleanup()
{
    Applause::setHook({});
    Clock::setNow({});
    Para() = SysParams{};
    m_db.tearDown();
}

int TestGuiDesk::lot(int pmSort, const QString &code, int moneyUnit, double start, double step, double limit)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("PMSort"), pmSort},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), QStringLiteral("拍品") + code},
                                                {QStringLiteral("ResType"), 5},
                                                {QStringLiteral("PriceStyle"), 0},
                                                {QStringLiteral("Qty"), 1.0},
                                                {QStringLiteral("MoneyUnit"), moneyUnit},
                                                {QStringLiteral("MoneyStart"), start},
                                                {QStringLiteral("MoneyStep"), step},
                                                {QStringLiteral("MoneyLimit"), limit},
                                                {QStringLiteral("SaleStu"), 0}});
}

// A failed query or an empty result gives -1, so it cannot pass a comparison with 0.
int TestGuiDesk::count(const QString &sql, const QVariantList &params)
{
    auto q = m_dm.select(sql, params);
    return q && q->next() ? q->value(0).toInt() : -1;
}

// The page must be the active window, because key() sends to the focus widget.
void TestGuiDesk::openDesk(BiddingPage &page)
{
    page.resize(1200, 760);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // F3 opens the announcement picker; Enter there takes the row.
    ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) {
        QTest::keyClick(d->grid()->view(), Qt::Key_Return);
    });
    key(Qt::Key_F3);
    QVERIFY(picker.verify());
    // Once the picker closes, the focus returns to the lot list, where F5 and F8 act.
    QTRY_COMPARE(QApplication::focusWidget(), page.m_lotGrid->view());
    QCOMPARE(page.m_pubCode->text(), QStringLiteral("PM2026-12"));
    QCOMPARE(page.m_address->currentText(), QStringLiteral("一号厅"));
    QCOMPARE(page.m_lotGrid->rowCount(), page.state().lots().size());
}

void TestGuiDesk::wholeLotFromTheKeyboard()
{
    // The reserve (limit) of 60 is above the final bid of 58, which later brings up the reserve
    // question.
    const int l1 = lot(1, QStringLiteral("A1"), 0, 50, 5, 60);
    lot(2, QStringLiteral("A2"), 1, 0.5, 0.05, 0);
    BiddingPage page(m_dm);
    openDesk(page);
    QVERIFY(!page.m_panel->isVisible());
    QCOMPARE(page.m_btnStart->text(), QStringLiteral("启动交易(F5)"));

    // "修改起拍价格" asks in 万元 and keeps a trail row.
    {
        ModalDialog<TfrmInputAFloat> input([](TfrmInputAFloat *d) {
            auto *edit = d->findChild<NumberEdit *>();
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("50.00"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("48"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        press(page.m_btnStartPrice);
        QVERIFY(input.verify());
    }
    QCOMPARE(page.state().currentLot()->moneyStart, 48.0);
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail where Action=?"), {QStringLiteral("修改起拍价格")}), 1);
    // The start price goes back to 50 straight in the table, and the state reloads. The audit row
    // from the change stays.
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set MoneyStart=50 where ID=?"), {l1}));
    page.state().reloadLots();

    // F5 starts the lot: the panel shows, the price holds the start price,
    // the paddle field has the focus.
    key(Qt::Key_F5);
    QVERIFY(page.m_panel->isVisible());
    QVERIFY(!page.m_btnStart->isVisible());
    QCOMPARE(page.m_price->text(), QStringLiteral("50.0000"));
    QCOMPARE(page.m_paddleGrid->paddles(), (QList<int>{8, 12}));
    QCOMPARE(QApplication::focusWidget(), page.m_paddle);

    // Paddle 8, Enter, Enter: a bid at the start price.
    type(QStringLiteral("8"));
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), page.m_price);
    key(Qt::Key_Return);
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed where ResID=?"), {l1}), 1);
    // After the first bid the next price is shown and the price field is emptied for the next
    // paddle.
    QCOMPARE(page.m_nextPrice->text(), QStringLiteral("52.0000")); // 2580 on the unit "元"
    QVERIFY(page.m_price->text().isEmpty());

    // Paddle 12, Enter, Space copies the next price, Enter records it.
    type(QStringLiteral("12"));
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    QCOMPARE(page.m_price->text(), QStringLiteral("52.0000"));
    key(Qt::Key_Return);
    QCOMPARE(page.state().latestPrice(), 52.0);

    // A click on paddle 8 in the grid copies the next price; "=" raises it
    // once more, "-" takes it back; Enter records.
    QTest::mouseClick(page.m_paddleGrid->viewport(), Qt::LeftButton, {},
                      page.m_paddleGrid->visualRect(page.m_paddleGrid->indexOfPaddle(8)).center());
    QCOMPARE(page.m_paddle->currentText(), QStringLiteral("8"));
    QCOMPARE(page.m_price->text(), QStringLiteral("55.0000"));
    QCOMPARE(QApplication::focusWidget(), page.m_price);
    key(Qt::Key_Equal);
    QCOMPARE(page.m_price->text(), QStringLiteral("58.0000"));
    key(Qt::Key_Minus);
    QCOMPARE(page.m_price->text(), QStringLiteral("55.0000"));
    // The keypad "+" raises the price like "=", so 58 is recorded.
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_Return);
    QCOMPARE(page.state().latestPrice(), 58.0);
    QCOMPARE(page.m_bidGrid->rowCount(), 3);
    // The first grid row carries JPTimes 2: paddle 8's second bid, the 58.
    QCOMPARE(page.m_bidGrid->model()->value(0, QStringLiteral("JPTimes")).toInt(), 2);

    // F9: the confirmation (Enter), then the reserve question (answered Yes).
    MsgBox::queueAnswer(true);
    {
        ModalDialog<TfrmCJEnsure> confirm([](TfrmCJEnsure *d) {
            QCOMPARE(d->m_code->text(), QStringLiteral("8"));
            QTest::keyClick(d->m_code, Qt::Key_Return);
        });
        key(Qt::Key_F9);
        QVERIFY(confirm.verify());
    }
    // 58 is below the reserve of 60, so this question must be among the texts shown.
    QVERIFY(MsgBox::shownTexts().contains(QStringLiteral("最高报价未达到设定的保留成交价：60.00000万\n是否继续确认成交？")));
    auto r = m_dm.select(QStringLiteral("select BillID, HpCode, Total, DVPCustTotal from TSaleSuccess where ResID=?"), {l1});
    QVERIFY(r && r->next());
    QCOMPARE(r->value(0).toString(), QStringLiteral("2026-0001"));
    QCOMPARE(r->value(1).toInt(), 8);
    QCOMPARE(r->value(2).toDouble(), 58.0);
    // Commission at 58 from the first bracket: 58×3.5% = 2.03, that is 20300; compared fuzzily as
    // a double.
    QVERIFY(qFuzzyCompare(r->value(3).toDouble(), 20300.0));
    QCOMPARE(m_applause.size(), 1);
    QVERIFY(!page.m_panel->isVisible());
    QCOMPARE(page.m_btnStart->text(), QStringLiteral("已交易完成"));
    QVERIFY(!page.m_btnStart->isEnabled());
    QCOMPARE(page.m_lotGrid->model()->value(0, QStringLiteral("SaleStu")).toInt(), 1);

    // F8: the next lot, bid in yuan; F5 starts it with its own units.
    QTRY_COMPARE(QApplication::focusWidget(), page.m_lotGrid->view());
    key(Qt::Key_F8);
    QCOMPARE(page.state().currentIndex(), 1);
    key(Qt::Key_F5);
    // Lot A2 has start 0.5 with moneyUnit 1, shown as 5000.00 in 元 with the unit 百.
    QCOMPARE(page.m_price->text(), QStringLiteral("5000.00"));
    QCOMPARE(page.m_priceUnit->text(), QStringLiteral("元"));
    QCOMPARE(page.m_unit->currentText(), QStringLiteral("百"));
    QVERIFY(page.m_progress->text().contains(QStringLiteral("1/2")));
}

void TestGuiDesk::refusalsAndCorrections()
{
    // No reserve (limit 0), so no reserve question comes up in this test.
    const int l1 = lot(1, QStringLiteral("A1"), 0, 100, 10, 0);
    BiddingPage page(m_dm);
    openDesk(page);
    key(Qt::Key_F5);

    // A paddle of the pool that has no registration, then one not in the pool.
    for (const QString &paddle : {QStringLiteral("25"), QStringLiteral("7")}) {
        MsgBox::clearShown();
        type(paddle);
        key(Qt::Key_Return);
        type(QStringLiteral("120"));
        key(Qt::Key_Return);
        // Paddle 25 (pooled, unregistered) and 7 (not pooled) both get the not-registered message,
        // and nothing is stored.
        QCOMPARE(MsgBox::shownTexts(), QStringList{DeskState::msgNotRegistered()});
        QTRY_COMPARE(QApplication::focusWidget(), page.m_paddle);
        // Selecting the text lets the next typed paddle replace the refused one.
        page.m_paddle->lineEdit()->selectAll();
    }
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed")), 0);

    type(QStringLiteral("8"));
    key(Qt::Key_Return);
    // After the paddle's Enter the price field already holds a price, so it is selected to be
    // overwritten with 120.
    page.m_price->selectAll();
    type(QStringLiteral("120"));
    key(Qt::Key_Return);
    // Equal to the latest price: refused.
    MsgBox::clearShown();
    type(QStringLiteral("12"));
    key(Qt::Key_Return);
    type(QStringLiteral("120"));
    key(Qt::Key_Return);
    QCOMPARE(MsgBox::shownTexts(), QStringList{DeskState::msgPriceTooLow(120)});
    page.m_price->selectAll();
    // "1,30" is read as 130 and recorded.
    type(QStringLiteral("1,30"));
    key(Qt::Key_Return);
    QCOMPARE(page.state().latestPrice(), 130.0);

    // "修改": the editor keeps total and unit price together.
    {
        ModalDialog<TfrmSaleDetailedEdit> editor([](TfrmSaleDetailedEdit *d) {
            QCOMPARE(d->m_total->text(), QStringLiteral("130.0000"));
            d->m_total->selectAll();
            QTest::keyClicks(d->m_total, QStringLiteral("125"));
            // The quantity is 1, so the unit price follows the total as it is typed.
            QCOMPARE(d->m_price->text(), QStringLiteral("125.0000"));
            press(d->m_btnSave);
        });
        press(page.m_btnEdit);
        QVERIFY(editor.verify());
    }
    QCOMPARE(page.state().latestPrice(), 125.0);

    // "删除最新" asks first.
    MsgBox::clearShown();
    MsgBox::queueAnswer(true);
    press(page.m_btnDelete);
    // The question names the newest bid's total. After Yes the list falls back to the 120 bid,
    // leaving one row.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除报价总价为125万的记录吗？")});
    QCOMPARE(page.state().latestPrice(), 120.0);
    QCOMPARE(page.m_bidGrid->rowCount(), 1);

    // The trail shows both corrections, read-only.
    bool rows = false;
    bool seen = false;
    onModal<QDialog>(
        [&rows](QDialog *d) {
            auto *grid = d->findChild<ListGrid *>(QStringLiteral("auditGrid"));
            // Two trail rows, the edit and the delete, with "修改报价" on the first row of the
            // read-only grid.
            rows = d->objectName() == QLatin1String("frmAuditTrail") && grid && grid->rowCount() == 2
                   && grid->model()->value(0, QStringLiteral("Action")).toString() == QStringLiteral("修改报价");
            // Accepting closes the dialog, so the press below returns.
            d->accept();
        },
        &seen);
    press(page.m_btnAudit);
    QVERIFY(seen);
    QVERIFY(rows);
    QCOMPARE(count(QStringLiteral("select count(*) from TAuditTrail where ResID=?"), {l1}), 2);
}

void TestGuiDesk::passReauctionAndDealAgain()
{
    const int l1 = lot(1, QStringLiteral("A1"), 0, 100, 10, 0);
    BiddingPage page(m_dm);
    openDesk(page);
    key(Qt::Key_F5);
    type(QStringLiteral("8"));
    key(Qt::Key_Return);
    key(Qt::Key_Return);

    // F10 passes the lot after its question.
    MsgBox::clearShown();
    MsgBox::queueAnswer(true);
    key(Qt::Key_F10);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认当前拍卖无人应价或未达到保留价（流拍）吗？")});
    // SaleType 2 marks the lot as passed.
    QCOMPARE(count(QStringLiteral("select SaleType from TSaleSuccess where ResID=?"), {l1}), 2);
    QCOMPARE(page.m_btnStart->text(), QStringLiteral("已交易完成"));
    QVERIFY(page.m_btnReauction->isEnabled());

    // "重拍" puts it back; the old bid still counts.
    MsgBox::queueAnswer(true);
    press(page.m_btnReauction);
    QCOMPARE(page.m_btnStart->text(), QStringLiteral("启动交易(F5)"));
    // The bid of 100 made before the pass is still the latest, so the lot resumes from it.
    QCOMPARE(page.state().latestPrice(), 100.0);
    key(Qt::Key_F5);
    type(QStringLiteral("12"));
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    {
        ModalDialog<TfrmCJEnsure> confirm([](TfrmCJEnsure *d) { QTest::keyClick(d->m_code, Qt::Key_Return); });
        key(Qt::Key_F9);
        QVERIFY(confirm.verify());
    }
    // The pass and the new deal each keep a row, with two distinct bill numbers, and the lot ends
    // sold (SaleStu 1).
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleSuccess where ResID=?"), {l1}), 2);
    QCOMPARE(count(QStringLiteral("select count(distinct BillID) from TSaleSuccess")), 2);
    QCOMPARE(count(QStringLiteral("select SaleStu from TRes where ID=?"), {l1}), 1);
}

void TestGuiDesk::correctionsRunFromTheirKeys()
{
    const int l1 = lot(1, QStringLiteral("A1"), 0, 100, 10, 0);
    BiddingPage page(m_dm);
    openDesk(page);

    // Each correction's caption shows its key.
    const QList<QPair<QPushButton *, QString>> captions = {
        {page.m_btnStartPrice, QStringLiteral("修改起拍价格(F4)")}, {page.m_btnDelete, QStringLiteral("删除最新(Ctrl+D)")},
        {page.m_btnEdit, QStringLiteral("修改(Ctrl+E)")},         {page.m_btnClear, QStringLiteral("清除明细(Ctrl+L)")},
        {page.m_btnAudit, QStringLiteral("操作记录(Ctrl+T)")}};
    for (const auto &[button, caption] : captions)
        QCOMPARE(button->text(), caption);

    // F4 from the lot list: the start price, in 万元.
    {
        ModalDialog<TfrmInputAFloat> input([](TfrmInputAFloat *d) {
            auto *edit = d->findChild<NumberEdit *>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("90"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // F4 here is pressed with the focus on the lot list, before the lot is started.
        key(Qt::Key_F4);
        QVERIFY(input.verify());
    }
    QCOMPARE(page.state().currentLot()->moneyStart, 90.0);

    // Two bids; the corrections' keys work from the paddle field, where the
    // clerk's hands are.
    key(Qt::Key_F5);
    type(QStringLiteral("8"));
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    type(QStringLiteral("12"));
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    QCOMPARE(page.state().bids().size(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), page.m_paddle);
    // F4 does nothing while the lot is live (its button is disabled).
    {
        // NoModalDialog is held while F4 is pressed, since the key must open nothing during a live
        // lot.
        NoModalDialog none;
        key(Qt::Key_F4);
    }

    // Ctrl+E: the editor for the newest bid, also where the field claims
    // Ctrl+letters for its own editing, as a line edit does on X11.
    ClaimsCtrlLetters claims;
    // The filter goes on the combo and its line edit, since the focus can be on either.
    page.m_paddle->installEventFilter(&claims);
    page.m_paddle->lineEdit()->installEventFilter(&claims);
    {
        ModalDialog<TfrmSaleDetailedEdit> editor([](TfrmSaleDetailedEdit *d) {
            d->m_total->selectAll();
            QTest::keyClicks(d->m_total, QStringLiteral("115"));
            press(d->m_btnSave);
        });
        // Ctrl+E must still reach the page's handler although the field claimed the key.
        key(Qt::Key_E, Qt::ControlModifier);
        QVERIFY(editor.verify());
    }
    QCOMPARE(page.state().latestPrice(), 115.0);
    QTRY_COMPARE(QApplication::focusWidget(), page.m_paddle);

    // Ctrl+D: the delete question; No keeps the bid.
    MsgBox::clearShown();
    // Answering No leaves both bids in place; the second Ctrl+D answers Yes and removes the
    // newest.
    MsgBox::queueAnswer(false);
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认删除报价总价为115万的记录吗？")});
    QCOMPARE(page.state().bids().size(), 2);
    MsgBox::queueAnswer(true);
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(page.state().bids().size(), 1);

    // Ctrl+T: the lot's trail.
    bool seen = false;
    onModal<QDialog>(
        [](QDialog *d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmAuditTrail"));
            d->accept();
        },
        &seen);
    key(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(seen);
    QTRY_COMPARE(QApplication::focusWidget(), page.m_paddle);

    // Ctrl+L: the clear question, then no bids.
    MsgBox::clearShown();
    MsgBox::queueAnswer(true);
    key(Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("您确认清除本拍品的交易明细记录吗？")});
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed where ResID=?"), {l1}), 0);

    // Once the lot is closed the bid corrections' keys do nothing, as their
    // hidden buttons would not.
    QTRY_COMPARE(QApplication::focusWidget(), page.m_paddle);
    // After the clear, one new bid at 100 is placed so the lot can be dealt with F9.
    type(QStringLiteral("8"));
    key(Qt::Key_Return);
    page.m_price->selectAll();
    type(QStringLiteral("100"));
    key(Qt::Key_Return);
    QCOMPARE(page.state().bids().size(), 1);
    {
        ModalDialog<TfrmCJEnsure> confirm([](TfrmCJEnsure *d) { QTest::keyClick(d->m_code, Qt::Key_Return); });
        key(Qt::Key_F9);
        QVERIFY(confirm.verify());
    }
    MsgBox::clearShown();
    {
        NoModalDialog none;
        // After the deal, Ctrl+D, Ctrl+E and Ctrl+L must open no dialog and ask no question. The
        // one stored bid stays.
        key(Qt::Key_D, Qt::ControlModifier);
        key(Qt::Key_E, Qt::ControlModifier);
        key(Qt::Key_L, Qt::ControlModifier);
    }
    QVERIFY(MsgBox::shownTexts().isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from TSaleDetailed where ResID=?"), {l1}), 1);
}

void TestGuiDesk::questionsShowNamesAsTyped()
{
    // A name with markup in it must read as typed, not as formatting: the
    // real box is shown here, not the recorded one.
    MsgBox::setScripted(false);
    const QString text = QStringLiteral("您确认删除竞买人<b>x</b>的记录吗？");
    bool seen = false;
    onModal<QMessageBox>(
        [&text](QMessageBox *box) {
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->text(), text);
            // qt_msgbox_label is the label QMessageBox shows its text in; its format is checked as
            // well as the box's.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // Clicking No makes question() return false.
            box->button(QMessageBox::No)->click();
        },
        &seen);
    const bool yes = MsgBox::question(nullptr, text);
    MsgBox::setScripted(true);
    QVERIFY(seen);
    QVERIFY(!yes);

    // The input box's prompt likewise.
    MsgBox::setScripted(false);
    seen = false;
    onModal<QInputDialog>(
        [](QInputDialog *d) {
            // Every label of the input dialog, the prompt included, must show plain text.
            for (QLabel *l : d->findChildren<QLabel *>())
                QCOMPARE(l->textFormat(), Qt::PlainText);
            d->reject();
        },
        &seen);
    MsgBox::getText(nullptr, QString(), QStringLiteral("<i>拍品</i>"));
    MsgBox::setScripted(true);
    QVERIFY(seen);
}

// QTEST_MAIN starts a QApplication, which the widgets, focus and dialogs need.
QTEST_MAIN(TestGuiDesk)
#include "tst_gui_desk.moc"
