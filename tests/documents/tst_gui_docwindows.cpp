// The four generated-document windows driven as the clerk drives them: from
// a sale on the desk through its print menu, from the registration page, and
// opened the way the results register opens them. Templates come from the
// template table; the only fitting one is taken without a question.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "bidding/DeskState.h"
#include "bidding/ui/BiddingPage.h"
#include "documents/DocGenerator.h"
#include "documents/DocRecords.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmPreviewDoc.h"
#include "documents/ui/TfrmRegZGEnsureEdit.h"
#include "documents/ui/TfrmSaleEnsureEdit.h"
#include "documents/ui/TfrmServerCustEdit.h"
#include "documents/ui/TfrmWordModel.h"
#include "documents/ui/TfrmuMastPriceEdit.h"
#include "registration/ui/RegisterPage.h"
#include "registration/ui/TfrmRegisterEdit.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QtTest>

using DocRecords::Kind;

namespace {

// Plain text of the window's editor, so checks ignore formatting.
QString text(const DocumentEditWindow &w) { return w.editor()->document()->toPlainText(); }

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The chooser takes its only row by itself once it is active, without a
// click.
void takeTheOnlyTemplate(TfrmWordModel *d)
{
    // Fails the case if the template table ever lists a second fitting template, such as the
    // disabled one or the one for lot type 3.
    QCOMPARE(d->grid()->rowCount(), 1);
    // Activating the chooser window is what lets it take its only row on its own.
    QApplication::setActiveWindow(d);
}

} // namespace

class TestGuiDocWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void confirmationsFromTheDesk();
    void deskMenuRefusals();
    void registerStyleOpeningGeneratesOnlyOnTheButton();
    void feeBillPayer_data();
    void feeBillPayer();
    void noticeFromTheRegistrationPage();
    void noticeAfterSavingARegistration();
    void failedSavesKeepTheEdits();
    void badTemplatesAndLiteralValues();
    void recordsThatCannotOpen();
    void printWithoutPreview();

private:
    // Inserts an enabled template and returns its row ID.
    int addTemplate(Kind kind, int resType, const QString &body);
    int sellLot(BiddingPage &page);
    int deal(double buyerFee, double consignorFee);

    // The data module every window under test reads and writes through. It is opened on the test
    // database in init.
    TDM m_dm;
    TestDb m_db;
    // IDs of the rows made in init; -1 until then.
    int m_pub = -1;
    int m_lot = -1;
    int m_buyer = -1;
    int m_reg = -1;
    // Counter that gives each deal in a case its own bill number.
    int m_deals = 0;
};

