/*
 * Lets the user keep the fee brackets of each lot type: the list on the left picks the type by its
 * row, and query() loads that type's brackets for market type 0 into the grid. Adding and editing
 * open the bracket editor and, when it saves and the reload succeeds, select the saved bracket by
 * its ID; deleting removes the record and drops the grid row without a reload. The constructor
 * runs the first query itself and sets m_ready only when it succeeds, which ShowCastRateManager
 * checks before exec().
 */
#include "results/ui/TfrmCastRate.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "results/CastRateStore.h"
#include "results/ui/TfrmCastRateEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCastRate::TfrmCastRate(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_types(new QListWidget(this)), m_grid(new ListGrid(this)),
      m_btnAdd(new QPushButton(QStringLiteral("新增(&A)"), this)),
      m_btnEdit(new QPushButton(QStringLiteral("修改(&E)"), this)),
      m_btnDelete(new QPushButton(QStringLiteral("删除(&D)"), this)),
      m_btnExit(new QPushButton(QStringLiteral("退出(&X)"), this))
{
    setWindowTitle(QStringLiteral("服务费收取比例设定"));

    m_types->setObjectName(QStringLiteral("lstTypes"));
    m_types->addItems(CastRateStore::feeTypeCaptions());
    m_types->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *typeBox = new QGroupBox(QStringLiteral("服务费类型"), this);
    auto *typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(m_types);

    m_grid->setObjectName(QStringLiteral("gridCastRate"));
    m_grid->setColumns(CastRateStore::listColumns());
    m_grid->setFooterVisible(false);
    auto *gridBox = new QGroupBox(QStringLiteral("收费比例阶梯定义"), this);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->addWidget(m_grid);

    const std::pair<QPushButton *, const char *> names[] = {
        {m_btnAdd, "btnAdd"}, {m_btnEdit, "btnEdit"}, {m_btnDelete, "btnDelete"}, {m_btnExit, "btnExit"}};
    // With autoDefault off, no button becomes the dialog's default on focus, so Enter does not
    // press whichever button last had focus.
    for (const auto &[b, name] : names) {
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(typeBox);
    top->addWidget(gridBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout([this] {
        auto *row = new QHBoxLayout;
        for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDelete})
            row->addWidget(b);
        row->addStretch();
        row->addWidget(m_btnExit);
        return row;
    }());
    resize(860, 460);

    // The window opens on the first type.
    m_types->setCurrentRow(0);
    // Connected after the first row is set, so that selection starts no query; the explicit query
    // below loads it once.
    connect(m_types, &QListWidget::currentRowChanged, this, [this] { query(); });
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmCastRate::addBracket);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmCastRate::editBracket);
    connect(m_btnDelete, &QPushButton::clicked, this, &TfrmCastRate::deleteBracket);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row edits it like the edit button.
    connect(m_grid, &ListGrid::activated, this, &TfrmCastRate::editBracket);

    if (!query())
        return;
    // Left false when the first load failed, so ShowCastRateManager does not show a dialog whose
    // grid could not be read.
    m_ready = true;
}

int TfrmCastRate::currentResType() const
{
    // With no row selected currentRow() is −1; qMax turns that into type 0, the first type.
    return qMax(0, m_types->currentRow());
}

bool TfrmCastRate::query()
{
    const CastRateStore::Query q = CastRateStore::listQuery(currentResType(), kMarketType);
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, CastRateStore::msgReadFailed());
        return false;
    }
    return true;
}

void TfrmCastRate::addBracket()
{
    int saved = -1;
    // ID −1 opens the editor for a new bracket; the saved row is selected only when the editor
    // saved and the reload succeeded.
    if (ShowEditCastRate(this, m_dm, currentResType(), kMarketType, -1, &saved) && query())
        m_grid->selectId(saved);
}

void TfrmCastRate::editBracket()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, CastRateStore::msgNoRowsToEdit());
        return;
    }
    int saved = -1;
    if (ShowEditCastRate(this, m_dm, currentResType(), kMarketType, m_grid->currentId(), &saved) && query())
        m_grid->selectId(saved);
}

void TfrmCastRate::deleteBracket()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, CastRateStore::msgNoRowsToDelete());
        return;
    }
    if (!MsgBox::question(this, CastRateStore::msgConfirmDelete()))
        return;
    if (!CastRateStore::remove(m_dm, m_grid->currentId())) {
        MsgBox::warning(this, CastRateStore::msgDeleteFailed());
        return;
    }
    // The row is dropped from the grid instead of reloading the list, keeping the position of the
    // rows around it.
    m_grid->removeCurrentRow();
}

void ShowCastRateManager(QWidget *parent, TDM &dm)
{
    TfrmCastRate dlg(dm, parent);
    if (dlg.isReady())
        dlg.exec();
}
