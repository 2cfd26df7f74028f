/*
 * Tests the program's main window from the outside: the navigation row and its pages, the menus as
 * text outlines, the toggled window geometry, the banner taken from the parameter table, skins and
 * the start picture copied within the image folder, help entries, the about box, dragging and
 * mouse confinement. init opens a test database, clears the scripted message texts and installs a
 * shell hook that records every target the window asks to open in m_opened. It also resets the
 * global parameters. cleanup removes the hook and clears the application style sheet, because
 * loading a skin sets it for the whole application. Each test builds its own window through
 * makeWindow, so it reads whatever database rows, image files and ini settings the test prepared
 * before that call.
 */
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/ui/ListGrid.h"
#include "catalogue/ui/LotListPanel.h"
#include "catalogue/ui/PubListPanel.h"

#include "app/AppPaths.h"
#include "app/SysParams.h"
#include "app/ui/MainPages.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "app/ui/TfrmAbout.h"
#include "app/ui/TfrmMainPM.h"
#include "bidding/ui/BiddingPage.h"
#include "results/ui/TfrmSettle.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QGroupBox>
#include <QtTest>

#include <memory>

namespace {
// One line per menu entry: "---" for a separator, "[off]" after an entry
// that cannot be used yet, "name >" for a sub-menu followed by its entries
// indented by two spaces.
QStringList describe(const QMenu *menu, const QString &indent = QString())
{
    // A sub-menu's entries follow its own line and carry two more spaces per level, so the second
    // entry of 界面风格 comes out as "  夜色".
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("---");
        } else if (a->menu()) {
            out << indent + a->text() + QStringLiteral(" >");
            out << describe(a->menu(), indent + QStringLiteral("  "));
        } else {
            out << indent + a->text() + (a->isEnabled() ? QString() : QStringLiteral(" [off]"));
        }
    }
    return out;
}

// Returns true only when the file opens, is truncated and all bytes are written, so a short write
// fails the QVERIFY around it.
bool writeFile(const QString &file, const QByteArray &data)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A file that cannot be opened reads as an empty array, so a missing file compares unequal to any
// written content.
QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small solid image is enough, since the tests only read back pixel (0, 0) of the window's
// background.
bool writeBmp(const QString &file, const QColor &color)
{
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(color);
    return img.save(file, "BMP");
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void auctionPageShowsTheLotsOfTheCurrentAnnouncement();
    void initTestCase();
    void init();
    void cleanup();

    void emptyImgFolderGivesPlainWindow();
    void navigationRow();
    void navigationSwitchesPages_data();
    void navigationSwitchesPages();
    void menus_data();
    void menus();
    void menuOpensBelowItsButton();
    void toggledGeometry_data();
    void toggledGeometry();
    void plusTwiceRestoresCentred();
    void bannerAndSettingsFollowReadyPara();
    void parametersDialogReloadsEvenWhenCancelled();
    void skinWithMissingFileKeepsCurrentSkin_data();
    void skinWithMissingFileKeepsCurrentSkin();
    void skinCopiesBothFiles();
    void startPicture();
    void helpEntries_data();
    void helpEntries();
    void aboutBox();
    void dragByBackground();
    void mouseConfinement();

private:
    std::unique_ptr<TfrmMainPM> makeWindow();
    QString img(const QString &name) const { return AppPaths::imgDir() + name; }

    TDM m_dm;
    TestDb m_db;
    // These are targets passed to the shell hook, in call order. init empties them, so each test
    // sees only what its own window opened.
    QStringList m_opened;
};

void TestMainWindow::initTestCase()
{
    // Message boxes stay scripted for the whole run, so a box raised by the window records its
    // text instead of blocking.
    MsgBox::setScripted(true);
}

void TestMainWindow::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    MsgBox::clearShown();
    m_opened.clear();
    setShellHook([this](const QString &target) {
        m_opened << target;
        return true;
    });
    // Para() returns global parameters that a window loads. They are reset so values read in one
    // test do not show up in the next one.
    Para() = SysParams{};
}

void TestMainWindow::cleanup()
{
    setShellHook({});
    // A skin loaded by a test sets the style sheet application-wide, so it is cleared here.
    qApp->setStyleSheet(QString());
    m_db.tearDown();
}