void TestGuiDocWindows::init()
{
    // Opens a fresh test database for each case and binds the data module to it.
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    // Default system parameters, so one case cannot change the next.
    Para() = SysParams{};
    // Fixed clock: deal times and the default contract date are derived from it.
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 0)));
    m_deals = 0;
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM2026-12")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("冬季拍卖会")},
                                                     {QStringLiteral("SaleAddress"), QStringLiteral("一号厅")}});
    // The consignor becomes the lot's ProvID; the buyer added next is the registration's and the
    // deals' DvpID.
    const int consignor = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("江城国土局")},
                                                               {QStringLiteral("UserType"), 1}});
    m_buyer = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("王五")},
                                                   {QStringLiteral("UserType"), 0}});
    // Lot type 5 matches the deal template. SaleStu 0 leaves the lot unsold for the desk.
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), 1},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                 {QStringLiteral("ResName"), QStringLiteral("江北地块")},
                                                 {QStringLiteral("ResType"), 5},
                                                 {QStringLiteral("ProvID"), consignor},
                                                 {QStringLiteral("PriceStyle"), 0},
                                                 {QStringLiteral("Qty"), 1.0},
                                                 {QStringLiteral("MoneyUnit"), 0},
                                                 {QStringLiteral("MoneyStart"), 50.0},
                                                 {QStringLiteral("MoneyStep"), 5.0},
                                                 {QStringLiteral("SaleStu"), 0}});
    // Paddle 8 is used by the registration, the desk bids and the deals.
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
    // Registration for the buyer with paddle 8; the notice windows read it by m_reg.
    m_reg = m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("BillID"), QStringLiteral("BM202612-0001")},
                                                          {QStringLiteral("PubID"), m_pub},
                                                          {QStringLiteral("PubNo"), QStringLiteral("PM2026-12")},
                                                          {QStringLiteral("DvpID"), m_buyer},
                                                          {QStringLiteral("HPCode"), 8},
                                                          {QStringLiteral("AllPP"), 1}});
    QVERIFY(m_pub > 0 && m_lot > 0 && m_buyer > 0 && m_reg > 0);
    // One enabled template of each kind fits (the shipped ones make way); a
    // disabled one and one for another lot type do not.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TWordModel")));
    // Lot type 13, yet the highest-bid chooser still shows it as the only row for the type 5 lot.
    // For this kind, the lot type does not narrow the list the way it does for deals.
    QVERIFY(addTemplate(Kind::HighestBid, 13, QStringLiteral("最高报价确认书：[<拍品名称>]，号牌[<号牌>]，"
                                                             "最高应价[<最高应价>]。本确认书由竞得人签字。")) > 0);
    QVERIFY(addTemplate(Kind::Deal, 5, QStringLiteral("成交确认书：[<拍品名称>]由[<竞得人>]竞得，"
                                                      "合同签订日期[<合同签订日期>]。双方签字后生效。")) > 0);
    // Same kind as the previous template but lot type 3. The deal chooser must drop it for
    // takeTheOnlyTemplate to pass.
    QVERIFY(addTemplate(Kind::Deal, 3, QStringLiteral("另一类型的成交确认书：[<拍品名称>]，不应被选用，"
                                                      "否则测试失败。填充文字填充文字填充文字。")) > 0);
    QVERIFY(addTemplate(Kind::Qualification, 0, QStringLiteral("竞买资格确认通知书：[<报名人>]，号牌[<号牌>]，"
                                                                "拍卖地点[<拍卖地点>]。请按时参加拍卖会。")) > 0);
    QVERIFY(addTemplate(Kind::ServiceFee, 13, QStringLiteral("服务费收缴核算单：缴款单位[<缴款单位>]，"
                                                             "缴纳金额[<缴纳金额>]。请于七日内缴清。")) > 0);
    const int off = addTemplate(Kind::ServiceFee, 13, QStringLiteral("停用的核算单模板，不应出现在选择列表中，"
                                                                     "否则自动选用不会发生。填充文字。"));
    // NowUse 0 disables the second service-fee template, so only one of the two is listed.
    QVERIFY(m_dm.exec(QStringLiteral("update TWordModel set NowUse=0 where ID=?"), {off}));
}

void TestGuiDocWindows::cleanup()
{
    Clock::setNow({});
    Para() = SysParams{};
    m_db.tearDown();
}

int TestGuiDocWindows::addTemplate(Kind kind, int resType, const QString &body)
{
    // The body is escaped and wrapped into an HTML page, so "[<号牌>]" is stored as "[&lt;号牌&gt;]".
    // ModelContent holds it as UTF-8 bytes.
    const QString html = QStringLiteral("<html><body><p>") + body.toHtmlEscaped() + QStringLiteral("</p></body></html>");
    // ModelName is the first six characters of the body. UseType is the numeric value of the kind.
    return m_dm.insert(QStringLiteral("TWordModel"), {{QStringLiteral("ModelName"), body.left(6)},
                                                      {QStringLiteral("UseType"), int(kind)},
                                                      {QStringLiteral("ResType"), resType},
                                                      {QStringLiteral("NowUse"), 1},
                                                      {QStringLiteral("ModelContent"), html.toUtf8()}});
}

