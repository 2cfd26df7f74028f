// The projection window fed by the desk: a lot start and a bid reach it
// through DisplayWork/, it closes on the desk's request, saves a capture,
// and shows the results summary; the desk's toggle opens and hides it.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/AppPaths.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "bidding/DeskState.h"
#include "bidding/ui/BiddingPage.h"
#include "display/DisplayChannel.h"
#include "display/DisplayWorkFiles.h"
#include "display/TemplateStore.h"
#include "display/ui/TfrmCountdown.h"
#include "display/ui/TfrmModelChooser.h"
#include "app/ui/ListGrid.h"
#include "app/ui/Shell.h"
#include "display/ui/TfrmSHowModel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

// Each slot runs on a fresh database with three display templates, one announcement with one lot
// and one registered paddle, all made in init.
class TestGuiDisplay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deskStatesReachTheWindow();
    void closeCaptureAndSummary();
    void deskToggleOpensAndHides();
    void countdownDialogRule();
    void displayNeverTakesTheKeyboard();
    void captureWithoutViewerSaysWhereItIs();
    void chooserShowsTemplatesAndAttachmentsAndFollowsTheDesk();

private:
    int saveTemplate(int kind, const QStringList &texts);
    // The texts of the state's items in order, as filled in for the display.
    static QStringList texts(DisplayState &s)
    {
        QStringList out;
        for (const TDisplayText &t : s.items())
            out << t.Text;
        return out;
    }

    TDM m_dm;
    TestDb m_db;
    // IDs of the announcement, its first lot and the bidding template, set by init; -1 until then.
    int m_pub = -1;
    int m_lot = -1;
    int m_bidding = -1;
};

int TestGuiDisplay::saveTemplate(int kind, const QStringList &itemTexts)
{
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("模板%1").arg(kind);
    t.row.ModelType = kind;
    int top = 0;
    for (const QString &text : itemTexts) {
        // top is raised before it is passed, so the first item sits at 60, the second at 120 and
        // so on.
        TDisplayText item = TDisplayText::newDesignerItem(20, top += 60);
        item.Text = text;
        t.items << item;
    }
    QString message;
    return TemplateStore::SaveData(m_dm, t, AppPaths::ExePath() + QStringLiteral("DB/ModelFile/"), &message) ? t.row.ID
                                                                                                               : -1;
}

void TestGuiDisplay::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::setScripted(true);
    MsgBox::clearShown();
    // The global parameters go back to their defaults, so settings changed by one test do not
    // reach the next.
    Para() = SysParams{};
    // DisplayChannel is a single shared instance, reset here and in cleanup so no open display,
    // capture or countdown state passes between tests.
    DisplayChannel::instance().reset();
    QDir().mkpath(AppPaths::ExePath() + QStringLiteral("DB/ModelFile"));
    // The DisplayWork folder must already exist; the test checks for it without creating it.
    QVERIFY(QDir(AppPaths::ExePath() + QStringLiteral("DisplayWork")).exists());
    saveTemplate(0, {QStringLiteral("欢迎")});
    // On the fresh database the three templates get IDs 1, 2 and 3 in save order, and later checks
    // rely on those numbers.
    saveTemplate(1, {QStringLiteral("第二页")}); // ID 2: the first page a new window loads
    // The bidding template, kind 5: lot name, total price, paddle number and the progress table.
    m_bidding = saveTemplate(5, {QStringLiteral("[<拍品名称>]"), QStringLiteral("总价 [<总价>]"),
                                 QStringLiteral("[<号牌>]号"), QStringLiteral("[<拍卖进度表>]")});
    m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("PM-1")},
                                                     {QStringLiteral("PMHName"), QStringLiteral("冬季拍卖会")}});
    // The lot starts at 1.5 with MoneyUnit 1, which the window shows as "总价 15,000".
    m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                 {QStringLiteral("PMSort"), 1},
                                                 {QStringLiteral("ResCode"), QStringLiteral("A1")},
                                                 {QStringLiteral("ResName"), QStringLiteral("铜镜")},
                                                 {QStringLiteral("Qty"), 1.0},
                                                 {QStringLiteral("MoneyStart"), 1.5},
                                                 {QStringLiteral("MoneyStep"), 0.1},
                                                 {QStringLiteral("MoneyUnit"), 1},
                                                 {QStringLiteral("JJModelID"), m_bidding},
                                                 {QStringLiteral("SaleStu"), 0}});
    // Paddle 8 exists and is registered for the announcement, so a bid with paddle 8 is accepted.
    m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 8}});
    m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("PubID"), m_pub},
                                                  {QStringLiteral("HPCode"), 8},
                                                  {QStringLiteral("AllPP"), 1}});
}

