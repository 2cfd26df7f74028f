/*
 * Lists consignors in a ListGrid, filtered by the text in the name/code box, in either managing or
 * picking mode. ReadyData asks ProviderStore::listSql for the query and its parameters and loads
 * the grid. Add and edit open TfrmProvider. After a save, reloadAll clears the filter, reloads and
 * selects the saved row. Delete asks for confirmation, removes the record through the store and
 * drops only the current grid row. In picking mode, activating a row or pressing Select stores a
 * ProviderChoice and accepts, and SelectProvider returns that choice.
 */
#include "catalogue/ui/TfrmProviderList.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ui/TfrmProvider.h"
#include "exchange/ui/TfrmPartyImport.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmProviderList::TfrmProviderList(TDM &dm, bool picking, QWidget *parent)
    : QDialog(parent), m_grid(new ListGrid(this)), m_filter(new QLineEdit(this)),
      m_query(new QPushButton(QStringLiteral("查询(&Q)"), this)),
      m_select(new QPushButton(QStringLiteral("选中(&S)"), this)),
      m_add(new QPushButton(QStringLiteral("新增(&A)"), this)),
      m_edit(new QPushButton(QStringLiteral("修改(&E)"), this)),
      m_delete(new QPushButton(QStringLiteral("删除(&D)"), this)),
      m_import(new QPushButton(QStringLiteral("从Excel导入"), this)),
      m_exit(new QPushButton(QStringLiteral("退出(&X)"), this)), m_dm(dm), m_picking(picking)
{
    setWindowTitle(picking ? QStringLiteral("选择拍品提供方信息") : QStringLiteral("拍品提供方(委托人)信息管理"));
    // The context-help button is dropped and a maximize button is added.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    // Name is read back by field name in selectCurrent and deleteProvider, so this field name must
    // stay in step with those calls.
    m_grid->setColumns({
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::text(QStringLiteral("Name"), QStringLiteral("拍品提供方名称"), 200),
        GridColumn::text(QStringLiteral("Code"), QStringLiteral("拍品提供方简码"), 100),
        GridColumn::text(QStringLiteral("LinkName"), QStringLiteral("联系人"), 80),
        GridColumn::text(QStringLiteral("SFCode"), QStringLiteral("身份证"), 150),
        GridColumn::text(QStringLiteral("Address"), QStringLiteral("联系地址"), 200),
        GridColumn::text(QStringLiteral("PostCode"), QStringLiteral("邮政编码"), 70),
        GridColumn::text(QStringLiteral("Tel"), QStringLiteral("办公电话"), 100),
        GridColumn::text(QStringLiteral("Mobile"), QStringLiteral("移动电话"), 100),
        GridColumn::text(QStringLiteral("Email"), QStringLiteral("电子邮件"), 140),
        GridColumn::text(QStringLiteral("HomePage"), QStringLiteral("网络主页"), 140),
    });

    m_filter->setObjectName(QStringLiteral("edtFilter"));
    m_query->setObjectName(QStringLiteral("btnQuery"));
    m_select->setObjectName(QStringLiteral("btnSelect"));
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_edit->setObjectName(QStringLiteral("btnEdit"));
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_exit->setObjectName(QStringLiteral("btnExit"));
    // After a successful import the query is rerun with the current filter, unlike reloadAll,
    // which clears it.
    connect(m_import, &QPushButton::clicked, this, [this] {
        if (ShowPartyImport(this, m_dm, TfrmPartyImport::What::Consignors))
            ReadyData();
    });
    // The Select button is only visible in picking mode. rowActivated decides separately what
    // activating a row does.
    m_select->setVisible(picking);
    // With autoDefault off on every button, Enter is handled by installEnterMovesFocus and onEnter
    // rather than pressing a button.
    for (QPushButton *b : {m_query, m_select, m_add, m_edit, m_delete, m_import, m_exit})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("提供方名称/简码"), this));
    top->addWidget(m_filter, 1);
    top->addWidget(m_query);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_import);
    buttons->addStretch();
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(m_query, &QPushButton::clicked, this, &TfrmProviderList::ReadyData);
    connect(m_select, &QPushButton::clicked, this, &TfrmProviderList::selectCurrent);
    connect(m_add, &QPushButton::clicked, this, &TfrmProviderList::addProvider);
    connect(m_edit, &QPushButton::clicked, this, &TfrmProviderList::editProvider);
    connect(m_delete, &QPushButton::clicked, this, &TfrmProviderList::deleteProvider);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a grid row picks it in picking mode and edits it otherwise.
    connect(m_grid, &ListGrid::activated, this, &TfrmProviderList::rowActivated);

    installEnterMovesFocus(this);
    // Enter in the filter box runs the query; in the grid it opens or picks the row.
    onEnter(m_filter, [this] { ReadyData(); });
}