// A lot sold on the desk to paddle 8 at 60 万元; the deal's ID.
int TestGuiDocWindows::sellLot(BiddingPage &page)
{
    // Drives the desk state directly instead of its widgets. Each step returns an error text,
    // which is empty on success.
    DeskState &desk = page.state();
    const DeskPeople people{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("公证处"), QStringLiteral("一号厅")};
    // Any error makes the helper return -1, which the caller's dealId > 0 check turns into a
    // failure.
    if (!desk.chooseAnnouncement(m_pub, QStringLiteral("PM2026-12"), QStringLiteral("冬季拍卖会")).isEmpty()
        || !desk.startLot(people).isEmpty())
        return -1;
    desk.setPaddleText(QStringLiteral("8"));
    desk.setPriceText(QStringLiteral("60"));
    if (!desk.recordBid(people).isEmpty() || !desk.finishDeal(8).isEmpty())
        return -1;
    return desk.lastResult().id;
}

// A deal of the lot with the two fees (yuan).
int TestGuiDocWindows::deal(double buyerFee, double consignorFee)
{
    // Bill numbers count up from 100, padded to four digits: the first deal in a case gets
    // "2026-0100", the second "2026-0101".
    const QString bill = QStringLiteral("2026-%1").arg(100 + m_deals++, 4, 10, QLatin1Char('0'));
    // A 60 deal of the lot to paddle 8, timed by the fixed clock; only the two fees differ between
    // callers.
    return m_dm.insert(QStringLiteral("TSaleSuccess"), {{QStringLiteral("BillID"), bill},
                                                        {QStringLiteral("PubID"), m_pub},
                                                        {QStringLiteral("ResID"), m_lot},
                                                        {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                        {QStringLiteral("SaleType"), 1},
                                                        {QStringLiteral("DvpID"), m_buyer},
                                                        {QStringLiteral("HpCode"), 8},
                                                        {QStringLiteral("Total"), 60.0},
                                                        {QStringLiteral("Price"), 60.0},
                                                        {QStringLiteral("DVPCustTotal"), buyerFee},
                                                        {QStringLiteral("PRVCustTotal"), consignorFee},
                                                        {QStringLiteral("OcrTime"), Clock::now()}});
}

void TestGuiDocWindows::confirmationsFromTheDesk()
{
    BiddingPage page(m_dm);
    const int dealId = sellLot(page);
    QVERIFY(dealId > 0);
    auto *menu = page.findChild<QMenu *>(QStringLiteral("menuPrint"));
    QVERIFY(menu);

    // The deal confirmation fills itself from the only fitting template.
    {
        // Both handlers are armed before the menu entry is chosen, because the chooser and the
        // window run modally inside chooseMenuEntry.
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        ModalDialog<TfrmSaleEnsureEdit> window([](TfrmSaleEnsureEdit *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("新增/修改成交确认书"));
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtResName"))->text(), QStringLiteral("江北地块"));
            // The contract date defaults to ten days after the fixed clock's day.
            QCOMPARE(w->contractDateEdit()->date(), QDate(2026, 12, 23));
            // QTRY, because the text arrives after the window shows, once the chooser has taken
            // its row.
            QTRY_VERIFY(text(*w).contains(QStringLiteral("由王五竞得")));
            QVERIFY(text(*w).contains(QStringLiteral("2026年12月23日")));
            QVERIFY(press(w, "btnSave"));
        });
        QVERIFY(chooseMenuEntry(menu, QStringLiteral("打印成交确认书")));
        QVERIFY(window.verify());
    }
    QCOMPARE(MsgBox::shownTexts(), QStringList());
    // The saved document goes to the deal folder and is named by the deal ID.
    const QString dealFile = DocGenerator::documentPath(DocRecords::folder(Kind::Deal), dealId);
    QVERIFY(fileBytes(dealFile).contains("江北地块"));

    // Highest-bid confirmations: one file per bid, also after a re-auction.
    const auto highestBid = [&](int expectedBid) {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        ModalDialog<TfrmuMastPriceEdit> window([](TfrmuMastPriceEdit *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("最高报价确认书"));
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtResCode"))->text(), QStringLiteral("A1"));
            QTRY_VERIFY(text(*w).contains(QStringLiteral("号牌8")));
            QVERIFY(press(w, "btnSave"));
        });
        QVERIFY(chooseMenuEntry(menu, QStringLiteral("打印最高报价确认书")));
        QVERIFY(window.verify());
        QVERIFY(DocGenerator::documentExists(DocRecords::folder(Kind::HighestBid), expectedBid));
    };
    const int firstBid = page.state().bids().first().id;
    highestBid(firstBid);

    DeskState &desk = page.state();
    // Re-auction reopens the lot. A new start and a bid of 70 add a bid row that heads the list.
    QCOMPARE(desk.reauction(), QString());
    const DeskPeople people{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("公证处"), QStringLiteral("一号厅")};
    QCOMPARE(desk.startLot(people), QString());
    desk.setPaddleText(QStringLiteral("8"));
    desk.setPriceText(QStringLiteral("70"));
    QCOMPARE(desk.recordBid(people), QString());
    const int secondBid = desk.bids().first().id;
    QVERIFY(secondBid != firstBid);
    highestBid(secondBid);
    // The first bid's file survives the second save.
    QVERIFY(DocGenerator::documentExists(DocRecords::folder(Kind::HighestBid), firstBid));

    // A saved confirmation reopens as saved and is not generated again.
    const QByteArray saved = fileBytes(dealFile);
    {
        // NoModalDialog fails verify if any modal dialog opened. Here that shows the chooser never
        // appeared, so nothing was generated.
        NoModalDialog none;
        // Opened with true, as the desk opens it. Without a stored file this mode generates on
        // show, as feeBillPayer shows; here the saved file is loaded instead.
        TfrmSaleEnsureEdit again(m_dm, dealId, true);
        QVERIFY(again.isReady());
        again.show();
        QVERIFY(none.verify());
        QVERIFY(text(again).contains(QStringLiteral("由王五竞得")));
        again.reject();
    }
    // The bytes are unchanged: rejecting the window wrote nothing.
    QCOMPARE(fileBytes(dealFile), saved);
}

