// The settlement windows driven by their keys and buttons: choosing the
// announcement, the buyer's checkout from the paddle field to the statement,
// the adjustments, paging with page totals, the printed statement as PDF
// text, and the refusals.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/NumberEdit.h"
#include "app/ui/TfrmInputAFloat.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "results/ui/TfrmSettle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace SettleStore;

// GUI tests of TfrmSettle in its Buyer and Seller modes, driven by keys, button presses and
// scripted modal dialogs; each slot runs on the data init() seeds.
class TestGuiSettle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buyerCheckoutFromThePaddleField();
    void refusalsBeforeAnAnnouncement();
    void pagingShowsPageTotals();
    void sellerAdjustments();
    void missingTemplateSaysSo();

private:
    int lot(const QString &code, int consignor);
    int deal(int resId, int paddle, double totalWan, double fee);
    void chooseAnnouncement(TfrmSettle &w);
    QString pdfText(const QString &path);

    // The data module every TfrmSettle here is built on and every seeding insert goes through.
    TDM m_dm;
    TestDb m_db;
    // Row IDs set in init(): the one announcement, the buyer linked to paddle 8, and the consignor
    // of every lot.
    int m_pub = -1;
    int m_wang = -1;
    int m_jia = -1;
    // Bill counter used by deal(); init() never resets it, so bill numbers keep counting across
    // the tests of one run.
    int m_bills = 0;
};

// Opens a fresh test database, makes message texts collectable through MsgBox::shownTexts(), fixes
// the clock for the printed date, installs the statement templates and seeds one announcement with
// three deals.
void TestGuiSettle::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    // Cleared as well, so each test's checks see only the messages it caused.
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    Clock::setNow(QDateTime(QDate(2026, 7, 20), QTime(16, 0)));
    // The shipped statements, as an installation has them.
    QDir().mkpath(AppPaths::ExePath() + QStringLiteral("BasicExcel"));
    // QFile::copy does not overwrite, so a template already present under the executable's folder
    // makes this QVERIFY fail init().
    for (const QString &f : QDir(QStringLiteral(QUILLON_ASSETS_DIR "/BasicExcel")).entryList({QStringLiteral("*.xml")}))
        QVERIFY(QFile::copy(QStringLiteral(QUILLON_ASSETS_DIR "/BasicExcel/") + f,
                            AppPaths::ExePath() + QStringLiteral("BasicExcel/") + f));
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-07")},
                                                     {QStringLiteral("PubTitle"), QStringLiteral("七月土地拍卖会")}});
    m_wang = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("王建国")}});
    m_jia = m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), QStringLiteral("甲国资公司")},
                                                 {QStringLiteral("UserType"), 1}});
    // Two deals on paddle 8 (A002, A001) and one on paddle 9 (A003); Total is in ten-thousands, so
    // 0.0101 is 101 and 55.1234 is 551,234.
    deal(lot(QStringLiteral("A002"), m_jia), 8, 0.0101, 5.05);
    deal(lot(QStringLiteral("A001"), m_jia), 8, 55.1234, 27561.70);
    deal(lot(QStringLiteral("A003"), m_jia), 9, 10, 5000);
}

void TestGuiSettle::cleanup()
{
    // Restores real message boxes and the real clock so nothing scripted leaks into a later test.
    MsgBox::setScripted(false);
    Clock::setNow(QDateTime());
    m_db.tearDown();
}

// Inserts a lot of the announcement with the given consignor and returns its ID; ResName "地块"+code
// is what the PDF check later finds.
int TestGuiSettle::lot(const QString &code, int consignor)
{
    return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                {QStringLiteral("ResCode"), code},
                                                {QStringLiteral("ResName"), QStringLiteral("地块") + code},
                                                {QStringLiteral("ProvID"), consignor},
                                                {QStringLiteral("SaleStu"), 2}});
}

// Records a sale of the lot to a paddle and returns its ID; only paddle 8 is linked to a buyer
// (DvpID), and of all the fee columns only the buyer fee is non-zero.
int TestGuiSettle::deal(int resId, int paddle, double totalWan, double fee)
{
    // The lot's code is read back so the deal row carries the same ResCode the grids sort and
    // show.
    const QString code = m_dm.GetDataBySQL(QStringLiteral("Select ResCode from TRes where ID=?"), {resId});
    return m_dm.insert(QStringLiteral("TSaleSuccess"),
                       {{QStringLiteral("BillID"), QStringLiteral("2026-%1").arg(++m_bills, 4, 10, QLatin1Char('0'))},
                        {QStringLiteral("PubID"), m_pub},
                        {QStringLiteral("ResID"), resId},
                        {QStringLiteral("ResCode"), code},
                        {QStringLiteral("SaleType"), 1},
                        {QStringLiteral("HpCode"), paddle},
                        {QStringLiteral("DvpID"), paddle == 8 ? m_wang : -1},
                        {QStringLiteral("Total"), totalWan},
                        {QStringLiteral("DVPCustTotal"), fee},
                        {QStringLiteral("PRVCustTotal"), 0},
                        {QStringLiteral("BXCust"), 0},
                        {QStringLiteral("TLCust"), 0},
                        {QStringLiteral("OtherCust"), 0},
                        {QStringLiteral("OcrTime"), QDateTime(QDate(2026, 7, 18), QTime(10, 0))}});
}

