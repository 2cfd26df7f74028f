/*
 * Drives the lot list of one announcement. The filter bar builds a LotFilter, RreadyPubResList
 * asks LotStore for the matching query and loads it into the ListGrid, and lotChanged then
 * refreshes the buttons and emits currentLotChanged. setPub picks the announcement, and setEditor
 * and setImporter hand in the callbacks that open the lot editor and the import window; the
 * buttons that need a callback stay disabled until it is set. Most actions that write through
 * LotStore reread the list afterwards and, where they can, put the current row back on the lot
 * they touched. m_loading holds back per-row notifications while the grid is refilled, so
 * listeners hear about each load once.
 */
#include "catalogue/ui/LotListPanel.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotCodes.h"
#include "catalogue/ui/TfrmProviderList.h"
#include "catalogue/ui/TfrmPubSelect.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shown when an action needs an announcement and none is set (m_pubId is -1).
const QString kNoPub = QStringLiteral("请首先建立拍品所属公告！");
} // namespace

LotListPanel::LotListPanel(TDM &dm, QWidget *parent)
    : QWidget(parent), m_type(new QComboBox(this)), m_code(new QLineEdit(this)), m_prov(new QLineEdit(this)),
      m_provButton(new QPushButton(QStringLiteral("..."), this)), m_state(new QComboBox(this)),
      m_query(new QPushButton(QStringLiteral("查询/刷新(&Q)"), this)),
      m_add(new QPushButton(QStringLiteral("添加拍品"), this)), m_edit(new QPushButton(QStringLiteral("修改拍品"), this)),
      m_delete(new QPushButton(QStringLiteral("删除拍品"), this)),
      m_excel(new QPushButton(QStringLiteral("发送Excel"), this)),
      m_withdraw(new QPushButton(QStringLiteral("撤消拍卖"), this)),
      m_import(new QPushButton(QStringLiteral("拍品导入"), this)), m_up(new QPushButton(QStringLiteral("上移"), this)),
      m_down(new QPushButton(QStringLiteral("下移"), this)), m_dm(dm), m_grid(new ListGrid(this))
{
    setObjectName(QStringLiteral("lotListPanel"));
    m_type->setObjectName(QStringLiteral("cmbResType"));
    m_type->addItems(LotCodes::lotTypeFilterCaptions());
    // The combo index doubles as the filter value: filter() passes currentIndex straight on as
    // resType, so the caption order must match the LotCodes values.
    m_type->setCurrentIndex(LotCodes::AllTypes);
    m_code->setObjectName(QStringLiteral("edtResCode"));
    m_prov->setObjectName(QStringLiteral("edtProv"));
    m_provButton->setObjectName(QStringLiteral("btnProv"));
    m_provButton->setFixedWidth(28);
    m_state->setObjectName(QStringLiteral("cmbSaleStu"));
    m_state->addItems(LotCodes::saleStateFilterCaptions());
    m_state->setCurrentIndex(LotCodes::AllStates);
    m_query->setObjectName(QStringLiteral("btnQuery"));
    m_add->setObjectName(QStringLiteral("btnAddRes"));
    m_edit->setObjectName(QStringLiteral("btnEditRes"));
    m_delete->setObjectName(QStringLiteral("btnDeleteRes"));
    m_excel->setObjectName(QStringLiteral("btnExcel"));
    m_withdraw->setObjectName(QStringLiteral("btnWithdraw"));
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down->setObjectName(QStringLiteral("btnDown"));
    m_grid->setObjectName(QStringLiteral("gridRes"));
    m_grid->setColumns(LotStore::listColumns());
    m_grid->setExportTitle(title());

    // The Excel import of lots comes with its own window, given by setImporter().
    m_import->setEnabled(false);
    // Stays off until setEditor supplies a callback; updateButtons, called next, never touches
    // m_add and only sets the other buttons.
    m_add->setEnabled(false);
    updateButtons();

    QAction *moveAction = nullptr;
    m_grid->contextMenu()->addSeparator();
    // Added to the grid's own context menu behind a separator; it runs moveToOtherPub on the
    // current lot.
    moveAction = m_grid->contextMenu()->addAction(QStringLiteral("调整拍品所属公告"));

    // activated fires only on a user pick, so setting the index in code above does not start a
    // load before an announcement is set.
    connect(m_type, &QComboBox::activated, this, &LotListPanel::RreadyPubResList);
    connect(m_state, &QComboBox::activated, this, &LotListPanel::RreadyPubResList);
    onEnter(m_code, [this] { RreadyPubResList(); });
    onEnter(m_prov, [this] { RreadyPubResList(); });
    // Lets a double-click on the consignor field open the provider picker, which eventFilter
    // handles.
    m_prov->installEventFilter(this);
    connect(m_provButton, &QPushButton::clicked, this, &LotListPanel::chooseProvider);
    connect(m_query, &QPushButton::clicked, this, &LotListPanel::RreadyPubResList);
    connect(m_add, &QPushButton::clicked, this, &LotListPanel::addLot);
    connect(m_import, &QPushButton::clicked, this, &LotListPanel::importLots);
    connect(m_edit, &QPushButton::clicked, this, &LotListPanel::editLot);
    connect(m_delete, &QPushButton::clicked, this, &LotListPanel::deleteLot);
    connect(m_excel, &QPushButton::clicked, this, &LotListPanel::sendToExcel);
    connect(m_withdraw, &QPushButton::clicked, this, &LotListPanel::toggleWithdraw);
    connect(m_up, &QPushButton::clicked, this, &LotListPanel::moveUp);
    connect(m_down, &QPushButton::clicked, this, &LotListPanel::moveDown);
    connect(moveAction, &QAction::triggered, this, &LotListPanel::moveToOtherPub);
    // Activating a row edits only when an editor callback is set, matching the disabled edit
    // button.
    connect(m_grid, &ListGrid::activated, this, [this] {
        if (m_editor)
            editLot();
    });
    // A load may move the current row many times; those changes are held back and the loader calls
    // lotChanged once at the end.
    connect(m_grid, &ListGrid::currentRowChanged, this, [this] {
        if (!m_loading)
            lotChanged();
    });

    // Two rows, so the bar fits the window at its design width.
    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("拍品类型"), this), 0, 0);
    filters->addWidget(m_type, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("拍品编码/名称"), this), 0, 2);
    filters->addWidget(m_code, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("交易状态"), this), 1, 0);
    filters->addWidget(m_state, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("委托人"), this), 1, 2);
    m_provButton->setMinimumWidth(40);
    auto *provRow = new QHBoxLayout;
    provRow->addWidget(m_prov, 1);
    provRow->addWidget(m_provButton);
    filters->addLayout(provRow, 1, 3);
    // The query button spans both filter rows in the fifth column.
    filters->addWidget(m_query, 0, 4, 2, 1);
    filters->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete, m_excel, m_withdraw, m_import, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

