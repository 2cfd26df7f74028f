/*
 * The auction desk page. It lets the clerk choose an announcement, walk its lots, start one, enter
 * paddle and price for each bid, correct bids, and close the lot as a deal or a no-sale. Every
 * action follows the same path: takeFields() copies the editable fields into m_state, an m_state
 * call does the work and returns a message that is empty on success, and any message is shown.
 * refresh() then writes m_state back into the widgets, and publish() writes the display's files. A
 * timer beats the lot lock. A FeedRefresh reloads the lots when other desks change the watched
 * tables. Keys reach the desk through window shortcuts and through an application-wide event
 * filter that is installed only while the page is shown.
 */
#include "bidding/ui/BiddingPage.h"

#include "app/Clock.h"
#include "app/Money.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/TextUtil.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EditableCombo.h"
#include "app/ui/FeedRefresh.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "app/ui/TfrmInputAFloat.h"
#include "app/ui/TfrmPassInput.h"
#include "bidding/DeskNext.h"
#include "bidding/PaddleGridLayout.h"
#include "bidding/ui/Applause.h"
#include "bidding/ui/PaddleGrid.h"
#include "bidding/ui/TfrmAuditTrail.h"
#include "bidding/ui/TfrmCJEnsure.h"
#include "bidding/ui/TfrmSaleDetailedEdit.h"
#include "catalogue/LotCodes.h"
#include "catalogue/ui/TfrmPubSelect.h"
#include "display/DisplayChannel.h"
#include "display/DisplayFeed.h"
#include "display/DisplayWorkFiles.h"
#include "display/ui/TfrmCountdown.h"
#include "display/ui/TfrmModelChooser.h"
#include "display/ui/TfrmSHowModel.h"
#include "documents/DocRecords.h"
#include "documents/ui/TfrmSaleEnsureEdit.h"
#include "documents/ui/TfrmuMastPriceEdit.h"
#include "app/ui/SecondScreen.h"
#include "app/ui/Shell.h"
#include "app/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSqlRecord>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes the font by value, so the caller's font is left as it was. Bold stays on unless asked
// otherwise; every call in this page keeps the default.
QFont enlarged(QFont f, int pointSize, bool bold = true)
{
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// The display toggle's caption, with its key.
QString showCaption(bool open)
{
    return open ? QStringLiteral("隐藏拍卖现场(F11)") : QStringLiteral("显示拍卖现场(F11)");
}

// The lot list's columns over TRes rows. ID is hidden but is the value that selectId() and
// currentId() match on. Money columns are in 万 with four decimals, and the coded columns show a
// caption for the stored code.
QList<GridColumn> lotColumns()
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::number(QStringLiteral("PMSort"), QStringLiteral("交易序号"), QStringLiteral("0")),
            GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码"), 90),
            GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称"), 150),
            GridColumn::coded(QStringLiteral("ResType"), QStringLiteral("拍品类型"), LotCodes::biddingLotTypeCaptions()),
            GridColumn::coded(QStringLiteral("PriceStyle"), QStringLiteral("竞价方式"),
                              {QStringLiteral("总价"), QStringLiteral("单价")}),
            GridColumn::number(QStringLiteral("Qty"), QStringLiteral("数量"), QStringLiteral("0.00")),
            GridColumn::text(QStringLiteral("Unit"), QStringLiteral("单位")),
            GridColumn::number(QStringLiteral("MoneyStart"), QStringLiteral("起始价(万)"), QStringLiteral("0.0000")),
            GridColumn::number(QStringLiteral("MoneyStep"), QStringLiteral("增价幅度(万)"), QStringLiteral("0.0000")),
            GridColumn::coded(QStringLiteral("MoneyUnit"), QStringLiteral("竞价单位"),
                              {QStringLiteral("万元"), QStringLiteral("元")}),
            GridColumn::coded(QStringLiteral("SaleStu"), QStringLiteral("交易状态"), LotCodes::saleStateCaptions())};
}

// Field names and order match the records loadBidGrid builds from m_state's bids. A column renamed
// here must be renamed in that field list too.
QList<GridColumn> bidColumns()
{
    return {GridColumn::hiddenField(QStringLiteral("ID")),
            GridColumn::number(QStringLiteral("OcrOrder"), QStringLiteral("竞价序号"), QStringLiteral("0")),
            GridColumn::number(QStringLiteral("HPCode"), QStringLiteral("竞价牌号"), QStringLiteral("0")),
            GridColumn::number(QStringLiteral("Total"), QStringLiteral("  竟拍总价  (万元)"), QStringLiteral("0.0000")),
            GridColumn::number(QStringLiteral("Price"), QStringLiteral(" 竟拍单价  (万)"), QStringLiteral("0.0000")),
            GridColumn::number(QStringLiteral("OcrTime"), QStringLiteral("竞价时间"), QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            GridColumn::number(QStringLiteral("JPTimes"), QStringLiteral("举牌次数"), QStringLiteral("0")),
            GridColumn::text(QStringLiteral("ZCR"), QStringLiteral("主持人")),
            GridColumn::text(QStringLiteral("JDR"), QStringLiteral("监督人"))};
}

} // namespace