std::unique_ptr<TfrmMainPM> TestMainWindow::makeWindow()
{
    return std::make_unique<TfrmMainPM>();
}

void TestMainWindow::auctionPageShowsTheLotsOfTheCurrentAnnouncement()
{
    const QDateTime later = QDateTime::currentDateTime().addDays(7);
    // Both announcements have the same dates, so only the insertion order tells them apart. The
    // later insert, newer, gets two lots and older gets one.
    const int older = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-1")},
                                                               {QStringLiteral("PubDate"), later},
                                                               {QStringLiteral("SaleDate"), later}});
    const int newer = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("GG-2")},
                                                               {QStringLiteral("PubDate"), later},
                                                               {QStringLiteral("SaleDate"), later}});
    for (int i = 1; i <= 2; ++i)
        m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), newer},
                                             {QStringLiteral("PMSort"), i},
                                             {QStringLiteral("ResCode"), QStringLiteral("L%1").arg(i)}});
    m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), older},
                                         {QStringLiteral("PMSort"), 1},
                                         {QStringLiteral("ResCode"), QStringLiteral("X1")}});
    auto w = makeWindow();
    // The newest announcement comes first and its lots fill the lot group.
    QCOMPARE(w->pubPanel()->currentPubId(), newer);
    QCOMPARE(w->lotPanel()->grid()->rowCount(), 2);
    auto *group = w->findChild<QGroupBox *>(QStringLiteral("grpLots"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("公告<GG-2>的拍品信息"));
    // Selecting the other announcement in its grid must reload the lot list (one row) and the
    // group title.
    w->pubPanel()->grid()->selectId(older);
    QCOMPARE(w->lotPanel()->grid()->rowCount(), 1);
    QCOMPARE(group->title(), QStringLiteral("公告<GG-1>的拍品信息"));
}

void TestMainWindow::emptyImgFolderGivesPlainWindow()
{
    // This test relies on an empty image folder: no skin, no background and no messages, at the
    // design size, frameless.
    QVERIFY(QDir(AppPaths::imgDir()).isEmpty());
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->background().isNull());
    QCOMPARE(qApp->styleSheet(), QString());
    QCOMPARE(MsgBox::shownTexts(), QStringList());
    QCOMPARE(w->size(), TfrmMainPM::kDesignSize);
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    // Creation opens page 0 and makes the Excel template folder.
    QCOMPARE(w->pages()->currentIndex(), 0);
    QVERIFY(w->navButton(QStringLiteral("拍品登记"))->isChecked());
    QVERIFY(QFileInfo(AppPaths::ExePath() + QStringLiteral("BasicExcel")).isDir());
}

void TestMainWindow::navigationRow()
{
    auto w = makeWindow();
    QStringList captions;
    QStringList disabled;
    // Every navigation button carries the "nav" property, the one the skin style sheets select on.
    for (QToolButton *b : w->navButtons()) {
        captions << b->text();
        QVERIFY(b->property("nav").toBool());
        if (!b->isEnabled())
            disabled << b->text();
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("拍品登记"), QStringLiteral("竞投登记"), QStringLiteral("现场竞价"),
                                    QStringLiteral("成交结果"), QStringLiteral("买方结算"), QStringLiteral("卖方结算"),
                                    QStringLiteral("基本信息"), QStringLiteral("系统管理"), QStringLiteral("其他功能"),
                                    QStringLiteral("使用教程"), QStringLiteral("在线升级")}));
    QCOMPARE(disabled, QStringList());
    // The settlement buttons open their windows.
    w->show();
    for (const QString &caption : {QStringLiteral("买方结算"), QStringLiteral("卖方结算")}) {
        QString title;
        // ModalDialog runs the callback once the settlement window is open. It records the title
        // and closes it through btnClose, so the click on the navigation button returns.
        ModalDialog<TfrmSettle> settle([&title](TfrmSettle *d) {
            title = d->windowTitle();
            press(d, "btnClose");
        });
        press(w->navButton(caption));
        QVERIFY(settle.verify());
        QCOMPARE(title, caption == QStringLiteral("买方结算") ? QStringLiteral("买方结算管理") : QStringLiteral("卖方结算查询"));
    }
    QCOMPARE(w->minButton()->toolTip(), QStringLiteral("最小化"));
    QCOMPARE(w->maxButton()->toolTip(), QStringLiteral("最大化/还原"));
    QCOMPARE(w->closeButton()->toolTip(), QStringLiteral("关闭程序"));
    // Only four pages are stacked. The other buttons open windows or menus instead of switching
    // pages.
    QCOMPARE(w->pages()->count(), 4);
}