void TestGuiDocWindows::deskMenuRefusals()
{
    // A second announcement without lots.
    const int empty = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-EMPTY")}});
    // A second lot of the same announcement: SaleStu marks it sold, but no TSaleSuccess row exists
    // for it.
    const int unsold = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                            {QStringLiteral("PMSort"), 2},
                                                            {QStringLiteral("ResCode"), QStringLiteral("A2")},
                                                            {QStringLiteral("ResType"), 5},
                                                            {QStringLiteral("Qty"), 1.0},
                                                            {QStringLiteral("MoneyStart"), 10.0},
                                                            {QStringLiteral("MoneyStep"), 1.0},
                                                            {QStringLiteral("SaleStu"), 1}}); // sold, no result row
    QVERIFY(empty > 0 && unsold > 0);
    BiddingPage page(m_dm);
    auto *menu = page.findChild<QMenu *>(QStringLiteral("menuPrint"));
    NoModalDialog none;
    // Returns the first message shown after choosing an entry, or an empty string if the entry
    // could not be chosen.
    const auto choose = [&](const QString &entry) {
        MsgBox::clearShown();
        if (!chooseMenuEntry(menu, entry))
            return QString();
        return MsgBox::shownTexts().value(0);
    };
    const QString deal = QStringLiteral("打印成交确认书");
    const QString highest = QStringLiteral("打印最高报价确认书");

    // No announcement chosen yet: each entry refuses with its own message.
    QCOMPARE(choose(deal), QStringLiteral("没有可打印的记录！"));
    QCOMPARE(choose(highest), QStringLiteral("您没有选择用于交易的公告！"));

    DeskState &desk = page.state();
    // The empty announcement is accepted by the desk, but it has no lot to print for.
    QCOMPARE(desk.chooseAnnouncement(empty, QStringLiteral("PM-EMPTY"), QString()), QString());
    QCOMPARE(choose(deal), QStringLiteral("没有可打印的记录！"));
    QCOMPARE(choose(highest), QStringLiteral("没有交易的拍品！"));

    // The real announcement selects its first lot, which is still unsold.
    QCOMPARE(desk.chooseAnnouncement(m_pub, QStringLiteral("PM2026-12"), QString()), QString());
    QCOMPARE(desk.currentLot()->id, m_lot);
    QCOMPARE(choose(deal), QStringLiteral("选定的拍品不是已成交状态！"));
    QCOMPARE(choose(highest), QStringLiteral("还没有竟价记录！"));
    // Index 1 is the second lot by PMSort order.
    desk.selectLot(1);
    QCOMPARE(desk.currentLot()->id, unsold);
    QCOMPARE(choose(deal), QStringLiteral("选定的拍品的成交记录不存在！"));
    // No refusal opened a window or chooser.
    QVERIFY(none.verify());
}

