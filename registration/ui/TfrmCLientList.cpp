/*
 * Shows the bidder list as a dialog filtered by name or code and by area. Depending on the mode it
 * either manages bidders or returns the one picked. Every load goes through query, which takes SQL
 * and parameters from BidderStore and fills the ListGrid. Add and edit open TfrmClient, then
 * reload with cleared filters and select the saved row. The mode decides which buttons show, what
 * activating a row does and whether the add, edit and delete slots act. ShowBidderList and
 * SelectBidder run exec only when the first query succeeded.
 */
#include "registration/ui/TfrmCLientList.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "exchange/ui/TfrmPartyImport.h"
#include "registration/ui/TfrmClient.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Combo index of the all-areas item appended after the area captions; query turns it into -1,
// meaning no area filter.
const int kAllAreas = 3;

QPushButton *makeButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With auto-default off, Enter is not taken by a button and is left to the Enter-moves-focus
    // handling.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfrmCLientList::TfrmCLientList(TDM &dm, Mode mode, QWidget *parent) : QDialog(parent), m_dm(dm), m_mode(mode)
{
    setWindowTitle(mode == Mode::PickForFilter ? QStringLiteral("选择受让人信息")
                                               : QStringLiteral("竞买人信息管理"));

    m_filterText = new QLineEdit(this);
    m_filterText->setObjectName(QStringLiteral("edtFilter"));
    m_filterArea = new QComboBox(this);
    m_filterArea->setObjectName(QStringLiteral("cbFilterArea"));
    m_filterArea->addItems(BidderStore::listAreaCaptions() << QStringLiteral("全部"));
    m_filterArea->setCurrentIndex(kAllAreas);
    m_btnQuery = makeButton(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *filterBar = new QHBoxLayout;
    filterBar->addWidget(new QLabel(QStringLiteral("竟买人名称/简码"), this));
    filterBar->addWidget(m_filterText, 1);
    filterBar->addWidget(new QLabel(QStringLiteral("区域类别"), this));
    filterBar->addWidget(m_filterArea);
    filterBar->addWidget(m_btnQuery);

    m_grid = new ListGrid(this);
    m_grid->setObjectName(QStringLiteral("gridBidders"));
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("Name"), QStringLiteral("竟买人名称"), 200),
                        GridColumn::text(QStringLiteral("Code"), QStringLiteral("竟买人简码"), 90),
                        GridColumn::text(QStringLiteral("City"), QStringLiteral("总部所在地"), 120),
                        GridColumn::coded(QStringLiteral("AreaClass"), QStringLiteral("区域类别"),
                                          BidderStore::listAreaCaptions(), 110),
                        GridColumn::text(QStringLiteral("Address"), QStringLiteral("联系地址"), 200),
                        GridColumn::text(QStringLiteral("PostCode"), QStringLiteral("邮政编码"), 70),
                        GridColumn::text(QStringLiteral("HomePage"), QStringLiteral("网址"), 140)});

    m_btnAdd = makeButton(QStringLiteral("新增(&A)"), QStringLiteral("btnAdd"), this);
    m_btnEdit = makeButton(QStringLiteral("修改(&E)"), QStringLiteral("btnEdit"), this);
    m_btnDelete = makeButton(QStringLiteral("删除(&D)"), QStringLiteral("btnDelete"), this);
    m_btnImport = makeButton(QStringLiteral("从Excel导入"), QStringLiteral("btnImport"), this);
    m_btnSelect = makeButton(QStringLiteral("选中(&S)"), QStringLiteral("btnSelect"), this);
    m_btnExit = makeButton(QStringLiteral("退出(&X)"), QStringLiteral("btnExit"), this);
    connect(m_btnImport, &QPushButton::clicked, this, [this] {
        // The list reloads only when the import reports success.
        if (ShowPartyImport(this, m_dm, TfrmPartyImport::What::Bidders))
            query();
    });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnImport})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_btnSelect);
    buttons->addWidget(m_btnExit);

    // Select shows in both picking modes. The management buttons hide only in PickForFilter, so
    // PickForEditor offers both picking and management.
    const bool picking = mode != Mode::Manage;
    m_btnSelect->setVisible(picking);
    for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnImport})
        b->setVisible(mode != Mode::PickForFilter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(m_btnQuery, &QPushButton::clicked, this, &TfrmCLientList::query);
    // activated fires only on a user choice, so setCurrentIndex in requeryAfterEdit does not
    // trigger an extra query.
    connect(m_filterArea, &QComboBox::activated, this, &TfrmCLientList::query);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmCLientList::addBidder);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmCLientList::editBidder);
    connect(m_btnDelete, &QPushButton::clicked, this, &TfrmCLientList::deleteBidder);
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmCLientList::choose);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &TfrmCLientList::activateRow);

    installEnterMovesFocus(this);
    // Enter in the filter runs the query; in the grid it opens or picks the row.
    onEnter(m_filterText, [this] { query(); });

    // m_ready stays false after a failed first query, which tells callers not to exec.
    if (!query())
        return;
    m_ready = true;
}