void TestMainWindow::navigationSwitchesPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("key"); // with Ctrl
    // The Ctrl key of each row is the button's place among the four page buttons: 1 for entry, 2
    // registrations, 3 bidding and 4 results.
    QTest::newRow("registrations") << QStringLiteral("竞投登记") << 3 << QStringLiteral("报名信息维护") << int(Qt::Key_2);
    QTest::newRow("bidding desk") << QStringLiteral("现场竞价") << 1 << QStringLiteral("拍 卖 现 场 竞 价") << int(Qt::Key_3);
    QTest::newRow("deal results") << QStringLiteral("成交结果") << 2 << QStringLiteral("成交结果查询统计") << int(Qt::Key_4);
    QTest::newRow("auction entry") << QStringLiteral("拍品登记") << 0 << QStringLiteral("拍 卖 信 息 录 入") << int(Qt::Key_1);
}

void TestMainWindow::navigationSwitchesPages()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, title);
    auto w = makeWindow();
    w->show();
    // Start somewhere else, so page 0 is a real switch too.
    QTest::mouseClick(w->navButton(QStringLiteral("成交结果")), Qt::LeftButton);
    if (page == 2)
        QTest::mouseClick(w->navButton(QStringLiteral("拍品登记")), Qt::LeftButton);
    QCOMPARE(w->pages()->currentIndex(), page == 2 ? 0 : 2);
    QToolButton *b = w->navButton(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w->pages()->currentIndex(), page);
    QVERIFY(b->isChecked());
    int checked = 0;
    for (QToolButton *other : w->navButtons())
        checked += other->isChecked() ? 1 : 0;
    // Exactly one button may stay checked, so the page buttons act as an exclusive group.
    QCOMPARE(checked, 1);

    QLabel *titleLabel = nullptr;
    // The page title is the label marked with the pageTitle property; if several were marked, the
    // last one found would win.
    for (QLabel *l : w->pages()->currentWidget()->findChildren<QLabel *>()) {
        if (l->property("pageTitle").toBool())
            titleLabel = l;
    }
    QVERIFY(titleLabel);
    QCOMPARE(titleLabel->text(), title);
    // The announcement list (with its history box) is on the first page only;
    // the desk on the second.
    QCOMPARE(w->hisPubCheck() && w->pages()->currentWidget()->isAncestorOf(w->hisPubCheck()), page == 0);
    QCOMPARE(w->pages()->currentWidget()->findChild<BiddingPage *>() != nullptr, page == 1);

    // The same page from the keyboard.
    QFETCH(int, key);
    // Moving away again first means the shortcut has to switch the page, not just leave it where
    // it is.
    QTest::mouseClick(w->navButton(page == 2 ? QStringLiteral("拍品登记") : QStringLiteral("成交结果")), Qt::LeftButton);
    QVERIFY(w->pages()->currentIndex() != page);
    // Shortcuts reach only the active window, so the test activates it and waits before pressing
    // Ctrl with the key.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->pages()->currentIndex(), page);
    QVERIFY(b->isChecked());
    // The tooltip must name the shortcut as the platform writes it.
    QVERIFY(b->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key(key)).toString(QKeySequence::NativeText)));
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("entries");
    // No row has " [off]", so every entry of these menus is expected to be enabled.
    QTest::newRow("基本信息") << QStringLiteral("基本信息")
                              << QStringList{QStringLiteral("号牌基本信息"),
                                             QStringLiteral("拍品提供方信息"),
                                             QStringLiteral("竞买人信息"),
                                             QStringLiteral("服务费/保险费/代扣税费(其他费)比例"),
                                             QStringLiteral("外汇比例设置"),
                                             QStringLiteral("分段动态竞价阶梯模板"),
                                             QStringLiteral("---"),
                                             QStringLiteral("打印文档模板管理"),
                                             QStringLiteral("竞价显示模板"),
                                             QStringLiteral("---"),
                                             QStringLiteral("拍品扩展指标设置"),
                                             QStringLiteral("计算参数管理"),
                                             QStringLiteral("---"),
                                             QStringLiteral("基本Excel模板文件")};
    QTest::newRow("系统管理") << QStringLiteral("系统管理")
                              << QStringList{QStringLiteral("系统参数设置"),
                                             QStringLiteral("---"),
                                             QStringLiteral("设置启动图片"),
                                             QStringLiteral("界面风格 >"),
                                             QStringLiteral("  沙漠"),
                                             QStringLiteral("  夜色"),
                                             QStringLiteral("  蓝天"),
                                             QStringLiteral("  绿草"),
                                             QStringLiteral("---"),
                                             QStringLiteral("数据备份"),
                                             QStringLiteral("数据还原"),
                                             QStringLiteral("---"),
                                             QStringLiteral("系统重建"),
                                             QStringLiteral("---"),
                                             QStringLiteral("修改管理密码")};
    QTest::newRow("其他功能") << QStringLiteral("其他功能")
                              << QStringList{QStringLiteral("广告循环播放"),
                                             QStringLiteral("---"),
                                             QStringLiteral("拍卖成果表"),
                                             QStringLiteral("成交分项统计"),
                                             QStringLiteral("---"),
                                             QStringLiteral("邮件群发"),
                                             QStringLiteral("短信群发"),
                                             QStringLiteral("---"),
                                             QStringLiteral("BMP批量转换JPG")};
    QTest::newRow("使用教程") << QStringLiteral("使用教程")
                              << QStringList{QStringLiteral("系统功能介绍"),
                                             QStringLiteral("---"),
                                             QStringLiteral("使用说明"),
                                             QStringLiteral("动画教程 >"),
                                             QStringLiteral("  从录入拍品—>报名—>交易—>成交管理完整视频演示"),
                                             QStringLiteral("  竞价现场双屏同步运行演示"),
                                             QStringLiteral("  报名选号双屏同步运行演示"),
                                             QStringLiteral("  异地拍卖演示"),
                                             QStringLiteral("  短信群体维护演示"),
                                             QStringLiteral("  Excel导入拍品信息、报名信息并拍卖"),
                                             QStringLiteral("---"),
                                             QStringLiteral("关于本软件"),
                                             QStringLiteral("---"),
                                             QStringLiteral("提出意见")};
}

