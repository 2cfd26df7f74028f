// The page "报名管理" and the registration editor, driven through their
// buttons: the list and its filters, refund and qualification, deletion,
// and new registrations saved from editors that stay open side by side.
#include "ModalDialog.h"
#include "TestDb.h"
#include "TwoScreens.h"
#include "UserInput.h"

#include "app/Clock.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/TfrmMainPM.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "exchange/ExchangeFiles.h"
#include "registration/RegisterStore.h"
#include "registration/ui/RegisterPage.h"
#include "registration/ui/TfrmCLientList.h"
#include "registration/ui/IdCardPicture.h"
#include "registration/ui/TfrmHP.h"
#include "registration/ui/TfrmPubResSelect.h"
#include "registration/ui/TfrmRegisterEdit.h"
#include "app/TextUtil.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QPointer>
#include <QtTest>

namespace {
const QDateTime kNow(QDate(2026, 3, 1), QTime(8, 0));
}

// Each test starts from a fresh database with the clock held fixed and message boxes scripted,
// holding two bidders and one announcement "GG-01" whose two lots ask deposits of 10 and 25; the
// tests drive the page and editors through named buttons and read the results back from the grids
// and the database.
class TestGuiRegistrations : public QObject
{
    Q_OBJECT
private slots:
    // The database must be open before anything else here, because every insert below goes through
    // m_dm.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        // A fixed clock gives every test the same moment, so what the tests expect can't shift
        // with the day they run; the refund test moves it on by a minute to order two saves.
        Clock::setNow(kNow);
        // Scripted boxes never block: each question takes the next answer queued with queueAnswer,
        // and every text shown is recorded for shownTexts.
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        m_zs = bidder(QStringLiteral("张三"), QStringLiteral("ZS"));
        m_ls = bidder(QStringLiteral("李四"), QStringLiteral("LS"));
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-01")}});
        // The second lot's 25 is the largest deposit, which the editor tests rely on: a
        // registration paying less triggers the deposit question, and one paying 25 does not.
        for (int i = 1; i <= 2; ++i)
            m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), i},
                                                 {QStringLiteral("ResCode"), QStringLiteral("P%1").arg(i)},
                                                 {QStringLiteral("ResName"), QStringLiteral("拍品%1").arg(i)},
                                                 {QStringLiteral("ErnMoney"), i == 1 ? 10.0 : 25.0}});
    }
    void cleanup()
    {
        // Deleting an editor deletes the windows it owns: collect first.
        QList<QPointer<QWidget>> editors;
        // Editors are gathered into QPointers before any is deleted, because deleting one also
        // deletes the windows it owns; a pointer whose window is already gone turns null, and
        // deleting null does nothing.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmRegisterEdit *>(w))
                editors.append(w);
        for (const QPointer<QWidget> &w : editors)
            delete w.data();
        // The clock goes back to a null QDateTime before the database is torn down, so no later
        // test inherits the fixed moment.
        Clock::setNow(QDateTime());
        m_db.tearDown();
    }

    void navigationButtonOpensThePageWithTheDepositFilterOnly();
    void pageListsRefundsChangesAndDeletes();
    void editorChecksAndSavesWithLotsAndJointBidder();
    void twoEditorsOpenAtOnceSaveOnTheirOwn();
    void bidderChoosesThePaddleOnTheSecondScreen();
    void identityPictureIsStoredWithTheRegistration();

