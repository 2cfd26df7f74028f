/*
 * Shows the deals of the desk in a results grid with a filter bar above it, the bids of the
 * current result in a second grid below, and the actions on that result as buttons. Every load
 * goes through runQuery, which remembers the filter in m_shown, fills the grid from
 * ResultsStore::listQuery and then calls resultChanged, which reloads the bids and lets
 * updateButtons set the buttons from the current row's SaleType. m_loading keeps row-change
 * signals raised during a load from reading bids. A feed on three tables reruns the remembered
 * filter, so another desk's changes appear with the same filter the user last applied. Giving up
 * and restoring patch the row in place instead of querying again.
 */
#include "results/ui/ResultsPage.h"

#include "app/Clock.h"
#include "app/TDM.h"
#include "app/ui/FeedRefresh.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotCodes.h"
#include "catalogue/ui/TfrmEditARes.h"
#include "documents/ui/TfrmSaleEnsureEdit.h"
#include "documents/ui/TfrmServerCustEdit.h"
#include "documents/ui/TfrmuMastPriceEdit.h"
#include "results/ui/TfrmSaleCheck.h"

#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// A date field with a calendar popup, shown as year-month-day; it gets an object name so it can be
// found by name.
QDateEdit *dateBox(const QDate &date, const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

// The date range opens on the 30 days up to Clock::today(). Nothing is loaded here: the grids stay
// empty until query() or openFromNavigation() runs.
ResultsPage::ResultsPage(TDM &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_from(dateBox(Clock::today().addDays(-30), "dtFrom", this)),
      m_to(dateBox(Clock::today(), "dtTo", this)), m_resType(new QComboBox(this)), m_lot(new QLineEdit(this)),
      m_bidder(new QLineEdit(this)), m_result(new QComboBox(this)),
      m_btnQuery(namedButton(QStringLiteral("查询/刷新(&Q)"), "btnQuery", this)), m_grid(new ListGrid(this)),
      m_bidGrid(new ListGrid(this)), m_btnDetails(namedButton(QStringLiteral("拍品详情"), "btnDetails", this)),
      m_btnCheck(namedButton(QStringLiteral("核对校正"), "btnCheck", this)),
      m_btnGiveUp(namedButton(QStringLiteral("放弃成交"), "btnGiveUp", this)),
      m_btnPrintList(namedButton(QStringLiteral("打印列表"), "btnPrintList", this)),
      m_btnConfirmation(namedButton(QStringLiteral("打印成交   确认书"), "btnConfirmation", this)),
      m_btnFeeBill(namedButton(QStringLiteral("打印服务费收缴核算单"), "btnFeeBill", this)),
      m_btnHighestBid(namedButton(QStringLiteral("打印最高报价确认书"), "btnHighestBid", this))
{
    setObjectName(QStringLiteral("resultsPage"));
    m_resType->setObjectName(QStringLiteral("cmbResType"));
    // The combo's index is the lot type code: filter() passes currentIndex() straight into
    // Filter::resType, so the captions must stay in code order.
    m_resType->addItems(LotCodes::lotTypeFilterCaptions());
    m_resType->setCurrentIndex(LotCodes::AllTypes);
    m_lot->setObjectName(QStringLiteral("edtLot"));
    m_bidder->setObjectName(QStringLiteral("edtBidder"));
    m_result->setObjectName(QStringLiteral("cmbResult"));
    // As with the lot type, the index is the result code that filter() puts into Filter::result;
    // AllResults selects every result.
    m_result->addItems(ResultsStore::resultCaptions());
    m_result->setCurrentIndex(ResultsStore::AllResults);

    m_grid->setObjectName(QStringLiteral("gridResults"));
    m_grid->setColumns(ResultsStore::dealColumns());
    m_grid->setExportTitle(QStringLiteral("成交结果查询统计"));
    m_grid->view()->verticalHeader()->setDefaultSectionSize(32);
    // No-sales stand out in sky blue; deals on white.
    m_grid->model()->setRowBackground([](const QSqlRecord &r) -> QVariant {
        // Any other SaleType, such as GivenUp, returns an empty QVariant and keeps the view's
        // default background.
        switch (r.value(QStringLiteral("SaleType")).toInt()) {
        case ResultsStore::Deal: return QColor(Qt::white);
        case ResultsStore::NoSale: return QColor(166, 202, 240);
        default: return {};
        }
    });
    m_bidGrid->setObjectName(QStringLiteral("gridBids"));
    m_bidGrid->setColumns(ResultsStore::bidColumns());
    m_bidGrid->setFooterVisible(false);
    m_bidGrid->setExportTitle(QStringLiteral("选定交易记录交易明细"));

    connect(m_btnQuery, &QPushButton::clicked, this, &ResultsPage::query);
    // activated is only emitted on a choice by the user, so the setCurrentIndex calls above do not
    // start a query.
    connect(m_resType, &QComboBox::activated, this, &ResultsPage::query);
    connect(m_result, &QComboBox::activated, this, &ResultsPage::query);
    onEnter(m_lot, [this] { query(); });
    onEnter(m_bidder, [this] { query(); });
    // Moving in the results grid reloads the bids and the button states for the new row.
    connect(m_grid, &ListGrid::currentRowChanged, this, &ResultsPage::resultChanged);
    connect(m_btnDetails, &QPushButton::clicked, this, &ResultsPage::showDetails);
    connect(m_btnCheck, &QPushButton::clicked, this, &ResultsPage::checkAndCorrect);
    connect(m_btnGiveUp, &QPushButton::clicked, this, &ResultsPage::giveUpOrRestore);
    connect(m_btnPrintList, &QPushButton::clicked, m_grid, &ListGrid::print);
    connect(m_btnConfirmation, &QPushButton::clicked, this, &ResultsPage::printConfirmation);
    connect(m_btnFeeBill, &QPushButton::clicked, this, &ResultsPage::printFeeBill);
    connect(m_btnHighestBid, &QPushButton::clicked, this, &ResultsPage::printHighestBid);
    // Another desk's deals, give-ups and bids show without a refresh.
    new FeedRefresh(this, {QStringLiteral("TSaleSuccess"), QStringLiteral("TSaleDetailed"), QStringLiteral("TRes")},
                    [this] {
                        // Before the first query m_shown is empty, so a change in these tables
                        // does not load a page nobody has asked for.
                        if (m_shown)
                            runQuery(*m_shown);
                    });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("成交时间"), this));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(m_to);
    filters->addWidget(new QLabel(QStringLiteral("拍品类型"), this));
    filters->addWidget(m_resType);
    filters->addWidget(new QLabel(QStringLiteral("拍品编码/名称"), this));
    filters->addWidget(m_lot, 1);
    filters->addWidget(new QLabel(QStringLiteral("竞买人"), this));
    filters->addWidget(m_bidder, 1);
    filters->addWidget(new QLabel(QStringLiteral("交易结果"), this));
    filters->addWidget(m_result);
    filters->addWidget(m_btnQuery);

    auto *bidGroup = new QGroupBox(QStringLiteral("选定交易记录交易明细"), this);
    auto *bidLayout = new QHBoxLayout(bidGroup);
    bidLayout->addWidget(m_bidGrid, 1);
    auto *bidButtons = new QVBoxLayout;
    bidButtons->addWidget(m_btnHighestBid);
    bidButtons->addStretch();
    bidLayout->addLayout(bidButtons);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(m_grid);
    split->addWidget(bidGroup);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b :
         {m_btnDetails, m_btnCheck, m_btnGiveUp, m_btnPrintList, m_btnConfirmation, m_btnFeeBill})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // The grid is still empty, so the buttons take the state ResultsStore::buttonsFor gives for
    // SaleType 0.
    updateButtons();
}

