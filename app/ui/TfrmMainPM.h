#pragma once

#include "app/ui/MouseConfine.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

class AutoBackup;
class QAction;
class QButtonGroup;
class LotListPanel;
class PubListPanel;
class QVBoxLayout;
class RegisterPage;
class RoomServer;
class ResultsPage;
class BiddingPage;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

// The main window: borderless and skinned, with its own title buttons, the
// navigation row, four work pages without tabs, and the four pop-up menus
// from which the management windows open.
class TfrmMainPM : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{999, 656};
    static constexpr QSize kRestoredSize{1007, 690};

    explicit TfrmMainPM(QWidget *parent = nullptr);
    ~TfrmMainPM() override;

    // The "+" rule: a window as wide as the screen goes back to 1007 × 690,
    // centred; any other takes the screen's width and its height less 30, at
    // the screen's top-left corner.
    static QRect toggledGeometry(const QRect &window, const QRect &screen);

    // Loads the system parameters into the process-wide settings and shows
    // them (banner, titles, the price-reduction switch, the announcement filter).
    void ReadyPara();

    QLabel *banner() const { return m_banner; }
    QStackedWidget *pages() const { return m_pages; }
    // "含历史公告/批次" of the announcement list.
    QCheckBox *hisPubCheck() const;
    PubListPanel *pubPanel() const { return m_pubPanel; }
    LotListPanel *lotPanel() const { return m_lotPanel; }
    RegisterPage *registerPage() const { return m_registerPage; }
    ResultsPage *resultsPage() const { return m_resultsPage; }
    BiddingPage *biddingPage() const { return m_biddingPage; }
    // Whether the desk's "减价" button may be used (the desk itself comes later).
    bool canUseDec() const { return m_canUseDec; }
    const QImage &background() const { return m_background; }
    bool mouseConfined() const { return m_mouseConfine.isActive(); }

    AutoBackup *autoBackup() const { return m_autoBackup; }
    QLabel *autoBackupNote() const { return m_autoBackupNote; }

    // Buttons of the navigation row, left to right.
    QList<QToolButton *> navButtons() const { return m_navButtons; }
    QToolButton *navButton(const QString &caption) const;
    QToolButton *minButton() const { return m_btnMin; }
    QToolButton *maxButton() const { return m_btnMax; }
    QToolButton *closeButton() const { return m_btnClose; }

    QMenu *basicMenu() const { return m_menuBasic; }
    QMenu *systemMenu() const { return m_menuSystem; }
    QMenu *extrasMenu() const { return m_menuExtras; }
    QMenu *helpMenu() const { return m_menuHelp; }
    // The first menu entry with this text, searched through every menu.
    QAction *menuAction(const QString &text) const;

public slots:
    void btnResEntryClick();   // "拍品登记"
    void btnRegisterClick();   // "竞投登记"
    void btnBiddingClick();    // "现场竞价"
    void btnResultsClick();    // "成交结果"
    void toggleMaximized();    // "+"
    void chooseSkin(int n);
    void chooseStartPicture();
    void openParameters();
    void changeManagerPassword();
    void showAbout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QToolButton *addNavButton(const QString &caption, bool checkable);
    QToolButton *addTitleButton(const QString &objectName, const QString &text, const QString &hint);
    void buildLayout();
    void buildMenus();
    void popUnder(QMenu *menu, QToolButton *button);
    void showPage(int index, QToolButton *button);
    void buildAuctionEntryPage();
    // A work page emptied below its title bar, for its content.
    static QVBoxLayout *pageContentLayout(QWidget *page);
    void buildRegistrationPage();
    void buildBiddingPage();
    void buildResultsPage();
    void loadBackground();
    void showAutoBackupResult(bool ok, const QString &message);
    // Starts, moves or stops the room screen on the local network as the
    // system parameters say; a failure to listen is shown once.
    void applyRoomServer();

    QString m_exePath;
    QImage m_background;
    MouseConfine m_mouseConfine;

    QLabel *m_banner = nullptr;
    QLabel *m_autoBackupNote = nullptr; // shown while the last timed backup failed
    AutoBackup *m_autoBackup = nullptr;
    RoomServer *m_roomServer = nullptr;
    QString m_roomServerAddress; // host:port it listens on
    QString m_roomServerFailure; // the failure last shown
    QToolButton *m_btnMin = nullptr;
    QToolButton *m_btnMax = nullptr;
    QToolButton *m_btnClose = nullptr;
    QList<QToolButton *> m_navButtons;
    QButtonGroup *m_pageButtons = nullptr;
    QStackedWidget *m_pages = nullptr;
    PubListPanel *m_pubPanel = nullptr; // announcements of page 0
    QGroupBox *m_lotGroup = nullptr;    // "公告<…>的拍品信息"
    LotListPanel *m_lotPanel = nullptr; // the lots of the current announcement
    RegisterPage *m_registerPage = nullptr; // page "报名管理"
    ResultsPage *m_resultsPage = nullptr;   // page "成交结果统计"
    BiddingPage *m_biddingPage = nullptr;   // page "拍卖现场录入"
    QMenu *m_menuBasic = nullptr;
    QMenu *m_menuSystem = nullptr;
    QMenu *m_menuExtras = nullptr;
    QMenu *m_menuHelp = nullptr;

    // Dragging by hand where the platform has no system move.
    bool m_dragging = false;
    QPoint m_dragOffset;

    bool m_canUseDec = false;

    // State the pages keep here so they can share it.
    int m_curPubID = -1;                  // announcement on the bidding desk; -1: none chosen
    bool m_useDynamicLadder = false;      // a stepped ladder drives the next price
    QStringList m_ladderModelIDs;         // ladder template IDs, in the order of the ladder list
    double m_lastPrice = 0;               // latest bid price on the desk, 万元
    double m_rateUSD = 0;                 // exchange rates: yuan per 100 units
    double m_rateHKD = 0;
    double m_rateEUR = 0;
    QString m_resPicFile;                 // picture file of the lot on the desk
    QStringList m_displayResLines;        // lot lines handed to the projection display
    int m_curDisplayResID = -1;           // lot shown on the display; -1: none
    bool m_displayOpen = false;           // the projection window is showing
    bool m_displayCountdown = false;      // the display runs a countdown
    bool m_displayProgress = false;       // the display shows the progress lines
};