private:
    // Inserts a bidder row with UserType 0 and returns its ID; the pickers find these bidders by
    // name.
    int bidder(const QString &name, const QString &code)
    {
        return m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), 0},
                                                    {QStringLiteral("Name"), name},
                                                    {QStringLiteral("Code"), code}});
    }
    // Saves a registration straight through RegisterStore, bypassing the editor, for the given
    // bidder and paddle on the one announcement, with deposit 25; returns the new ID, or -1 when
    // the save fails, which is why callers check for a value above 0.
    int saved(int dvpId, int hp)
    {
        Registration reg = RegisterStore::newRegistration(m_dm);
        reg.dvpId = dvpId;
        reg.pubId = m_pub;
        reg.pubNo = QStringLiteral("GG-01");
        reg.hpCode = hp;
        reg.earnestMoney = 25;
        // reg.id is read after save, so the returned ID is the one the save assigned.
        return RegisterStore::save(m_dm, reg).ok ? reg.id : -1;
    }
    // Only visible editors count, so an editor that has closed after saving drops out even before
    // cleanup deletes it.
    static QList<TfrmRegisterEdit *> openEditors()
    {
        QList<TfrmRegisterEdit *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TfrmRegisterEdit *>(w); e && e->isVisible())
                out << e;
        return out;
    }
    // Picks the bidder with this name in the picker the button opens.
    static void pickBidder(QWidget *editor, const char *buttonName, const QString &name)
    {
        // The callback runs once the picker opens, so it must be set up before the button is
        // pressed. If several rows carry the name, the last one stays current; if none does, the
        // current row is left as it was.
        ModalDialog<TfrmCLientList> picker([name](TfrmCLientList *d) {
            auto *grid = d->findChild<ListGrid *>(QStringLiteral("gridBidders"));
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->model()->value(row, QStringLiteral("Name")).toString() == name)
                    grid->setCurrentRow(row);
            QVERIFY(press(d, "btnSelect"));
        });
        // press returns only after the modal picker has closed, so the editor already holds the
        // chosen bidder when this returns.
        QVERIFY(press(editor, buttonName));
    }
    static void pickPub(QWidget *editor)
    {
        // Selects whatever row is current; with only GG-01 in the database, that is always the
        // announcement chosen.
        ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) { QVERIFY(press(d, "btnSelect")); });
        QVERIFY(press(editor, "btnPub"));
    }

    TDM m_dm;
    TestDb m_db;
    int m_zs = -1, m_ls = -1, m_pub = -1;
};

void TestGuiRegistrations::navigationButtonOpensThePageWithTheDepositFilterOnly()
{
    QVERIFY(saved(m_zs, 1) > 0);
    TfrmMainPM w;
    RegisterPage *page = w.registerPage();
    QVERIFY(page);
    // A text left in the filter bar does not narrow the list the button loads.
    page->findChild<QLineEdit *>(QStringLiteral("edtPubNo"))->setText(QStringLiteral("nothing-like-this"));
    QTest::mouseClick(w.navButton(QStringLiteral("竞投登记")), Qt::LeftButton);
    // The stacked widget's current page must contain the registration page, which may be nested
    // inside it rather than be the page itself.
    QVERIFY(w.pages()->currentWidget()->isAncestorOf(page));
    QCOMPARE(page->grid()->rowCount(), 1);
    QVERIFY(press(page, "btnQuery"));
    QCOMPARE(page->grid()->rowCount(), 0);
}

