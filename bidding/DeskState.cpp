/*
 * Keeps one desk's session over an announcement: its lots, the current lot, that lot's bids and
 * latest price, the typed price and next-price texts, the increment rule and the lock on the lot
 * the desk runs. chooseAnnouncement loads the lots, and selectLot or reloadLots hands over to
 * prepare, which releases any lock, resets every per-lot field and rereads the lot. startLot and
 * takeOverLot take the lock through takeAndBegin before beginLot opens bidding. Bids, corrections
 * and closings go through BidStore, and then the bid list is read back from the database. beatLock
 * renews the lock and stops the run when another desk has taken the lot.
 */
#include "bidding/DeskState.h"

#include "app/Clock.h"
#include "app/Money.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "bidding/DeskNext.h"
#include "bidding/Fees.h"
#include "bidding/LadderStore.h"
#include "catalogue/LotCodes.h"
#include "catalogue/LotStore.h"

#include <QSqlQuery>

#include <cmath>

DeskState::DeskState(TDM &dm)
    : m_dm(dm)
{
}

DeskState::~DeskState()
{
    // A desk destroyed while running a lot gives up its lock here.
    releaseLock();
}

void DeskState::releaseLock()
{
    // The database call is skipped when the connection is closed, but the lot is forgotten either
    // way, so no later beat or release acts on it.
    if (m_lockedLot >= 0 && m_dm.isOpen())
        LotLock::release(m_dm.database(), m_lockedLot, m_desk);
    m_lockedLot = -1;
}

LotLock::Beat DeskState::beatLock()
{
    // With no lot held there is nothing to renew, and answering Held keeps callers from treating
    // this as a takeover.
    if (m_lockedLot < 0)
        return LotLock::Beat::Held;
    LotLock::Beat beat = LotLock::beat(m_dm.database(), m_lockedLot, m_desk);
    // The server went away: once the connection is open again the beat
    // renews the lot, unless another desk took it meanwhile.
    if (beat == LotLock::Beat::Unreachable && m_dm.connectionLost() && m_dm.reconnectIfLost())
        beat = LotLock::beat(m_dm.database(), m_lockedLot, m_desk);
    // Held and Unreachable leave the desk running. Only TakenByOther stops it, and the lock is
    // dropped without a release call because it is no longer this desk's.
    if (beat != LotLock::Beat::TakenByOther)
        return beat;
    // Taken over by another desk (or the row is gone): the lot is not live here any more.
    m_lockedLot = -1;
    m_started = false;
    m_bidButtonsVisible = false;
    return beat;
}

QString DeskState::msgChoosePubFirst()
{
    return QStringLiteral("请首先选择公告！");
}

QString DeskState::msgNoLots()
{
    return QStringLiteral("选定的公告没有可交易的拍品！");
}

QString DeskState::msgHostFieldsRequired()
{
    return QStringLiteral("根据您的参数设置：拍卖主持,拍卖会主持,监督人,监督机构等信息必须输入！");
}

QString DeskState::msgNotRegistered()
{
    return QStringLiteral("请输入正确的竞价牌号，输入的牌号不在对应拍品报名人之列！");
}

QString DeskState::msgNotInPool()
{
    return QStringLiteral("请输入正确的竞价牌号，输入的牌号未在基本信息中登记！");
}

QString DeskState::msgPriceTooLow(double latest)
{
    return BidStore::priceTooLowText(latest);
}

QString DeskState::msgReadFailed()
{
    return QStringLiteral("读取数据库发生错误！");
}

QString DeskState::msgBadPrice()
{
    return QStringLiteral("请输入正确的举牌价格！");
}

// --- announcement and lots

