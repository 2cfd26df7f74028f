/*
 * Runs the display-template list in three modes. Manage adds, edits and deletes templates; PickAny
 * and PickKind return the selected row, and PickKind lists one kind only and opens templates
 * view-only. Adding and editing go through a designer function that is stored for the whole
 * process in a function-local static and set with setDesignerHook. While that function is empty,
 * the add and edit buttons are disabled and their handlers return early. ReadyData loads the grid
 * and has to run before exec; the three free functions do this and return nothing when it fails.
 */
#include "display/ui/TfrmFaceModelList.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "display/FaceModelList.h"
#include "display/TemplateKinds.h"
#include "display/TemplateStore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The static is created on first use and shared by every dialog, so a hook set once serves all
// later lists.
TfrmFaceModelList::DesignerHook &hookSlot()
{
    static TfrmFaceModelList::DesignerHook hook;
    return hook;
}

} // namespace

void TfrmFaceModelList::setDesignerHook(DesignerHook hook)
{
    hookSlot() = std::move(hook);
}

const TfrmFaceModelList::DesignerHook &TfrmFaceModelList::designerHook()
{
    return hookSlot();
}

TfrmFaceModelList::TfrmFaceModelList(TDM &dm, Mode mode, int kind, QWidget *parent)
    : QDialog(parent), m_grid(new ListGrid(this)),
      m_select(namedButton(QStringLiteral("选中(&S)"), "btnSelect", this)),
      m_add(namedButton(QStringLiteral("新增(&A)"), "btnAdd", this)),
      m_edit(namedButton(mode == Mode::PickKind ? QStringLiteral("查看模板") : QStringLiteral("修改(&E)"), "btnEdit",
                        this)),
      m_delete(namedButton(QStringLiteral("删除(&D)"), "btnDelete", this)),
      m_exit(namedButton(QStringLiteral("退出(&X)"), "btnExit", this)), m_dm(dm), m_mode(mode), m_kind(kind)
{
    setWindowTitle(QStringLiteral("拍卖显示模板管理"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_grid->setObjectName(QStringLiteral("gridModels"));
    m_grid->setColumns({
        GridColumn::hiddenField(QStringLiteral("ID")),
        GridColumn::text(QStringLiteral("ModelName"), QStringLiteral("模板名称"), 260),
        GridColumn::coded(QStringLiteral("ModelType"), QStringLiteral("模板分类"), TemplateKinds::captions(), 120),
        GridColumn::coded(QStringLiteral("IncludePIC"), QStringLiteral("包含图片"),
                          {QString(), QStringLiteral("√")}, 70),
    });

    // The hook is checked once, here. A hook set after construction does not enable the buttons of
    // a dialog that is already open.
    const bool hasDesigner = bool(designerHook());
    m_select->setVisible(mode != Mode::Manage);
    m_add->setVisible(mode == Mode::Manage);
    m_delete->setVisible(mode == Mode::Manage);
    // The edit button is hidden in PickAny. In PickKind its caption is 查看模板 and it opens the
    // designer view-only.
    m_edit->setVisible(mode != Mode::PickAny);
    // The designer opens from here once it is plugged in.
    m_add->setEnabled(hasDesigner);
    m_edit->setEnabled(hasDesigner);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(m_select, &QPushButton::clicked, this, &TfrmFaceModelList::selectCurrent);
    connect(m_add, &QPushButton::clicked, this, &TfrmFaceModelList::addModel);
    connect(m_edit, &QPushButton::clicked, this, &TfrmFaceModelList::editModel);
    connect(m_delete, &QPushButton::clicked, this, &TfrmFaceModelList::deleteModel);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &TfrmFaceModelList::rowActivated);

    installEnterMovesFocus(this);
}

bool TfrmFaceModelList::ReadyData()
{
    // A kind of -1 lists every kind; m_kind counts only in PickKind.
    const FaceModelList::Query q = FaceModelList::listQuery(m_mode == Mode::PickKind ? m_kind : -1);
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, QStringLiteral("读取数据发生错误！"));
        return false;
    }
    return true;
}

void TfrmFaceModelList::rowActivated()
{
    if (m_mode == Mode::Manage)
        editModel();
    else
        selectCurrent();
}

void TfrmFaceModelList::selectCurrent()
{
    if (m_mode == Mode::Manage || m_grid->isEmpty())
        return;
    // The ID and name of the current row are recorded before accept, so choice() holds them when
    // exec returns.
    m_choice = FaceModelChoice{m_grid->currentId(), m_grid->currentValue(QStringLiteral("ModelName")).toString()};
    accept();
}

void TfrmFaceModelList::addModel()
{
    if (m_mode != Mode::Manage || !designerHook())
        return;
    // The list is reloaded only when the designer reports a save. No row is selected afterwards,
    // because the hook does not return the new ID.
    if (designerHook()(this, m_dm, -1, false))
        ReadyData();
}

void TfrmFaceModelList::editModel()
{
    // Without the designer a double click leaves the list as it is.
    if (m_mode == Mode::PickAny || !designerHook() || m_grid->isEmpty())
        return;
    const bool viewOnly = m_mode == Mode::PickKind;
    const int id = m_grid->currentId();
    // A view-only opening never reloads. In Manage mode a save reloads the list and selects the
    // edited ID again.
    if (designerHook()(this, m_dm, id, viewOnly) && !viewOnly && ReadyData())
        m_grid->selectId(id);
}

void TfrmFaceModelList::deleteModel()
{
    if (m_mode != Mode::Manage || m_grid->isEmpty())
        return;
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定的模板吗？")))
        return;
    QString message;
    // remove fills message with the text to show. The grid row is dropped only after remove
    // succeeds.
    if (!TemplateStore::remove(m_dm, m_grid->currentId(), TemplateStore::modelDir(), &message)) {
        MsgBox::error(this, message);
        return;
    }
    m_grid->removeCurrentRow();
}

void ShowFaceModelManager(QWidget *parent, TDM &dm)
{
    TfrmFaceModelList dlg(dm, TfrmFaceModelList::Mode::Manage, -1, parent);
    if (!dlg.ReadyData())
        return;
    dlg.exec();
}

std::optional<int> SelectAnyFaceModel(QWidget *parent, TDM &dm)
{
    TfrmFaceModelList dlg(dm, TfrmFaceModelList::Mode::PickAny, -1, parent);
    // Nothing is returned when no choice was recorded, even after an accept.
    if (!dlg.ReadyData() || dlg.exec() != QDialog::Accepted || !dlg.choice())
        return std::nullopt;
    return dlg.choice()->id;
}

std::optional<FaceModelChoice> SelectFaceModel(QWidget *parent, TDM &dm, int kind)
{
    TfrmFaceModelList dlg(dm, TfrmFaceModelList::Mode::PickKind, kind, parent);
    if (!dlg.ReadyData() || dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}