// Opens the window and picks the announcement through F3, as a user does; the window must be
// active for the key to reach it.
void TestGuiSettle::chooseAnnouncement(TfrmSettle &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Registered before the key press because the picker's exec() runs inside keyClick; Return on
    // its grid takes its current row, the only announcement.
    ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) { QTest::keyClick(d->grid()->view(), Qt::Key_Return); });
    QTest::keyClick(&w, Qt::Key_F3);
    QVERIFY(picker.verify());
    QCOMPARE(w.m_pubCode->text(), QStringLiteral("JC2026-07"));
    QCOMPARE(w.m_pubTitleEdit->text(), QStringLiteral("七月土地拍卖会"));
}

// Extracts the text of a saved PDF with pdftotext, keeping the layout and writing to stdout.
QString TestGuiSettle::pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A run over 30 seconds gives an empty string, so every later contains() check fails instead
    // of the test hanging.
    if (!p.waitForFinished(30000))
        return {};
    // The CJK fonts map some glyphs to their radicals' code points (⼟ for
    // 土); compatibility normalisation reads them back as the characters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

void TestGuiSettle::buyerCheckoutFromThePaddleField()
{
    // Party grid has two rows, paddles 8 and 9; afterwards focus is expected in the paddle field.
    TfrmSettle w(m_dm, Buyer);
    chooseAnnouncement(w);
    QCOMPARE(w.partyGrid()->rowCount(), 2);
    QTRY_COMPARE(w.focusWidget(), w.m_paddle);

    // The paddle typed at the counter, Enter: its deals and the statement.
    {
        // Enter on a paddle opens the print preview, which is dismissed; the checks below then
        // inspect the window.
        ModalDialog<QPrintPreviewDialog> preview([](QPrintPreviewDialog *d) { d->reject(); });
        typeText(w.m_paddle, QStringLiteral("8"));
        QTest::keyClick(w.m_paddle, Qt::Key_Return);
        QVERIFY(preview.verify());
    }
    QCOMPARE(w.partyGrid()->currentValue(QStringLiteral("HPCode")).toInt(), 8);
    QCOMPARE(w.dealGrid()->rowCount(), 2);
    QCOMPARE(w.dealGrid()->currentValue(QStringLiteral("ResCode")).toString(), QStringLiteral("A001"));
    // Total plus buyer fee over paddle 8's deals: 101 + 551,234 + 5.05 + 27,561.70 = 578,901.75.
    QCOMPARE(w.dealGrid()->footerText(ColTotal), QStringLiteral("578,901.75"));
    QCOMPARE(w.dealGrid()->footerText(ColBuyer), QStringLiteral("共2条"));
    // The field is emptied after a lookup, ready for the next paddle.
    QVERIFY(w.m_paddle->text().isEmpty());

    // A paddle that bought nothing here.
    typeText(w.m_paddle, QStringLiteral("77"));
    QTest::keyClick(w.m_paddle, Qt::Key_Return);
    // An unknown paddle gives only a message, the last one shown.
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("77号牌在本公告中没有成交记录！"));

    // "调整佣金" on A001, then the statement saved as PDF with F10.
    {
        // The input opens on the current deal's buyer fee; replacing 27,561.70 by 27,000.5 lowers
        // the total by 561.20 to 578,340.55.
        ModalDialog<TfrmInputAFloat> input([](TfrmInputAFloat *d) {
            auto *edit = d->findChild<NumberEdit *>();
            QCOMPARE(edit->text(), QStringLiteral("27561.70"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("27000.5"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        press(w.m_btnCommission);
        QVERIFY(input.verify());
    }
    QCOMPARE(w.dealGrid()->footerText(ColTotal), QStringLiteral("578,340.55"));
    const QString pdf = AppPaths::ExePath() + QStringLiteral("8号.pdf");
    // The save dialog is answered in advance with this path, so F10 writes there without a dialog.
    FileDialog::queueFileName(pdf);
    QApplication::setActiveWindow(&w); // the offscreen platform leaves it inactive after a modal
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F10);
    // On failure the messages shown so far are printed, to tell why no file was written.
    QVERIFY2(QFile::exists(pdf), qPrintable(MsgBox::shownTexts().join(QLatin1Char('|'))));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("七月土地拍卖会")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("王建国")));
    QVERIFY(text.contains(QStringLiteral("578,340.55")));
    // (角 comes out as a radical without a compatibility mapping.)
    QVERIFY(text.contains(QStringLiteral("伍拾柒万捌仟叁佰肆拾元零伍")));
    QVERIFY(text.contains(QStringLiteral("伍分整")));
    QVERIFY(text.contains(QStringLiteral("地块A001")));
    QVERIFY(text.contains(QStringLiteral("2026-07-20")));
    // The blank lines of the print were never kept.
    QCOMPARE(w.dealGrid()->rowCount(), 2);
}

// Each action that needs an announcement, a party or a selected row is refused with its own
// message.
void TestGuiSettle::refusalsBeforeAnAnnouncement()
{
    TfrmSettle w(m_dm, Buyer);
    w.show();
    // An announcement without deals lists nobody and prints nothing.
    const int empty = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("JC2026-09")}});
    w.setAnnouncement(empty, QStringLiteral("JC2026-09"), QString());
    QVERIFY(w.partyGrid()->isEmpty());
    QVERIFY(w.dealGrid()->isEmpty());
    // With no party chosen, printing asks for an announcement and a paddle first.
    press(w.m_btnPrint);
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请首先选择公告与号牌！")});
    MsgBox::clearShown();
    // With no announcement at all, the five presses below give, in order: choose an announcement,
    // choose an announcement and paddle, no selected record, choose an announcement and consignor,
    // no selected record.
    w.m_pubId = -1;
    press(w.m_btnRefresh);
    press(w.m_btnPrint);
    press(w.m_btnCommission);
    TfrmSettle s(m_dm, Seller);
    s.show();
    press(s.m_btnForm);
    press(s.m_btnCatalogue);
    QCOMPARE(MsgBox::shownTexts(), (QStringList{QStringLiteral("请首先选择公告！"), QStringLiteral("请首先选择公告与号牌！"),
                                               QStringLiteral("没有选定的记录！"), QStringLiteral("请首先选择公告与委托人！"),
                                               QStringLiteral("没有选定的记录！")}));
}