QString DeskState::chooseAnnouncement(int pubId, const QString &pubCode, const QString &pubTitle)
{
    QString error;
    std::optional<QVector<SaleLot>> lots = BidStore::lotsOf(m_dm, pubId, &error);
    // On a failed read nothing of the previous announcement is replaced.
    if (!lots)
        return msgReadFailed();
    m_pubId = pubId;
    m_pubCode = pubCode;
    m_pubTitle = pubTitle;
    m_lots = *lots;
    // A failed paddle read keeps the previous pool rather than emptying it.
    if (std::optional<QList<int>> all = BidStore::allPaddles(m_dm))
        m_allPaddles = *all;
    ExchangeRates::ReadyWHBL(m_dm, m_rates);
    // ReadyDTJJGZ: the ladder is off until the clerk picks a template.
    m_templates.clear();
    if (std::optional<QVector<LadderStore::LadderTemplate>> t = LadderStore::templates(m_dm)) {
        for (const LadderStore::LadderTemplate &lt : *t)
            m_templates << qMakePair(lt.id, lt.name);
    }
    // Choice 0 is the "不采用" entry of ladderChoices.
    m_ladderChoice = 0;
    m_rule.ladderOn = false;
    m_rule.ladder.clear();
    m_current = -1;
    // prepare, run through selectLot, releases any lock still held on the previous announcement's
    // lot.
    selectLot(m_lots.isEmpty() ? -1 : 0);
    return QString();
}

QString DeskState::reloadLots()
{
    // With no announcement chosen there is nothing to reload, and that is not an error.
    if (m_pubId < 0)
        return QString();
    std::optional<QVector<SaleLot>> lots = BidStore::lotsOf(m_dm, m_pubId);
    if (!lots)
        return msgReadFailed();
    // The current lot's ID is taken before the list is replaced, so the desk stays on the same lot
    // even if its position moved; when the lot is gone, the first lot is chosen.
    const int keepId = currentLot() ? currentLot()->id : -1;
    m_lots = *lots;
    // The paddle pool too: another desk may have added paddles.
    if (std::optional<QList<int>> all = BidStore::allPaddles(m_dm))
        m_allPaddles = *all;
    int index = m_lots.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_lots.size(); ++i) {
        if (m_lots.at(i).id == keepId)
            index = i;
    }
    m_current = index;
    // prepare releases the lock and clears m_started, so a reload ends a running lot.
    prepare();
    return QString();
}

const SaleLot *DeskState::currentLot() const
{
    // The pointer points into m_lots and may not survive a write to it, which is why prepare and
    // takeAndBegin fetch it again after writing the list.
    return m_current >= 0 && m_current < m_lots.size() ? &m_lots.at(m_current) : nullptr;
}

void DeskState::selectLot(int index)
{
    // Any out-of-range index, -1 included, leaves the desk with no lot.
    m_current = index >= 0 && index < m_lots.size() ? index : -1;
    prepare();
}

int DeskState::findLot(const QString &resCode) const
{
    for (int i = 0; i < m_lots.size(); ++i) {
        if (m_lots.at(i).resCode == resCode)
            return i;
    }
    return -1;
}

bool DeskState::nextLot()
{
    // At the last lot, or with none selected, the desk stays put and reports false.
    if (m_current < 0 || m_current + 1 >= m_lots.size())
        return false;
    selectLot(m_current + 1);
    return true;
}

QList<QPair<QString, QString>> DeskState::lotLines() const
{
    QList<QPair<QString, QString>> out;
    // The numbers are 1-based sale positions, not lot IDs.
    for (int i = 0; i < m_lots.size(); ++i)
        out << qMakePair(QString::number(i + 1), m_lots.at(i).resName);
    return out;
}