ResultsStore::Filter ResultsPage::filter(bool withTexts) const
{
    ResultsStore::Filter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.resType = m_resType->currentIndex();
    f.result = m_result->currentIndex();
    // Without texts, lotText and bidderText keep the defaults of ResultsStore::Filter.
    if (withTexts) {
        f.lotText = m_lot->text();
        f.bidderText = m_bidder->text();
    }
    return f;
}

bool ResultsPage::query()
{
    return runQuery(filter(true));
}

// Whatever is typed in the lot and bidder fields is ignored, and since runQuery stores this
// filter, later feed reloads also leave the texts out until the user queries.
void ResultsPage::openFromNavigation()
{
    runQuery(filter(false));
}

bool ResultsPage::runQuery(const ResultsStore::Filter &f)
{
    // Stored before the load, so a failed load still leaves this filter for the next feed reload.
    m_shown = f;
    const auto q = ResultsStore::listQuery(f);
    // While set, resultChanged returns at once, so row changes signalled by the load do not read
    // bids for a half-filled grid.
    m_loading = true;
    QString error;
    const bool ok = m_grid->load(m_dm, q.sql, q.params, &error);
    m_loading = false;
    if (!ok) {
        // Both grids are cleared, so no bids stay on screen for results that are no longer listed;
        // the buttons keep their state.
        m_grid->clear();
        m_bidGrid->clear();
        MsgBox::error(this, QStringLiteral("读取成交数据发生错误！"));
        return false;
    }
    // A current row left by the load is kept; otherwise the first row becomes current.
    if (!m_grid->isEmpty() && m_grid->currentRow() < 0)
        m_grid->setCurrentRow(0);
    // Called here because the row changes during the load were ignored.
    resultChanged();
    return true;
}