QString LotListPanel::title() const
{
    // Example: with m_pubId 12 and code A01 this gives 公告<A01>的拍品信息; without an announcement it
    // gives the generic caption.
    return m_pubId < 0 ? QStringLiteral("拍品信息") : QStringLiteral("公告<%1>的拍品信息").arg(m_pubCode);
}

void LotListPanel::setEditor(Editor editor)
{
    m_editor = std::move(editor);
    // The add button depends only on the callback; the edit button also needs a lot, so
    // updateButtons decides it.
    m_add->setEnabled(bool(m_editor));
    updateButtons();
}

void LotListPanel::setImporter(Importer importer)
{
    m_importer = std::move(importer);
    m_import->setEnabled(bool(m_importer));
}

void LotListPanel::importLots()
{
    if (!m_importer)
        return;
    if (m_pubId < 0) {
        MsgBox::information(this, kNoPub);
        return;
    }
    // The importer's return value is not used: the list is reread in any case.
    m_importer(m_pubId);
    RreadyPubResList();
}

void LotListPanel::setPub(int pubId, const QString &pubCode)
{
    // Any negative ID is folded to -1, and the code is dropped with it so title() and the export
    // title fall back to the generic caption.
    m_pubId = pubId < 0 ? -1 : pubId;
    m_pubCode = m_pubId < 0 ? QString() : pubCode;
    m_grid->setExportTitle(title());
    if (m_pubId < 0) {
        // Clearing the grid would emit currentRowChanged; the flag keeps that quiet, and
        // lotChanged below reports the empty list once.
        m_loading = true;
        m_grid->clear();
        m_loading = false;
        lotChanged();
        return;
    }
    RreadyPubResList();
}