void TestGuiDocWindows::registerStyleOpeningGeneratesOnlyOnTheButton()
{
    const int dealId = deal(0, 0);
    // Opened with false, as the results register opens it. Showing generates nothing, so the
    // editor stays empty.
    TfrmSaleEnsureEdit w(m_dm, dealId, false);
    QVERIFY(w.isReady());
    {
        NoModalDialog none;
        w.show();
        QVERIFY(none.verify());
    }
    QVERIFY(w.editor()->isEmpty());
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtBillId"))->text(), QStringLiteral("2026-0100"));
    QCOMPARE(w.contractDateEdit()->date(), QDate(2026, 12, 23));

    // The date shown when generating is the one filled in.
    w.contractDateEdit()->setDate(QDate(2027, 1, 5));
    {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        QVERIFY(press(&w, "btnGenerate"));
        QTRY_VERIFY(!w.editor()->isEmpty());
    }
    // The expected text pads the month to two digits but not the day.
    QVERIFY(text(w).contains(QStringLiteral("合同签订日期2027年01月5日")));
    // Generating alone writes no file.
    QVERIFY(!DocGenerator::documentExists(DocRecords::folder(Kind::Deal), dealId));

    // The operator's edit is what is saved and what comes back.
    QTextCursor c(w.editor()->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("（已核对）"));
    QVERIFY(press(&w, "btnSave"));
    // Saving sets the saved flag and closes the window.
    QVERIFY(w.wasSaved());
    QVERIFY(!w.isVisible());
    // Reopened with a stored file, the window loads it instead of generating.
    TfrmSaleEnsureEdit again(m_dm, dealId, true);
    NoModalDialog none;
    again.show();
    QVERIFY(none.verify());
    QVERIFY(text(again).endsWith(QStringLiteral("（已核对）")));
}

void TestGuiDocWindows::feeBillPayer_data()
{
    // Each row gives the two fees, whether the payer question appears, the queued answer, and the
    // text the document must contain.
    QTest::addColumn<double>("buyerFee");
    QTest::addColumn<double>("consignorFee");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("filled");
    QTest::newRow("both due, Yes: the buyer") << 3600.0 << 1800.0 << true << true
                                              << QStringLiteral("缴款单位王五，缴纳金额3600.00元");
    QTest::newRow("both due, No: the consignor") << 3600.0 << 1800.0 << true << false
                                                 << QStringLiteral("缴款单位江城国土局，缴纳金额1800.00元");
    // A consignor fee of 0.4 does not bring the question, so it is treated as not due and the
    // buyer pays.
    QTest::newRow("only the buyer's: no question") << 3600.0 << 0.4 << false << false
                                                   << QStringLiteral("缴款单位王五，缴纳金额3600.00元");
}