// Rebuilds the whole view of the current lot from stored data. Every run-time flag and text is
// reset first, so nothing from the previous lot leaks into the next.
void DeskState::prepare()
{
    releaseLock();
    m_heldElsewhere = false;
    m_started = false;
    m_bidButtonsVisible = false;
    m_closedHere = false;
    m_applause = false;
    m_bids.clear();
    m_registered.clear();
    m_latest = 0;
    m_mainPicture.clear();
    m_priceText.clear();
    m_nextCopied = false;
    const SaleLot *l = currentLot();
    if (!l) {
        m_status.clear();
        m_nextPriceText.clear();
        m_incrementText.clear();
        m_paddleText.clear();
        return;
    }
    // The row as it is now: another desk may have changed it.
    if (std::optional<SaleLot> fresh = BidStore::lot(m_dm, l->id))
        m_lots[m_current] = *fresh;
    l = currentLot();
    // Example: a start of 100 and a step of 5 give a next price of 105 before any bid.
    const double start = Money::toDesk(l->moneyStart, l->moneyUnit);
    const double step = Money::toDesk(l->moneyStep, l->moneyUnit);
    m_nextPriceText = deskText(start + step);
    m_incrementText = Money::f2(step);
    m_status = QStringLiteral("该宗交易将对编号为 [") + m_pubCode + QStringLiteral("] 共 ")
               + QString::number(m_lots.size()) + QStringLiteral(" 宗拍品进行拍卖");
    // Runs after m_status is set because it appends its notice to it.
    checkLadderUnit();
    if (std::optional<QList<int>> reg = BidStore::registeredPaddles(m_dm, m_pubId, l->id))
        m_registered = *reg;
    // The field holds the first registered paddle, and is empty when none is registered.
    m_paddleText = m_registered.isEmpty() ? QString() : QString::number(m_registered.first());
    // m_latest was zeroed above, so it stays 0 unless a stored bid exists.
    reloadBids();
    // A lot put back on sale keeps its bids: the next price goes on from the
    // latest one, never back below it.
    if (m_latest > 0)
        m_nextPriceText = deskText(DeskNext::afterLatest(m_latest, rule()));
    // An empty result leaves the picture cleared.
    const QString file = m_dm.GetDataBySQL(
        QStringLiteral("select FileName from TResFJ where MainID=? and AsMainMap=1 order by ID"), {l->id});
    if (!file.isEmpty())
        m_mainPicture = LotStore::attachmentFolder() + file;
}

void DeskState::reloadBids()
{
    const SaleLot *l = currentLot();
    if (!l)
        return;
    // A failed read keeps the list as it was.
    if (std::optional<QVector<Bid>> bids = BidStore::bidsOf(m_dm, m_pubId, l->id))
        m_bids = *bids;
    setLatestFromBids();
}

// Puts a bid just committed at the top of the list, read back by its ID. The
// store counted the lot's bids inside the bid's transaction; only when that
// count was the list's own length is the list known to be complete, else
// (another desk changed the lot's bids) the caller reads the whole list anew.
// Reading thousands of rows after every bid made a long lot slow to record.
bool DeskState::showStoredBid(const Bid &stored)
{
    // Example: with 12 bids listed, the stored bid must carry order 13 and the top listed bid an
    // order below 13. Any other order means bids from another desk came between, and false sends
    // the caller to reloadBids.
    if (!currentLot() || stored.id < 0 || stored.ocrOrder != m_bids.size() + 1
        || (!m_bids.isEmpty() && !(m_bids.first().ocrOrder < stored.ocrOrder)))
        return false;
    const std::optional<Bid> row = BidStore::bidById(m_dm, stored.id);
    // If the row cannot be read back, the caller rereads the whole list.
    if (!row)
        return false;
    m_bids.prepend(*row);
    setLatestFromBids();
    return true;
}

void DeskState::setLatestFromBids()
{
    const SaleLot *l = currentLot();
    // An empty list leaves m_latest as it is. Callers that want 0 for a lot without bids set it
    // first, as takeAndBegin, deleteNewest and syncLatest do.
    if (!l || m_bids.isEmpty())
        return;
    m_latest = DeskNext::latestOf(*l, m_bids.first());
}

QString DeskState::startCaption() const
{
    const SaleLot *l = currentLot();
    if (!l)
        return QStringLiteral("启动交易");
    switch (l->saleStu) {
    case LotCodes::Sold:
    case LotCodes::Passed: return QStringLiteral("已交易完成");
    case LotCodes::Withdrawn: return QStringLiteral("已撤消拍卖");
    default: return QStringLiteral("启动交易");
    }
}

bool DeskState::startEnabled() const
{
    const SaleLot *l = currentLot();
    // With no current lot the button stays enabled, so startLot can report a missing announcement
    // or an empty lot list.
    return !m_started && !m_closedHere && (!l || l->saleStu == LotCodes::Waiting);
}

bool DeskState::canReauction() const
{
    const SaleLot *l = currentLot();
    // A withdrawn lot cannot be put back on sale here.
    return l && (l->saleStu == LotCodes::Sold || l->saleStu == LotCodes::Passed);
}

