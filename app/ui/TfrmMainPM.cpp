/*
 * Builds and runs the desk's frameless main window. At the top is a title row with the banner and
 * the window's own buttons, below it a row of navigation buttons, and under that a stack of four
 * pages whose placeholders are replaced by the real panels when a data module exists. The page
 * buttons form an exclusive group that switches the stack. The other buttons open dialogs or pop
 * up menus, and their actions call TDM::instance() and do nothing when it returns null. ReadyPara
 * reloads the system parameters and pushes them into the banner, titles, timed backup and room web
 * server; it runs at construction and after the parameters dialog. Closing runs the closing backup
 * first and stops the timed backup.
 */
#include "app/ui/TfrmMainPM.h"

#include "admin/AutoBackup.h"
#include "admin/ui/BackupUi.h"
#include "admin/ui/TfrmBmpToJpg.h"
#include "admin/ui/UpdateUi.h"
#include "bidding/ui/BiddingPage.h"
#include "bidding/ui/TfrmDTJJJT.h"
#include "bidding/ui/TfrmWHBL.h"
#include "catalogue/ui/LotListPanel.h"
#include "catalogue/ui/TfrmEditARes.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "catalogue/ui/PubListPanel.h"
#include "catalogue/ui/TfrmProviderList.h"
#include "exchange/ui/TfrmEMail.h"
#include "exchange/ui/TfrmResImport.h"
#include "exchange/ui/TfrmSMS.h"
#include "display/ui/TfrmCalcPara.h"
#include "display/ui/TfrmFaceModelList.h"
#include "display/ui/TfrmGGSetup.h"
#include "display/ui/TfrmPMCG.h"
#include "display/web/RoomServer.h"
#include "display/web/WebSettings.h"
#include "documents/ui/TfrmWordModel.h"
#include "registration/ui/LotPaddlePanel.h"
#include "registration/ui/RegisterPage.h"
#include "registration/ui/TfrmCLientList.h"
#include "registration/ui/TfrmHP.h"
#include "results/ui/ResultsPage.h"
#include "results/ui/TfrmCastRate.h"
#include "results/ui/TfrmSaleStat.h"
#include "results/ui/TfrmSettle.h"

#include "app/AppPaths.h"
#include "app/MakerInfo.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/ui/MainPages.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Shell.h"
#include "app/ui/Skins.h"
#include "app/ui/TfrmAbout.h"
#include "app/ui/TfrmChangePass.h"
#include "app/ui/Tfrmpara.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QTime>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The tutorial pages on the maker's web site, in menu order.
struct WebDemo
{
    // The paths are relative; MakerInfo::helpUrl turns each one into the address that is opened.
    const char16_t *caption;
    const char *path;
};
constexpr WebDemo kWebDemos[] = {
    {u"竞价现场双屏同步运行演示", "PMJSfiles/PMXC.htm"},
    {u"报名选号双屏同步运行演示", "PMJSfiles/HPSelect.htm"},
    {u"异地拍卖演示", "PMJSfiles/YiDiPM.htm"},
    {u"短信群体维护演示", "PMJSfiles/SMS.htm"},
    {u"Excel导入拍品信息、报名信息并拍卖", "PMJSfiles/DRPM.htm"},
};

// When there is no primary screen, a kRestoredSize rectangle at the origin stands in, so centring
// and the maximize toggle still have an area to work with.
QRect availableScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(QPoint(0, 0), TfrmMainPM::kRestoredSize);
}
} // namespace