void TestMainWindow::menus()
{
    QFETCH(QString, button);
    QFETCH(QStringList, entries);
    auto w = makeWindow();
    w->show();
    QToolButton *b = w->navButton(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    // A navigation button with a menu opens it as a popup, so the open menu is found as the active
    // popup widget.
    QMenu *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(open);
    QCOMPARE(describe(open), entries);
    open->close();
}

void TestMainWindow::menuOpensBelowItsButton()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QToolButton *b = w->navButton(QStringLiteral("系统管理"));
    // Keep the button well inside the (small) offscreen screen, so the menu
    // is not pushed back onto the screen.
    w->move(40 - b->x(), 0);
    QTest::mouseClick(b, Qt::LeftButton);
    QMenu *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(open);
    QCOMPARE(open, w->systemMenu());
    // The menu's top left is one pixel below the button's bottom left edge.
    QCOMPARE(open->pos(), b->mapToGlobal(QPoint(0, b->height() + 1)));
    open->close();
}

void TestMainWindow::toggledGeometry_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // The rows follow one rule. A window exactly as wide as the screen goes back to 1007×690,
    // centred by integer halves: on 1920×1040 that is (1920−1007)/2 = 456 and (1040−690)/2 = 175.
    // Any other width grows to the whole screen minus 30 pixels of height, so 1040 becomes 1010.
    // Offsets of the screen's x and y are added, so 28 + (740−690)/2 = 53, and a screen narrower
    // than 1007 gives a negative x, such as (999−1007)/2 = −4.
    const QRect fullHd(0, 0, 1920, 1040);
    QTest::newRow("design size grows to the screen") << QRect(460, 192, 999, 656) << fullHd << QRect(0, 0, 1920, 1010);
    QTest::newRow("full width goes back, centred") << QRect(0, 0, 1920, 1010) << fullHd << QRect(456, 175, 1007, 690);
    QTest::newRow("full width at any height goes back") << QRect(5, 7, 1920, 300) << fullHd << QRect(456, 175, 1007, 690);
    QTest::newRow("wider than the screen grows") << QRect(0, 0, 2000, 800) << fullHd << QRect(0, 0, 1920, 1010);
    QTest::newRow("odd sizes use integer halves") << QRect(0, 0, 1280, 994) << QRect(0, 0, 1280, 994)
                                                  << QRect(136, 152, 1007, 690);
    QTest::newRow("screen exactly the design width") << QRect(0, 0, 999, 656) << QRect(0, 0, 999, 700)
                                                     << QRect(-4, 5, 1007, 690);
    QTest::newRow("screen below a top panel") << QRect(0, 0, 1007, 690) << QRect(0, 28, 1366, 740)
                                              << QRect(0, 28, 1366, 710);
    QTest::newRow("back from below a top panel") << QRect(0, 28, 1366, 710) << QRect(0, 28, 1366, 740)
                                                 << QRect(179, 53, 1007, 690);
}