bool DeskState::canChangeStartPrice() const
{
    const SaleLot *l = currentLot();
    return l && l->saleStu == LotCodes::Waiting;
}

QString DeskState::unitLabel() const
{
    const SaleLot *l = currentLot();
    return Money::unitLabel(l ? l->moneyUnit : Money::Wan);
}

QString DeskState::startPriceText() const
{
    const SaleLot *l = currentLot();
    // Shown with four decimals, in the lot's desk unit.
    return l ? Money::f4(Money::toDesk(l->moneyStart, l->moneyUnit)) : QString();
}

bool DeskState::dealEnabled() const
{
    // A deal needs at least one bid, while a no-sale needs only a running lot.
    return m_started && !m_bids.isEmpty();
}

bool DeskState::noSaleEnabled() const
{
    return m_started;
}

QString DeskState::deskText(double v) const
{
    const SaleLot *l = currentLot();
    return Money::deskText(v, l ? l->moneyUnit : Money::Wan);
}

// --- increment rules

void DeskState::setUnit(int unit)
{
    m_unit = std::clamp(unit, 0, Increment::kMaxUnit);
}

QStringList DeskState::ladderChoices() const
{
    // Index 0 is always "不采用", so template i sits at index i+1, matching chooseLadder and
    // m_ladderChoice.
    QStringList out{QStringLiteral("不采用")};
    for (const auto &t : m_templates)
        out << t.second;
    return out;
}

void DeskState::chooseLadder(int index)
{
    // 0 or an out-of-range index turns the ladder off but keeps its brackets.
    if (index <= 0 || index > m_templates.size()) {
        m_ladderChoice = 0;
        m_rule.ladderOn = false;
        return;
    }
    std::optional<Increment::Ladder> ladder = LadderStore::brackets(m_dm, m_templates.at(index - 1).first);
    // A failed bracket read leaves the previous choice and rule in force.
    if (!ladder)
        return;
    m_ladderChoice = index;
    m_rule.ladder = *ladder;
    m_rule.ladderOn = true;
    // Records the unit of the lot the ladder was chosen on, for checkLadderUnit.
    m_ladderUnit = moneyUnit();
}

// A ladder's brackets are amounts in the unit of the lot it was chosen on:
// on a lot bid in the other unit it would propose nonsense, so it goes off.
void DeskState::checkLadderUnit()
{
    const SaleLot *l = currentLot();
    if (!l || !m_rule.ladderOn || l->moneyUnit == m_ladderUnit)
        return;
    // The name is empty when the stored choice is out of range.
    const QString name = m_ladderChoice > 0 && m_ladderChoice <= m_templates.size()
                             ? m_templates.at(m_ladderChoice - 1).second
                             : QString();
    m_rule.ladderOn = false;
    m_ladderChoice = 0;
    m_status += QStringLiteral("　（动态竞价规则“%1”是在按%2竞价的拍品上选定的，本拍品按%3竞价，已改为不采用）")
                    .arg(name, Money::unitLabel(m_ladderUnit), Money::unitLabel(l->moneyUnit));
}

int DeskState::moneyUnit() const
{
    const SaleLot *l = currentLot();
    return l ? l->moneyUnit : Money::Wan;
}

double DeskState::increment() const
{
    // A field that does not parse counts as 0.
    return Money::parseAmountIn(m_incrementText, moneyUnit()).value_or(0.0);
}

double DeskState::priceField() const
{
    return Money::parseAmountIn(m_priceText, moneyUnit()).value_or(0.0);
}

Increment::Rule DeskState::rule() const
{
    // The rule is assembled on every call from the 2580 checkbox and the increment field, so an
    // edit to either applies to the next price computed.
    Increment::Rule r = m_rule;
    r.use2580 = m_use2580;
    r.increment = increment();
    return r;
}

double DeskState::proposedNext(double p)
{
    return Increment::nextPrice(p, rule(), m_unit);
}

void DeskState::plus()
{
    const double p = priceField();
    const double next = Money::parseAmountIn(m_nextPriceText, moneyUnit()).value_or(0.0);
    m_priceText = deskText(Increment::plus(p, next, rule(), m_unit));
}