TfrmMainPM::TfrmMainPM(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmMainPM"));
    setWindowTitle(QApplication::applicationDisplayName());
    resize(kDesignSize);

    m_exePath = AppPaths::ExePath();
    buildLayout();
    buildMenus();
    // Selects the first page directly. btnResEntryClick, called later in the constructor, also
    // checks that page's button.
    m_pages->setCurrentIndex(MainPages::AuctionEntry);

    {
        // Centres the design-size window on the primary screen's available area.
        QRect r(QPoint(0, 0), kDesignSize);
        r.moveCenter(availableScreen().center());
        move(r.topLeft());
    }

    // The background picture is loaded before the skin's style sheet is applied. Both read the
    // current skin files.
    loadBackground();
    Skins::loadCurrentSkin();

    // The desk operator must not lose the pointer on the projection screen.
    m_mouseConfine.confine();

    m_autoBackup = new AutoBackup(this);
    // A finished timed backup reports to showAutoBackupResult, which updates the red note in the
    // title row.
    connect(m_autoBackup, &AutoBackup::finished, this, &TfrmMainPM::showAutoBackupResult);
    // Restore and rebuild replace or empty DB/: no backup may be reading it then.
    BackupUi::setQuiesceHook([this] { m_autoBackup->stopAndWait(); });

    // ReadyPara must run after m_autoBackup exists, because it configures the timed backup only
    // when m_autoBackup is set.
    ReadyPara();
    // Shows the first page, checks its button, and loads the announcement list if it is not loaded
    // yet.
    btnResEntryClick();
    // Shortly after the window first shows, the maker's site is asked for a
    // newer version, in the background.
    armUpdateCheck(this);
    // Creates BasicExcel under the program folder when it is missing, so the 基本Excel模板文件 item has
    // a folder to open; OpenWithShell refuses local paths that do not exist.
    QDir().mkpath(m_exePath + QStringLiteral("BasicExcel"));
}

TfrmMainPM::~TfrmMainPM()
{
    // A timed backup still running reports to this window: it must end
    // before the window's parts are gone.
    disconnect(m_autoBackup, nullptr, this, nullptr);
    m_autoBackup->stopAndWait();
}

QToolButton *TfrmMainPM::addTitleButton(const QString &objectName, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(26, 22);
    return b;
}

QToolButton *TfrmMainPM::addNavButton(const QString &caption, bool checkable)
{
    auto *b = new QToolButton(this);
    // Object names follow creation order, from nav0 for the first button to nav10 for the
    // eleventh.
    b->setObjectName(QStringLiteral("nav%1").arg(m_navButtons.size()));
    b->setText(caption);
    // This property is what the window's selector QToolButton[nav="true"] matches.
    b->setProperty("nav", true);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(78, 34);
    QFont f = b->font();
    f.setBold(true);
    // Makes the font 10% larger. A font given in pixels has no point size (-1), so it gets 11
    // points instead.
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.1 : 11);
    b->setFont(f);
    m_navButtons << b;
    return b;
}