// buildTop() must run before the header grid below, because that grid places the widgets buildTop
// creates. The final refresh() depends on every widget existing and sets the starting states, such
// as the hidden entry panel.
BiddingPage::BiddingPage(TDM &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_state(dm)
{
    setObjectName(QStringLiteral("biddingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    buildTop();
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildLots(), 3);
    leftLayout->addWidget(buildBids(), 2);
    split->addWidget(left);
    split->addWidget(buildPanel());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({700, 500});

    // Three rows of label and field pairs across columns 0 to 5. Only the field columns 1, 3 and 5
    // stretch, so spare width goes to the fields and not to the labels.
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("选择拍卖公告"), this), 0, 0);
    auto *pubRow = new QHBoxLayout;
    pubRow->setSpacing(0);
    pubRow->addWidget(m_pubCode);
    pubRow->addWidget(m_btnPub);
    top->addLayout(pubRow, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("公告主题"), this), 0, 2);
    top->addWidget(m_pubTitle, 0, 3, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("拍卖主持"), this), 1, 0);
    top->addWidget(m_zcr, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("拍卖会主持"), this), 1, 2);
    top->addWidget(m_pmzc, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("监督人"), this), 1, 4);
    top->addWidget(m_jdr, 1, 5);
    top->addWidget(new QLabel(QStringLiteral("监督机构"), this), 2, 0);
    top->addWidget(m_jdjg, 2, 1);
    top->addWidget(new QLabel(QStringLiteral("地点"), this), 2, 2);
    top->addWidget(m_address, 2, 3, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);
    top->setColumnStretch(5, 1);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(buildBottom());

    // The desk's keys work wherever the focus is while the page is shown,
    // also when a closing dialog left the focus outside the page.
    auto shortcut = [this](const QKeySequence &key, void (BiddingPage::*slot)()) {
        // The context object and member-pointer form calls the slot directly on activation.
        // WindowShortcut makes the key work whenever the page's window is active.
        auto *s = new QShortcut(key, this, this, slot);
        s->setContext(Qt::WindowShortcut);
        m_deskKeys << key;
    };
    shortcut(QKeySequence(Qt::Key_F3), &BiddingPage::choosePub);
    shortcut(QKeySequence(Qt::Key_F5), &BiddingPage::startLot);
    shortcut(QKeySequence(Qt::Key_F8), &BiddingPage::nextLot);
    shortcut(QKeySequence(Qt::Key_F9), &BiddingPage::deal);
    shortcut(QKeySequence(Qt::Key_F10), &BiddingPage::noSale);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &BiddingPage::findLot);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &BiddingPage::reauction);
    // The corrections, each with the key its caption shows.
    shortcut(QKeySequence(Qt::Key_F4), &BiddingPage::changeStartPrice);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &BiddingPage::deleteNewest);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E), &BiddingPage::editNewest);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &BiddingPage::clearBids);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &BiddingPage::showAuditTrail);
    shortcut(QKeySequence(Qt::Key_F11), &BiddingPage::toggleDisplay);
    shortcut(QKeySequence(Qt::Key_F12), &BiddingPage::showSummaryOnDisplay);
    // F2 only moves the focus to the lot list; selection is left alone.
    auto *toLots = new QShortcut(QKeySequence(Qt::Key_F2), this);
    toLots->setContext(Qt::WindowShortcut);
    connect(toLots, &QShortcut::activated, this, [this] { m_lotGrid->view()->setFocus(); });
    auto *toPaddle = new QShortcut(QKeySequence(Qt::Key_F6), this);
    toPaddle->setContext(Qt::WindowShortcut);
    connect(toPaddle, &QShortcut::activated, this, &BiddingPage::focusPaddle);
    auto *toPrice = new QShortcut(QKeySequence(Qt::Key_F7), this);
    toPrice->setContext(Qt::WindowShortcut);
    connect(toPrice, &QShortcut::activated, this, [this] {
        m_price->setFocus();
        m_price->selectAll();
    });

    // The live lot stays this desk's while it beats; a desk that took it
    // over ends it here.
    m_lockBeat = new QTimer(this);
    m_lockBeat->setObjectName(QStringLiteral("TimerLotLock"));
    m_lockBeat->setInterval(LotLock::BeatSeconds * 1000);
    connect(m_lockBeat, &QTimer::timeout, this, &BiddingPage::beatLotLock);
    m_lockBeat->start();
    // The auctioneer's board shows this desk's next price while it runs a lot.
    connect(this, &QObject::destroyed, [] { DisplayFeed::instance().setDeskNext(-1, 0); });
    // Other desks' lots, deals and registrations show in the lot list and
    // paddle grid, never under a live lot.
    m_feedRefresh = new FeedRefresh(
        this,
        {QStringLiteral("TRes"), QStringLiteral("TSaleSuccess"), QStringLiteral("TRegisterMain"),
         QStringLiteral("TRegisterResDetail"), QStringLiteral("THP")},
        [this] {
            // No announcement has been chosen yet, so there are no lots to reload.
            if (m_state.pubId() < 0)
                return;
            // The grid is reloaded from TRes only when reloadLots() returns an empty result.
            // Otherwise the grid keeps the rows it shows.
            if (m_state.reloadLots().isEmpty())
                loadLotGrid();
        },
        [this] { return m_state.started(); });
    refresh();
}

// wasLive is read before the beat, so the take-over warning appears only when a lot was running at
// that moment. A TakenByOther result with no live lot passes silently.
void BiddingPage::beatLotLock()
{
    const bool wasLive = m_state.started();
    const LotLock::Beat beat = m_state.beatLock();
    // An outage is no take-over: the lot stays here and the notice goes
    // when a beat gets through again.
    m_outage->setVisible(beat == LotLock::Beat::Unreachable);
    if (beat != LotLock::Beat::TakenByOther || !wasLive)
        return;
    // The page is refreshed before the modal warning, so it already shows the lot as no longer
    // running here while the warning waits.
    refresh();
    MsgBox::warning(this, lotTakenOverText());
}

QString BiddingPage::lotTakenOverText()
{
    return QStringLiteral("本台主持的拍品已被其他台强制接管，本台不能再记录竞价。");
}

// Creates the header widgets only; the constructor places them. The event filter on the read-only
// announcement field lets a double click open the announcement chooser.
void BiddingPage::buildTop()
{
    m_pubCode = new QLineEdit(this);
    m_pubCode->setObjectName(QStringLiteral("edtPubCode"));
    m_pubCode->setReadOnly(true);
    m_pubCode->installEventFilter(this);
    m_btnPub = new QToolButton(this);
    m_btnPub->setObjectName(QStringLiteral("btnPub"));
    m_btnPub->setText(QStringLiteral("…(F3)"));
    m_btnPub->setToolTip(QStringLiteral("选择拍卖公告（F3）"));
    connect(m_btnPub, &QToolButton::clicked, this, &BiddingPage::choosePub);
    m_pubTitle = new QLineEdit(this);
    m_pubTitle->setObjectName(QStringLiteral("edtPubTitle"));
    m_pubTitle->setReadOnly(true);
    // The history combos are editable; choosePub() later fills their lists from BidStore::history
    // while keeping their text.
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        keepTypedText(c);
        return c;
    };
    m_zcr = combo("cmbZCR");
    m_pmzc = combo("cmbPMZC");
    m_jdr = combo("cmbJDR");
    m_jdjg = combo("cmbJDJG");
    m_address = combo("cmbAddress");
}