void TestMainWindow::toggledGeometry()
{
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    // toggledGeometry is static and pure, so the rule is checked without a window or a screen.
    QCOMPARE(TfrmMainPM::toggledGeometry(window, screen), expected);
}

void TestMainWindow::plusTwiceRestoresCentred()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::mouseClick(w->maxButton(), Qt::LeftButton);
    // The first click grows the window to the primary screen's available area minus 30 pixels of
    // height. The second click centres it at 1007×690 again.
    QCOMPARE(w->geometry(), QRect(screen.x(), screen.y(), screen.width(), screen.height() - 30));
    QTest::mouseClick(w->maxButton(), Qt::LeftButton);
    QCOMPARE(w->geometry(), QRect(screen.x() + (screen.width() - 1007) / 2,
                                  screen.y() + (screen.height() - 690) / 2, 1007, 690));
}

void TestMainWindow::bannerAndSettingsFollowReadyPara()
{
    auto w = makeWindow();
    // The fresh database names the house "Quillon".
    QCOMPARE(w->banner()->text(), QStringLiteral("Quillon拍卖管理系统"));
    QCOMPARE(w->banner()->objectName(), QStringLiteral("lblBanner"));
    QVERIFY(w->banner()->graphicsEffect());
    QVERIFY(w->hisPubCheck()->isChecked());
    QVERIFY(!w->canUseDec());

    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET EntName=?, SHowHisPubOnStart=?, CanUseDec=?"),
                      {QStringLiteral("青山拍卖行"), 0, 1}));
    // ReadyPara rereads the parameter table. The name goes to the banner, the window title and the
    // application display name; SHowHisPubOnStart sets the history box and CanUseDec what
    // canUseDec reports.
    w->ReadyPara();
    QCOMPARE(w->banner()->text(), QStringLiteral("青山拍卖行拍卖管理系统"));
    QCOMPARE(w->windowTitle(), QStringLiteral("青山拍卖行拍卖管理系统"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("青山拍卖行拍卖管理系统"));
    QVERIFY(!w->hisPubCheck()->isChecked());
    QVERIFY(w->canUseDec());

    // A load that fails keeps what was loaded and stays silent.
    QVERIFY(m_dm.exec(QStringLiteral("DELETE FROM TPara")));
    w->ReadyPara();
    QCOMPARE(w->banner()->text(), QStringLiteral("青山拍卖行拍卖管理系统"));
    QCOMPARE(MsgBox::shownTexts(), QStringList());
}

void TestMainWindow::parametersDialogReloadsEvenWhenCancelled()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET EntName=?"), {QStringLiteral("远洋拍卖")}));
    QString title;
    ModalDialog<QDialog> parameters([&title](QDialog *dlg) {
        title = dlg->windowTitle();
        press(dlg, "btnClose");
    });
    QVERIFY(chooseMenuEntry(w->systemMenu(), QStringLiteral("系统参数设置")));
    QVERIFY(parameters.verify());
    QCOMPARE(title, QStringLiteral("系统参数设置"));
    QCOMPARE(w->banner()->text(), QStringLiteral("远洋拍卖拍卖管理系统"));
}