void TestGuiDocWindows::feeBillPayer()
{
    QFETCH(double, buyerFee);
    QFETCH(double, consignorFee);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(QString, filled);
    const int dealId = deal(buyerFee, consignorFee);
    TfrmServerCustEdit w(m_dm, dealId, true);
    QVERIFY(w.isReady());
    QCOMPARE(w.windowTitle(), QStringLiteral("查看/修改服务费收缴核算单"));
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtConsignor"))->text(), QStringLiteral("江城国土局"));
    // The answer is queued before show, because the question comes while the window generates on
    // show.
    MsgBox::queueAnswer(answer);
    ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
    w.show();
    QTRY_VERIFY(!w.editor()->isEmpty());
    QVERIFY2(text(w).contains(filled), qPrintable(text(w)));
    // The question appears only when both fees are due.
    QCOMPARE(MsgBox::shownTexts(), asked ? QStringList{TfrmServerCustEdit::payerQuestion()} : QStringList());
    QCOMPARE(TfrmServerCustEdit::payerQuestion(), QStringLiteral("竞买人与提供方均需缴纳服务费！\n"
                                                                 "选择[Yes]按照竞买人生成核算单！\n"
                                                                 "选择[No]按照提供方生成核算单！"));
    QVERIFY(press(&w, "btnSave"));
    QVERIFY(DocGenerator::documentExists(DocRecords::folder(Kind::ServiceFee), dealId));
}