// Enter or activation on a row starts that lot through startLot(). Row changes reach m_state
// through lotRowChanged().
QWidget *BiddingPage::buildLots()
{
    auto *box = new QGroupBox(QStringLiteral("选定公告对应的可交易资源（F2）"), this);
    auto *v = new QVBoxLayout(box);
    m_lotGrid = new ListGrid(box);
    m_lotGrid->setObjectName(QStringLiteral("lotGrid"));
    m_lotGrid->setColumns(lotColumns());
    // The list stays in sale order: the desk walks it from top to bottom.
    m_lotGrid->setSortable(false);
    m_lotGrid->setEnterActivates(true);
    connect(m_lotGrid, &ListGrid::currentRowChanged, this, &BiddingPage::lotRowChanged);
    connect(m_lotGrid, &ListGrid::activated, this, &BiddingPage::startLot);
    auto *h = new QHBoxLayout;
    h->addWidget(m_lotGrid, 1);
    auto *buttons = new QVBoxLayout;
    // Each caption shows the key that the constructor binds to the same slot, so button and key
    // run the same guards.
    m_btnStartPrice = namedButton(QStringLiteral("修改起拍价格(F4)"), "btnStartPrice", box);
    m_btnReauction = namedButton(QStringLiteral("重拍(Ctrl+R)"), "btnReauction", box);
    m_btnFind = namedButton(QStringLiteral("查找(Ctrl+F)"), "btnFind", box);
    m_btnNext = namedButton(QStringLiteral("下一条(F8)"), "btnNext", box);
    for (QPushButton *b : {m_btnStartPrice, m_btnReauction, m_btnFind, m_btnNext})
        buttons->addWidget(b);
    buttons->addStretch();
    h->addLayout(buttons);
    v->addLayout(h, 1);
    connect(m_btnStartPrice, &QPushButton::clicked, this, &BiddingPage::changeStartPrice);
    connect(m_btnReauction, &QPushButton::clicked, this, &BiddingPage::reauction);
    connect(m_btnFind, &QPushButton::clicked, this, &BiddingPage::findLot);
    connect(m_btnNext, &QPushButton::clicked, this, &BiddingPage::nextLot);

    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextFormat(Qt::PlainText); // carries the announcement's number as entered
    // Read on every publish(), so ticking it changes what the next display write carries.
    m_showTotal = new QCheckBox(QStringLiteral("启动交易显示起拍价到总价（含外汇总价）"), box);
    m_showTotal->setObjectName(QStringLiteral("chkShowTotal"));
    m_showTotal->setChecked(true);
    m_progress = new QLabel(box);
    m_progress->setObjectName(QStringLiteral("lblProgress"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_showTotal);
    v->addLayout(statusRow);
    // Shown while the database server cannot be reached; the live lot stays.
    m_outage = new QLabel(TDM::connectionLostText(), box);
    m_outage->setObjectName(QStringLiteral("lblOutage"));
    m_outage->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    m_outage->setVisible(false);
    v->addWidget(m_outage);
    auto *startRow = new QHBoxLayout;
    // refresh() hides this button while a lot is live, and startLot() checks that visibility.
    m_btnStart = namedButton(QStringLiteral("启动交易(F5)"), "btnStart", box);
    m_btnStart->setFont(enlarged(font(), 16));
    m_btnStart->setMinimumHeight(44);
    connect(m_btnStart, &QPushButton::clicked, this, &BiddingPage::startLot);
    startRow->addWidget(m_btnStart, 1);
    startRow->addWidget(m_progress, 1);
    v->addLayout(startRow);
    return box;
}

// The whole panel is visible only while a lot is started, as refresh() sets it. Its fields feed
// m_state through takeFields() and the handlers below.
QWidget *BiddingPage::buildPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("biddingPanel"));
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(0, 0, 0, 0);

    auto *rules = new QGridLayout;
    m_increment = new QLineEdit(m_panel);
    m_increment->setObjectName(QStringLiteral("edtIncrement"));
    // Up to seven integer digits and an optional point with up to two decimals. Empty text also
    // passes. For example, 1234567.89 is accepted and 12.345 is refused at the third decimal.
    m_increment->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}(\\.[0-9]{0,2})?")), m_increment));
    m_incrementUnit = new QLabel(m_panel);
    m_btnReduce = namedButton(QStringLiteral("减价"), "btnReduce", m_panel);
    m_use2580 = new QCheckBox(QStringLiteral("2580增价模式"), m_panel);
    m_use2580->setObjectName(QStringLiteral("chk2580"));
    m_use2580->setChecked(true);
    m_use2580->setToolTip(QStringLiteral("选中此项，增价自动按2580模式 比如 5200 5500 5800 6000 类推"));
    m_unit = new QComboBox(m_panel);
    m_unit->setObjectName(QStringLiteral("cmbUnit"));
    m_unit->addItems(Increment::unitCaptions());
    m_ladder = new QComboBox(m_panel);
    m_ladder->setObjectName(QStringLiteral("cmbLadder"));
    m_ladder->setToolTip(QStringLiteral("在基本信息-分段动态竞价阶梯模板 中设置"));
    rules->addWidget(new QLabel(QStringLiteral("增价幅度"), m_panel), 0, 0);
    rules->addWidget(m_increment, 0, 1);
    rules->addWidget(m_incrementUnit, 0, 2);
    rules->addWidget(m_btnReduce, 0, 3);
    rules->addWidget(m_use2580, 1, 0, 1, 2);
    rules->addWidget(m_unit, 1, 2, 1, 2);
    rules->addWidget(new QLabel(QStringLiteral("动态竞价规则"), m_panel), 2, 0);
    rules->addWidget(m_ladder, 2, 1, 1, 3);
    v->addLayout(rules);
    connect(m_btnReduce, &QPushButton::clicked, this, &BiddingPage::reduce);
    // textEdited fires only on the user's typing, so refresh() writing the field back from m_state
    // does not feed it in again.
    connect(m_increment, &QLineEdit::textEdited, this, [this](const QString &t) { m_state.setIncrementText(t); });
    // toggled also fires when refresh() sets the box from m_state to a different value. m_syncing
    // silences the display update only during loadLotGrid.
    connect(m_use2580, &QCheckBox::toggled, this, [this](bool on) {
        m_state.setUse2580(on);
        // The display's increment reads "2、5、8 " or the step.
        if (m_state.started() && !m_syncing)
            publish(DisplayEvent::BidRefresh);
    });
    // activated fires only on the user's choice, not on refresh()'s setCurrentIndex, so the state
    // is not written back to itself.
    connect(m_unit, &QComboBox::activated, this, [this](int i) { m_state.setUnit(i); });
    // m_state may settle on another choice than the one picked, so the box is set back to what the
    // state holds.
    connect(m_ladder, &QComboBox::activated, this, [this](int i) {
        m_state.chooseLadder(i);
        m_ladder->setCurrentIndex(m_state.ladderChoice());
    });

    // The entry block, in large type: the clerk reads it from a distance.
    auto *entry = new QGridLayout;
    const QFont big = enlarged(font(), 26);
    // The filter goes on both the combo and its line edit, because key presses land on the line
    // edit while the clerk types.
    m_paddle = new QComboBox(m_panel);
    m_paddle->setObjectName(QStringLiteral("cmbPaddle"));
    m_paddle->setEditable(true);
    keepTypedText(m_paddle);
    m_paddle->setFont(big);
    m_paddle->setMinimumWidth(150);
    m_paddle->installEventFilter(this);
    m_paddle->lineEdit()->installEventFilter(this);
    m_price = new QLineEdit(m_panel);
    m_price->setObjectName(QStringLiteral("edtPrice"));
    m_price->setFont(big);
    m_price->installEventFilter(this);
    m_priceUnit = new QLabel(m_panel);
    m_priceUnit->setFont(enlarged(font(), 14));
    m_btnPlus = namedButton(QStringLiteral("+"), "btnPlus", m_panel);
    m_btnPlus->setToolTip(QStringLiteral("增价一个增价幅度量"));
    m_btnMinus = namedButton(QStringLiteral("-"), "btnMinus", m_panel);
    m_btnMinus->setToolTip(QStringLiteral("减少一个增价幅度量"));
    m_btnConfirm = namedButton(QStringLiteral("确认(Enter)"), "btnConfirm", m_panel);
    m_btnConfirm->setFont(enlarged(font(), 16));
    // Read-only with no focus, so Tab skips it; refresh() fills it from m_state's next price.
    m_nextPrice = new QLineEdit(m_panel);
    m_nextPrice->setObjectName(QStringLiteral("edtNextPrice"));
    m_nextPrice->setReadOnly(true);
    m_nextPrice->setFocusPolicy(Qt::NoFocus);
    m_nextPrice->setFont(enlarged(font(), 16));
    m_btnUpdatePaddle = namedButton(QStringLiteral("更新号牌"), "btnUpdatePaddle", m_panel);
    auto *who = new QLabel(QStringLiteral("举牌人(F6)"), m_panel);
    who->setFont(enlarged(font(), 14));
    auto *no = new QLabel(QStringLiteral("号"), m_panel);
    no->setFont(enlarged(font(), 14));
    auto *at = new QLabel(QStringLiteral("举牌价(F7)"), m_panel);
    at->setFont(enlarged(font(), 14));
    entry->addWidget(who, 0, 0);
    entry->addWidget(m_paddle, 0, 1);
    entry->addWidget(no, 0, 2);
    entry->addWidget(m_btnUpdatePaddle, 0, 3);
    entry->addWidget(at, 1, 0);
    entry->addWidget(m_price, 1, 1);
    entry->addWidget(m_priceUnit, 1, 2);
    auto *pm = new QHBoxLayout;
    pm->addWidget(m_btnPlus);
    pm->addWidget(m_btnMinus);
    entry->addLayout(pm, 1, 3);
    entry->addWidget(new QLabel(QStringLiteral("下一价位"), m_panel), 2, 0);
    entry->addWidget(m_nextPrice, 2, 1);
    entry->addWidget(m_btnConfirm, 2, 2, 1, 2);
    v->addLayout(entry);
    connect(m_btnPlus, &QPushButton::clicked, this, &BiddingPage::plus);
    connect(m_btnMinus, &QPushButton::clicked, this, &BiddingPage::minus);
    connect(m_btnConfirm, &QPushButton::clicked, this, &BiddingPage::confirmBid);
    connect(m_btnUpdatePaddle, &QPushButton::clicked, this, &BiddingPage::updatePaddle);

    m_paddleGrid = new PaddleGrid(m_panel);
    v->addWidget(m_paddleGrid, 1);
    // takeFields() runs first, so a price or increment typed but not yet taken survives refresh()
    // rewriting the fields. The focus jumps to the price only while a lot is started.
    connect(m_paddleGrid, &PaddleGrid::paddleChosen, this, [this](int hp) {
        takeFields();
        m_state.paddleClicked(hp);
        refresh();
        if (m_state.started()) {
            m_price->setFocus();
            m_price->selectAll();
        }
    });
    return m_panel;
}

