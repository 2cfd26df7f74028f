#pragma once

#include "bidding/BidStore.h"
#include "bidding/ExchangeRates.h"
#include "bidding/Increment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class TDM;

// The bidding desk without its window: the chosen announcement, its lots, the
// lot on the desk with its bids, the latest and next price, the increment
// rule and every action the clerk takes. The window shows these values and
// hands over what the clerk typed; every rule lives here.
//
// Prices the clerk sees are in the desk unit of the lot (yuan for a lot bid
// in yuan, else 万元); stored amounts stay in 万元.
class DeskState
{
public:
    explicit DeskState(TDM &dm);
    ~DeskState();
    DeskState(const DeskState &) = delete;
    DeskState &operator=(const DeskState &) = delete;

    // --- announcement and lots
    // Chooses the announcement: lots, paddles, rates and ladder templates
    // are read anew and the first lot is prepared. Returns the message to
    // show ("读取数据库发生错误！") or an empty text.
    QString chooseAnnouncement(int pubId, const QString &pubCode, const QString &pubTitle);
    // Reads the lots and the paddle pool again, keeping the lot on the desk
    // when it is still there.
    QString reloadLots();
    int pubId() const { return m_pubId; }
    QString pubCode() const { return m_pubCode; }
    QString pubTitle() const { return m_pubTitle; }
    const QVector<SaleLot> &lots() const { return m_lots; }
    int currentIndex() const { return m_current; }
    const SaleLot *currentLot() const;
    // Moves to a lot of the list and prepares it (ReadyResSale).
    void selectLot(int index);
    // "查找": the index of the first lot with this code, or -1.
    int findLot(const QString &resCode) const;
    // "下一条": false on the last lot.
    bool nextLot();
    // The hidden list of lot lines: "1", name; "2", name; …
    QList<QPair<QString, QString>> lotLines() const;

    // --- the lot on the desk
    QString startCaption() const;
    bool startEnabled() const;
    bool canReauction() const;
    bool canChangeStartPrice() const;
    QString statusText() const { return m_status; }
    QString unitLabel() const;
    QString startPriceText() const;
    bool started() const { return m_started; }
    bool dealEnabled() const;
    bool noSaleEnabled() const;
    bool bidButtonsVisible() const { return m_bidButtonsVisible; }
    const QList<int> &registeredPaddles() const { return m_registered; }
    const QList<int> &allPaddles() const { return m_allPaddles; }
    const QVector<Bid> &bids() const { return m_bids; }
    double latestPrice() const { return m_latest; }
    QString mainPicture() const { return m_mainPicture; }
    const ExchangeRates::Rates &rates() const { return m_rates; }

    // The fields of the entry block, as the window shows them.
    QString paddleText() const { return m_paddleText; }
    void setPaddleText(const QString &text) { m_paddleText = text; }
    QString priceText() const { return m_priceText; }
    void setPriceText(const QString &text) { m_priceText = text; }
    QString nextPriceText() const { return m_nextPriceText; }
    QString incrementText() const { return m_incrementText; }
    void setIncrementText(const QString &text) { m_incrementText = text; }

    // --- increment rules
    int unit() const { return m_unit; }
    void setUnit(int unit);
    bool use2580() const { return m_use2580; }
    void setUse2580(bool on) { m_use2580 = on; }
    // "不采用" followed by the template names.
    QStringList ladderChoices() const;
    int ladderChoice() const { return m_ladderChoice; }
    // Chooses an entry of ladderChoices(); a template that cannot be read
    // leaves the ladder as it was.
    void chooseLadder(int index);
    bool ladderOn() const { return m_rule.ladderOn; }
    // The proposed next price of p (desk unit).
    double proposedNext(double p);
    void plus();
    void minus();
    // "减价"; false when the price stayed (nothing to publish).
    bool reduce();

