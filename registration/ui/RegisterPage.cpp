/*
 * Lists registrations by the filter bar and shows below the current one's lots and joint bidders,
 * each grid loaded by a query RegisterStore builds. Every reload of the list goes through
 * ReadyRegData, which records the filter as m_shown and then refreshes the lower grids through
 * registrationChanged, which also runs on each change of the current row. Reloads come from the
 * filter bar, from a 100 ms timer polling the editor's saved flag and the import flag, and from
 * FeedRefresh, which reuses m_shown. Changes to one registration go through RegisterStore, then
 * either read the list again or patch the current row in the model.
 */
#include "registration/ui/RegisterPage.h"

#include "app/TDM.h"
#include "exchange/ui/TfrmPartyImport.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/FeedRefresh.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "documents/ui/TfrmRegZGEnsureEdit.h"
#include "registration/ui/TfrmCLientList.h"
#include "registration/ui/TfrmRegisterEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

RegisterPage::RegisterPage(TDM &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_pubNo(new QLineEdit(this)), m_bidder(new QLineEdit(this)),
      m_btnBidder(namedButton(QStringLiteral("..."), "btnBidder", this)), m_printed(new QComboBox(this)),
      m_deposit(new QComboBox(this)), m_btnQuery(namedButton(QStringLiteral("查询/刷新(&Q)"), "btnQuery", this)),
      m_grid(new ListGrid(this)), m_lotGrid(new ListGrid(this)), m_unionGrid(new ListGrid(this)),
      m_btnDelete(namedButton(QStringLiteral("删除(&D)"), "btnDelete", this)),
      m_btnEdit(namedButton(QStringLiteral("修改(&E)"), "btnEdit", this)),
      m_btnAdd(namedButton(QStringLiteral("新增(&A)"), "btnAdd", this)),
      m_btnPrintList(namedButton(QStringLiteral("打印列表"), "btnPrintList", this)),
      m_btnPrintNotice(namedButton(QStringLiteral("打印竞买资格确认通知"), "btnPrintNotice", this)),
      m_btnCanBuy(namedButton(QStringLiteral("变更资格"), "btnCanBuy", this)),
      m_btnRefund(namedButton(QStringLiteral("退保证金确认"), "btnRefund", this)),
      m_btnImport(namedButton(QStringLiteral("导入报名信息"), "btnImport", this)), m_timerRegRef(new QTimer(this))
{
    setObjectName(QStringLiteral("registerPage"));
    m_pubNo->setObjectName(QStringLiteral("edtPubNo"));
    m_bidder->setObjectName(QStringLiteral("edtBidder"));
    m_printed->setObjectName(QStringLiteral("cmbPrinted"));
    m_printed->addItems(RegisterStore::printedCaptions());
    // The initial selections are indexes into RegisterStore's caption lists, which filter() passes
    // on as they are.
    m_printed->setCurrentIndex(2);
    m_deposit->setObjectName(QStringLiteral("cmbDeposit"));
    m_deposit->addItems(RegisterStore::depositCaptions());
    m_deposit->setCurrentIndex(0);
    m_grid->setObjectName(QStringLiteral("gridReg"));
    m_grid->setColumns(RegisterStore::listColumns());
    m_grid->setExportTitle(QStringLiteral("报名信息"));
    m_lotGrid->setObjectName(QStringLiteral("gridRegLots"));
    m_lotGrid->setColumns(RegisterStore::lotColumns());
    m_lotGrid->setFooterVisible(false);
    m_unionGrid->setObjectName(QStringLiteral("gridRegUnions"));
    m_unionGrid->setColumns(RegisterStore::unionColumns());
    m_unionGrid->setFooterVisible(false);

    // The Excel import comes with its own window.
    connect(m_btnPrintList, &QPushButton::clicked, m_grid, &ListGrid::print);
    connect(m_btnPrintNotice, &QPushButton::clicked, this, [this] {
        // With no rows there is no registration whose notice could be previewed.
        if (m_grid->isEmpty()) {
            MsgBox::warning(this, QStringLiteral("没有可打印的记录！"));
            return;
        }
        ShowRegZGEnsure(window(), m_dm, m_grid->currentId(), true);
        // Previewing marks the notice as printed.
        query();
    });
    connect(m_btnImport, &QPushButton::clicked, this,
            [this] { ShowPartyImport(window(), m_dm, TfrmPartyImport::What::Registrations); });
    // Stays off until registrationChanged finds a current row whose BZJStu is 0.
    m_btnRefund->setEnabled(false);

    // activated fires only on the operator's choice, so the setCurrentIndex calls above start no
    // query.
    connect(m_printed, &QComboBox::activated, this, &RegisterPage::query);
    connect(m_deposit, &QComboBox::activated, this, &RegisterPage::query);
    onEnter(m_pubNo, [this] { query(); });
    onEnter(m_bidder, [this] { query(); });
    // A double-click in the bidder field opens the bidder chooser through eventFilter.
    m_bidder->installEventFilter(this);
    connect(m_btnBidder, &QPushButton::clicked, this, &RegisterPage::chooseBidder);
    connect(m_btnQuery, &QPushButton::clicked, this, &RegisterPage::query);
    connect(m_btnDelete, &QPushButton::clicked, this, &RegisterPage::deleteRegistration);
    connect(m_btnEdit, &QPushButton::clicked, this, &RegisterPage::editRegistration);
    connect(m_btnAdd, &QPushButton::clicked, this, &RegisterPage::addRegistration);
    connect(m_btnCanBuy, &QPushButton::clicked, this, &RegisterPage::changeQualification);
    connect(m_btnRefund, &QPushButton::clicked, this, &RegisterPage::confirmRefund);
    // Activating a row, as by double-click, edits it like 修改.
    connect(m_grid, &ListGrid::activated, this, &RegisterPage::editRegistration);
    connect(m_grid, &ListGrid::currentRowChanged, this, &RegisterPage::registrationChanged);

    // TimerRegRef: an editor's save raises the flag; the list follows within 100 ms.
    m_timerRegRef->setObjectName(QStringLiteral("TimerRegRef"));
    m_timerRegRef->setInterval(100);
    connect(m_timerRegRef, &QTimer::timeout, this, &RegisterPage::pollSavedFlag);
    m_timerRegRef->start();
    // Another desk's registrations show without a refresh.
    m_feedRefresh = new FeedRefresh(this,
                                    {QStringLiteral("TRegisterMain"), QStringLiteral("TRegisterResDetail"),
                                     QStringLiteral("TRegisterUnionDetail"), QStringLiteral("TBuy")},
                                    [this] { ReadyRegData(m_shown); });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("公告号"), this));
    filters->addWidget(m_pubNo, 1);
    filters->addWidget(new QLabel(QStringLiteral("报名人"), this));
    filters->addWidget(m_bidder, 1);
    filters->addWidget(m_btnBidder);
    filters->addWidget(new QLabel(QStringLiteral("通知书"), this));
    filters->addWidget(m_printed);
    filters->addWidget(new QLabel(QStringLiteral("保证金"), this));
    filters->addWidget(m_deposit);
    filters->addWidget(m_btnQuery);

    auto *lotGroup = new QGroupBox(QStringLiteral("选定报名记录对应报名资源"), this);
    (new QVBoxLayout(lotGroup))->addWidget(m_lotGrid);
    auto *unionGroup = new QGroupBox(QStringLiteral("选定报名记录对应联合竟价方"), this);
    (new QVBoxLayout(unionGroup))->addWidget(m_unionGrid);
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(lotGroup, 3);
    lowerLayout->addWidget(unionGroup, 2);
    auto *split = new QSplitter(Qt::Vertical, this);
    // Neither part can be dragged shut; the list gets three times the lower part's extra height.
    split->setChildrenCollapsible(false);
    split->addWidget(m_grid);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_btnDelete, m_btnEdit, m_btnAdd, m_btnPrintList, m_btnPrintNotice, m_btnCanBuy, m_btnRefund,
                           m_btnImport})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
}