void TestGuiRegistrations::pageListsRefundsChangesAndDeletes()
{
    const int a = saved(m_zs, 1);
    // One minute later makes b the newer registration, so it is listed first and is current when
    // the page opens.
    Clock::setNow(kNow.addSecs(60));
    const int b = saved(m_ls, 2);
    QVERIFY(a > 0 && b > 0);
    // A lot row for b only: the lot grid shows it for b, and the deposit total of 50 is the two
    // main rows' 25 + 25, without this 10.
    m_dm.insert(QStringLiteral("TRegisterResDetail"), {{QStringLiteral("MainID"), b},
                                                       {QStringLiteral("ResCode"), QStringLiteral("P1")},
                                                       {QStringLiteral("EarnestMoney"), 10.0}});
    RegisterPage page(m_dm);
    page.resize(900, 600);
    page.show();
    page.openFromNavigation();
    ListGrid *grid = page.grid();
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->currentValue(QStringLiteral("DvpName")).toString(), QStringLiteral("李四")); // newest first
    QCOMPARE(grid->footerText(grid->model()->columnOf(QStringLiteral("BillID"))), QStringLiteral("合计"));
    QCOMPARE(grid->footerText(grid->model()->columnOf(QStringLiteral("DvpName"))), QStringLiteral("2 条"));
    // Two deposits of 25 give 50, shown with four decimals.
    QCOMPARE(grid->footerText(grid->model()->columnOf(QStringLiteral("EarnestMoney"))), QStringLiteral("50.0000"));
    auto *lots = page.findChild<ListGrid *>(QStringLiteral("gridRegLots"));
    QCOMPARE(lots->rowCount(), 1);
    for (const char *on : {"btnPrintList", "btnPrintNotice"})
        QVERIFY(page.findChild<QPushButton *>(QLatin1String(on))->isEnabled());
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());

    // Refund: asked, stored, the row stays until the next query.
    MsgBox::queueAnswer(true);
    // The refund acts on the current row b and sets its BZJStu to 1; the default deposit filter
    // then drops b at the next query, leaving a alone.
    QVERIFY(press(&page, "btnRefund"));
    QCOMPARE(MsgBox::shownTexts().last(), RegisterStore::refundQuestion());
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), b).value(QStringLiteral("BZJStu")).toInt(), 1);
    QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("btnRefund"))->isEnabled());
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(press(&page, "btnQuery"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->currentId(), a);

    // Qualification: No changes nothing, Yes withdraws it.
    MsgBox::queueAnswer(false);
    // Withdrawing the qualification acts on a, now current; the first answer No must leave CanBuy
    // at 1.
    QVERIFY(press(&page, "btnCanBuy"));
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), a).value(QStringLiteral("CanBuy")).toInt(), 1);
    MsgBox::queueAnswer(true);
    QVERIFY(press(&page, "btnCanBuy"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("您确认取消选定报名记录的竞买资格吗？"));
    QCOMPARE(m_dm.row(QStringLiteral("TRegisterMain"), a).value(QStringLiteral("CanBuy")).toInt(), 0);

    // The deposit filter "全部" shows the refunded one again; then delete it.
    auto *deposit = page.findChild<QComboBox *>(QStringLiteral("cmbDeposit"));
    deposit->setCurrentIndex(2);
    QVERIFY(press(&page, "btnQuery"));
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(grid->selectId(b));
    MsgBox::queueAnswer(true);
    QVERIFY(press(&page, "btnDelete"));
    // Only the prefix is checked, so the exact bill number of b is not pinned here.
    QVERIFY(MsgBox::shownTexts().last().startsWith(QStringLiteral("您确认删除选定报名信息[BM202603-000")));
    QCOMPARE(grid->rowCount(), 1);
    // Deleting b also removed its lot row, leaving the detail table empty.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("select count(*) from TRegisterResDetail")), QStringLiteral("0"));

    // Deleted at another desk: "修改" says so instead of opening a blank editor.
    QVERIFY(m_dm.exec(QStringLiteral("Delete from TRegisterMain where ID=?"), {a}));
    QVERIFY(press(&page, "btnEdit"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("该报名记录已经不存在（可能已被删除）！"));
    QCOMPARE(openEditors().size(), 0);
}

void TestGuiRegistrations::editorChecksAndSavesWithLotsAndJointBidder()
{
    RegisterPage page(m_dm);
    page.show();
    page.openFromNavigation();
    // The editor is not modal, so press returns while it stays open and openEditors can find it.
    QVERIFY(press(&page, "btnAdd"));
    QCOMPARE(openEditors().size(), 1);
    TfrmRegisterEdit *editor = openEditors().first();
    QCOMPARE(editor->windowTitle(), QStringLiteral("新增报名信息"));
    QVERIFY(!editor->isModal());
    // The first bill number in an empty database ends in 0001.
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("edtBillID"))->text(), QStringLiteral("BM202603-0001"));

    // Save checks the bidder first, then the announcement; each missing piece stops it with its
    // own message.
    QVERIFY(press(editor, "btnSave"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("必须选择报名人！"));
    // A joint bidder can only be added once a main bidder is chosen.
    QVERIFY(press(editor, "btnAddUnion"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请先选择报名人作为联合竞价方的主体！"));
    pickBidder(editor, "btnBidder", QStringLiteral("张三"));
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("edtDvpName"))->text(), QStringLiteral("张三"));
    QVERIFY(press(editor, "btnSave"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("必须选择报名对应的公告！"));
    pickPub(editor);
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("edtPubNo"))->text(), QStringLiteral("GG-01"));

    // All lots with nothing paid: the question names the dearest lot's deposit; No stays.
    MsgBox::queueAnswer(false);
    // With all lots chosen and no deposit entered, the question quotes 25, the largest lot
    // deposit; the answer No keeps the editor open.
    QVERIFY(press(editor, "btnSave"));
    QVERIFY(MsgBox::shownTexts().last().contains(QStringLiteral("25.00万元")));
    QVERIFY(editor->isVisible());

    auto *allPP = editor->findChild<QCheckBox *>(QStringLiteral("chkAllPP"));
    QVERIFY(allPP->isChecked());
    QVERIFY(!editor->findChild<QPushButton *>(QStringLiteral("btnLots"))->isEnabled());
    // The click lands 8 pixels in from the left, on the box itself, to untick it.
    QTest::mouseClick(allPP, Qt::LeftButton, {}, QPoint(8, allPP->height() / 2));
    QVERIFY(!allPP->isChecked());
    // With the all-lots option off and no lot chosen, save refuses.
    QVERIFY(press(editor, "btnSave"));
    QCOMPARE(MsgBox::shownTexts().last(),
             QStringLiteral("您取消了参与所有拍品竞价选项，至少需要选择一条竞价拍品记录！"));
    {
        // btnAll then btnOk hand both of the announcement's lots back to the editor.
        ModalDialog<TfrmPubResSelect> selector([](TfrmPubResSelect *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("公告[GG-01]的可报名拍品"));
            QVERIFY(press(d, "btnAll"));
            QVERIFY(press(d, "btnOk"));
        });
        QVERIFY(press(editor, "btnLots"));
    }
    QCOMPARE(editor->findChild<ListGrid *>(QStringLiteral("gridLots"))->rowCount(), 2);

    // The main bidder is refused as a joint bidder; picking another one adds a row.
    pickBidder(editor, "btnAddUnion", QStringLiteral("张三"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("报名人[张三]已经被作为主报名人选取！"));
    pickBidder(editor, "btnAddUnion", QStringLiteral("李四"));
    QCOMPARE(editor->findChild<ListGrid *>(QStringLiteral("gridUnions"))->rowCount(), 1);

    // A deposit of 25 equals the largest lot deposit, so the later save asks no deposit question.
    auto *deposit = editor->findChild<QLineEdit *>(QStringLiteral("edtEarnestMoney"));
    deposit->selectAll();
    QTest::keyClicks(deposit, QStringLiteral("25"));
    QVERIFY(press(editor, "btnSave"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("竟价牌号必须指定！"));

    // Paddle 7 is held by another registration of this announcement: the
    // picker offers 8 only.
    for (int hp : {7, 8})
        QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), hp}}) > 0);
    // This registration holds paddle 7 for the same announcement, so only paddle 8 is free.
    QVERIFY(m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub}, {QStringLiteral("HPCode"), 7}}) > 0);
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *d) {
            auto *grid = d->findChild<ListGrid *>(QStringLiteral("gridHP"));
            QCOMPARE(grid->rowCount(), 1);
            QVERIFY(press(d, "btnSelect"));
        });
        QVERIFY(press(editor, "btnPaddle"));
    }
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("edtHPCode"))->text(), QStringLiteral("8"));
    MsgBox::clearShown();
    // The guard turns null if the editor is deleted after saving, so the wait below can't touch a
    // freed window.
    QPointer<TfrmRegisterEdit> guard(editor);
    // The only question left is whether to print the notice now; No skips the printing.
    MsgBox::queueAnswer(false); // no notice now
    QVERIFY(press(editor, "btnSave"));
    // 25 is the largest listed deposit: no deposit question.
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("是否立即打印报名资格确认通知书？")});
    QTRY_VERIFY(!guard || !guard->isVisible());
    // TimerRegRef brings the new row into the list.
    QTRY_COMPARE(page.grid()->rowCount(), 2);
    // The registration is found by its bill number, the one the editor showed when it opened.
    const int id = m_dm.GetDataBySQL(QStringLiteral("select ID from TRegisterMain where BillID=?"),
                                     {QStringLiteral("BM202603-0001")})
                       .toInt();
    QVERIFY(page.grid()->selectId(id));
    const std::optional<Registration> reg = RegisterStore::load(m_dm, id);
    QVERIFY(reg);
    QCOMPARE(reg->billId, QStringLiteral("BM202603-0001"));
    QCOMPARE(reg->hpCode, 8);
    QCOMPARE(reg->allPP, false);
    QCOMPARE(reg->lots.size(), 2);
    QCOMPARE(reg->unions.size(), 1);
    QCOMPARE(reg->unions.at(0).dvpName, QStringLiteral("李四"));
    // selectId made the new row current, so its one joint bidder fills the page's joint-bidder
    // grid.
    QCOMPARE(page.findChild<ListGrid *>(QStringLiteral("gridRegUnions"))->rowCount(), 1);
}

