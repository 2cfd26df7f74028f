/*
 * Lets the operator check templates for an announcement. The grid lists the rows returned by
 * FaceModelList's query, and it holds the only copy of the checks. checks() and setChecks() move
 * the checks between the grid and FaceModelList::Check records, so each operation is a read,
 * change and write-back through that list. ReadyData checks the rows already in the set. "默认选择"
 * lets FaceModelList choose the checks. confirm writes the checks into the set, so a cancel leaves
 * the set as it was passed in.
 */
#include "display/ui/TfrmPubModelSelect.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/PubStore.h"
#include "display/TemplateKinds.h"
#include "display/ui/TfrmFaceModelList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPubModelSelect::TfrmPubModelSelect(TDM &dm, PubModelSet &set, QWidget *parent)
    : QDialog(parent), m_grid(new ListGrid(this)),
      m_default(namedButton(QStringLiteral("默认选择"), "btnDefault", this)),
      m_view(namedButton(QStringLiteral("查看选定模板"), "btnView", this)),
      m_ok(namedButton(QStringLiteral("确认(&E)"), "btnOk", this)),
      m_cancel(namedButton(QStringLiteral("取消(&X)"), "btnCancel", this)), m_dm(dm), m_set(set)
{
    setWindowTitle(QStringLiteral("选择需要应用的模板"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_grid->setObjectName(QStringLiteral("gridModels"));
    m_grid->setColumns({
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::checkBox(FaceModelList::checkField(), QStringLiteral("选中状态"), 70),
        GridColumn::text(QStringLiteral("ModelName"), QStringLiteral("模板名称"), 240),
        GridColumn::coded(QStringLiteral("ModelType"), QStringLiteral("模板分类"), TemplateKinds::captions(), 120),
        GridColumn::coded(QStringLiteral("IncludePIC"), QStringLiteral("包含图片"),
                          {QString(), QStringLiteral("√")}, 70),
    });
    // Enter moves on to the buttons; Space and clicks toggle the checks.
    m_grid->setEnterActivates(false);

    // Viewing needs the designer hook registered on TfrmFaceModelList. Without it the button stays
    // disabled, and viewModel returns early as well.
    m_view->setEnabled(bool(TfrmFaceModelList::designerHook()));

    auto *left = new QHBoxLayout;
    left->addWidget(m_default);
    left->addWidget(m_view);
    QHBoxLayout *buttons = rightButtonRow({m_ok, m_cancel});
    // The default and view buttons go in at index 0, ahead of everything rightButtonRow placed in
    // the row.
    buttons->insertLayout(0, left);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(600, 480);

    connect(m_default, &QPushButton::clicked, this, &TfrmPubModelSelect::defaultSelection);
    connect(m_view, &QPushButton::clicked, this, &TfrmPubModelSelect::viewModel);
    connect(m_ok, &QPushButton::clicked, this, &TfrmPubModelSelect::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    installEnterMovesFocus(this);
}

bool TfrmPubModelSelect::ReadyData()
{
    const FaceModelList::Query q = FaceModelList::listQuery();
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, QStringLiteral("读取数据发生错误！"));
        return false;
    }
    // The checks are read from the grid, set by checkChosen from the set, and written back into
    // the grid.
    QList<FaceModelList::Check> c = checks();
    FaceModelList::checkChosen(c, m_set);
    setChecks(c);
    return true;
}

QList<FaceModelList::Check> TfrmPubModelSelect::checks() const
{
    RecordTableModel *model = m_grid->model();
    const int checkColumn = model->checkColumn();
    QList<FaceModelList::Check> list;
    for (int row = 0; row < model->rowCount(); ++row) {
        FaceModelList::Check c;
        // Values are looked up by field name, so the order of the grid's columns does not matter
        // here.
        c.id = model->value(row, QStringLiteral("ID")).toInt();
        c.kind = model->value(row, QStringLiteral("ModelType")).toInt();
        c.name = model->value(row, QStringLiteral("ModelName")).toString();
        c.checked = model->isChecked(row, checkColumn);
        list.append(c);
    }
    return list;
}

void TfrmPubModelSelect::setChecks(const QList<FaceModelList::Check> &checks)
{
    RecordTableModel *model = m_grid->model();
    const int checkColumn = model->checkColumn();
    // The loop stops at the shorter of the two lengths. Rows beyond the list keep the check they
    // had.
    for (int row = 0; row < model->rowCount() && row < checks.size(); ++row)
        model->setChecked(row, checkColumn, checks.at(row).checked);
}

void TfrmPubModelSelect::defaultSelection()
{
    // In the order the grid shows, so "first" is the first the operator sees.
    QList<FaceModelList::Check> c = checks();
    FaceModelList::defaultSelection(c);
    setChecks(c);
}

void TfrmPubModelSelect::viewModel()
{
    const auto &hook = TfrmFaceModelList::designerHook();
    // With an empty grid there is no current row to open.
    if (!hook || m_grid->isEmpty())
        return;
    // The last argument opens the designer in view mode on the current row's template.
    hook(this, m_dm, m_grid->currentId(), true);
}

void TfrmPubModelSelect::confirm()
{
    // The set is updated before accept(), so it already holds the new choice when exec returns
    // Accepted.
    FaceModelList::applyChecks(m_set, checks());
    accept();
}

bool SelectPubModels(QWidget *parent, TDM &dm, PubModelSet &set)
{
    TfrmPubModelSelect dlg(dm, set, parent);
    // A failed load returns false without showing the dialog, which the caller sees the same way
    // as a cancel.
    if (!dlg.ReadyData())
        return false;
    return dlg.exec() == QDialog::Accepted;
}