void ResultsPage::resultChanged()
{
    if (m_loading)
        return;
    if (m_grid->isEmpty()) {
        // The buttons keep their state; the bids go with the results.
        m_bidGrid->clear();
        return;
    }
    // The bids belong to the current result's announcement (PubID) and lot (ResID).
    const auto q = ResultsStore::bidsQuery(m_grid->currentValue(QStringLiteral("PubID")).toInt(),
                                           m_grid->currentValue(QStringLiteral("ResID")).toInt());
    m_bidGrid->load(m_dm, q.sql, q.params);
    updateButtons();
}

void ResultsPage::updateButtons()
{
    // An empty grid is treated as SaleType 0, the same state the constructor sets.
    const auto b = ResultsStore::buttonsFor(m_grid->isEmpty() ? 0 : m_grid->currentValue(QStringLiteral("SaleType")).toInt());
    m_btnConfirmation->setEnabled(b.confirmation);
    m_btnCheck->setEnabled(b.check);
    m_btnFeeBill->setEnabled(b.feeBill);
    m_btnGiveUp->setEnabled(b.giveUp);
    // The caption switches between giving up and restoring, following the current row's SaleType.
    m_btnGiveUp->setText(b.giveUpCaption);
}

void ResultsPage::showDetails()
{
    if (m_grid->isEmpty())
        return;
    ShowViewRes(window(), m_dm, m_grid->currentValue(QStringLiteral("ResID")).toInt(),
                m_grid->currentValue(QStringLiteral("PubID")).toInt(),
                m_grid->currentValue(QStringLiteral("PubCode")).toString());
}

void ResultsPage::checkAndCorrect()
{
    if (m_grid->isEmpty())
        return;
    // The reload uses query(), so the text fields as they now stand apply, even when the list was
    // opened from navigation.
    if (ShowSaleCheck(window(), m_dm, m_grid->currentId()))
        query();
}

void ResultsPage::giveUpOrRestore()
{
    if (m_grid->isEmpty())
        return;
    const int id = m_grid->currentId();
    const int saleType = m_grid->currentValue(QStringLiteral("SaleType")).toInt();
    // Only a given-up deal can be restored and only a deal can be given up; any other SaleType
    // returns without a question.
    const bool restoring = saleType == ResultsStore::GivenUp;
    if (!restoring && saleType != ResultsStore::Deal)
        return;
    if (!MsgBox::question(this, restoring ? ResultsStore::restoreQuestion() : ResultsStore::giveUpQuestion()))
        return;
    // Each branch stores the change and returns a Result whose message is shown when it fails.
    const auto r = restoring ? ResultsStore::restore(m_dm, id) : ResultsStore::giveUp(m_dm, id);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // The row shows its new result without a new query.
    m_grid->model()->setValue(m_grid->currentRow(), QStringLiteral("SaleType"),
                              restoring ? ResultsStore::Deal : ResultsStore::GivenUp);
    // Needed because the new SaleType changes the give-up button's caption and which buttons are
    // enabled.
    updateButtons();
}

void ResultsPage::printConfirmation()
{
    if (m_grid->isEmpty()) {
        // Unlike the other actions, printing on an empty list tells the user instead of returning
        // silently.
        MsgBox::warning(this, QStringLiteral("没有可打印的记录！"));
        return;
    }
    ShowSaleEnsure(window(), m_dm, m_grid->currentId(), false);
}

void ResultsPage::printHighestBid()
{
    if (m_grid->isEmpty() || m_bidGrid->isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有可打印的记录！"));
        return;
    }
    // The newest bid, wherever a title click has sorted it.
    int bidId = -1;
    int newest = -1;
    for (int row = 0; row < m_bidGrid->rowCount(); ++row) {
        const int order = m_bidGrid->model()->value(row, QStringLiteral("OcrOrder")).toInt();
        // The bidId test takes the first row whatever its order; after that only a strictly higher
        // OcrOrder wins, so with orders 3, 7, 5 the row with 7 is printed, and of two equal orders
        // the first row seen is kept.
        if (bidId < 0 || order > newest) {
            newest = order;
            bidId = m_bidGrid->model()->value(row, QStringLiteral("ID")).toInt();
        }
    }
    ShowMastPriceEnsure(window(), m_dm, bidId, m_grid->currentValue(QStringLiteral("PubCode")).toString(),
                        m_grid->currentValue(QStringLiteral("ResCode")).toString(), true,
                        m_grid->currentValue(QStringLiteral("ResName")).toString());
}

void ResultsPage::printFeeBill()
{
    // No message on an empty list, unlike the confirmation printout.
    if (m_grid->isEmpty())
        return;
    ShowServerCustEdit(window(), m_dm, m_grid->currentId(), true);
}