void TestGuiRegistrations::twoEditorsOpenAtOnceSaveOnTheirOwn()
{
    RegisterPage page(m_dm);
    page.show();
    page.openFromNavigation();
    // Both editors open before either saves, so both show the same next bill number; the saves
    // must still end with distinct numbers 0001 and 0002.
    QVERIFY(press(&page, "btnAdd"));
    QVERIFY(press(&page, "btnAdd"));
    const QList<TfrmRegisterEdit *> editors = openEditors();
    QCOMPARE(editors.size(), 2);
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四")};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(editors.at(i)->findChild<QLineEdit *>(QStringLiteral("edtBillID"))->text(),
                 QStringLiteral("BM202603-0001"));
        pickBidder(editors.at(i), "btnBidder", names.at(i));
        pickPub(editors.at(i));
        // The paddle is set directly on each editor's registration, bypassing the paddle picker,
        // with a different number for each.
        editors.at(i)->m_reg.hpCode = i + 1;
    }
    // The second one closes unsaved only after the operator agrees.
    MsgBox::queueAnswer(false);
    // The leave-without-saving question is answered No, so the editor stays open.
    QVERIFY(press(editors.at(1), "btnCancel"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("您确认退出吗，可能有数据还没有保存？"));
    QVERIFY(editors.at(1)->isVisible());

    // Answers are queued in the order the save asks them: Yes to the deposit question, since no
    // deposit was entered, then No to printing.
    for (TfrmRegisterEdit *e : editors) {
        MsgBox::queueAnswer(true); // the deposit question: keep going
        MsgBox::queueAnswer(false); // no notice now
        QVERIFY(press(e, "btnSave"));
    }
    QTRY_COMPARE(page.grid()->rowCount(), 2);
    QCOMPARE(openEditors().size(), 0);
    QStringList bills;
    for (int row = 0; row < 2; ++row)
        bills << page.grid()->model()->value(row, QStringLiteral("BillID")).toString();
    // Both saves happen at the same clock time, so the rows are sorted before comparing rather
    // than relying on list order.
    bills.sort();
    QCOMPARE(bills, (QStringList{QStringLiteral("BM202603-0001"), QStringLiteral("BM202603-0002")}));
}