RegisterFilter RegisterPage::filter() const
{
    RegisterFilter f;
    f.pubNo = m_pubNo->text();
    f.bidder = m_bidder->text();
    // The combo indexes go into the filter unchanged.
    f.printed = m_printed->currentIndex();
    f.deposit = m_deposit->currentIndex();
    return f;
}

void RegisterPage::openFromNavigation()
{
    // A default filter except for the deposit: the bar's announcement, bidder and printed choices
    // are ignored though the controls keep them, and m_shown becomes this filter.
    RegisterFilter f;
    f.deposit = m_deposit->currentIndex();
    ReadyRegData(f);
}

bool RegisterPage::query()
{
    return ReadyRegData(filter());
}

bool RegisterPage::ReadyRegData(const RegisterFilter &filter)
{
    // Recorded before loading, so even after a failed read a feed refresh retries with this
    // filter.
    m_shown = filter;
    const RegisterStore::Query q = RegisterStore::listQuery(filter);
    const bool ok = m_grid->load(m_dm, q.sql, q.params);
    if (!ok)
        MsgBox::error(this, QStringLiteral("读取数据发生错误！"));
    // Runs after a failure too, so the buttons and lower grids follow whatever row the grid has
    // now.
    registrationChanged();
    return ok;
}

void RegisterPage::registrationChanged()
{
    // With no row the id is negative: the refund button goes off and the lower grids are loaded
    // for that id.
    const int id = m_grid->currentId();
    // Refund is offered only while BZJStu is 0; confirmRefund sets it to 1, which turns the button
    // off.
    m_btnRefund->setEnabled(id >= 0 && m_grid->currentValue(QStringLiteral("BZJStu")).toInt() == 0);
    // The lower grids are a convenience: a failure leaves them as they are.
    const RegisterStore::Query lots = RegisterStore::lotsQuery(id);
    m_lotGrid->load(m_dm, lots.sql, lots.params);
    const RegisterStore::Query unions = RegisterStore::unionsQuery(id);
    m_unionGrid->load(m_dm, unions.sql, unions.params);
}