void TestGuiDisplay::cleanup()
{
    DisplayChannel::instance().reset();
    m_db.tearDown();
}

void TestGuiDisplay::deskStatesReachTheWindow()
{
    // The small window is 341 by 256 and, before any desk event, shows the template with ID 2.
    QPointer<TfrmSHowModel> w = OpenDisplay(nullptr, m_dm, DisplayState::Mode::SmallWindow);
    QVERIFY(w);
    QCOMPARE(w->size(), QSize(341, 256));
    QVERIFY(DisplayChannel::instance().displayOpen());
    QCOMPARE(texts(w->state()), QStringList{QStringLiteral("第二页")});

    DeskState desk(m_dm);
    desk.chooseAnnouncement(m_pub, QStringLiteral("PM-1"), QString());
    QCOMPARE(desk.startLot({}), QString());
    // publishDesk writes the desk state into the work folder and returns an empty string on
    // success; pollNow makes the window read it at once instead of waiting for its timer.
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::StartLot, true), QString());
    w->pollNow();
    QCOMPARE(w->state().shownTemplate(), m_bidding);
    QCOMPARE(texts(w->state()).mid(0, 3),
             (QStringList{QStringLiteral("铜镜"), QStringLiteral("总价 15,000"), QStringLiteral("  号")}));
    desk.setPaddleText(QStringLiteral("8"));
    desk.setPriceText(QStringLiteral("16000"));
    QCOMPARE(desk.recordBid({}), QString());
    // After the bid of 16000 with paddle 8, the price reads "总价 16,000" and the paddle "8号".
    QCOMPARE(DisplayWorkFiles::publishDesk(m_dm, desk, DisplayEvent::BidRefresh, true), QString());
    // The folder watch answers without waiting for the poll.
    QTRY_COMPARE_WITH_TIMEOUT(texts(w->state()).mid(1, 2),
                              (QStringList{QStringLiteral("总价 16,000"), QStringLiteral("8号")}), 2000);
    // The progress table is drawn from the channel, not the item text.
    QCOMPARE(DisplayChannel::instance().progress().first(), QStringLiteral("第1宗 拍卖中  铜镜"));
    const QImage frame = w->composeFrame();
    QCOMPARE(frame.size(), QSize(341, 256));
    // Closing deletes the window, which clears the QPointer, and the channel stops reporting an
    // open display.
    w->close();
    QTRY_VERIFY(!w);
    QVERIFY(!DisplayChannel::instance().displayOpen());
}

void TestGuiDisplay::closeCaptureAndSummary()
{
    // The second-screen window is 1024 by 768, and the capture has the same size.
    QPointer<TfrmSHowModel> w = OpenDisplay(nullptr, m_dm, DisplayState::Mode::SecondScreen);
    QVERIFY(w);
    QCOMPARE(w->size(), QSize(1024, 768));
    // The capture is taken at the next once-a-second redraw.
    DisplayChannel::instance().requestCapture();
    // The timeout of 3000 ms leaves room for the redraw that happens once a second.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(DisplayChannel::captureFile()), 3000);
    QCOMPARE(QImage(DisplayChannel::captureFile()).size(), QSize(1024, 768));

    // The summary file is written for the announcement, telling whether a display is open; the
    // window switches to its summary panel within 2000 ms.
    QCOMPARE(DisplayWorkFiles::writeSummary(m_pub, DisplayChannel::instance().displayOpen()), QString());
    QTRY_COMPARE_WITH_TIMEOUT(w->state().panel(), DisplayState::Panel::Summary, 2000);
    QVERIFY(w->state().summary().title.contains(QStringLiteral("冬季拍卖会")));

    // The desk's request closes it within the 20 ms check.
    DisplayChannel::instance().requestClose();
    QTRY_VERIFY_WITH_TIMEOUT(!w, 2000);
}