void TestGuiRegistrations::bidderChoosesThePaddleOnTheSecondScreen()
{
    // A choice left from an earlier registration is dropped when an editor opens.
    QVERIFY(ExchangeFiles::writeSelectedPaddle(77));
    // -1 opens an editor for a new registration; it is returned while still open.
    TfrmRegisterEdit *editor = ShowEditRegister(nullptr, m_dm, -1);
    QVERIFY(editor);
    QVERIFY(!QFile::exists(ExchangeFiles::selectedPaddleFile()));

    // Without an announcement, the bidder's own choice is refused with a message.
    QVERIFY(press(editor, "btnSelfChoice"));
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("请首先选择公告号，然后再指定竞价牌号！"));
    pickPub(editor);
    QVERIFY(press(editor, "btnSelfChoice"));
    // The bidder confirms number 12 on the second screen.
    QVERIFY(ExchangeFiles::writeSelectedPaddle(12));
    auto *hint = editor->findChild<QLabel *>(QStringLiteral("lblHint"));
    QTRY_COMPARE(hint->text(), QStringLiteral("竞买人已经成功选择号牌：12"));
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("edtHPCode"))->text(), QStringLiteral("12"));
    QVERIFY(!QFile::exists(ExchangeFiles::selectedPaddleFile()));

    // Closing sends the second screen back to its idle picture.
    QFile::remove(ExchangeFiles::displayWorkFile());
    // Yes to the leave-without-saving question.
    MsgBox::queueAnswer(true);
    QVERIFY(press(editor, "btnCancel"));
    QCOMPARE(readTextFile(ExchangeFiles::displayWorkFile()).trimmed(), QStringLiteral("INIT"));
    // Other windows still visible are closed here, since cleanup deletes only editors.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<TfrmRegisterEdit *>(w))
            w->close();
}