void RegisterPage::pollSavedFlag()
{
    // Either flag: both must be taken.
    const bool saved = TfrmRegisterEdit::takeSavedFlag();
    // The saved flag was taken into a variable first because && would skip its call whenever the
    // imported flag is not raised.
    if (!takeRegistrationsImportedFlag() && !saved)
        return;
    // Stopped so the poll cannot run again inside query while it still reads or shows a message.
    m_timerRegRef->stop();
    query();
    m_timerRegRef->start();
}

bool RegisterPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a double-click on the bidder field is acted on; the event is not consumed and goes on
    // as usual.
    if (watched == m_bidder && event->type() == QEvent::MouseButtonDblClick)
        chooseBidder();
    return QWidget::eventFilter(watched, event);
}

void RegisterPage::chooseBidder()
{
    const std::optional<BidderChoice> c = SelectBidder(this, m_dm, true);
    // No choice leaves the bidder field and the list as they are.
    if (!c)
        return;
    m_bidder->setText(c->name);
    query();
}

void RegisterPage::addRegistration()
{
    // Id −1 is passed for a new registration; the list follows through pollSavedFlag after the
    // editor saves.
    ShowEditRegister(window(), m_dm, -1);
}

void RegisterPage::editRegistration()
{
    // Without rows there is no id to edit; activating a grid row also comes here.
    if (m_grid->isEmpty())
        return;
    ShowEditRegister(window(), m_dm, m_grid->currentId());
}

void RegisterPage::deleteRegistration()
{
    if (m_grid->isEmpty()) {
        MsgBox::warning(this, QStringLiteral("没有可删除的信息！"));
        return;
    }
    // The bill number only names the record in the question; the delete itself goes by id.
    const QString bill = m_grid->currentValue(QStringLiteral("BillID")).toString();
    if (!MsgBox::question(this, RegisterStore::deleteQuestion(bill)))
        return;
    const RegisterStore::Result r = RegisterStore::deleteRegistration(m_dm, m_grid->currentId());
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    query();
}

void RegisterPage::changeQualification()
{
    if (m_grid->isEmpty())
        return;
    // Any CanBuy other than 1 counts as 0, so the toggle always writes 0 or 1: 1 becomes 0, and 0
    // or empty becomes 1.
    const int canBuy = m_grid->currentValue(QStringLiteral("CanBuy")).toInt() == 1 ? 1 : 0;
    if (!MsgBox::question(this, RegisterStore::canBuyQuestion(canBuy)))
        return;
    const RegisterStore::Result r = RegisterStore::setCanBuy(m_dm, m_grid->currentId(), 1 - canBuy);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // Only the current row is patched in the model; the list is not read again.
    m_grid->model()->setValue(m_grid->currentRow(), QStringLiteral("CanBuy"), 1 - canBuy);
}

void RegisterPage::confirmRefund()
{
    if (m_grid->isEmpty())
        return;
    if (!MsgBox::question(this, RegisterStore::refundQuestion()))
        return;
    const RegisterStore::Result r = RegisterStore::confirmRefund(m_dm, m_grid->currentId());
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // The list is not re-read: the row shows the new state until the next query.
    m_grid->model()->setValue(m_grid->currentRow(), QStringLiteral("BZJStu"), 1);
    // Run again so the refund button sees BZJStu 1 and turns off, and the lower grids are
    // reloaded.
    registrationChanged();
}