void DeskState::minus()
{
    const SaleLot *l = currentLot();
    if (!l)
        return;
    const double start = Money::toDesk(l->moneyStart, l->moneyUnit);
    // When Increment::minus gives nothing, the price field is left as it was.
    if (std::optional<double> q = Increment::minus(priceField(), increment(), start, m_latest, m_use2580, m_unit))
        m_priceText = deskText(*q);
}

bool DeskState::reduce()
{
    if (!currentLot())
        return false;
    const std::optional<double> q = Increment::reduce(priceField(), increment(), m_latest, m_use2580, m_unit);
    if (!q)
        return false;
    m_priceText = deskText(*q);
    // A successful reduce also brings back the bid buttons.
    m_bidButtonsVisible = true;
    return true;
}

// --- bids

namespace {
// The parameters ask for the auctioneer, the sale's host, the supervisor and
// the supervising body before a lot starts, and one of them is empty.
bool hostFieldsMissing(const DeskPeople &people)
{
    // Applies only when the checkZCRInfo parameter is set. A whitespace-only field counts as
    // empty, and the sale address is never required.
    return Para().checkZCRInfo
           && (people.zcr.trimmed().isEmpty() || people.pmzc.trimmed().isEmpty() || people.jdr.trimmed().isEmpty()
               || people.jdjg.trimmed().isEmpty());
}
} // namespace

QString DeskState::startLot(const DeskPeople &people)
{
    if (m_pubId < 0)
        return msgChoosePubFirst();
    if (m_lots.isEmpty())
        return msgNoLots();
    const SaleLot *l = currentLot();
    // A lot that cannot start gives an empty answer, so the caller shows nothing.
    if (!l || !startEnabled())
        return QString();
    if (hostFieldsMissing(people))
        return msgHostFieldsRequired();
    return takeAndBegin(false);
}

QString DeskState::takeOverLot(const DeskPeople &people)
{
    const SaleLot *l = currentLot();
    if (!l || !startEnabled())
        return QString();
    if (hostFieldsMissing(people))
        return msgHostFieldsRequired();
    return takeAndBegin(true);
}

// Takes the lot's lock (one statement, so of two desks starting it at the
// same moment exactly one gets it; `force` after the manager password) and,
// in the same transaction, reads the lot and its bids as stored: a desk that
// takes over a lot goes on from the bids the other desk recorded, never from
// what this desk read when it moved to the lot.
QString DeskState::takeAndBegin(bool force)
{
    // Callers have checked that a current lot exists.
    const int lotId = currentLot()->id;
    QString error;
    DbTransaction tx(m_dm);
    if (force) {
        if (!LotLock::forceTake(m_dm.database(), lotId, m_desk, &error))
            return BidStore::storeErrorText(error);
        m_heldElsewhere = false;
    } else {
        const LotLock::TakeOutcome lock = LotLock::take(m_dm.database(), lotId, m_desk);
        // Only HeldByOther marks the lot as held elsewhere; a failed take does not.
        m_heldElsewhere = lock.result == LotLock::Take::HeldByOther;
        if (lock.result == LotLock::Take::HeldByOther)
            return LotLock::heldText(lock.holder);
        if (lock.result == LotLock::Take::Failed)
            return BidStore::storeErrorText(lock.error);
    }
    const std::optional<SaleLot> fresh = BidStore::lot(m_dm, lotId, &error);
    if (!fresh)
        return error.isEmpty() ? BidStore::lotGoneText() : BidStore::storeErrorText(error);
    const std::optional<QVector<Bid>> bids = BidStore::bidsOf(m_dm, m_pubId, lotId, &error);
    if (!bids)
        return BidStore::storeErrorText(error);
    // This check comes after the lock is taken and the rows are read, so a closing by another desk
    // in the meantime is seen here.
    if (fresh->saleStu != LotCodes::Waiting) {
        // Closed by another desk meanwhile: show it as it is, start nothing.
        m_lots[m_current] = *fresh;
        prepare();
        return BidStore::lotGoneText();
    }
    if (!tx.commit())
        return BidStore::storeErrorText(m_dm.lastError());
    // Only after the commit does the desk count the lock as its own, so releaseLock and beatLock
    // never act on a lock whose transaction failed.
    m_lockedLot = lotId;
    m_lots[m_current] = *fresh;
    m_bids = *bids;
    // Zeroed because setLatestFromBids keeps the old value when no bids are stored.
    m_latest = 0;
    setLatestFromBids();
    beginLot();
    return QString();
}