int LotListPanel::currentLotId() const
{
    return m_grid->currentId();
}

LotFilter LotListPanel::filter() const
{
    LotFilter f;
    f.consignor = m_prov->text().trimmed();
    f.codeOrName = m_code->text().trimmed();
    // A combo with no current item (index -1) counts as its "all" entry.
    f.resType = m_type->currentIndex() < 0 ? LotCodes::AllTypes : m_type->currentIndex();
    f.saleStu = m_state->currentIndex() < 0 ? LotCodes::AllStates : m_state->currentIndex();
    return f;
}

bool LotListPanel::RreadyPubResList()
{
    // With no announcement nothing is read and the grid keeps what it shows; setPub clears it
    // itself in that case.
    if (m_pubId < 0)
        return false;
    const LotQuery q = LotStore::RreadyPubResList(m_pubId, filter());
    // The paddle grid follows the current lot: it is told once, after the load.
    m_loading = true;
    // The flag is reset before the error message too, so later row changes are reported again.
    const bool ok = m_grid->load(m_dm, q.sql, q.params);
    m_loading = false;
    if (!ok) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return false;
    }
    lotChanged();
    return true;
}

void LotListPanel::lotChanged()
{
    updateButtons();
    emit currentLotChanged(currentLotId());
}

void LotListPanel::updateButtons()
{
    // A button that cannot act on the current lot is off; "添加拍品" stays on
    // without an announcement, where it says what to do first.
    const bool any = !m_grid->isEmpty();
    // The checks here treat PMSort as running from 1 to the row count. Example: with 5 rows, a lot
    // at PMSort 5 can move up but not down.
    const int p = any ? m_grid->currentValue(QStringLiteral("PMSort")).toInt() : 0;
    m_edit->setEnabled(bool(m_editor) && any);
    m_delete->setEnabled(any);
    m_up->setEnabled(any && p != 1);
    m_down->setEnabled(any && p != m_grid->rowCount());
    if (!any) {
        m_withdraw->setEnabled(false);
        return;
    }
    // Only a waiting lot can be withdrawn and only a withdrawn one restored; the caption names the
    // action toggleWithdraw will take, and any other state disables the button.
    switch (m_grid->currentValue(QStringLiteral("SaleStu")).toInt()) {
    case LotCodes::Waiting:
        m_withdraw->setText(QStringLiteral("撤拍"));
        m_withdraw->setEnabled(true);
        break;
    case LotCodes::Withdrawn:
        m_withdraw->setText(QStringLiteral("恢复拍卖"));
        m_withdraw->setEnabled(true);
        break;
    default:
        m_withdraw->setEnabled(false);
        break;
    }
}