void TfrmMainPM::buildLayout()
{
    m_banner = new QLabel(QStringLiteral("拍卖管理系统"), this);
    m_banner->setObjectName(QStringLiteral("lblBanner"));
    m_banner->setTextFormat(Qt::PlainText); // the house's name as entered
    QFont bannerFont = m_banner->font();
    bannerFont.setPixelSize(30);
    bannerFont.setBold(true);
    m_banner->setFont(bannerFont);
    // The shadow object is parented to the banner, and setGraphicsEffect hands it over to the
    // banner.
    auto *shadow = new QGraphicsDropShadowEffect(m_banner);
    shadow->setBlurRadius(6);
    shadow->setOffset(2, 2);
    shadow->setColor(QColor(0, 0, 0, 170));
    m_banner->setGraphicsEffect(shadow);

    m_btnMin = addTitleButton(QStringLiteral("btnMin"), QStringLiteral("-"), QStringLiteral("最小化"));
    m_btnMax = addTitleButton(QStringLiteral("btnMax"), QStringLiteral("+"), QStringLiteral("最大化/还原"));
    m_btnClose = addTitleButton(QStringLiteral("btnClose"), QStringLiteral("X"), QStringLiteral("关闭程序"));
    connect(m_btnMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMax, &QToolButton::clicked, this, &TfrmMainPM::toggleMaximized);
    connect(m_btnClose, &QToolButton::clicked, this, &QWidget::close);

    m_autoBackupNote = new QLabel(this);
    m_autoBackupNote->setObjectName(QStringLiteral("lblAutoBackup"));
    // These colours are set on the label itself and stay the same under every skin.
    m_autoBackupNote->setStyleSheet(QStringLiteral("color: #c00000; background: #fff4f4; padding: 2px 6px;"));
    m_autoBackupNote->hide();

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(2);
    titleRow->addWidget(m_banner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    titleRow->addStretch(1);
    titleRow->addWidget(m_autoBackupNote, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_btnMin, 0, Qt::AlignTop);
    titleRow->addWidget(m_btnMax, 0, Qt::AlignTop);
    titleRow->addWidget(m_btnClose, 0, Qt::AlignTop);

    m_pageButtons = new QButtonGroup(this);
    // With an exclusive group, checking one page button unchecks the other three. showPage relies
    // on this when it checks a button.
    m_pageButtons->setExclusive(true);
    QToolButton *resEntry = addNavButton(QStringLiteral("拍品登记"), true);
    QToolButton *registration = addNavButton(QStringLiteral("竞投登记"), true);
    QToolButton *bidding = addNavButton(QStringLiteral("现场竞价"), true);
    QToolButton *results = addNavButton(QStringLiteral("成交结果"), true);
    for (QToolButton *b : {resEntry, registration, bidding, results})
        m_pageButtons->addButton(b);
    // The four pages are also reached from the keyboard, Ctrl+1 to Ctrl+4,
    // so a sale day runs without the mouse.
    int pageKey = Qt::Key_1;
    for (QToolButton *b : {resEntry, registration, bidding, results}) {
        // Key_1 to Key_4 are consecutive key codes, so the four buttons get Ctrl+1 to Ctrl+4. The
        // tooltip uses the platform's own spelling, for example 拍品登记（Ctrl+1）.
        const QKeySequence key(Qt::CTRL | Qt::Key(pageKey++));
        b->setToolTip(b->text() + QStringLiteral("（%1）").arg(key.toString(QKeySequence::NativeText)));
        auto *shortcut = new QShortcut(key, this);
        // click() emits clicked just as the mouse does, so the shortcut runs the same page
        // handler.
        connect(shortcut, &QShortcut::activated, b, &QToolButton::click);
    }
    // The remaining seven buttons are not checkable and stay outside the group, so pressing them
    // never changes which page button is checked.
    QToolButton *buyerSettle = addNavButton(QStringLiteral("买方结算"), false);
    QToolButton *sellerSettle = addNavButton(QStringLiteral("卖方结算"), false);
    QToolButton *basic = addNavButton(QStringLiteral("基本信息"), false);
    QToolButton *system = addNavButton(QStringLiteral("系统管理"), false);
    QToolButton *extras = addNavButton(QStringLiteral("其他功能"), false);
    QToolButton *help = addNavButton(QStringLiteral("使用教程"), false);
    QToolButton *update = addNavButton(QStringLiteral("在线升级"), false);
    connect(update, &QToolButton::clicked, this, [this] { runUpdater(this); });

    connect(resEntry, &QToolButton::clicked, this, &TfrmMainPM::btnResEntryClick);
    connect(registration, &QToolButton::clicked, this, &TfrmMainPM::btnRegisterClick);
    connect(bidding, &QToolButton::clicked, this, &TfrmMainPM::btnBiddingClick);
    connect(results, &QToolButton::clicked, this, &TfrmMainPM::btnResultsClick);
    // The settlement dialogs need the data module; without one the click does nothing.
    connect(buyerSettle, &QToolButton::clicked, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowBuyerSettle(this, *dm);
    });
    connect(sellerSettle, &QToolButton::clicked, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowSellerSettle(this, *dm);
    });
    connect(basic, &QToolButton::clicked, this, [this, basic] { popUnder(m_menuBasic, basic); });
    connect(system, &QToolButton::clicked, this, [this, system] { popUnder(m_menuSystem, system); });
    connect(extras, &QToolButton::clicked, this, [this, extras] { popUnder(m_menuExtras, extras); });
    connect(help, &QToolButton::clicked, this, [this, help] { popUnder(m_menuHelp, help); });

    auto *navRow = new QHBoxLayout;
    navRow->setSpacing(0);
    // 使用教程 and 在线升级 follow the stretch and sit at the far right of the row.
    for (QToolButton *b : {resEntry, registration, bidding, results, buyerSettle, sellerSettle, basic, system, extras})
        navRow->addWidget(b);
    navRow->addStretch(1);
    navRow->addWidget(help);
    navRow->addWidget(update);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    // Each page starts as a placeholder from MainPages. Its first layout item is kept, and the
    // build*Page functions replace whatever follows it.
    for (int i = 0; i < MainPages::kCount; ++i)
        m_pages->addWidget(MainPages::makePlaceholder(i, m_pages));

    // The pages are built after the placeholders exist, because each build function fetches its
    // page from the stack by index.
    buildAuctionEntryPage();
    buildRegistrationPage();
    buildBiddingPage();
    buildResultsPage();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 8);
    layout->setSpacing(6);
    layout->addLayout(titleRow);
    layout->addLayout(navRow);
    layout->addWidget(m_pages, 1);
    // The window keeps the size it is given, as on a small screen, and clips.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // Eleven captions must share the 999-pixel design width whatever the
    // skin's font: the window keeps the last word on their side padding.
    setStyleSheet(QStringLiteral("QToolButton[nav=\"true\"] { padding-left: 7px; padding-right: 7px; }"));
}