void TestGuiRegistrations::identityPictureIsStoredWithTheRegistration()
{
    // A small plain image is saved as JPEG in the install folder; JPEG is lossy, so only its size
    // is compared later.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString source = m_db.installDir() + QStringLiteral("card.jpg");
    QVERIFY(image.save(source, "JPG"));
    // One paddle, 5, so the picker's current row is 5, and the saved row can be found by HPCode=5.
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 5}}) > 0);

    TfrmRegisterEdit *editor = ShowEditRegister(nullptr, m_dm, -1);
    QVERIFY(editor);
    pickBidder(editor, "btnBidder", QStringLiteral("张三"));
    pickPub(editor);
    {
        ModalDialog<TfrmHP> picker([](TfrmHP *d) { QVERIFY(press(d, "btnSelect")); });
        QVERIFY(press(editor, "btnPaddle"));
    }
    auto *front = editor->findChild<IdCardPicture *>(QStringLiteral("picFront"));
    QVERIFY(front);
    // The queued name makes the file dialog return this file without being shown.
    FileDialog::queueFileName(source);
    QVERIFY(press(front, "btnChooseFile"));
    QVERIFY(front->hasNewPicture());

    QPointer<TfrmRegisterEdit> guard(editor);
    // No deposit was entered, so the deposit question comes first and is answered Yes.
    MsgBox::queueAnswer(true); // the deposit question
    MsgBox::queueAnswer(false); // no notice now
    QVERIFY(press(editor, "btnSave"));
    QTRY_VERIFY(!guard || !guard->isVisible());
    const int id = m_dm.GetDataBySQL(QStringLiteral("select ID from TRegisterMain where HPCode=5")).toInt();
    QVERIFY(id > 0);
    QImage stored(RegisterStore::frontPictureFile(id));
    QCOMPARE(stored.size(), image.size());
    // Only the front picture was chosen, so no back picture file is written.
    QVERIFY(!QFile::exists(RegisterStore::backPictureFile(id)));
}

// Two screens side by side, as at the desk, so the bidders' own choice has
// its screen.
int main(int argc, char **argv)
{
    // The temporary folder holds the screen settings and must live until the tests end, so it is
    // created first in main.
    QTemporaryDir configDir;
    // The two screens are set up before QApplication exists, so it starts with both; if that
    // fails, the run ends with code 1.
    if (!useTwoOffscreenScreens(configDir))
        return 1;
    QApplication app(argc, argv);
    TestGuiRegistrations test;
    // A custom main replaces QTEST_MAIN, so this macro is needed to give QtTest the source path it
    // uses to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gui_registrations.moc"