void DeskState::beginLot()
{
    const SaleLot *l = currentLot();
    const double start = Money::toDesk(l->moneyStart, l->moneyUnit);
    m_started = true;
    m_nextCopied = false;
    // Example: with a latest of 120, the 2580 unit comes from 120 and the price field is prefilled
    // with the next price. m_nextCopied keeps a paddle click from copying it again.
    if (m_latest > 0) {
        // Bids stand (from before a "重拍", or from the desk this lot was
        // taken over from): go on above the latest price.
        m_unit = Increment::unitFor(m_latest);
        m_nextPriceText = deskText(DeskNext::afterLatest(m_latest, rule()));
        m_priceText = m_nextPriceText;
        m_nextCopied = true;
    } else {
        // With no bids, the price field starts at the start price itself, while the next-price
        // field keeps start plus step from prepare.
        m_priceText = Money::deskText(start, l->moneyUnit);
        m_unit = Increment::unitFor(start);
    }
    m_bidButtonsVisible = true;
}

QString DeskState::recordBid(const DeskPeople &people)
{
    const SaleLot *l = currentLot();
    if (!l || !m_started)
        return QString();
    const QString paddle = m_paddleText.trimmed();
    bool isNumber = false;
    const int hp = paddle.toInt(&isNumber);
    // A paddle counts only when it parses and prints back as the same text: "7" can pass, but
    // "007" or "+7" is refused.
    auto listed = [&](const QList<int> &list) { return isNumber && QString::number(hp) == paddle && list.contains(hp); };
    // With jjHPNoReg set, the registration check is skipped; the pool check always runs.
    if (!Para().jjHPNoReg && !listed(m_registered))
        return msgNotRegistered();
    if (!listed(m_allPaddles))
        return msgNotInPool();
    const std::optional<double> p = Money::parseAmountIn(m_priceText, l->moneyUnit);
    // A zero or negative price gets the too-low message, and an unparsable one gets the bad-price
    // message.
    if (!p || *p <= 0)
        return p ? msgPriceTooLow(m_latest) : msgBadPrice();
    // The desk checks against the latest it knows; the store checks again against the stored bids
    // in the bid's own transaction.
    if (!Money::deskAbove(*p, m_latest))
        return msgPriceTooLow(m_latest);

    BidStore::NewBid nb;
    nb.pubId = m_pubId;
    nb.pubNo = m_pubCode;
    nb.hpCode = hp;
    nb.deskPrice = *p;
    nb.people = people;
    nb.desk = m_desk;
    const BidStore::BidOutcome out = BidStore::recordBid(m_dm, *l, nb);
    if (!out.ok()) {
        // Nothing stored; the typed price stays in its field. A list behind
        // the stored bids is read anew, with the next price above them.
        if (out.listBehind) {
            reloadBids();
            m_nextCopied = false;
            m_nextPriceText = deskText(DeskNext::afterLatest(m_latest, rule()));
        }
        return out.message;
    }
    // Set before the list is updated, so the next price below is based on this bid even if the
    // list must be reread.
    m_latest = *p;
    // The bid is committed; the list shows it from the database.
    if (!showStoredBid(out.bid))
        reloadBids();
    m_nextCopied = false;
    // The next price is worked out from the bid just taken with the current rule and m_unit, then
    // written with four decimals.
    m_nextPriceText = Money::f4(proposedNext(*p));
    // Clearing the field and m_nextCopied lets the next paddle click copy the new next price.
    m_priceText.clear();
    return QString();
}

void DeskState::paddleClicked(int hpCode)
{
    m_paddleText = QString::number(hpCode);
    // Only the first click after the next price was set copies it, so a typed or adjusted price is
    // not overwritten by later clicks.
    if (!m_nextCopied) {
        m_priceText = m_nextPriceText;
        m_nextCopied = true;
    }
}

