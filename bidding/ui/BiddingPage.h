#pragma once

#include "bidding/DeskState.h"
#include "display/DisplayEvents.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>

class FeedRefresh;
class ListGrid;
class QAction;
class QMenu;
class PaddleGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TDM;

// The main window's page "拍卖现场录入": the clerk's desk. It shows a
// DeskState and hands it what the clerk typed and clicked; every action also
// has a key, shown in its caption, so a whole lot runs without the mouse.
class BiddingPage : public QWidget
{
    Q_OBJECT
public:
    explicit BiddingPage(TDM &dm, QWidget *parent = nullptr);

    DeskState &state() { return m_state; }

    // Recomputes the paddle grid after the window changed size.
    void ResetGrid();

    // Shown when another desk took over the lot this desk was running.
    static QString lotTakenOverText();
    // Shown after a capture when no program opens the picture.
    static QString captureSavedText(const QString &file);

public slots:
    void choosePub();
    void startLot();
    void confirmBid();
    void deal();
    void noSale();
    void reauction();
    void changeStartPrice();
    void findLot();
    void nextLot();
    void plus();
    void minus();
    void reduce();
    void deleteNewest();
    void editNewest();
    void syncPrice();
    void clearBids();
    void updatePaddle();
    void showAuditTrail();
    // The projection display: toggle, summary, countdown, capture.
    void toggleDisplay();
    void openDisplay(bool secondScreen);
    void showSummaryOnDisplay();
    void toggleCountdown();
    void captureDisplay();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildTop();
    QWidget *buildLots();
    QWidget *buildPanel();
    QWidget *buildBids();
    QWidget *buildBottom();
    void loadLotGrid();
    void lotRowChanged();
    void refresh();
    void loadBidGrid();
    void showProgress();
    void takeFields();
    void focusLater(QWidget *w);
    void focusPaddle();
    void backToEntry();
    DeskPeople people() const;
    bool handleDeskKey(QKeyEvent *event);
    // Publishes a desk state to the display; false after the message.
    bool publish(DisplayEvent event);
    void beatLotLock();

    friend class TestGuiDesk;
    TDM &m_dm;
    DeskState m_state;
    bool m_syncing = false;

    // Top bar.
    QLineEdit *m_pubCode;
    QToolButton *m_btnPub;
    QLineEdit *m_pubTitle;
    QComboBox *m_zcr, *m_pmzc, *m_jdr, *m_jdjg, *m_address;
    // Lots.
    ListGrid *m_lotGrid;
    QPushButton *m_btnStartPrice, *m_btnReauction, *m_btnFind, *m_btnNext;
    QLabel *m_status;
    QCheckBox *m_showTotal;
    QPushButton *m_btnStart;
    QLabel *m_progress;
    QLabel *m_outage;
    // Bidding panel.
    QWidget *m_panel;
    QLineEdit *m_increment;
    QLabel *m_incrementUnit;
    QPushButton *m_btnReduce;
    QCheckBox *m_use2580;
    QComboBox *m_unit;
    QComboBox *m_ladder;
    QComboBox *m_paddle;
    QLineEdit *m_price;
    QLabel *m_priceUnit;
    QPushButton *m_btnPlus, *m_btnMinus, *m_btnConfirm, *m_btnUpdatePaddle;
    QLineEdit *m_nextPrice;
    PaddleGrid *m_paddleGrid;
    // Bids.
    QWidget *m_bidBox;
    ListGrid *m_bidGrid;
    QWidget *m_bidButtons;
    QPushButton *m_btnDelete, *m_btnEdit, *m_btnSync, *m_btnClear, *m_btnAudit;
    // Bottom bar.
    QPushButton *m_btnDeal, *m_btnNoSale, *m_btnKeyInfo, *m_btnPrint, *m_btnSummary, *m_btnShow;
    QMenu *m_showMenu = nullptr;
    QAction *m_actCountdown = nullptr;
    QTimer *m_lockBeat = nullptr;
    FeedRefresh *m_feedRefresh = nullptr;
    QList<QKeySequence> m_deskKeys; // the keys of the desk's shortcuts
};