// refresh() shows the correction buttons only when m_state's bidButtonsVisible() allows it. The
// audit button sits outside that group and is enabled whenever a lot is current.
QWidget *BiddingPage::buildBids()
{
    m_bidBox = new QGroupBox(QStringLiteral("交易明细"), this);
    m_bidBox->setObjectName(QStringLiteral("grpBids"));
    auto *v = new QVBoxLayout(m_bidBox);
    m_bidGrid = new ListGrid(m_bidBox);
    m_bidGrid->setObjectName(QStringLiteral("bidGrid"));
    m_bidGrid->setColumns(bidColumns());
    m_bidGrid->setSortable(false);
    v->addWidget(m_bidGrid, 1);
    m_bidButtons = new QWidget(m_bidBox);
    auto *h = new QHBoxLayout(m_bidButtons);
    h->setContentsMargins(0, 0, 0, 0);
    m_btnDelete = namedButton(QStringLiteral("删除最新(Ctrl+D)"), "btnDeleteNewest", m_bidButtons);
    m_btnEdit = namedButton(QStringLiteral("修改(Ctrl+E)"), "btnEditNewest", m_bidButtons);
    m_btnSync = namedButton(QStringLiteral("最新价格同步"), "btnSync", m_bidButtons);
    m_btnClear = namedButton(QStringLiteral("清除明细(Ctrl+L)"), "btnClear", m_bidButtons);
    for (QPushButton *b : {m_btnDelete, m_btnEdit, m_btnSync, m_btnClear})
        h->addWidget(b);
    h->addStretch();
    // The lot's trail stays readable whatever the lot's state, so its button
    // is not among those shown only while the lot is on sale.
    m_btnAudit = namedButton(QStringLiteral("操作记录(Ctrl+T)"), "btnAudit", m_bidBox);
    m_btnAudit->setToolTip(QStringLiteral("查看本拍品的报价修改、删除、成交等操作记录"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_bidButtons);
    row->addStretch(1);
    row->addWidget(m_btnAudit);
    v->addLayout(row);
    connect(m_btnDelete, &QPushButton::clicked, this, &BiddingPage::deleteNewest);
    connect(m_btnEdit, &QPushButton::clicked, this, &BiddingPage::editNewest);
    connect(m_btnSync, &QPushButton::clicked, this, &BiddingPage::syncPrice);
    connect(m_btnClear, &QPushButton::clicked, this, &BiddingPage::clearBids);
    connect(m_btnAudit, &QPushButton::clicked, this, &BiddingPage::showAuditTrail);
    return m_bidBox;
}

// The deal and no-sale buttons get their enabled state in refresh(); the deal() and noSale() slots
// check it again, so their keys obey the same rule.
QWidget *BiddingPage::buildBottom()
{
    auto *bar = new QWidget(this);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    m_btnDeal = namedButton(QStringLiteral("成交(F9)"), "btnDeal", bar);
    m_btnNoSale = namedButton(QStringLiteral("无人应价/未达保留价(F10)"), "btnNoSale", bar);
    m_btnKeyInfo = namedButton(QStringLiteral("其他拍品关键信息"), "btnKeyInfo", bar);
    m_btnPrint = namedButton(QStringLiteral("打印/其他扩展"), "btnPrint", bar);
    m_btnSummary = namedButton(QStringLiteral("显示拍卖成果汇总表(F12)"), "btnSummary", bar);
    m_btnShow = namedButton(showCaption(false), "btnShow", bar);
    for (QPushButton *b : {m_btnDeal, m_btnNoSale})
        b->setFont(enlarged(font(), 14));
    connect(m_btnKeyInfo, &QPushButton::clicked, this, [this] {
        // The desk view is handed over as a function, so ShowModelChooser reads the current
        // announcement and lot at the moment it calls it.
        ShowModelChooser(this, m_dm, [this] {
            TfrmModelChooser::DeskView v;
            v.pubId = m_state.pubId();
            // With no current lot, lotId and pmSort keep DeskView's own defaults.
            if (const SaleLot *lot = m_state.currentLot()) {
                v.lotId = lot->id;
                v.pmSort = lot->pmSort;
            }
            v.lotCount = int(m_state.lots().size());
            return v;
        });
    });
    auto *menu = new QMenu(m_btnPrint);
    menu->setObjectName(QStringLiteral("menuPrint"));
    // Refuses in turn when there is no lot, when the lot is not Sold, and when its deal record
    // cannot be found.
    connect(menu->addAction(QStringLiteral("打印成交确认书")), &QAction::triggered, this, [this] {
        const SaleLot *lot = m_state.currentLot();
        if (!lot) {
            MsgBox::warning(this, QStringLiteral("没有可打印的记录！"));
            return;
        }
        if (lot->saleStu != LotCodes::Sold) {
            MsgBox::warning(this, QStringLiteral("选定的拍品不是已成交状态！"));
            return;
        }
        QString error;
        const std::optional<int> dealId = DocRecords::dealOfLot(m_dm, lot->id, &error);
        if (!dealId) {
            // No id with an empty error means the deal row does not exist. A non-empty error means
            // the read itself failed.
            MsgBox::warning(this, error.isEmpty() ? QStringLiteral("选定的拍品的成交记录不存在！")
                                                  : DocRecords::readErrorText());
            return;
        }
        ShowSaleEnsure(this, m_dm, *dealId, true);
    });
    // bids().first() is the newest bid, the same one that editNewest() and deal() treat as newest.
    connect(menu->addAction(QStringLiteral("打印最高报价确认书")), &QAction::triggered, this, [this] {
        const SaleLot *lot = m_state.currentLot();
        if (m_state.pubId() < 0)
            MsgBox::warning(this, QStringLiteral("您没有选择用于交易的公告！"));
        else if (!lot)
            MsgBox::warning(this, QStringLiteral("没有交易的拍品！"));
        else if (m_state.bids().isEmpty())
            MsgBox::warning(this, QStringLiteral("还没有竟价记录！"));
        else
            ShowMastPriceEnsure(this, m_dm, m_state.bids().first().id, m_state.pubCode(), lot->resCode, true,
                                lot->resName);
    });
    menu->addSeparator();
    // Checkable so its check mark can follow the countdown's state, which toggleCountdown() sets.
    m_actCountdown = menu->addAction(QStringLiteral("启用/停用倒计时"));
    m_actCountdown->setCheckable(true);
    connect(m_actCountdown, &QAction::triggered, this, &BiddingPage::toggleCountdown);
    connect(menu->addAction(QStringLiteral("投影界面抓图")), &QAction::triggered, this, &BiddingPage::captureDisplay);
    m_btnPrint->setMenu(menu);
    // toggleDisplay() pops this menu just under the show button when no display is open.
    m_showMenu = new QMenu(m_btnShow);
    m_showMenu->setObjectName(QStringLiteral("menuShow"));
    connect(m_showMenu->addAction(QStringLiteral("显示为本地小窗口")), &QAction::triggered, this,
            [this] { openDisplay(false); });
    connect(m_showMenu->addAction(QStringLiteral("显示到2号大屏幕(投影)")), &QAction::triggered, this,
            [this] { openDisplay(true); });
    connect(m_btnShow, &QPushButton::clicked, this, &BiddingPage::toggleDisplay);
    connect(m_btnSummary, &QPushButton::clicked, this, &BiddingPage::showSummaryOnDisplay);
    for (QPushButton *b : {m_btnDeal, m_btnNoSale, m_btnKeyInfo, m_btnPrint, m_btnSummary, m_btnShow})
        h->addWidget(b);
    h->addStretch();
    connect(m_btnDeal, &QPushButton::clicked, this, &BiddingPage::deal);
    connect(m_btnNoSale, &QPushButton::clicked, this, &BiddingPage::noSale);
    return bar;
}

// Read fresh from the combos' current text, typed or picked, each time a lot starts or a bid is
// recorded.
DeskPeople BiddingPage::people() const
{
    return {m_zcr->currentText(), m_pmzc->currentText(), m_jdr->currentText(), m_jdjg->currentText(),
            m_address->currentText()};
}

// Must precede any m_state action. refresh() writes m_state back into these fields, so an action
// that skipped this step would lose what was typed since the last refresh.
void BiddingPage::takeFields()
{
    m_state.setPaddleText(m_paddle->currentText());
    m_state.setPriceText(m_price->text());
    m_state.setIncrementText(m_increment->text());
    m_state.setUse2580(m_use2580->isChecked());
}

// A refusal from chooseAnnouncement leaves the header and the lists as they were.
void BiddingPage::choosePub()
{
    const std::optional<PubChoice> pub = SelectPub(this, m_dm);
    if (!pub)
        return;
    const QString msg = m_state.chooseAnnouncement(pub->id, pub->pubCode, pub->pubTitle);
    if (!msg.isEmpty()) {
        MsgBox::error(this, msg);
        return;
    }
    m_pubCode->setText(pub->pubCode);
    m_pubTitle->setText(pub->pubTitle);
    // The sale address is set before the loop, so the loop's preserved text for the address box is
    // this address.
    m_address->setEditText(BidStore::saleAddress(m_dm, pub->id));
    const QList<QPair<QComboBox *, QString>> histories = {{m_zcr, QStringLiteral("ZCR")},
                                                          {m_pmzc, QStringLiteral("PMZC")},
                                                          {m_jdr, QStringLiteral("JDR")},
                                                          {m_jdjg, QStringLiteral("JDJG")},
                                                          {m_address, QStringLiteral("PMAddress")}};
    // Each list is rebuilt from history, and the text the box held before is put back, since
    // clear() would otherwise wipe it.
    for (const auto &[box, column] : histories) {
        const QString typed = box->currentText();
        box->clear();
        box->addItems(BidStore::history(m_dm, column));
        box->setEditText(typed);
    }
    // A new announcement brings its own ladder choices and starts at the first one.
    m_ladder->clear();
    m_ladder->addItems(m_state.ladderChoices());
    m_ladder->setCurrentIndex(0);
    loadLotGrid();
    // Deferred focus, because SelectPub's dialog has just closed.
    focusLater(m_lotGrid->view());
}

void BiddingPage::focusPaddle()
{
    m_paddle->setFocus();
    m_paddle->lineEdit()->selectAll();
}

// Focus is set now and again after the event loop runs, after the closing dialog has handed focus
// back. The single-shot is tied to w, so it is dropped if w goes away first.
void BiddingPage::focusLater(QWidget *w)
{
    // A dialog that just closed hands the focus back once the event loop
    // runs; this comes after it.
    w->setFocus();
    QTimer::singleShot(0, w, [w] {
        w->window()->activateWindow();
        w->setFocus();
    });
}

// m_syncing keeps the row changes caused by the load and by selectId away from m_state's lot
// selection. The current lot is then reselected by id. A failed read still refreshes the page.
void BiddingPage::loadLotGrid()
{
    m_syncing = true;
    QString error;
    if (!m_lotGrid->load(m_dm, QStringLiteral("select * from TRes where PubID=? order by PMSort, ID"), {m_state.pubId()},
                         &error))
        MsgBox::error(this, DeskState::msgReadFailed());
    if (const SaleLot *l = m_state.currentLot())
        m_lotGrid->selectId(l->id);
    m_syncing = false;
    refresh();
}

// Matches by id rather than by row, so the grid and m_state's lot list need not share an order. An
// id that m_state does not hold leaves its selection as it was.
void BiddingPage::lotRowChanged()
{
    if (m_syncing)
        return;
    const int id = m_lotGrid->currentId();
    for (int i = 0; i < m_state.lots().size(); ++i) {
        if (m_state.lots().at(i).id == id) {
            m_state.selectLot(i);
            break;
        }
    }
    refresh();
}

// The one place where m_state is pushed into the widgets. Texts are written only when they differ,
// so a field's cursor and selection are not reset on every refresh.
void BiddingPage::refresh()
{
    const SaleLot *lot = m_state.currentLot();
    const bool started = m_state.started();
    // Only the plain start caption gets its key appended; any other caption from m_state is shown
    // as it stands.
    m_btnStart->setText(m_state.startCaption() == QStringLiteral("启动交易") ? QStringLiteral("启动交易(F5)")
                                                                            : m_state.startCaption());
    m_btnStart->setEnabled(m_state.startEnabled() && lot);
    m_btnStart->setVisible(!started);
    m_btnReauction->setEnabled(m_state.canReauction() && !started);
    m_btnStartPrice->setEnabled(m_state.canChangeStartPrice() && !started);
    m_btnFind->setEnabled(!m_state.lots().isEmpty());
    m_btnNext->setEnabled(!m_state.lots().isEmpty());
    m_status->setText(m_state.statusText());
    m_panel->setVisible(started);
    m_bidButtons->setVisible(m_state.bidButtonsVisible());
    m_btnDeal->setEnabled(m_state.dealEnabled());
    m_btnNoSale->setEnabled(m_state.noSaleEnabled());
    // Reducing needs the system parameter canUseDec, a live lot and at least one bid.
    m_btnReduce->setEnabled(Para().canUseDec && started && !m_state.bids().isEmpty());
    m_btnAudit->setEnabled(lot != nullptr);
    m_incrementUnit->setText(m_state.unitLabel());
    m_priceUnit->setText(m_state.unitLabel());
    if (m_increment->text() != m_state.incrementText())
        m_increment->setText(m_state.incrementText());
    m_nextPrice->setText(m_state.nextPriceText());
    const std::optional<DeskNext::Offer> offer = DeskNext::offered(m_state);
    DisplayFeed::instance().setDeskNext(offer ? offer->lotId : -1, offer ? offer->price : 0);
    if (m_price->text() != m_state.priceText())
        m_price->setText(m_state.priceText());
    m_unit->setCurrentIndex(m_state.unit());
    m_use2580->setChecked(m_state.use2580());
    // A ladder the desk switched off (chosen on a lot of the other bidding unit) reads "不采用".
    if (m_ladder->currentIndex() != m_state.ladderChoice() && m_state.ladderChoice() < m_ladder->count())
        m_ladder->setCurrentIndex(m_state.ladderChoice());
    // The paddle list and grid follow the lot.
    QList<int> shown;
    // The list is rebuilt only when its items, read as numbers, differ from the registered
    // paddles. For example, a box showing 3 and 7 with 3, 7 and 12 registered is cleared, refilled
    // with all three, and the grid gets the same list. The typed paddle text is kept across the
    // rebuild.
    for (int i = 0; i < m_paddle->count(); ++i)
        shown << m_paddle->itemText(i).toInt();
    if (shown != m_state.registeredPaddles()) {
        const QString typed = m_state.paddleText();
        m_paddle->clear();
        for (int hp : m_state.registeredPaddles())
            m_paddle->addItem(QString::number(hp));
        m_paddleGrid->setPaddles(m_state.registeredPaddles());
        m_paddle->setEditText(typed);
    }
    if (m_paddle->currentText() != m_state.paddleText())
        m_paddle->setEditText(m_state.paddleText());
    loadBidGrid();
    showProgress();
}

// With no current lot the records stay empty and the grid is cleared.
void BiddingPage::loadBidGrid()
{
    // The desk already holds the lot's bids as stored; a second read of a
    // long lot would cost more than the bid itself.
    static const QStringList fields = {QStringLiteral("ID"),      QStringLiteral("OcrOrder"),
                                       QStringLiteral("HPCode"),  QStringLiteral("Total"),
                                       QStringLiteral("Price"),   QStringLiteral("OcrTime"),
                                       QStringLiteral("JPTimes"), QStringLiteral("ZCR"),
                                       QStringLiteral("JDR")};
    QList<QSqlRecord> rows;
    if (m_state.currentLot()) {
        rows.reserve(m_state.bids().size());
        for (const Bid &b : m_state.bids())
            rows << RecordTableModel::makeRecord(fields, {b.id, b.ocrOrder, b.hpCode, b.total, b.price, b.ocrTime,
                                                          b.jpTimes, b.zcr, b.jdr});
    }
    m_bidGrid->model()->setRecords(rows);
    // Row 0 holds the newest bid, since bids() lists the newest first.
    if (!rows.isEmpty())
        m_bidGrid->setCurrentRow(0);
}

// With 12 of 40 lots closed and an estimate of 15:30, the label reads "进度：已结束 12/40 宗，预计 15:30
// 全部结束". With 40 of 40 closed and no estimate, it ends "，全部结束". No progress clears the label.
void BiddingPage::showProgress()
{
    const std::optional<BidStore::Progress> p = m_state.progress(Clock::now());
    if (!p) {
        m_progress->clear();
        return;
    }
    QString text = QStringLiteral("进度：已结束 %1/%2 宗").arg(p->closed).arg(p->total);
    if (p->estimatedFinish)
        text += QStringLiteral("，预计 %1 全部结束").arg(p->estimatedFinish->toString(QStringLiteral("HH:mm")));
    else if (p->total > 0 && p->closed >= p->total)
        text += QStringLiteral("，全部结束");
    m_progress->setText(text);
}

// The grid side comes from the paddle count; for example, 10 paddles give k = 4, a 4 × 4 grid.
void BiddingPage::ResetGrid()
{
    m_paddleGrid->ResetGrid(PaddleGridLayout::side(int(m_state.registeredPaddles().size())));
}

// A live lot hides the start button, so F5 does nothing while bidding.
void BiddingPage::startLot()
{
    if (!m_btnStart->isVisible() && m_state.started())
        return;
    if (m_state.pubId() >= 0 && m_state.currentLot() && !m_state.startEnabled())
        return; // the button acts only while it reads "启动交易"
    takeFields();
    QString msg = m_state.startLot(people());
    // Only a lot held by another desk offers the take-over. It still needs the clerk's yes and the
    // manager password, and any message from takeOverLot ends the start like any other refusal.
    if (!msg.isEmpty() && m_state.lotHeldElsewhere()) {
        // "强制接管": only with the manager password.
        if (!MsgBox::question(this, msg + QStringLiteral("\n\n是否强制接管该拍品？")))
            return;
        if (!demandManagerPassword(this))
            return;
        msg = m_state.takeOverLot(people());
    }
    if (!msg.isEmpty()) {
        MsgBox::warning(this, msg);
        return;
    }
    // refresh() comes before the display write, so the panel is shown with the started lot by the
    // time the display hears of it.
    refresh();
    publish(DisplayEvent::StartLot);
    focusPaddle();
}

void BiddingPage::confirmBid()
{
    if (!m_state.started())
        return;
    takeFields();
    const QString msg = m_state.recordBid(people());
    // Set from every outcome, so a stored bid or any other refusal hides the outage notice again.
    m_outage->setVisible(msg == BidStore::bidNotStoredOutageText());
    if (!msg.isEmpty()) {
        MsgBox::warning(this, msg);
        refresh();
        // Paddle problems send the clerk back to the paddle; every other refusal sends them back
        // to the price.
        if (msg == DeskState::msgNotRegistered() || msg == DeskState::msgNotInPool())
            focusLater(m_paddle);
        else
            focusLater(m_price);
        return;
    }
    refresh();
    publish(DisplayEvent::BidRefresh);
    focusPaddle();
}

// plus() and minus() only change the price in m_state; nothing is stored or published until the
// bid is confirmed.
void BiddingPage::plus()
{
    if (!m_state.started())
        return;
    takeFields();
    m_state.plus();
    refresh();
}

void BiddingPage::minus()
{
    if (!m_state.started())
        return;
    takeFields();
    m_state.minus();
    refresh();
}

// The check on the button's enabled state makes the key path obey refresh()'s rule. A false result
// from reduce() means nothing changed, so there is no refresh and no display write.
void BiddingPage::reduce()
{
    if (!m_btnReduce->isEnabled())
        return;
    takeFields();
    if (!m_state.reduce())
        return;
    refresh();
    publish(DisplayEvent::Reduce);
}

// An empty question means there is nothing to delete. The page refreshes whatever the outcome, but
// the display hears only of a deletion that succeeded.
void BiddingPage::deleteNewest()
{
    if (!m_state.bidButtonsVisible())
        return; // the key does what the hidden button would not
    const QString question = m_state.deleteQuestion();
    if (question.isEmpty() || !MsgBox::question(this, question))
        return;
    takeFields();
    const QString msg = m_state.deleteNewest();
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    refresh();
    if (msg.isEmpty())
        publish(DisplayEvent::BidRefresh);
    backToEntry();
}

// The dialog is seeded with the newest bid and the lot's quantity. Its three results replace that
// bid only if editNewest returns no message.
void BiddingPage::editNewest()
{
    const SaleLot *lot = m_state.currentLot();
    if (!lot || m_state.bids().isEmpty() || !m_state.bidButtonsVisible())
        return;
    const Bid &b = m_state.bids().first();
    TfrmSaleDetailedEdit dlg(b.hpCode, b.total, b.price, lot->qty, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    takeFields();
    const QString msg = m_state.editNewest(dlg.hpCode(), dlg.total(), dlg.price());
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    refresh();
    if (msg.isEmpty())
        publish(DisplayEvent::BidRefresh);
    backToEntry();
}

// refresh() and publish() run whatever syncLatest returned.
void BiddingPage::syncPrice()
{
    if (const QString msg = m_state.syncLatest(); !msg.isEmpty())
        MsgBox::warning(this, msg);
    refresh();
    publish(DisplayEvent::BidRefresh);
}

// Needs at least one bid, visible correction buttons and the clerk's yes before anything is
// cleared.
void BiddingPage::clearBids()
{
    if (m_state.bids().isEmpty() || !m_state.bidButtonsVisible()
        || !MsgBox::question(this, QStringLiteral("您确认清除本拍品的交易明细记录吗？")))
        return;
    takeFields();
    const QString msg = m_state.clearBids();
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    refresh();
    if (msg.isEmpty())
        publish(DisplayEvent::BidRefresh);
    backToEntry();
}

// The paddle is the entry point while a lot is live; otherwise the focus goes back to the lot
// list.
void BiddingPage::backToEntry()
{
    focusLater(m_state.started() ? static_cast<QWidget *>(m_paddle) : m_lotGrid->view());
}

void BiddingPage::updatePaddle()
{
    takeFields();
    const QString msg = m_state.updatePaddle();
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    refresh();
}

// The steps run in a fixed order: precheck, then the confirmation dialog seeded with the newest
// bid's paddle, then the paddle rule for the paddle confirmed, then the optional reserve question,
// and only then finishDeal. Any refusal before finishDeal changes nothing.
void BiddingPage::deal()
{
    if (!m_btnDeal->isEnabled())
        return;
    takeFields();
    const QString pre = m_state.dealPrecheck();
    if (!pre.isEmpty()) {
        MsgBox::warning(this, pre);
        return;
    }
    const std::optional<int> hp = ConfirmDeal(this, m_state.bids().first().hpCode);
    if (!hp)
        return;
    const QString paddleRule = m_state.dealPaddleCheck(*hp);
    if (!paddleRule.isEmpty()) {
        MsgBox::warning(this, paddleRule);
        return;
    }
    // No question from reserveQuestion means the reserve needs no confirmation.
    if (const std::optional<QString> q = m_state.reserveQuestion(); q && !MsgBox::question(this, *q))
        return;
    const QString msg = m_state.finishDeal(*hp);
    if (!msg.isEmpty()) {
        MsgBox::error(this, msg);
        refresh();
        return;
    }
    // Applause only when the display write succeeded and m_state wants it. The lot list is then
    // reloaded to show the lot's new state.
    if (publish(DisplayEvent::Deal) && m_state.applauseWanted())
        Applause::play();
    loadLotGrid();
    focusLater(m_lotGrid->view());
}

// On success the display hears of the no-sale before the list is reloaded.
void BiddingPage::noSale()
{
    if (!m_btnNoSale->isEnabled() || !MsgBox::question(this, m_state.noSaleQuestion()))
        return;
    const QString msg = m_state.finishNoSale();
    if (!msg.isEmpty()) {
        MsgBox::error(this, msg);
        refresh();
        return;
    }
    publish(DisplayEvent::NoSale);
    loadLotGrid();
    focusLater(m_lotGrid->view());
}

// The list is reloaded even after a refusal, so it shows what is stored.
void BiddingPage::reauction()
{
    if (!m_state.canReauction() || !MsgBox::question(this, m_state.reauctionQuestion()))
        return;
    const QString msg = m_state.reauction();
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    loadLotGrid();
    focusLater(m_lotGrid->view());
}

// Only for a current lot whose start price may change, and never while a lot is live.
void BiddingPage::changeStartPrice()
{
    const SaleLot *lot = m_state.currentLot();
    if (!lot || !m_state.canChangeStartPrice() || m_state.started())
        return;
    const std::optional<double> v = InputAFloat(
        this, QStringLiteral("请输入新的起拍价格(以万为单位，如果是千，则为小数 比如 0.5000为五千)："),
        QStringLiteral("999999.9999"), lot->moneyStart);
    if (!v)
        return;
    const QString msg = m_state.changeStartPrice(*v);
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
    loadLotGrid();
    focusLater(m_lotGrid->view());
}

void BiddingPage::findLot()
{
    if (m_state.lots().isEmpty())
        return;
    bool ok = false;
    const QString code = MsgBox::getText(this, QStringLiteral("请输入查找的拍品编号："),
                                         QStringLiteral("请输入查找的拍品编号："), QStringLiteral("000"), &ok);
    // "000" is the dialog's preset, so leaving it unchanged counts the same as cancelling.
    if (!ok || code.isEmpty() || code == QStringLiteral("000"))
        return;
    const int index = m_state.findLot(code);
    if (index >= 0)
        m_lotGrid->selectId(m_state.lots().at(index).id);
    // Otherwise the lot that was current stays.
    focusLater(m_lotGrid->view());
}

// At the last lot nothing happens. Selecting the row by id lets m_state follow through the grid's
// currentRowChanged, as it does for a click.
void BiddingPage::nextLot()
{
    const SaleLot *lot = m_state.currentLot();
    if (!lot || m_state.currentIndex() + 1 >= m_state.lots().size())
        return;
    m_lotGrid->selectId(m_state.lots().at(m_state.currentIndex() + 1).id);
    m_lotGrid->view()->setFocus();
}

void BiddingPage::showAuditTrail()
{
    const SaleLot *lot = m_state.currentLot();
    if (!lot)
        return;
    ShowAuditTrail(this, m_dm, lot->id, lot->resCode + QLatin1Char(' ') + lot->resName);
    // Back to the keys: without a window manager nobody hands the focus back.
    backToEntry();
}

// True on an empty message. deal() plays applause only on true, and openDisplay() opens no window
// on false.
bool BiddingPage::publish(DisplayEvent event)
{
    const QString msg = DisplayWorkFiles::publishDesk(m_dm, m_state, event, m_showTotal->isChecked());
    if (msg.isEmpty())
        return true;
    MsgBox::warning(this, msg);
    return false;
}

// An open display is closed at once; otherwise the clerk chooses between a small window and the
// second screen.
void BiddingPage::toggleDisplay()
{
    DisplayChannel &channel = DisplayChannel::instance();
    if (channel.displayOpen()) {
        channel.requestClose();
        m_btnShow->setText(showCaption(false));
        return;
    }
    m_showMenu->popup(m_btnShow->mapToGlobal(QPoint(0, m_btnShow->height())));
}

// The second screen must first be accepted by UseScreen2. The display's files are then written
// before the window opens, so it starts with the desk's current state.
void BiddingPage::openDisplay(bool secondScreen)
{
    if (secondScreen && !UseScreen2(this))
        return;
    if (secondScreen)
        SetFBL();
    if (!publish(secondScreen ? DisplayEvent::OpenScreen2 : DisplayEvent::OpenSmall))
        return;
    TfrmSHowModel *display = OpenDisplay(window(), m_dm,
                                         secondScreen ? DisplayState::Mode::SecondScreen : DisplayState::Mode::SmallWindow);
    if (!display)
        return;
    m_btnShow->setText(showCaption(true));
    connect(display, &TfrmSHowModel::displayClosed, this, [this] { m_btnShow->setText(showCaption(false)); });
    // The display never takes the keyboard; the clerk goes on typing here.
    backToEntry();
}

// Writes the summary for the current announcement and passes along whether a display is open to
// show it.
void BiddingPage::showSummaryOnDisplay()
{
    const QString msg = DisplayWorkFiles::writeSummary(m_state.pubId(), DisplayChannel::instance().displayOpen());
    if (!msg.isEmpty())
        MsgBox::warning(this, msg);
}

// The check mark follows SetCountdown's result, so a cancelled dialog leaves it unchecked.
void BiddingPage::toggleCountdown()
{
    DisplayChannel &channel = DisplayChannel::instance();
    if (channel.countdown().on) {
        channel.stopCountdown();
        m_actCountdown->setChecked(false);
        return;
    }
    m_actCountdown->setChecked(SetCountdown(this));
}

// Waits at most 3 s for the file, handling events in 50 ms slices. If the file appears and no
// viewer opens it, the clerk is told where it is. If it never appears, nothing is said.
void BiddingPage::captureDisplay()
{
    DisplayChannel::instance().requestCapture();
    // The display saves its next redraw (once a second); the desk keeps running meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && !QFile::exists(DisplayChannel::captureFile()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QFile::exists(DisplayChannel::captureFile()) && !OpenWithShell(DisplayChannel::captureFile()))
        MsgBox::information(this, captureSavedText(DisplayChannel::captureFile()));
}

QString BiddingPage::captureSavedText(const QString &file)
{
    return QStringLiteral("投影界面抓图已保存到：\n%1\n没有可以打开它的看图程序。").arg(QDir::toNativeSeparators(file));
}

// Active only while a lot is live. True means the key was used and must go no further.
bool BiddingPage::handleDeskKey(QKeyEvent *event)
{
    if (!m_state.started())
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:  // the numeric pad's plus, or Shift with "="
    case Qt::Key_Equal:
        plus();
        return true;
    case Qt::Key_Minus: // either minus key
    case Qt::Key_Underscore:
        minus();
        return true;
    default:
        return false;
    }
}

// Installed on the application while the page is shown, so it sees events for every object,
// including those outside this page.
bool BiddingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The desk's keys win over a field's own editing keys (on X11 a line
        // edit takes Ctrl+E as "end of line"): left unaccepted here, the
        // key goes to the desk's shortcut.
        auto *w = qobject_cast<QWidget *>(watched);
        const QKeySequence key(static_cast<QKeyEvent *>(event)->keyCombination());
        // Only widgets inside this page and only keys bound through the shortcut helper are taken
        // from the field.
        if (w && isAncestorOf(w) && m_deskKeys.contains(key))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    // A double click on the read-only announcement field opens the chooser, like F3.
    if (watched == m_pubCode && event->type() == QEvent::MouseButtonDblClick) {
        choosePub();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    // Both the combo and its line edit count as the paddle field.
    const bool inPaddle = watched == m_paddle || watched == m_paddle->lineEdit();
    // Plus, equals and minus go first. Then Enter in the paddle moves to the price, Enter in the
    // price records the bid, and Space in the price raises it one step.
    if (watched == m_price || inPaddle) {
        if (handleDeskKey(ke))
            return true;
        if (inPaddle && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            m_price->setFocus();
            m_price->selectAll();
            return true;
        }
        if (watched == m_price && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            confirmBid();
            return true;
        }
        if (watched == m_price && ke->key() == Qt::Key_Space) {
            plus();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // Elsewhere on the desk (the grids, the buttons) the same keys raise and
    // lower the price; the name fields at the top keep their own typing.
    auto *w = qobject_cast<QWidget *>(watched);
    // Only the focus widget's own key press counts, so a key passed on to parent objects is
    // handled once.
    if (w && w == QApplication::focusWidget() && isAncestorOf(w)) {
        // These fields take minus and equals as typed text, so the price is not changed from them.
        for (QWidget *own : {static_cast<QWidget *>(m_zcr), static_cast<QWidget *>(m_pmzc), static_cast<QWidget *>(m_jdr),
                             static_cast<QWidget *>(m_jdjg), static_cast<QWidget *>(m_address),
                             static_cast<QWidget *>(m_increment)}) {
            if (own == w || own->isAncestorOf(w))
                return QWidget::eventFilter(watched, event);
        }
        if (handleDeskKey(ke))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The filter lives only while the page is shown, so keys on other pages are left alone.
void BiddingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys +, = and - raise and lower the price anywhere on the desk.
    qApp->installEventFilter(this);
}

void BiddingPage::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}