void TfrmMainPM::buildMenus()
{
    m_menuBasic = new QMenu(this);
    m_menuBasic->setObjectName(QStringLiteral("menuBasic"));
    connect(m_menuBasic->addAction(QStringLiteral("号牌基本信息")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowHPManager(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("拍品提供方信息")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowProviderList(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("竞买人信息")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowBidderList(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("服务费/保险费/代扣税费(其他费)比例")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowCastRateManager(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("外汇比例设置")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowWHBL(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("分段动态竞价阶梯模板")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowLadderTemplates(this, *dm);
    });
    m_menuBasic->addSeparator();
    connect(m_menuBasic->addAction(QStringLiteral("打印文档模板管理")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowWordModelManager(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("竞价显示模板")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowFaceModelManager(this, *dm);
    });
    m_menuBasic->addSeparator();
    connect(m_menuBasic->addAction(QStringLiteral("拍品扩展指标设置")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowExdParaManager(this, *dm);
    });
    connect(m_menuBasic->addAction(QStringLiteral("计算参数管理")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowCalcParaManager(this, *dm);
    });
    m_menuBasic->addSeparator();
    // The folder is created in the constructor, so this item finds it even on a fresh
    // installation.
    connect(m_menuBasic->addAction(QStringLiteral("基本Excel模板文件")), &QAction::triggered, this,
            [this] { OpenWithShell(m_exePath + QStringLiteral("BasicExcel")); });

    m_menuSystem = new QMenu(this);
    m_menuSystem->setObjectName(QStringLiteral("menuSystem"));
    connect(m_menuSystem->addAction(QStringLiteral("系统参数设置")), &QAction::triggered, this,
            &TfrmMainPM::openParameters);
    m_menuSystem->addSeparator();
    connect(m_menuSystem->addAction(QStringLiteral("设置启动图片")), &QAction::triggered, this,
            &TfrmMainPM::chooseStartPicture);
    QMenu *skins = m_menuSystem->addMenu(QStringLiteral("界面风格"));
    skins->setObjectName(QStringLiteral("menuSkins"));
    // Adds one action per skin, 1 to kCount. Each lambda captures its own n and passes it to
    // chooseSkin.
    for (int n = 1; n <= Skins::kCount; ++n)
        connect(skins->addAction(Skins::name(n)), &QAction::triggered, this, [this, n] { chooseSkin(n); });
    m_menuSystem->addSeparator();
    connect(m_menuSystem->addAction(QStringLiteral("数据备份")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            BackupUi::backupWithDialog(this, *dm);
    });
    connect(m_menuSystem->addAction(QStringLiteral("数据还原")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            BackupUi::restoreWithDialog(this, *dm);
    });
    m_menuSystem->addSeparator();
    connect(m_menuSystem->addAction(QStringLiteral("系统重建")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            BackupUi::rebuildWithDialog(this, *dm);
    });
    m_menuSystem->addSeparator();
    connect(m_menuSystem->addAction(QStringLiteral("修改管理密码")), &QAction::triggered, this,
            &TfrmMainPM::changeManagerPassword);

    m_menuExtras = new QMenu(this);
    m_menuExtras->setObjectName(QStringLiteral("menuExtras"));
    connect(m_menuExtras->addAction(QStringLiteral("广告循环播放")), &QAction::triggered, this,
            [this] { ShowGGSetup(this); });
    m_menuExtras->addSeparator();
    connect(m_menuExtras->addAction(QStringLiteral("拍卖成果表")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowResultsSummary(this, *dm);
    });
    connect(m_menuExtras->addAction(QStringLiteral("成交分项统计")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowSaleStat(this, *dm);
    });
    m_menuExtras->addSeparator();
    connect(m_menuExtras->addAction(QStringLiteral("邮件群发")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowEMail(this, *dm);
    });
    connect(m_menuExtras->addAction(QStringLiteral("短信群发")), &QAction::triggered, this, [this] {
        if (TDM *dm = TDM::instance())
            ShowSMS(this, *dm);
    });
    m_menuExtras->addSeparator();
    connect(m_menuExtras->addAction(QStringLiteral("BMP批量转换JPG")), &QAction::triggered, this,
            [this] { ShowBmpToJpg(this); });

    m_menuHelp = new QMenu(this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    // The feature overview ships as a web page rather than a word-processor file.
    connect(m_menuHelp->addAction(QStringLiteral("系统功能介绍")), &QAction::triggered, this,
            [this] { OpenWithShell(m_exePath + QStringLiteral("Help/Produce.htm")); });
    m_menuHelp->addSeparator();
    connect(m_menuHelp->addAction(QStringLiteral("使用说明")), &QAction::triggered, this,
            [this] { OpenInBrowser(m_exePath + QStringLiteral("Help/Help.htm")); });
    QMenu *demos = m_menuHelp->addMenu(QStringLiteral("动画教程"));
    demos->setObjectName(QStringLiteral("menuDemos"));
    connect(demos->addAction(QStringLiteral("从录入拍品—>报名—>交易—>成交管理完整视频演示")), &QAction::triggered,
            this, [this] { OpenInBrowser(m_exePath + QStringLiteral("Help/PMLC.htm")); });
    for (const WebDemo &d : kWebDemos) {
        const QString path = QString::fromLatin1(d.path);
        // The path is converted once and captured by value in the lambda; the caption is UTF-16
        // text and is converted directly.
        connect(demos->addAction(QString::fromUtf16(d.caption)), &QAction::triggered, this,
                [path] { OpenInBrowser(MakerInfo::helpUrl(path)); });
    }
    m_menuHelp->addSeparator();
    connect(m_menuHelp->addAction(QStringLiteral("关于本软件")), &QAction::triggered, this, &TfrmMainPM::showAbout);
    m_menuHelp->addSeparator();
    // The "mailto:" prefix matches OpenWithShell's scheme test, so the target is opened as an
    // address and never looked up as a local file.
    connect(m_menuHelp->addAction(QStringLiteral("提出意见")), &QAction::triggered, this,
            [] { OpenWithShell(QStringLiteral("mailto:") + MakerInfo::supportMail()); });
}

// Finds a button by its caption, so these captions must stay unique and equal to the ones given in
// buildLayout. A caption that matches nothing returns nullptr, and showPage then switches the page
// without checking any button.
QToolButton *TfrmMainPM::navButton(const QString &caption) const
{
    for (QToolButton *b : m_navButtons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QAction *TfrmMainPM::menuAction(const QString &text) const
{
    // Searches each top menu breadth-first, with its submenus queued after its own actions. The
    // first action whose text equals text is returned.
    for (QMenu *top : {m_menuBasic, m_menuSystem, m_menuExtras, m_menuHelp}) {
        QList<QMenu *> menus{top};
        while (!menus.isEmpty()) {
            QMenu *m = menus.takeFirst();
            for (QAction *a : m->actions()) {
                if (a->text() == text)
                    return a;
                if (a->menu())
                    menus << a->menu();
            }
        }
    }
    return nullptr;
}

void TfrmMainPM::popUnder(QMenu *menu, QToolButton *button)
{
    // Opens the menu one pixel below the button's lower left corner, in global coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}

void TfrmMainPM::showPage(int index, QToolButton *button)
{
    m_pages->setCurrentIndex(index);
    // With a null button only the page changes, and the group keeps its current check.
    if (button)
        button->setChecked(true);
}

void TfrmMainPM::btnResEntryClick()
{
    showPage(MainPages::AuctionEntry, navButton(QStringLiteral("拍品登记")));
    // The announcement list is read only while the panel reports it is not loaded, not on every
    // click.
    if (m_pubPanel && !m_pubPanel->isLoaded())
        m_pubPanel->ReadyPubList();
}

void TfrmMainPM::buildAuctionEntryPage()
{
    QWidget *page = m_pages->widget(MainPages::AuctionEntry);
    auto *pageLayout = qobject_cast<QVBoxLayout *>(page->layout());
    // The page keeps its title bar; the announcements and their lots take the rest.
    while (pageLayout->count() > 1) {
        // Takes out every item after the first and deletes its widget, if it has one, along with
        // the item. delete on a null widget pointer does nothing.
        QLayoutItem *item = pageLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    TDM *dm = TDM::instance();
    // Without a data module this page keeps only its first layout item, and m_pubPanel stays null;
    // hisPubCheck, btnResEntryClick and ReadyPara all check for that.
    if (!dm)
        return;
    m_pubPanel = new PubListPanel(*dm, page);
    m_pubPanel->setMinimumWidth(300);
    m_lotGroup = new QGroupBox(QStringLiteral("拍品信息"), page);
    m_lotGroup->setObjectName(QStringLiteral("grpLots"));
    auto *lotLayout = new QVBoxLayout(m_lotGroup);
    m_lotPanel = new LotListPanel(*dm, m_lotGroup);
    lotLayout->addWidget(m_lotPanel, 1);
    // Under the lots: the paddles that may bid on the current one.
    auto *paddles = new LotPaddlePanel(*dm, m_lotGroup);
    paddles->setMaximumHeight(150);
    lotLayout->addWidget(paddles);
    // When the current lot changes, its paddle list is reloaded for that lot within the current
    // announcement.
    connect(m_lotPanel, &LotListPanel::currentLotChanged, paddles,
            [this, paddles](int lotId) { paddles->RreadyHPList(m_lotPanel->pubId(), lotId); });
    // The editor callback returns the id that ShowEditRes writes into saved, or -1 when it writes
    // none.
    m_lotPanel->setEditor([this, dm](int lotId) {
        int saved = -1;
        ShowEditRes(this, *dm, lotId, m_lotPanel->pubId(), m_lotPanel->pubCode(), &saved);
        return saved;
    });
    m_lotPanel->setImporter([this, dm](int pubId) { return ShowResImport(this, *dm, pubId); });

    auto *split = new QSplitter(Qt::Horizontal, page);
    split->setChildrenCollapsible(false);
    split->addWidget(m_pubPanel);
    split->addWidget(m_lotGroup);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Starts the split at 300 + 680 pixels, with the list at its minimum width. Stretch factors 0
    // and 1 give any extra width to the lots.
    split->setSizes({300, 680});
    pageLayout->addWidget(split, 1);

    // A negative id means no announcement, and the group title falls back to 拍品信息. The paddle list
    // is cleared before the lots change because it belonged to the previous lot.
    connect(m_pubPanel, &PubListPanel::currentPubChanged, this, [this, paddles](int id, const QString &code) {
        m_lotGroup->setTitle(id < 0 ? QStringLiteral("拍品信息") : QStringLiteral("公告<%1>的拍品信息").arg(code));
        paddles->clear();
        m_lotPanel->setPub(id, code);
    });
}

QCheckBox *TfrmMainPM::hisPubCheck() const
{
    return m_pubPanel ? m_pubPanel->historyCheck() : nullptr;
}

QVBoxLayout *TfrmMainPM::pageContentLayout(QWidget *page)
{
    // The page keeps its title bar; the note below it gives way to the content.
    auto *pageLayout = qobject_cast<QVBoxLayout *>(page->layout());
    // Same clearing as on the entry page: everything after the first item goes, and the same
    // layout is returned for the content.
    while (pageLayout->count() > 1) {
        QLayoutItem *item = pageLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    return pageLayout;
}

void TfrmMainPM::buildRegistrationPage()
{
    TDM *dm = TDM::instance();
    // The data module is checked before the page is cleared, so without one these pages keep their
    // placeholder content.
    if (!dm)
        return;
    QWidget *page = m_pages->widget(MainPages::Registrations);
    QVBoxLayout *pageLayout = pageContentLayout(page);
    m_registerPage = new RegisterPage(*dm, page);
    pageLayout->addWidget(m_registerPage, 1);
}

void TfrmMainPM::buildBiddingPage()
{
    TDM *dm = TDM::instance();
    if (!dm)
        return;
    QWidget *page = m_pages->widget(MainPages::BiddingDesk);
    QVBoxLayout *pageLayout = pageContentLayout(page);
    m_biddingPage = new BiddingPage(*dm, page);
    pageLayout->addWidget(m_biddingPage, 1);
}

void TfrmMainPM::buildResultsPage()
{
    TDM *dm = TDM::instance();
    if (!dm)
        return;
    QWidget *page = m_pages->widget(MainPages::DealResults);
    QVBoxLayout *pageLayout = pageContentLayout(page);
    m_resultsPage = new ResultsPage(*dm, page);
    pageLayout->addWidget(m_resultsPage, 1);
}

void TfrmMainPM::btnRegisterClick()
{
    showPage(MainPages::Registrations, navButton(QStringLiteral("竞投登记")));
    // openFromNavigation runs on every visit to the page, not only on the first.
    if (m_registerPage)
        m_registerPage->openFromNavigation();
}

void TfrmMainPM::btnBiddingClick()
{
    showPage(MainPages::BiddingDesk, navButton(QStringLiteral("现场竞价")));
}

void TfrmMainPM::btnResultsClick()
{
    showPage(MainPages::DealResults, navButton(QStringLiteral("成交结果")));
    if (m_resultsPage)
        m_resultsPage->openFromNavigation();
}

void TfrmMainPM::ReadyPara()
{
    if (TDM *dm = TDM::instance())
        SysParamsStore::ReadyPara(*dm); // a failed load keeps the settings we have
    const SysParams &p = Para();
    m_canUseDec = p.canUseDec;
    // This can only turn history off. When showHisPubOnStart is true, the panel keeps whatever
    // state it already has.
    if (!p.showHisPubOnStart && m_pubPanel)
        m_pubPanel->setShowHistory(false);
    // Passes the database settings, the DB/ folder, the timed folder, and the interval and kept
    // count from the parameters. This runs again on every ReadyPara.
    if (TDM *dm = TDM::instance(); dm && m_autoBackup) {
        m_autoBackup->configure(dm->config(), m_exePath + QStringLiteral("DB/"), Backup::timedFolder(),
                                p.autoBakMinutes, p.autoBakKeep);
    }
    // One text serves as the banner, the application display name and the window title.
    const QString title = p.bannerText();
    m_banner->setText(title);
    QApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    applyRoomServer();
}

// Keeps the room web server in line with the parameters. It is stopped when serving is off or
// there is no data module, left alone when it already listens on the same host and port, and
// otherwise started, being created on first use.
void TfrmMainPM::applyRoomServer()
{
    TDM *dm = TDM::instance();
    const WebSettings web = WebSettings::forThisDesk(Para());
    if (!dm || !web.serve) {
        if (m_roomServer)
            m_roomServer->stop();
        m_roomServerAddress.clear();
        m_roomServerFailure.clear();
        return;
    }
    const QString address = web.host + QLatin1Char(':') + QString::number(web.port);
    if (m_roomServer && m_roomServer->isListening() && address == m_roomServerAddress)
        return;
    // The server object is created once and reused by later restarts.
    if (!m_roomServer)
        m_roomServer = new RoomServer(*dm, this);
    QString error;
    if (m_roomServer->start(web.host, quint16(web.port), &error)) {
        m_roomServerAddress = address;
        m_roomServerFailure.clear();
        return;
    }
    m_roomServerAddress.clear();
    // m_roomServerFailure holds the last error shown. Repeated ReadyPara calls that fail the same
    // way stay quiet, while a different error is shown once; a success or switching serving off
    // clears it.
    if (error != m_roomServerFailure) {
        m_roomServerFailure = error;
        MsgBox::warning(this, error);
    }
}

// A window exactly as wide as the area counts as maximized and is restored to kRestoredSize,
// centred. Any other width gets the area's full width and its height less 30 pixels. For example,
// a 1920×1040 area at (0,0) gives 1920×1010.
QRect TfrmMainPM::toggledGeometry(const QRect &window, const QRect &screen)
{
    if (window.width() == screen.width()) {
        return QRect(screen.x() + (screen.width() - kRestoredSize.width()) / 2,
                     screen.y() + (screen.height() - kRestoredSize.height()) / 2, kRestoredSize.width(),
                     kRestoredSize.height());
    }
    return QRect(screen.x(), screen.y(), screen.width(), screen.height() - 30);
}

void TfrmMainPM::toggleMaximized()
{
    setGeometry(toggledGeometry(geometry(), availableScreen()));
}

void TfrmMainPM::loadBackground()
{
    QImage img;
    // A background that fails to load leaves a null image, and paintEvent then paints nothing
    // behind the widgets.
    if (!img.load(Skins::currentBackgroundFile()))
        img = QImage();
    m_background = img;
    update();
}

void TfrmMainPM::chooseSkin(int n)
{
    // Every failure of applySkin, whatever its cause, gets this same message.
    if (!Skins::applySkin(n)) {
        MsgBox::error(this, QStringLiteral("复制文件发生错误！"));
        return;
    }
    loadBackground();
    // The new style sheet is already applied at this point; the message tells the operator that
    // some colours change only after a restart.
    MsgBox::information(this, QStringLiteral("部分色彩重新启动本软件后生效！"));
}

void TfrmMainPM::chooseStartPicture()
{
    // The dialog offers bitmaps only; a cancelled dialog returns an empty path and nothing
    // changes.
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("选择启动时的LOG图片"),
                                                     QStringLiteral("位图(*.BMP *.bmp)"));
    if (file.isEmpty())
        return;
    // Failures stay silent: the start picture simply stays as it was.
    Skins::replaceFile(file, AppPaths::imgDir() + QStringLiteral("Spash.BMP"));
}

void TfrmMainPM::openParameters()
{
    {
        // The dialog runs only when isReady reports true. It lives in its own block, so it is
        // destroyed before the settings are reloaded.
        Tfrmpara dlg(DM(), this);
        if (dlg.isReady())
            dlg.exec();
    }
    // The settings are reloaded whether or not the dialog saved.
    ReadyPara();
}

void TfrmMainPM::changeManagerPassword()
{
    TfrmChangePass dlg(DM(), this);
    dlg.exec();
}

void TfrmMainPM::showAbout()
{
    // Returns at once; the about box deletes itself when it is closed.
    TfrmAbout::showAbout(this);
}

void TfrmMainPM::closeEvent(QCloseEvent *event)
{
    // The day's backup first; when it fails the program stays open so that
    // nobody walks away believing the data is saved.
    if (TDM *dm = TDM::instance(); dm && dm->isOpen() && !BackupUi::backupOnClose(this, *dm)) {
        event->ignore();
        return;
    }
    // With no open database the closing backup is skipped entirely. Either way the timed backup is
    // stopped before the window accepts the close.
    m_autoBackup->stopAndWait();
    event->accept();
}

void TfrmMainPM::showAutoBackupResult(bool ok, const QString &message)
{
    // Never a message box in the middle of the sale: the title row says it.
    if (ok) {
        m_autoBackupNote->clear();
        m_autoBackupNote->hide();
        return;
    }
    // A failure at 14:05, for example, shows 自动备份失败 14:05, with the reason in the tooltip. The
    // next successful backup hides the note.
    m_autoBackupNote->setText(QStringLiteral("自动备份失败 %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
    m_autoBackupNote->setToolTip(message);
    m_autoBackupNote->show();
}

void TfrmMainPM::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The background is stretched over the whole window.
    if (!m_background.isNull())
        p.drawImage(rect(), m_background);
}

void TfrmMainPM::mousePressEvent(QMouseEvent *event)
{
    // Only the background (and the banner lying on it) drags the window; the
    // pages pass their unused clicks up here too.
    QWidget *hit = childAt(event->position().toPoint());
    // childAt returns the deepest child under the point. A left press drags the window only when
    // it lands on nothing or on the banner; every other press goes to the base class.
    if (event->button() != Qt::LeftButton || (hit && hit != m_banner)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // startSystemMove lets the window system move the window. Where it is refused, the window
    // follows the mouse itself through mouseMoveEvent.
    if (QWindow *w = windowHandle(); w && w->startSystemMove()) {
        event->accept();
        return;
    }
    m_dragging = true;
    // The offset between the pointer and the window's corner stays constant while dragging. For
    // example, a press at global (500,300) with the window at (400,250) stores (100,50).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void TfrmMainPM::mouseMoveEvent(QMouseEvent *event)
{
    // Checking buttons() stops the window from following the mouse once the left button is up,
    // even if the release went to another widget.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TfrmMainPM::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        // Releasing the left button ends the drag.
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