void TestGuiDisplay::deskToggleOpensAndHides()
{
    // The page starts with its show button enabled; the button opens a menu of display choices.
    BiddingPage page(m_dm);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *show = page.findChild<QPushButton *>(QStringLiteral("btnShow"));
    auto *menu = page.findChild<QMenu *>(QStringLiteral("menuShow"));
    QVERIFY(show && menu && show->isEnabled());
    QVERIFY(chooseMenuEntry(menu, QStringLiteral("显示为本地小窗口")));
    QTRY_VERIFY(DisplayChannel::instance().displayOpen());
    QCOMPARE(show->text(), QStringLiteral("隐藏拍卖现场(F11)"));
    // The first page is the lowest kind's template, filled.
    TfrmSHowModel *display = nullptr;
    // The display is a top-level window of its own, not a child of the page, so it is found by
    // type among all top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrmSHowModel *>(w))
            display = d;
    QVERIFY(display);
    QTRY_COMPARE(display->state().shownTemplate(), 1);
    QCOMPARE(texts(display->state()), QStringList{QStringLiteral("欢迎")});
    // A second press hides the display and the caption returns to the show wording.
    press(show);
    QCOMPARE(show->text(), QStringLiteral("显示拍卖现场(F11)"));
    QTRY_VERIFY(!DisplayChannel::instance().displayOpen());

    // The summary needs an announcement and an open display.
    MsgBox::clearShown();
    press(page.findChild<QPushButton *>(QStringLiteral("btnSummary")));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请首先选择公告！")});
    // Its key is in its caption.
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("btnSummary"))->text(), QStringLiteral("显示拍卖成果汇总表(F12)"));
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // F12 on the active page runs the same refusal, which adds a second message.
    QTest::keyClick(&page, Qt::Key_F12);
    QCOMPARE(MsgBox::shownTexts().size(), 2);
}