void TestMainWindow::skinWithMissingFileKeepsCurrentSkin_data()
{
    QTest::addColumn<bool>("haveSheet");
    QTest::addColumn<bool>("haveBackground");
    QTest::newRow("background missing") << true << false;
    QTest::newRow("style sheet missing") << false << true;
    QTest::newRow("both missing") << false << false;
}

// The second skin entry, 夜色, needs Skin2.skn and MainBack2.BMP. Each row leaves at least one of
// them out, and the copy must fail as a whole: one error text, Skin.Skn and MainBack.bmp unchanged
// byte for byte, the style sheet and background unchanged, and no temporary file left behind.
void TestMainWindow::skinWithMissingFileKeepsCurrentSkin()
{
    QFETCH(bool, haveSheet);
    QFETCH(bool, haveBackground);
    // The current skin is what the window loads at creation: Skin.Skn becomes the application
    // style sheet and MainBack.bmp the background.
    const QByteArray current = "QToolButton[nav=\"true\"] { color: #101010; }\n";
    QVERIFY(writeFile(img(QStringLiteral("Skin.Skn")), current));
    QVERIFY(writeBmp(img(QStringLiteral("MainBack.bmp")), Qt::blue));
    if (haveSheet)
        QVERIFY(writeFile(img(QStringLiteral("Skin2.skn")), "QWidget { color: red; }\n"));
    if (haveBackground)
        QVERIFY(writeBmp(img(QStringLiteral("MainBack2.BMP")), Qt::red));
    const QByteArray currentBack = readFile(img(QStringLiteral("MainBack.bmp")));

    auto w = makeWindow();
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(current));
    w->menuAction(QStringLiteral("夜色"))->trigger();
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("复制文件发生错误！")});
    QCOMPARE(readFile(img(QStringLiteral("Skin.Skn"))), current);
    QCOMPARE(readFile(img(QStringLiteral("MainBack.bmp"))), currentBack);
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(current));
    QCOMPARE(w->background().pixelColor(0, 0), QColor(Qt::blue));
    // No half-copied file is left behind.
    QCOMPARE(QDir(AppPaths::imgDir()).entryList(QDir::Files).filter(QStringLiteral("tmp")), QStringList());
}

void TestMainWindow::skinCopiesBothFiles()
{
    const QByteArray sheet = "QWidget#TfrmMainPM { color: #223344; }\n/* 蓝天 */\n";
    QVERIFY(writeFile(img(QStringLiteral("Skin3.skn")), sheet));
    QVERIFY(writeBmp(img(QStringLiteral("MainBack3.BMP")), Qt::green));
    auto w = makeWindow();
    QVERIFY(w->background().isNull());

    // 蓝天 is the third entry, so it copies Skin3.skn over Skin.Skn and MainBack3.BMP over
    // MainBack.bmp. It applies both at once and reports that some colours need a restart.
    w->menuAction(QStringLiteral("蓝天"))->trigger();
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("部分色彩重新启动本软件后生效！")});
    QCOMPARE(readFile(img(QStringLiteral("Skin.Skn"))), sheet);
    QCOMPARE(readFile(img(QStringLiteral("MainBack.bmp"))), readFile(img(QStringLiteral("MainBack3.BMP"))));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet));
    QCOMPARE(w->background().pixelColor(0, 0), QColor(Qt::green));

    // The next start comes up with the chosen skin.
    qApp->setStyleSheet(QString());
    w.reset();
    w = makeWindow();
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet));
    QCOMPARE(w->background().pixelColor(0, 0), QColor(Qt::green));
}

void TestMainWindow::startPicture()
{
    const QString splash = img(QStringLiteral("Spash.BMP"));
    const QString chosen = AppPaths::ExePath() + QStringLiteral("我的图片.bmp");
    QVERIFY(writeBmp(chosen, Qt::yellow));
    auto w = makeWindow();

    // Cancelled: nothing happens.
    w->menuAction(QStringLiteral("设置启动图片"))->trigger();
    QVERIFY(!QFile::exists(splash));

    // queueFileName supplies the answer of the next file dialog, so the entry copies that file to
    // the start picture.
    FileDialog::queueFileName(chosen);
    w->menuAction(QStringLiteral("设置启动图片"))->trigger();
    QCOMPARE(readFile(splash), readFile(chosen));

    // Choosing the current picture itself must not empty it.
    FileDialog::queueFileName(splash);
    w->menuAction(QStringLiteral("设置启动图片"))->trigger();
    QCOMPARE(readFile(splash), readFile(chosen));

    // A file that cannot be read leaves the current picture in place, silently.
    FileDialog::queueFileName(AppPaths::ExePath() + QStringLiteral("gone.bmp"));
    w->menuAction(QStringLiteral("设置启动图片"))->trigger();
    QCOMPARE(readFile(splash), readFile(chosen));
    QCOMPARE(MsgBox::shownTexts(), QStringList());
}