void TestGuiSettle::pagingShowsPageTotals()
{
    // Adds A004–A045 on paddle 8, each worth 10,000 + 100, so paddle 8 has 44 deals.
    for (int i = 4; i <= 45; ++i)
        deal(lot(QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), m_jia), 8, 1, 100);
    TfrmSettle w(m_dm, Buyer);
    chooseAnnouncement(w);
    QCOMPARE(w.dealGrid()->rowCount(), 44);
    // At 21 rows a page, as page 1 shows, 44 rows make 21 + 21 + 2, three pages.
    QCOMPARE(w.m_pageCount->text(), QStringLiteral("共 3 页"));
    // Paging is off: the page buttons do nothing.
    press(w.m_btnNext);
    QCOMPARE(w.dealGrid()->rowCount(), 44);
    press(w.m_pagingOn);
    QCOMPARE(w.dealGrid()->rowCount(), 21);
    press(w.m_btnNext);
    press(w.m_btnNext);
    press(w.m_btnNext); // not past the end
    QCOMPARE(w.m_page->currentText(), QStringLiteral("3"));
    QCOMPARE(w.dealGrid()->rowCount(), 2);
    // The footer holds only the page's own rows: 2 × 10,100.
    QCOMPARE(w.dealGrid()->footerText(ColTotal), QStringLiteral("20,200.00"));
    press(w.m_btnPrev);
    QCOMPARE(w.dealGrid()->rowCount(), 21);
    // Page 2 starts at the 22nd row in ResCode order; A003 belongs to paddle 9, so that row is
    // A023.
    QCOMPARE(w.dealGrid()->model()->value(0, QStringLiteral("ResCode")).toString(), QStringLiteral("A023"));
    // A larger page: one page again, every row.
    w.m_perPage->setValue(50);
    QCOMPARE(w.m_pageCount->text(), QStringLiteral("共 1 页"));
    QCOMPARE(w.dealGrid()->rowCount(), 44);

    // Page 2 at 21 printed on the plain form: its rows and page totals.
    w.m_perPage->setValue(21);
    press(w.m_btnNext);
    TfrmSettle::Statement st;
    // false selects the plain form; the statement is built without printing.
    QVERIFY(w.statement(false, &st));
    // The page's 21 rows followed by blank rows up to 24, the first blank at index 21.
    QCOMPARE(st.rows.size(), 24);
    QCOMPARE(st.rows.at(0).value(QStringLiteral("ResCode")).toString(), QStringLiteral("A023"));
    QVERIFY(st.rows.at(21).value(QStringLiteral("ResCode")).isNull());
    // 21 × 10,100 = 212,100, the total of the printed page.
    QCOMPARE(st.texts.value(QStringLiteral("Text17")), QStringLiteral("212,100.00"));
}