void TestGuiDocWindows::noticeFromTheRegistrationPage()
{
    // An empty list has nothing to print.
    QVERIFY(m_dm.exec(QStringLiteral("update TRegisterMain set BZJStu=1")));
    RegisterPage page(m_dm);
    page.resize(900, 600);
    page.show();
    page.openFromNavigation();
    MsgBox::clearShown();
    QVERIFY(press(&page, "btnPrintNotice"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("没有可打印的记录！")});
    QVERIFY(m_dm.exec(QStringLiteral("update TRegisterMain set BZJStu=0")));
    QVERIFY(press(&page, "btnQuery"));

    // The notice generates itself; previewing marks it printed.
    bool previewSeen = false;
    {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        ModalDialog<TfrmRegZGEnsureEdit> window([&previewSeen](TfrmRegZGEnsureEdit *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("查看/修改竞买资格确认书"));
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtBillId"))->text(), QStringLiteral("BM202612-0001"));
            QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("edtVenue"))->text(), QStringLiteral("一号厅"));
            QTRY_VERIFY(text(*w).contains(QStringLiteral("竞买资格确认通知书：王五，号牌8，拍卖地点一号厅")));
            // Nested handler: the preview opens modally from inside the notice window's own
            // handler.
            ModalDialog<TfrmPreviewDoc> preview([&previewSeen](TfrmPreviewDoc *d) {
                previewSeen = d->pageCount() >= 1;
                d->reject();
            });
            QVERIFY(press(w, "btnPreview"));
            QVERIFY(preview.verify());
            QVERIFY(press(w, "btnCancel"));
        });
        QVERIFY(press(&page, "btnPrintNotice"));
        QVERIFY(window.verify());
    }
    QVERIFY(previewSeen);
    // Previewing sets ZGQRPrinted on the registration even though the notice was not saved.
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), m_reg).value(QStringLiteral("ZGQRPrinted")).toInt(), 1);
    // Cancel left no stored notice.
    QVERIFY(!DocGenerator::documentExists(DocRecords::folder(Kind::Qualification), m_reg));

    // Without a venue the notice is not generated.
    TfrmRegZGEnsureEdit w(m_dm, m_reg, false);
    w.show();
    auto *venue = w.findChild<QLineEdit *>(QStringLiteral("edtVenue"));
    venue->clear();
    MsgBox::clearShown();
    NoModalDialog none;
    // Generating needs a venue. Without one it warns and opens no chooser, as the NoModalDialog
    // check shows.
    QVERIFY(press(&w, "btnGenerate"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请首先输入拍卖地点，以便自动生成竞买资格确认信息！")});
    QVERIFY(w.editor()->isEmpty());
    QVERIFY(none.verify());
}

void TestGuiDocWindows::noticeAfterSavingARegistration()
{
    // Created with new and watched by QPointer, because the later check accepts the editor being
    // deleted as well as hidden.
    auto *editor = new TfrmRegisterEdit(m_dm, m_reg);
    QVERIFY(editor->isReady());
    QPointer<TfrmRegisterEdit> guard(editor);
    editor->show();
    // The queued yes answers the question asked after the registration is saved.
    MsgBox::queueAnswer(true); // print the notice now
    {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        ModalDialog<TfrmRegZGEnsureEdit> notice([](TfrmRegZGEnsureEdit *w) {
            QTRY_VERIFY(text(*w).contains(QStringLiteral("王五，号牌8")));
            QVERIFY(press(w, "btnSave"));
        });
        QVERIFY(press(editor, "btnSave"));
        QVERIFY(notice.verify());
    }
    QVERIFY(MsgBox::shownTexts().contains(QStringLiteral("是否立即打印报名资格确认通知书？")));
    // QTRY: the editor closes only after the notice handler has finished.
    QTRY_VERIFY(!guard || !guard->isVisible());
    const auto stored = DocGenerator::loadDocument(DocRecords::folder(Kind::Qualification), m_reg);
    QVERIFY(stored && stored->contains(QStringLiteral("一号厅")));
    // Clears the flag kept by TfrmRegisterEdit, so a saved registration cannot show up in later
    // cases.
    TfrmRegisterEdit::takeSavedFlag();
}

void TestGuiDocWindows::failedSavesKeepTheEdits()
{
    const int dealId = deal(0, 0);
    // A file where the folder should be: nothing can be written there.
    const QString blocked = AppPaths::ExePath() + QStringLiteral("DB/SaleEnDoc");
    QDir().rmdir(blocked);
    {
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    TfrmSaleEnsureEdit w(m_dm, dealId, false);
    w.show();
    QTextCursor(w.editor()->document()).insertText(QStringLiteral("手写的确认书"));
    QVERIFY(press(&w, "btnSave"));
    // The message is checked once through the accessor and once as literal text.
    QCOMPARE(MsgBox::shownTexts(), QStringList{DocRecords::fileWriteErrorText()});
    QCOMPARE(MsgBox::shownTexts().first(), QStringLiteral("安装路径下生成临时文件发生错误，确认您有系统的写入权限！"));
    QVERIFY(w.isVisible());
    QVERIFY(!w.wasSaved());
    // The operator's text is kept in the editor after the failed save.
    QCOMPARE(text(w), QStringLiteral("手写的确认书"));

    // The file is written but the deal is gone: the database message.
    const int other = deal(0, 0);
    TfrmServerCustEdit bill(m_dm, other, false);
    QVERIFY(bill.isReady());
    bill.show();
    QTextCursor(bill.editor()->document()).insertText(QStringLiteral("手写的核算单"));
    // Deleting the deal after the window is open makes the database step fail after the file is
    // written.
    QVERIFY(m_dm.exec(QStringLiteral("delete from TSaleSuccess where ID=?"), {other}));
    MsgBox::clearShown();
    QVERIFY(press(&bill, "btnSave"));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("保存数据发生错误，可能与服务器的连接已经断开！")});
    QVERIFY(bill.isVisible());
    QCOMPARE(text(bill), QStringLiteral("手写的核算单"));
}