// An empty webSite writes nothing to the ini file, so the entries fall back to their default site.
void TestMainWindow::helpEntries_data()
{
    QTest::addColumn<QString>("webSite"); // the [Maker] WebSite setting; empty: none written
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("target"); // "<exe>" stands for the installation folder

    QTest::newRow("feature overview") << QString() << QStringLiteral("系统功能介绍")
                                      << QStringLiteral("<exe>Help/Produce.htm");
    QTest::newRow("manual") << QString() << QStringLiteral("使用说明") << QStringLiteral("<exe>Help/Help.htm");
    QTest::newRow("full video") << QString() << QStringLiteral("从录入拍品—>报名—>交易—>成交管理完整视频演示")
                                << QStringLiteral("<exe>Help/PMLC.htm");
    QTest::newRow("dual screen, default site") << QString() << QStringLiteral("竞价现场双屏同步运行演示")
                                               << QStringLiteral("https://www.quillon-auction.cn/PMJSfiles/PMXC.htm");
    QTest::newRow("paddle choice") << QString() << QStringLiteral("报名选号双屏同步运行演示")
                                   << QStringLiteral("https://www.quillon-auction.cn/PMJSfiles/HPSelect.htm");
    QTest::newRow("remote") << QString() << QStringLiteral("异地拍卖演示")
                            << QStringLiteral("https://www.quillon-auction.cn/PMJSfiles/YiDiPM.htm");
    QTest::newRow("sms") << QString() << QStringLiteral("短信群体维护演示")
                         << QStringLiteral("https://www.quillon-auction.cn/PMJSfiles/SMS.htm");
    QTest::newRow("excel") << QString() << QStringLiteral("Excel导入拍品信息、报名信息并拍卖")
                           << QStringLiteral("https://www.quillon-auction.cn/PMJSfiles/DRPM.htm");
    // A site without a trailing slash gets one before PMJSfiles, and two trailing slashes become
    // one.
    QTest::newRow("site without slash") << QStringLiteral("http://demo.example.org/pm")
                                        << QStringLiteral("异地拍卖演示")
                                        << QStringLiteral("http://demo.example.org/pm/PMJSfiles/YiDiPM.htm");
    QTest::newRow("site with two slashes") << QStringLiteral("http://demo.example.org//")
                                           << QStringLiteral("短信群体维护演示")
                                           << QStringLiteral("http://demo.example.org/PMJSfiles/SMS.htm");
    QTest::newRow("suggestion mail") << QString() << QStringLiteral("提出意见")
                                     << QStringLiteral("mailto:support@quillon-auction.cn");
    QTest::newRow("excel templates") << QString() << QStringLiteral("基本Excel模板文件")
                                     << QStringLiteral("<exe>BasicExcel");
}

void TestMainWindow::helpEntries()
{
    QFETCH(QString, webSite);
    QFETCH(QString, entry);
    QFETCH(QString, target);
    if (!webSite.isEmpty()) {
        QSettings ini(AppPaths::ExePath() + QStringLiteral("Quillon.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Maker/WebSite"), webSite);
    }
    // Local help pages are written before the window is built, so each entry points at a file that
    // exists. The BasicExcel folder is not written; the window makes it when it is created.
    if (target.startsWith(QLatin1String("<exe>Help/"))) {
        target.replace(QStringLiteral("<exe>"), AppPaths::ExePath());
        QVERIFY(writeFile(target, "<html><body>帮助</body></html>"));
    }
    target.replace(QStringLiteral("<exe>"), AppPaths::ExePath());
    auto w = makeWindow();
    QAction *a = w->menuAction(entry);
    QVERIFY(a);
    QVERIFY(a->isEnabled());
    a->trigger();
    // Each entry must open exactly one target, through the shell hook.
    QCOMPARE(m_opened, QStringList{target});
}

