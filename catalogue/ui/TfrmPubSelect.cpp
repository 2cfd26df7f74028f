/*
 * Lets the operator pick one announcement. The grid is filled from the query and parameters of
 * PubStore::pickerList. Pressing Select or activating a row runs choose, which copies the current
 * row's id, code and title into a PubChoice and accepts. SelectPub calls ReadyData before exec and
 * returns the choice only when the dialog was accepted.
 */
#include "catalogue/ui/TfrmPubSelect.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/PubStore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmPubSelect::TfrmPubSelect(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_grid(new ListGrid(this))
{
    setWindowTitle(QStringLiteral("选择公告"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(520, 420);

    m_grid->setObjectName(QStringLiteral("gridPub"));
    // PubCode and PubTitle are read back by name in choose, so these field names must match there.
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("PubCode"), QStringLiteral("公告编号"), 140),
                        GridColumn::text(QStringLiteral("PubTitle"), QStringLiteral("公告主题"), 320)});
    connect(m_grid, &ListGrid::activated, this, &TfrmPubSelect::choose);

    auto *btnSelect = new QPushButton(QStringLiteral("选中(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    auto *btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmPubSelect::choose);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    installEnterMovesFocus(this);
    // The grid gets focus, so the arrow keys and Enter work on the rows at once.
    m_grid->view()->setFocus();
}

bool TfrmPubSelect::ReadyData()
{
    const PubQuery q = PubStore::pickerList();
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        // The error is shown over the parent, because this dialog has not been shown yet when
        // ReadyData runs.
        MsgBox::error(parentWidget(), QStringLiteral("读取数据发生错误！"));
        return false;
    }
    return true;
}

void TfrmPubSelect::choose()
{
    // An empty list leaves the dialog open and m_choice unset.
    if (m_grid->isEmpty())
        return;
    m_choice = PubChoice{m_grid->currentId(), m_grid->currentValue(QStringLiteral("PubCode")).toString(),
                         m_grid->currentValue(QStringLiteral("PubTitle")).toString()};
    accept();
}

std::optional<PubChoice> SelectPub(QWidget *parent, TDM &dm)
{
    TfrmPubSelect dlg(dm, parent);
    if (!dlg.ReadyData())
        return std::nullopt;
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}