bool LotListPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double-click, so the line edit does not also handle it.
    if (watched == m_prov && event->type() == QEvent::MouseButtonDblClick) {
        chooseProvider();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LotListPanel::chooseProvider()
{
    // A cancelled picker leaves the filter and the list unchanged.
    const auto chosen = SelectProvider(this, m_dm);
    if (!chosen)
        return;
    m_prov->setText(chosen->name);
    RreadyPubResList();
}

void LotListPanel::addLot()
{
    if (!m_editor)
        return;
    if (m_pubId < 0) {
        MsgBox::information(this, kNoPub);
        return;
    }
    // The new lot becomes current, so a series of lots can be entered and
    // checked one after the other.
    const int saved = m_editor(-1);
    // The editor returns -1 when nothing was saved; the new lot is selected only after a
    // successful reread.
    if (saved > 0 && RreadyPubResList())
        m_grid->selectId(saved);
}

void LotListPanel::editLot()
{
    if (!m_editor)
        return;
    if (m_pubId < 0) {
        MsgBox::information(this, kNoPub);
        return;
    }
    if (m_grid->isEmpty())
        return;
    // Rereads only after a save, so a cancelled edit keeps the list and its selection.
    if (m_editor(currentLotId()) > 0)
        RreadyPubResList();
}

void LotListPanel::deleteLot()
{
    if (m_grid->isEmpty())
        return;
    const int id = currentLotId();
    // A non-empty text from LotStore means the lot must not be deleted; it is shown and the
    // operator is not asked.
    const QString refusal = LotStore::deleteRefusal(m_dm, id);
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定的拍品吗？")))
        return;
    const LotStore::Result r = LotStore::deleteLot(m_dm, id);
    // A failed delete is reported, but the list is still reread below.
    if (!r.ok)
        MsgBox::error(this, r.message);
    // The old row index puts the selection on the row that took the deleted lot's place. Example:
    // deleting the last of 5 rows (row 4) selects row qMin(4, 3) = 3.
    const int row = m_grid->currentRow();
    if (RreadyPubResList() && !m_grid->isEmpty())
        m_grid->setCurrentRow(qMin(row, m_grid->rowCount() - 1));
}

void LotListPanel::toggleWithdraw()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有需要处理的拍品记录！"));
        return;
    }
    const LotStore::Result r = LotStore::toggleWithdraw(m_dm, currentLotId());
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // The row is changed in place: the list keeps its filter and order.
    m_grid->model()->setValue(m_grid->currentRow(), QStringLiteral("SaleStu"), r.saleStu);
    lotChanged();
}

void LotListPanel::moveUp()
{
    move(true);
}

void LotListPanel::moveDown()
{
    move(false);
}

void LotListPanel::move(bool up)
{
    if (m_grid->isEmpty())
        return;
    const int p = m_grid->currentValue(QStringLiteral("PMSort")).toInt();
    // Repeats the bounds from updateButtons because the slot is public and may be called directly.
    if (up ? p == 1 : p == m_grid->rowCount())
        return;
    const int id = currentLotId();
    const LotStore::Result r = up ? LotStore::moveUp(m_dm, id) : LotStore::moveDown(m_dm, id);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // Nothing was moved, so the list is left as it is.
    if (!r.changed)
        return;
    // The moved lot is found again by ID, since its row number has changed.
    if (RreadyPubResList())
        m_grid->selectId(id);
}

void LotListPanel::moveToOtherPub()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有需要调整的拍品！"));
        return;
    }
    const int id = currentLotId();
    // Same pattern as deleteLot: a non-empty text refuses the move before the picker opens.
    const QString refusal = LotStore::moveRefusal(m_dm, id);
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    const auto target = SelectPub(this, m_dm);
    if (!target)
        return;
    const LotStore::Result r = LotStore::moveToPub(m_dm, id, target->id);
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    // The lot now belongs to another announcement, so it drops out of this list on the reread.
    RreadyPubResList();
}

void LotListPanel::sendToExcel()
{
    // The title is set again in case the announcement changed since the last export; the grid
    // stays disabled while the export runs.
    m_grid->setExportTitle(title());
    m_grid->setEnabled(false);
    m_grid->sendToExcel();
    m_grid->setEnabled(true);
}