void TestGuiDocWindows::badTemplatesAndLiteralValues()
{
    // A lot name that reads like a placeholder stays as written.
    QVERIFY(m_dm.exec(QStringLiteral("update TRes set ResName=? where ID=?"),
                      {QStringLiteral("甲[<竞得人>]乙"), m_lot}));
    const int dealId = deal(0, 0);
    // A stored document, so showing the window loads it instead of generating.
    QVERIFY(DocGenerator::saveDocument(DocRecords::folder(Kind::Deal), dealId, QStringLiteral("<p>旧的确认书</p>")));
    const QByteArray stored = fileBytes(DocGenerator::documentPath(DocRecords::folder(Kind::Deal), dealId));
    TfrmSaleEnsureEdit w(m_dm, dealId, true);
    {
        NoModalDialog none; // a stored document: no automatic generation
        w.show();
        QVERIFY(none.verify());
    }
    QCOMPARE(text(w), QStringLiteral("旧的确认书"));
    {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        QVERIFY(press(&w, "btnGenerate"));
        QTRY_VERIFY(text(w).startsWith(QStringLiteral("成交确认书")));
    }
    QVERIFY2(text(w).contains(QStringLiteral("成交确认书：甲[<竞得人>]乙由王五竞得")), qPrintable(text(w)));
    // Regenerated, not saved: the stored document is unchanged.
    QCOMPARE(fileBytes(DocGenerator::documentPath(DocRecords::folder(Kind::Deal), dealId)), stored);

    // A damaged template gives what could be read of it.
    QVERIFY(m_dm.exec(QStringLiteral("update TWordModel set ModelContent=? where UseType=1 and ResType=5"),
                      {QByteArray("<html><body><p>残缺模板[&lt;拍品名称&gt;]<table><tr><td>\xE5\x8D\x95\xE5\x85\x83"
                                  "<b>未闭合的标记 [&lt;竞得人 <i>填充填充填充填充填充填充填充填充")}));
    {
        ModalDialog<TfrmWordModel> chooser(takeTheOnlyTemplate);
        QVERIFY(press(&w, "btnGenerate"));
        QTRY_VERIFY(text(w).startsWith(QStringLiteral("残缺模板")));
    }
    QVERIFY(w.isVisible());
    // Neither regeneration touched the stored file.
    QCOMPARE(fileBytes(DocGenerator::documentPath(DocRecords::folder(Kind::Deal), dealId)), stored);
}

void TestGuiDocWindows::recordsThatCannotOpen()
{
    NoModalDialog none;
    // Gone: nothing opens, nothing is said.
    QVERIFY(!ShowSaleEnsure(nullptr, m_dm, 9999, true));
    QVERIFY(!ShowMastPriceEnsure(nullptr, m_dm, 9999, QStringLiteral("PM"), QStringLiteral("A1"), true, QString()));
    QVERIFY(!ShowRegZGEnsure(nullptr, m_dm, 9999, true));
    QVERIFY(!ShowServerCustEdit(nullptr, m_dm, 9999, true));
    QCOMPARE(MsgBox::shownTexts(), QStringList());
    // Unreadable: the read message, and still nothing opens.
    m_dm.close();
    QVERIFY(!ShowSaleEnsure(nullptr, m_dm, 1, true));
    QVERIFY(!ShowRegZGEnsure(nullptr, m_dm, 1, true));
    QCOMPARE(MsgBox::shownTexts(),
             (QStringList{QStringLiteral("读取数据发生错误！"), QStringLiteral("读取数据发生错误！")}));
    QVERIFY(none.verify());
}

void TestGuiDocWindows::printWithoutPreview()
{
    const int dealId = deal(0, 0);
    TfrmSaleEnsureEdit w(m_dm, dealId, false);
    w.show();
    NoModalDialog none;
    // An empty document prints nothing and says nothing.
    QVERIFY(press(&w, "btnPrint"));
    QCOMPARE(MsgBox::shownTexts(), QStringList());
    QTextCursor(w.editor()->document()).insertText(QStringLiteral("确认书"));
    // Skipped where a default printer exists, so no real job is sent.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a printer; the job would go out");
    QVERIFY(press(&w, "btnPrint"));
    // With no printer, printing warns and leaves the window open.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("没有可用的打印机！")});
    QVERIFY(w.isVisible());
    QVERIFY(none.verify());
}

QTEST_MAIN(TestGuiDocWindows)
#include "tst_gui_docwindows.moc"
