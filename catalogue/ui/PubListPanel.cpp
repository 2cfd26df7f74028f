/*
 * Shows the announcement list in a group box and tells the lot side which announcement is current.
 * ReadyPubList reads rows through the query PubStore builds for the history switch, and
 * announceCurrent enables edit and delete only while rows exist, then emits currentPubChanged. The
 * add, edit and delete slots open the editor or call PubStore, then re-read the list so the grid
 * matches the database. m_loaded lets setShowHistory skip reading before the first load.
 * m_announced lets a re-read emit again without a second emit when the grid already signalled a
 * row change during the load.
 */
#include "catalogue/ui/PubListPanel.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/PubStore.h"
#include "catalogue/ui/TfrmEditAPub.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PubListPanel::PubListPanel(TDM &dm, QWidget *parent)
    : QGroupBox(QStringLiteral("拍卖批次/公告"), parent), m_dm(dm), m_grid(new ListGrid(this)),
      m_history(new QCheckBox(QStringLiteral("含历史公告/批次"), this))
{
    setObjectName(QStringLiteral("grpPub"));
    m_history->setObjectName(QStringLiteral("chkHisPub"));
    // Checked until the settings say past announcements are not wanted at start.
    m_history->setChecked(true);
    m_grid->setObjectName(QStringLiteral("gridPub"));
    // The hidden ID field carries each row's key, and PubCode is read back by name in
    // currentPubCode.
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("PubCode"), QStringLiteral("公告编号"), 100),
                        GridColumn::text(QStringLiteral("PMHName"), QStringLiteral("拍卖会名称"), 160)});

    auto *btnAdd = new QPushButton(QStringLiteral("添加公告"), this);
    btnAdd->setObjectName(QStringLiteral("btnAddPub"));
    // Both buttons are kept as members so announceCurrent can enable them once rows exist.
    auto *btnEdit = m_edit = new QPushButton(QStringLiteral("修改公告"), this);
    btnEdit->setObjectName(QStringLiteral("btnEditPub"));
    auto *btnDelete = m_delete = new QPushButton(QStringLiteral("删除公告"), this);
    btnDelete->setObjectName(QStringLiteral("btnDeletePub"));
    // Nothing to change or delete until the list shows an announcement.
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);

    // clicked, not toggled: setShowHistory() must not read the list on its own.
    connect(m_history, &QCheckBox::clicked, this, &PubListPanel::ReadyPubList);
    connect(btnAdd, &QPushButton::clicked, this, &PubListPanel::addPub);
    connect(btnEdit, &QPushButton::clicked, this, &PubListPanel::editPub);
    connect(btnDelete, &QPushButton::clicked, this, &PubListPanel::deletePub);
    // Activating a row opens the same editor as the edit button.
    connect(m_grid, &ListGrid::activated, this, &PubListPanel::editPub);
    connect(m_grid, &ListGrid::currentRowChanged, this, &PubListPanel::announceCurrent);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_history);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

// An unchanged setting returns at once, so nothing is re-read. Before the first load only the box
// changes, and the first ReadyPubList call reads with the new setting.
void PubListPanel::setShowHistory(bool on)
{
    if (m_history->isChecked() == on)
        return;
    m_history->setChecked(on);
    if (m_loaded)
        ReadyPubList();
}

bool PubListPanel::showHistory() const
{
    return m_history->isChecked();
}

int PubListPanel::currentPubId() const
{
    return m_grid->currentId();
}

QString PubListPanel::currentPubCode() const
{
    // An empty grid gives an empty code rather than reading a value with no current row.
    return m_grid->isEmpty() ? QString() : m_grid->currentValue(QStringLiteral("PubCode")).toString();
}

bool PubListPanel::ReadyPubList()
{
    const PubQuery q = PubStore::ReadyPubList(m_history->isChecked());
    // Cleared before the load, so a currentRowChanged fired while loading (which runs
    // announceCurrent) can be told apart from no signal at all.
    m_announced = false;
    // On failure m_loaded keeps its old value and the lot side is not told anything.
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return false;
    }
    m_loaded = true;
    // The lot group follows the current announcement; it must hear of a
    // re-read even when the same row stayed current (its code may have changed).
    if (!m_announced)
        announceCurrent();
    return true;
}

void PubListPanel::announceCurrent()
{
    m_announced = true;
    m_edit->setEnabled(!m_grid->isEmpty());
    m_delete->setEnabled(!m_grid->isEmpty());
    emit currentPubChanged(currentPubId(), currentPubCode());
}

void PubListPanel::addPub()
{
    int id = -1;
    if (!ShowEditPub(this, m_dm, -1, &id))
        return;
    // The new ID is selected only when the re-read succeeded.
    if (ReadyPubList())
        m_grid->selectId(id);
}

void PubListPanel::editPub()
{
    if (m_grid->isEmpty())
        return;
    // Only a saved edit re-reads; a cancelled dialog leaves the list as it was.
    if (ShowEditPub(this, m_dm, currentPubId()))
        ReadyPubList();
}

void PubListPanel::deletePub()
{
    if (m_grid->isEmpty())
        return;
    const int id = currentPubId();
    QString why;
    // An empty result means the read failed. A true value means lots hang under the announcement,
    // and deletion is refused.
    const auto lots = PubStore::hasLots(m_dm, id, &why);
    if (!lots) {
        MsgBox::error(this, QStringLiteral("读取数据库发生错误！"));
        return;
    }
    if (*lots) {
        MsgBox::warning(this, QStringLiteral("选定的公告下有拍品信息，不能直接删除！"));
        return;
    }
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定的公告吗？")))
        return;
    const PubStore::DeleteResult res = PubStore::DeletePub(m_dm, id);
    if (!res.ok) {
        MsgBox::error(this, res.message);
        return;
    }
    // The row is remembered before the re-read so the cursor stays in place. Example: deleting
    // index 4 of 5 rows leaves 4 rows, and qMin(4, 3) selects the new last row, index 3. An
    // emptied list gives qMin(row, -1) = -1.
    const int row = m_grid->currentRow();
    if (ReadyPubList())
        m_grid->setCurrentRow(qMin(row, m_grid->rowCount() - 1));
}