    // --- bids
    // "启动交易": the message to show, or empty when started.
    QString startLot(const DeskPeople &people);
    // Another desk holds the lot the last startLot() was refused for.
    bool lotHeldElsewhere() const { return m_heldElsewhere; }
    // "强制接管" after the manager password was given: takes the lot from
    // the desk that holds it and starts it here.
    QString takeOverLot(const DeskPeople &people);
    // Keeps the live lot held. TakenByOther: another desk has taken it over
    // and the lot is no longer live here. Unreachable: the server cannot be
    // reached; the lot stays live here and a later beat renews it.
    LotLock::Beat beatLock();
    // The desk this program is (for the lot lock).
    const LotLock::Desk &desk() const { return m_desk; }
    void setDesk(const LotLock::Desk &desk) { m_desk = desk; }
    // "确认": records a bid from the paddle and price fields.
    QString recordBid(const DeskPeople &people);
    // A click on a paddle of the grid.
    void paddleClicked(int hpCode);
    // The question "删除最新" asks, empty when there is no bid.
    QString deleteQuestion() const;
    QString deleteNewest();
    QString editNewest(int hpCode, double total, double price);
    QString clearBids();
    QString updatePaddle();
    // "最新价格同步": the lot's bids and latest price as stored.
    QString syncLatest();

    // --- closing
    // Checks before the confirmation dialog: "没有竞价记录，无法成交！".
    QString dealPrecheck() const;
    // After the confirmation: the paddle rule, for the paddle confirmed.
    QString dealPaddleCheck(int hpCode) const;
    // The reserve question, when the newest total is below the reserve.
    std::optional<QString> reserveQuestion() const;
    // FInishASale(0) with the confirmed paddle; the message or empty.
    QString finishDeal(int hpCode);
    QString noSaleQuestion() const;
    QString finishNoSale();
    QString reauctionQuestion() const;
    QString reauction();
    QString changeStartPrice(double newStartWan);
    // The last stored result of this desk.
    const SaleResult &lastResult() const { return m_lastResult; }
    // True once after a deal when the applause should play (UseCJZS).
    bool applauseWanted() const { return m_applause; }

    std::optional<BidStore::Progress> progress(const QDateTime &now) const;

    // Messages.
    static QString msgChoosePubFirst();
    static QString msgNoLots();
    static QString msgHostFieldsRequired();
    static QString msgNotRegistered();
    static QString msgNotInPool();
    static QString msgPriceTooLow(double latest);
    static QString msgReadFailed();
    static QString msgBadPrice();

private:
    void prepare();
    void releaseLock();
    QString takeAndBegin(bool force);
    // The start once the lot is this desk's.
    void beginLot();
    int moneyUnit() const;
    void checkLadderUnit();
    // FInishASale: kind 0 a deal on the newest bid with the confirmed paddle, 2 a no-sale.
    QString closeLot(int kind, const std::optional<Bid> &newest, int hpCode);
    void reloadBids();
    bool showStoredBid(const Bid &stored);
    void setLatestFromBids();
    Increment::Rule rule() const;
    double increment() const;
    double priceField() const;
    QString deskText(double v) const;

    TDM &m_dm;
    int m_pubId = -1;
    QString m_pubCode;
    QString m_pubTitle;
    QVector<SaleLot> m_lots;
    int m_current = -1;
    QString m_status;
    bool m_started = false;
    bool m_bidButtonsVisible = false;
    bool m_closedHere = false;
    QList<int> m_registered;
    QList<int> m_allPaddles;
    QVector<Bid> m_bids;
    double m_latest = 0;
    QString m_mainPicture;
    ExchangeRates::Rates m_rates;
    QString m_paddleText;
    QString m_priceText;
    QString m_nextPriceText;
    QString m_incrementText;
    bool m_nextCopied = false;
    int m_unit = 0;
    bool m_use2580 = true;
    Increment::Rule m_rule;
    QList<QPair<int, QString>> m_templates;
    int m_ladderChoice = 0;
    int m_ladderUnit = 0; // the bidding unit of the lot the ladder was chosen on
    SaleResult m_lastResult;
    bool m_applause = false;
    LotLock::Desk m_desk = LotLock::thisDesk();
    int m_lockedLot = -1;
    bool m_heldElsewhere = false;
};