QString DeskState::deleteQuestion() const
{
    if (m_bids.isEmpty())
        return QString();
    // Bid totals are stored in 万元 and shown that way whatever the lot's desk unit.
    return QStringLiteral("您确认删除报价总价为") + QString::number(m_bids.first().total) + QStringLiteral("万的记录吗？");
}

QString DeskState::deleteNewest()
{
    const SaleLot *l = currentLot();
    if (!l || m_bids.isEmpty())
        return QString();
    const QString msg = BidStore::deleteBid(m_dm, *l, m_bids.first(), m_desk);
    if (!msg.isEmpty()) {
        // On success the list is reread too, so the newest remaining bid becomes the latest.
        reloadBids(); // refused: the list as stored
        return msg;
    }
    m_latest = 0;
    reloadBids();
    double base = m_latest;
    if (base == 0)
        base = Money::toDesk(l->moneyStart, l->moneyUnit);
    // The ladder path applies only to lots bid in 万元; other lots use the full rule.
    if (m_rule.ladderOn && l->moneyUnit == Money::Wan) {
        // Here the 2580 unit comes from the price field, not from the base.
        m_unit = Increment::unitFor(priceField());
        m_nextPriceText = deskText(Increment::nextByLadder(base, m_rule.ladder, m_unit));
    } else {
        m_nextPriceText = deskText(proposedNext(base));
    }
    if (m_bids.isEmpty())
        m_latest = 0;
    return QString();
}

QString DeskState::editNewest(int hpCode, double total, double price)
{
    const SaleLot *l = currentLot();
    if (!l || m_bids.isEmpty())
        return QString();
    const QString msg = BidStore::editBid(m_dm, *l, m_bids.first(), hpCode, total, price, m_desk);
    if (!msg.isEmpty()) {
        reloadBids();
        return msg;
    }
    reloadBids();
    // Latest plus the increment field, without the 2580 or ladder rule, written with four
    // decimals.
    m_nextPriceText = Money::f4(m_latest + increment());
    return QString();
}

QString DeskState::clearBids()
{
    const SaleLot *l = currentLot();
    if (!l || m_bids.isEmpty())
        return QString();
    const QString msg = BidStore::clearBids(m_dm, *l, m_pubId, m_desk);
    if (!msg.isEmpty()) {
        reloadBids();
        return msg;
    }
    // The local list is cleared without a reread. Example: a start of 100 and an increment of 5
    // give a next price of 105.
    m_bids.clear();
    m_latest = 0;
    m_nextPriceText = Money::f4(Money::toDesk(l->moneyStart, l->moneyUnit) + increment());
    return QString();
}

QString DeskState::syncLatest()
{
    const SaleLot *l = currentLot();
    if (!l)
        return QString();
    QString error;
    const std::optional<QVector<Bid>> bids = BidStore::bidsOf(m_dm, m_pubId, l->id, &error);
    if (!bids)
        return BidStore::storeErrorText(error);
    const double before = m_latest;
    m_bids = *bids;
    m_latest = 0;
    setLatestFromBids();
    // The next price is recomputed only when the latest changed, so a next price the clerk edited
    // survives a sync that finds nothing new.
    if (m_latest != before) {
        m_nextCopied = false;
        m_nextPriceText = m_latest > 0 ? deskText(DeskNext::afterLatest(m_latest, rule()))
                                       : deskText(Money::toDesk(l->moneyStart, l->moneyUnit) + increment());
    }
    return QString();
}

QString DeskState::updatePaddle()
{
    const SaleLot *l = currentLot();
    if (!l || m_bids.isEmpty())
        return QString();
    bool ok = false;
    const int hp = m_paddleText.trimmed().toInt(&ok);
    // A paddle field that is not a number does nothing.
    if (!ok)
        return QString();
    const QString msg = BidStore::changeBidPaddle(m_dm, *l, m_bids.first(), hp, m_desk);
    // Reread after success and after refusal alike.
    reloadBids();
    return msg;
}

// --- closing

QString DeskState::dealPrecheck() const
{
    if (m_bids.isEmpty())
        return QStringLiteral("没有竞价记录，无法成交！");
    return QString();
}

QString DeskState::dealPaddleCheck(int hpCode) const
{
    if (Para().jjHPNoReg || m_registered.contains(hpCode))
        return QString();
    return msgNotRegistered();
}