void TestMainWindow::aboutBox()
{
    // The ini site becomes the target of the about box's address link.
    QSettings(AppPaths::ExePath() + QStringLiteral("Quillon.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("Maker/WebSite"), QStringLiteral("https://maker.example.cn"));
    // The name holds angle brackets, so the test can tell whether the link label escapes it or
    // reads it as markup.
    QVERIFY(m_dm.exec(QStringLiteral("UPDATE TPara SET EntName=?, EntAddress=?, ClientVerExd=?"),
                      {QStringLiteral("<黄河>拍卖"), QStringLiteral("郑州市金水路1号"), QStringLiteral("2.6.1")}));
    auto w = makeWindow();
    w->show();
    w->menuAction(QStringLiteral("关于本软件"))->trigger();
    // QPointer turns null once the box is deleted, which shows that closing it also destroys it.
    QPointer<TfrmAbout> box = w->findChild<TfrmAbout *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isModal());
    QCOMPARE(box->windowTitle(), QStringLiteral("关于<黄河>拍卖"));
    QCOMPARE(box->titleLabel()->text(), QStringLiteral("<黄河>拍卖拍卖系统"));
    QCOMPARE(box->versionLabel()->text(), QStringLiteral("版本 V 2.6.1"));
    // The name is shown as text, not taken for markup.
    QVERIFY(box->nameLink()->text().contains(QStringLiteral("&lt;黄河&gt;拍卖")));
    QVERIFY(box->addressLink()->text().contains(QStringLiteral("郑州市金水路1号")));
    QCOMPARE(box->closeButton()->text(), QStringLiteral("关闭(&X)"));
    QVERIFY(box->closeButton()->isDefault());

    emit box->addressLink()->linkActivated(QStringLiteral("maker"));
    // The link opens the site from the ini file with a slash added at its end.
    QCOMPARE(m_opened, QStringList{QStringLiteral("https://maker.example.cn/")});

    QTest::mouseClick(box->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(box.isNull());
}

void TestMainWindow::dragByBackground()
{
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->move(10, 10);
    const QPoint start = w->pos();
    // A point of the background between the banner and the title buttons.
    const QPoint grip(w->width() / 2, 12);
    // childAt returns no widget at this point, so the press falls on the window's own background,
    // where dragging starts.
    QCOMPARE(w->childAt(grip), nullptr);
    QTest::mousePress(w.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(w.get(), grip + QPoint(30, 20));
    QTest::mouseRelease(w.get(), Qt::LeftButton, {}, grip + QPoint(30, 20));
    // Where the platform moves the window itself nothing moves here; the
    // offscreen platform has no system move, so the window follows by hand.
    if (w->pos() == start)
        QSKIP("the platform moved the window itself");
    QCOMPARE(w->pos(), start + QPoint(30, 20));

    // A click on a page does not drag.
    const QPoint onPage = w->pages()->geometry().center();
    const QPoint before = w->pos();
    // The press goes to the page widget itself, and a 40-pixel move there must leave the window in
    // place.
    QTest::mousePress(w->pages()->currentWidget(), Qt::LeftButton, {},
                      w->pages()->currentWidget()->mapFrom(w.get(), onPage));
    QTest::mouseMove(w->pages()->currentWidget(), w->pages()->currentWidget()->mapFrom(w.get(), onPage) + QPoint(40, 40));
    QTest::mouseRelease(w->pages()->currentWidget(), Qt::LeftButton);
    QCOMPARE(w->pos(), before);
}

void TestMainWindow::mouseConfinement()
{
    // Under the tests' offscreen platform there is nothing to confine; run
    // with QT_QPA_PLATFORM=xcb on the two-screen test display to see the
    // barriers set.
    auto w = makeWindow();
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const bool twoScreens = QGuiApplication::screens().size() > 1;
    // Confinement is expected only under xcb with more than one screen; on any other platform, or
    // with one screen, mouseConfined is false.
    QCOMPARE(w->mouseConfined(), x11 && twoScreens);
}

QTEST_MAIN(TestMainWindow)
#include "tst_gui_mainwindow.moc"