void TestGuiDisplay::displayNeverTakesTheKeyboard()
{
    BiddingPage page(m_dm);
    page.resize(1200, 760);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // The lot grid's table view gets the focus, so the checks below can see whether the focus
    // comes back to it.
    auto *lots = page.findChild<QWidget *>(QStringLiteral("lotGrid"));
    auto *view = lots->findChild<QTableView *>();
    QVERIFY(view);
    view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view);

    // F11 offers the two displays; the keyboard picks the small window.
    auto *menu = page.findChild<QMenu *>(QStringLiteral("menuShow"));
    // F11 from the focused grid opens the display menu, and the keys choose the small window from
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(DisplayChannel::instance().displayOpen());
    TfrmSHowModel *display = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrmSHowModel *>(w))
            display = d;
    QVERIFY(display);
    // Three settings keep the display from taking focus: the window flag, showing without
    // activation and no focus policy on it or any child.
    QVERIFY(display->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(display->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(display->focusPolicy(), Qt::NoFocus);
    for (QWidget *child : display->findChildren<QWidget *>())
        QCOMPARE(child->focusPolicy(), Qt::NoFocus);

    // The desk keeps the keyboard: its window is active, the focus is back
    // in its list and the next key is the desk's (F11 hides the display).
    QTRY_COMPARE(QApplication::activeWindow(), &page);
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QPointer<TfrmSHowModel> shown = display;
    // Since the page still has the keyboard, this F11 reaches it and hides the display.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QTRY_VERIFY(!shown);
    QVERIFY(!DisplayChannel::instance().displayOpen());
}

void TestGuiDisplay::captureWithoutViewerSaysWhereItIs()
{
    QPointer<TfrmSHowModel> w = OpenDisplay(nullptr, m_dm, DisplayState::Mode::SmallWindow);
    QVERIFY(w);
    BiddingPage page(m_dm);
    auto *menu = page.findChild<QMenu *>(QStringLiteral("menuPrint"));
    // With a picture viewer the capture simply opens; without one (nothing
    // could be started) the clerk is told where the file is.
    for (const bool viewer : {true, false}) {
        MsgBox::clearShown();
        QStringList opened;
        // The hook replaces the shell call that opens the capture, records the path it was given
        // and returns whether a viewer started.
        setShellHook([&opened, viewer](const QString &target) {
            opened << target;
            return viewer;
        });
        QVERIFY(chooseMenuEntry(menu, QStringLiteral("投影界面抓图")));
        // The hook is removed right after the menu entry, so it cannot affect later code.
        setShellHook({});
        QVERIFY(QFile::exists(DisplayChannel::captureFile()));
        QCOMPARE(opened, QStringList{DisplayChannel::captureFile()});
        if (viewer) {
            QVERIFY(MsgBox::shownTexts().isEmpty());
            continue;
        }
        // Without a viewer the only message is the text captureSavedText builds, and it holds the
        // capture path with native separators.
        QCOMPARE(MsgBox::shownTexts(), QStringList{BiddingPage::captureSavedText(DisplayChannel::captureFile())});
        QVERIFY(MsgBox::shownTexts().first().contains(QDir::toNativeSeparators(DisplayChannel::captureFile())));
    }
    w->close();
}

void TestGuiDisplay::countdownDialogRule()
{
    bool seen = false;
    // The handler runs once the countdown dialog is shown modally and sets seen.
    onModal<TfrmCountdown>(
        [](TfrmCountdown *d) {
            // The caption "开始" is refused with the channel's caption message; the second caption
            // with a target of 23:59 is accepted and ends the dialog.
            d->m_caption->setText(QStringLiteral("开始"));
            press(d->m_btnOk);
            QCOMPARE(MsgBox::shownTexts().last(), DisplayChannel::countdownCaptionMessage());
            d->m_caption->setText(QStringLiteral("下一场倒计时"));
            d->m_target->setTime(QTime(23, 59, 0));
            press(d->m_btnOk);
        },
        &seen);
    QVERIFY(SetCountdown(nullptr));
    QVERIFY(seen);
    // The accepted dialog switches the channel's countdown on with the caption entered.
    QVERIFY(DisplayChannel::instance().countdown().on);
    QCOMPARE(DisplayChannel::instance().countdown().caption, QStringLiteral("下一场倒计时"));
}

void TestGuiDisplay::chooserShowsTemplatesAndAttachmentsAndFollowsTheDesk()
{
    const int rules = saveTemplate(3, {QStringLiteral("拍卖规则 [<公告编号>]")});
    // Two templates are attached to the announcement: the rules template of kind 3 and the bidding
    // template of kind 5.
    m_dm.insert(QStringLiteral("TPubModel"), {{QStringLiteral("MainID"), m_pub}, {QStringLiteral("UseStep"), 3},
                                              {QStringLiteral("ModelID"), rules}, {QStringLiteral("ModelName"), QStringLiteral("规则")}});
    m_dm.insert(QStringLiteral("TPubModel"), {{QStringLiteral("MainID"), m_pub}, {QStringLiteral("UseStep"), 5},
                                              {QStringLiteral("ModelID"), m_bidding}, {QStringLiteral("ModelName"), QStringLiteral("竞价")}});
    const int lot2 = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub}, {QStringLiteral("PMSort"), 2},
                                                          {QStringLiteral("ResName"), QStringLiteral("玉佩")}});
    // The picture attachment belongs to the second lot only, so it appears only once the desk
    // moves to that lot.
    m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), lot2}, {QStringLiteral("FJType"), 0},
                                           {QStringLiteral("FJName"), QStringLiteral("正面")},
                                           {QStringLiteral("FileName"), QStringLiteral("jade.jpg")}});
    TfrmModelChooser::DeskView desk{m_pub, m_lot, 1, 2};
    // The chooser reads the desk through this callback; desk is captured by reference, so the
    // changes made below are seen at its next check.
    QPointer<TfrmModelChooser> chooser = new TfrmModelChooser(m_dm, [&desk] { return desk; });
    chooser->show();
    // Kinds 5 to 7 follow the bidding; the chooser offers the others.
    QCOMPARE(chooser->m_templates->rowCount(), 1);
    QVERIFY(chooser->m_attachments->isEmpty());
    // Showing a template writes a model request naming the template and the desk's current lot,
    // together with a parameter file in which [<公告编号>] is filled with PM-1.
    press(chooser->m_btnTemplate);
    const auto model = DisplayWorkFiles::readModelId();
    QCOMPARE(model.templateId, rules);
    QCOMPARE(model.lotId, m_lot);
    QCOMPARE(DisplayWorkFiles::firstValue(*DisplayWorkFiles::readParas(), QStringLiteral("[<公告编号>]")),
             std::optional<QString>(QStringLiteral("PM-1")));
    // The model request is removed so it cannot be read again later.
    DisplayWorkFiles::removeRequest(DisplayWorkFiles::Request::Model);

    // The desk moves on: the attachments follow; a double click shows one.
    desk.lotId = lot2;
    // The chooser picks up the lot change itself, so the test waits for the attachment list to
    // fill.
    QTRY_COMPARE(chooser->m_attachments->rowCount(), 1);
    // Emitting activated stands in for the double click and writes a picture request holding the
    // attachment's file name.
    emit chooser->m_attachments->activated(0);
    QCOMPARE(DisplayWorkFiles::readPicture().line, QStringLiteral("jade.jpg"));
    // Another announcement closes it.
    desk.pubId = m_pub + 1;
    // A different announcement on the desk makes the chooser close and delete itself, which clears
    // the QPointer.
    QTRY_VERIFY(!chooser);
}

QTEST_MAIN(TestGuiDisplay)
#include "tst_gui_display.moc"