bool TfrmCLientList::query()
{
    const int area = m_filterArea->currentIndex();
    // With the all-areas item chosen, -1 is passed as the area; any other index is passed as the
    // area class.
    const BidderStore::ListQuery q = BidderStore::listQuery(m_filterText->text(), area == kAllAreas ? -1 : area);
    // On failure the read error is shown and false returned; what the grid then holds is up to
    // ListGrid::load.
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, BidderStore::msgReadFailed());
        return false;
    }
    return true;
}

// Row activation edits in Manage mode and picks in both picking modes.
void TfrmCLientList::activateRow()
{
    if (m_mode == Mode::Manage)
        editBidder();
    else
        choose();
}

void TfrmCLientList::requeryAfterEdit(int id)
{
    // Clearing the filters ensures the saved bidder is in the reloaded list, so selectId can find
    // it.
    m_filterText->clear();
    m_filterArea->setCurrentIndex(kAllAreas);
    if (query())
        m_grid->selectId(id);
}

void TfrmCLientList::addBidder()
{
    if (m_mode == Mode::PickForFilter)
        return;
    // Id -1 opens an empty new bidder. isReady is false when the editor's load failed, and it has
    // already shown the error.
    TfrmClient dlg(m_dm, -1, this);
    if (dlg.isReady() && dlg.exec() == QDialog::Accepted)
        requeryAfterEdit(dlg.savedId());
}

void TfrmCLientList::editBidder()
{
    if (m_mode == Mode::PickForFilter)
        return;
    // An empty grid has no current id to open.
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有资料可查看/修改！"));
        return;
    }
    TfrmClient dlg(m_dm, m_grid->currentId(), this);
    if (dlg.isReady() && dlg.exec() == QDialog::Accepted)
        requeryAfterEdit(dlg.savedId());
}

void TfrmCLientList::deleteBidder()
{
    if (m_mode == Mode::PickForFilter)
        return;
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有可删除的信息！"));
        return;
    }
    const QString name = m_grid->currentValue(QStringLiteral("Name")).toString();
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定信息[") + name + QStringLiteral("]吗？")))
        return;
    // remove returns a refusal text, empty on success. The row is then dropped locally instead of
    // reloading the list.
    const QString refusal = BidderStore::remove(m_dm, m_grid->currentId());
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    m_grid->removeCurrentRow();
}

void TfrmCLientList::choose()
{
    // Does nothing in Manage mode or on an empty grid, so the dialog is never accepted without a
    // bidder.
    if (m_mode == Mode::Manage || m_grid->isEmpty())
        return;
    m_choice.id = m_grid->currentId();
    m_choice.name = m_grid->currentValue(QStringLiteral("Name")).toString();
    accept();
}

void ShowBidderList(QWidget *parent, TDM &dm)
{
    TfrmCLientList dlg(dm, TfrmCLientList::Mode::Manage, parent);
    if (dlg.isReady())
        dlg.exec();
}

std::optional<BidderChoice> SelectBidder(QWidget *parent, TDM &dm, bool fromRegistrationFilter)
{
    // Picking from the registration filter hides management; the editor's picker keeps it.
    TfrmCLientList dlg(dm, fromRegistrationFilter ? TfrmCLientList::Mode::PickForFilter
                                                  : TfrmCLientList::Mode::PickForEditor,
                       parent);
    // nullopt covers both a failed first query and a dialog left without choosing.
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}
