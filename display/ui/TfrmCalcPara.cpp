/*
 * Runs the calculated-field list in one of two modes: Manage adds, edits and deletes fields
 * through the editor dialog and CalcFields, and Select hands back the PropertyName of the current
 * row. ReadyData fills the grid and has to run before exec; both free functions do this and give
 * up without showing the dialog when the query fails. After an add or an edit the list is reloaded
 * and the affected ID is selected again, while a delete drops only the grid row. Activating a row
 * edits it in Manage mode and chooses it in Select mode.
 */
#include "display/ui/TfrmCalcPara.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "display/CalcFields.h"
#include "display/ui/TfrmCalcParaEdit.h"
#include "app/ui/DialogLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCalcPara::TfrmCalcPara(QWidget *parent, TDM &dm, Mode mode)
    : QDialog(parent), m_dm(dm), m_mode(mode), m_grid(new ListGrid(this))
{
    setWindowTitle(QStringLiteral("计算参数管理"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_grid->setObjectName(QStringLiteral("gridFields"));
    // The hidden ID column is what currentId and selectId work on. PropertyType is shown with the
    // captions from CalcFields::typeCaptions.
    m_grid->setColumns({
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::text(QStringLiteral("PropertyName"), QStringLiteral("指标名称"), 140),
        GridColumn::coded(QStringLiteral("PropertyType"), QStringLiteral("指标类型"), CalcFields::typeCaptions(), 70),
        GridColumn::text(QStringLiteral("FormatStr"), QStringLiteral("格式"), 70),
        GridColumn::text(QStringLiteral("Unit"), QStringLiteral("单位"), 60),
        GridColumn::text(QStringLiteral("CalcStr"), QStringLiteral("计算公式"), 260),
    });

    auto *select = namedButton(QStringLiteral("选中(&S)"), "btnSelect", this);
    auto *add = namedButton(QStringLiteral("添加指标"), "btnAdd", this);
    auto *edit = namedButton(QStringLiteral("修改指标"), "btnEdit", this);
    auto *del = namedButton(QStringLiteral("删除指标"), "btnDelete", this);
    auto *exit = namedButton(QStringLiteral("退出(&X)"), "btnExit", this);
    // Each button shows in only one mode. The handlers still check the mode themselves, because a
    // row activation reaches them without going through a button.
    const bool manage = mode == Mode::Manage;
    select->setVisible(!manage);
    add->setVisible(manage);
    edit->setVisible(manage);
    del->setVisible(manage);
    // The picker is left through the window's own close button.
    exit->setVisible(manage);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(select);
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(680, 420);

    connect(select, &QPushButton::clicked, this, &TfrmCalcPara::selectCurrent);
    connect(add, &QPushButton::clicked, this, &TfrmCalcPara::addField);
    connect(edit, &QPushButton::clicked, this, &TfrmCalcPara::editField);
    connect(del, &QPushButton::clicked, this, &TfrmCalcPara::deleteField);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &TfrmCalcPara::rowActivated);
    installEnterMovesFocus(this);
}

bool TfrmCalcPara::ReadyData()
{
    // An add or an edit reloads the list through here too. A failure is reported here, so callers
    // only need to stop.
    if (!m_grid->load(m_dm, CalcFields::listSql())) {
        MsgBox::error(this, CalcFields::readErrorText());
        return false;
    }
    return true;
}

void TfrmCalcPara::rowActivated()
{
    if (m_mode == Mode::Manage)
        editField();
    else
        selectCurrent();
}

void TfrmCalcPara::addField()
{
    // An ID of -1 opens the editor on a new field. If the read fails or the operator closes
    // without saving, the list is not reloaded.
    TfrmCalcParaEdit f(this, m_dm, -1);
    if (!f.ReadyData() || f.exec() != QDialog::Accepted)
        return;
    // The editor's fieldId is read after exec, so the added row can be selected once the list is
    // reloaded.
    if (ReadyData())
        m_grid->selectId(f.fieldId());
}

void TfrmCalcPara::editField()
{
    // An empty grid has no current row to act on.
    if (m_mode != Mode::Manage || m_grid->isEmpty())
        return;
    const int id = m_grid->currentId();
    // The edited row is selected again only when the editor saved and the reload succeeded. A
    // failed reload has already shown its error.
    if (ShowEditCalcPara(this, m_dm, id) && ReadyData())
        m_grid->selectId(id);
}

void TfrmCalcPara::deleteField()
{
    if (m_mode != Mode::Manage || m_grid->isEmpty())
        return;
    if (!MsgBox::question(this, CalcFields::deleteQuestionText()))
        return;
    // The grid row is removed only after the store succeeds. On failure the row stays and the
    // message from CalcFields is shown.
    const CalcFields::Result r = CalcFields::remove(m_dm, m_grid->currentId());
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    m_grid->removeCurrentRow();
}

void TfrmCalcPara::selectCurrent()
{
    if (m_mode != Mode::Select || m_grid->isEmpty())
        return;
    // m_chosen is set before accept, so chosenName already holds it when exec returns Accepted.
    m_chosen = m_grid->currentValue(QStringLiteral("PropertyName")).toString();
    accept();
}

void ShowCalcParaManager(QWidget *parent, TDM &dm)
{
    // The result of exec is not used, because every change was stored while the dialog ran.
    TfrmCalcPara f(parent, dm, TfrmCalcPara::Mode::Manage);
    if (!f.ReadyData())
        return;
    f.exec();
}

std::optional<QString> SelectCalcPara(QWidget *parent, TDM &dm)
{
    TfrmCalcPara f(parent, dm, TfrmCalcPara::Mode::Select);
    // Nothing is returned when the query fails or when the dialog is closed without a choice.
    if (!f.ReadyData() || f.exec() != QDialog::Accepted)
        return std::nullopt;
    return f.chosenName();
}