void TestGuiSettle::sellerAdjustments()
{
    TfrmSettle w(m_dm, Seller);
    chooseAnnouncement(w);
    // The consignor of every lot is the only party, and all three deals are listed whichever
    // paddle bought them.
    QCOMPARE(w.partyGrid()->currentValue(QStringLiteral("Name")).toString(), QStringLiteral("甲国资公司"));
    QCOMPARE(w.dealGrid()->rowCount(), 3);
    QCOMPARE(w.dealGrid()->footerText(ColResName), QStringLiteral("共3条"));

    // Catalogue fee over two selected rows.
    QTableView *view = w.dealGrid()->view();
    // Rows 0 and 2 are selected so the catalogue fee goes to both; row 1 is left at zero, giving
    // 240.00 in the footer.
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    {
        ModalDialog<TfrmInputAFloat> input([](TfrmInputAFloat *d) {
            auto *edit = d->findChild<NumberEdit *>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("120"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        press(w.m_btnCatalogue);
        QVERIFY(input.verify());
    }
    QCOMPARE(w.dealGrid()->footerText(ColCatalogue), QStringLiteral("240.00"));
    QCOMPARE(w.dealGrid()->model()->value(1, QStringLiteral("TLCust")).toDouble(), 0.0);

    // The consignor fee dialog: Enter moves on, "确认" stores the four.
    w.dealGrid()->setCurrentRow(1);
    {
        // The commission starts at 0.00 because the seeded consignor fee is zero; Return must move
        // focus to the insurance field rather than accept the dialog.
        ModalDialog<TfrmPrvCustEdit> fees([](TfrmPrvCustEdit *d) {
            QCOMPARE(d->m_commission->text(), QStringLiteral("0.00"));
            d->m_commission->setFocus();
            d->m_commission->selectAll();
            QTest::keyClicks(d->m_commission, QStringLiteral("10.1"));
            QTest::keyClick(d->m_commission, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d->m_insurance);
            d->m_insurance->selectAll();
            QTest::keyClicks(d->m_insurance, QStringLiteral("0.2"));
            press(d, "btnOk");
        });
        press(w.m_btnFees);
        QVERIFY(fees.verify());
    }
    QCOMPARE(w.dealGrid()->model()->value(1, QStringLiteral("TotalA")).toDouble(), 90.7); // 101 − 10.1 − 0.2
    // Exactly one audit entry for the consignor fee change.
    QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("count(*) from TAuditTrail where Action=?"),
                                  {QStringLiteral("委托方费用调整")}),
             1.0);

    // The pre-printed form takes 22 lines and prints no captions.
    TfrmSettle::Statement st;
    QVERIFY(w.statement(true, &st));
    // Three deal rows padded with blank rows to 22.
    QCOMPARE(st.rows.size(), 22);
    QCOMPARE(st.texts.value(QStringLiteral("Text9")), QStringLiteral("甲国资公司"));
}

// Removes the buyer template init() installed, then replaces it with truncated XML; each print
// must report the problem and leave the grid unchanged.
void TestGuiSettle::missingTemplateSaysSo()
{
    QVERIFY(QFile::remove(AppPaths::ExePath() + QStringLiteral("BasicExcel/JS_A.xml")));
    TfrmSettle w(m_dm, Buyer);
    chooseAnnouncement(w);
    press(w.m_btnPrint);
    QVERIFY2(MsgBox::shownTexts().last().startsWith(QStringLiteral("找不到报表文件：")),
             qPrintable(MsgBox::shownTexts().last()));
    // A damaged one says so too, and nothing is printed.
    QFile f(AppPaths::ExePath() + QStringLiteral("BasicExcel/JS_A.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report><page><text name=\"Text3\"");
    f.close();
    press(w.m_btnPrint);
    QVERIFY(MsgBox::shownTexts().last().startsWith(QStringLiteral("报表文件已损坏")));
    // Still the two deals of paddle 8: a failed print adds no blank rows to the grid.
    QCOMPARE(w.dealGrid()->rowCount(), 2);
}

QTEST_MAIN(TestGuiSettle)
#include "tst_gui_settle.moc"