std::optional<QString> DeskState::reserveQuestion() const
{
    const SaleLot *l = currentLot();
    // Asks only when the newest bid's total is below the reserve, both in 万元. Example: a reserve
    // of 200 with a total of 180 asks; a total of 200 does not.
    if (!l || m_bids.isEmpty() || !(m_bids.first().total < l->moneyLimit))
        return std::nullopt;
    return QStringLiteral("最高报价未达到设定的保留成交价：") + Money::fixed(l->moneyLimit, 5) + QStringLiteral("万")
           + QLatin1Char('\n') + QStringLiteral("是否继续确认成交？");
}

QString DeskState::finishDeal(int hpCode)
{
    if (!currentLot())
        return QString();
    if (m_bids.isEmpty())
        return dealPrecheck();
    // The deal is closed on the newest bid, with the paddle the clerk confirmed.
    return closeLot(0, m_bids.first(), hpCode);
}

QString DeskState::noSaleQuestion() const
{
    return QStringLiteral("您确认当前拍卖无人应价或未达到保留价（流拍）吗？");
}

QString DeskState::finishNoSale()
{
    if (!currentLot())
        return QString();
    // Kind 2 is a no-sale: it has no bid and no paddle.
    return closeLot(2, std::nullopt, 0);
}

QString DeskState::closeLot(int kind, const std::optional<Bid> &newest, int hpCode)
{
    const SaleLot *l = currentLot();
    const bool deal = kind == 0;
    QString error;
    // A no-sale is charged as a deal at 0: the catalogue fee stands.
    const std::optional<Fees::DealFees> fees =
        Fees::dealFees(m_dm, l->resType, deal ? newest->total : 0.0, l->serverCust, Para().serverCustStyle,
                       Para().defaultTLCust, &error);
    if (!fees)
        return BidStore::storeErrorText(error);
    BidStore::Closing c;
    c.desk = m_desk;
    c.kind = kind;
    c.pubId = m_pubId;
    c.newest = newest;
    c.hpCode = hpCode;
    c.fees = *fees;
    // Clock::now() supplies the time whose year the bill number takes.
    const BidStore::ClosingOutcome out = BidStore::finishSale(m_dm, *l, c, Clock::now());
    if (!out.ok())
        return out.message;
    m_lastResult = out.result;
    // The local row is updated without a reread; the lock is released only after the result is
    // stored.
    m_lots[m_current].saleStu = deal ? LotCodes::Sold : LotCodes::Passed;
    releaseLock();
    m_started = false;
    m_closedHere = true;
    m_bidButtonsVisible = false;
    // Applause is shown only for a deal, and only when the useCJZS parameter is set.
    m_applause = deal && Para().useCJZS;
    if (deal)
        reloadBids(); // the confirmed paddle is on the newest bid now
    return QString();
}

QString DeskState::reauctionQuestion() const
{
    const SaleLot *l = currentLot();
    return l ? QStringLiteral("您确认选定的拍品：") + l->resName + QStringLiteral(" 要重新拍卖吗") : QString();
}

QString DeskState::reauction()
{
    const SaleLot *l = currentLot();
    if (!l || !canReauction())
        return QString();
    const QString msg = BidStore::reauction(m_dm, *l);
    if (!msg.isEmpty())
        return msg;
    // prepare then rereads the lot and its bids, and the next price goes on above the kept latest
    // bid.
    m_lots[m_current].saleStu = LotCodes::Waiting;
    prepare();
    return QString();
}

QString DeskState::changeStartPrice(double newStartWan)
{
    const SaleLot *l = currentLot();
    if (!l || !canChangeStartPrice())
        return QString();
    const QString msg = BidStore::changeStartPrice(m_dm, *l, newStartWan, m_desk);
    if (!msg.isEmpty())
        return msg;
    // prepare rereads the row, so the stored start price is what the desk shows.
    m_lots[m_current].moneyStart = newStartWan;
    prepare();
    return QString();
}

std::optional<BidStore::Progress> DeskState::progress(const QDateTime &now) const
{
    // With no announcement chosen there is no progress to report.
    if (m_pubId < 0)
        return std::nullopt;
    return BidStore::progress(m_dm, m_pubId, now);
}