bool TfrmProviderList::ReadyData()
{
    QVariantList params;
    // listSql fills params alongside the SQL text it returns. The raw filter text is passed in and
    // listSql decides how to use it.
    const QString sql = ProviderStore::listSql(m_filter->text(), &params);
    if (!m_grid->load(m_dm, sql, params)) {
        MsgBox::error(this, ProviderStore::readErrorText());
        return false;
    }
    return true;
}

// The filter is cleared first so the saved row is listed even when it no longer matches the old
// filter. It is selected only if the reload succeeded and the id is not negative.
void TfrmProviderList::reloadAll(int currentId)
{
    m_filter->clear();
    if (ReadyData() && currentId >= 0)
        m_grid->selectId(currentId);
}

void TfrmProviderList::rowActivated()
{
    if (m_picking)
        selectCurrent();
    else
        editProvider();
}

void TfrmProviderList::selectCurrent()
{
    if (m_grid->isEmpty())
        return;
    // The choice holds the current row's id and its Name column.
    m_choice = ProviderChoice{m_grid->currentId(), m_grid->currentValue(QStringLiteral("Name")).toString()};
    accept();
}

void TfrmProviderList::addProvider()
{
    // An id of -1 opens the editor on a new record. savedId is read only after an accepted save.
    TfrmProvider dlg(m_dm, -1, this);
    if (!dlg.ReadyData() || dlg.exec() != QDialog::Accepted)
        return;
    reloadAll(dlg.savedId());
}

void TfrmProviderList::editProvider()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有资料可查看/修改！"));
        return;
    }
    // The id is taken before the dialog runs, because reloadAll rebuilds the grid afterwards.
    const int id = m_grid->currentId();
    TfrmProvider dlg(m_dm, id, this);
    if (!dlg.ReadyData() || dlg.exec() != QDialog::Accepted)
        return;
    reloadAll(id);
}

void TfrmProviderList::deleteProvider()
{
    if (m_grid->isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有可删除的信息！"));
        return;
    }
    const QString name = m_grid->currentValue(QStringLiteral("Name")).toString();
    // The confirmation message quotes the name so the operator can check which row will go.
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定信息[") + name + QStringLiteral("]吗？")))
        return;
    ProviderStore store(m_dm);
    const ProviderStore::DeleteResult result = store.remove(m_grid->currentId());
    if (!result.ok) {
        MsgBox::warning(this, result.message);
        return;
    }
    // Only the current row is removed, so the filter and the other rows stay as they were without
    // running the query again.
    m_grid->removeCurrentRow();
}

// If the first load fails, the error has been shown and the window does not open.
void ShowProviderList(QWidget *parent, TDM &dm)
{
    TfrmProviderList dlg(dm, false, parent);
    if (!dlg.ReadyData())
        return;
    dlg.exec();
}

// Returns nothing when the list cannot be read or is left without a choice.
std::optional<ProviderChoice> SelectProvider(QWidget *parent, TDM &dm)
{
    TfrmProviderList dlg(dm, true, parent);
    if (!dlg.ReadyData())
        return std::nullopt;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}
