/*
 * Lists document templates in a modal dialog that works in one of two modes. Manage shows add,
 * edit and delete, and rereads the grid after each change. Select shows only the choose button and
 * ends the dialog with the current row's ID and ModelName. ReadyData must run before exec, because
 * the constructor only builds the grid and buttons; in Select mode the SQL is filtered by resType
 * and useType. In Select mode a single-shot timer, armed on the first window activation, picks the
 * template by itself when the grid holds exactly one row.
 */
#include "documents/ui/TfrmWordModel.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotCodes.h"
#include "documents/WordModelStore.h"
#include "documents/ui/TfrmWordModelEdit.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Parents the button to the dialog, so the dialog owns and deletes it, and gives it an objectName
// it can be looked up by.
QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmWordModel::TfrmWordModel(QWidget *parent, TDM &dm, Mode mode, int resType, int useType)
    : QDialog(parent), m_dm(dm), m_mode(mode), m_resType(resType), m_useType(useType)
{
    setWindowTitle(QStringLiteral("文档模板管理"));
    resize(720, 460);
    m_grid = new ListGrid(this);
    m_grid->setExportTitle(QStringLiteral("文档模板"));
    // The ID column is hidden; the three coded columns turn the stored UseType, ResType and NowUse
    // codes into captions from the given lists.
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::text(QStringLiteral("ModelName"), QStringLiteral("模板名称")),
                        GridColumn::coded(QStringLiteral("UseType"), QStringLiteral("模板分类"),
                                          WordModelStore::kindCaptions()),
                        GridColumn::coded(QStringLiteral("ResType"), QStringLiteral("适用类型"),
                                          LotCodes::lotTypeCaptions()),
                        GridColumn::coded(QStringLiteral("NowUse"), QStringLiteral("启用状态"),
                                          WordModelStore::enabledCaptions())});

    auto *add = button(this, QStringLiteral("新增(&A)"), "add");
    auto *edit = button(this, QStringLiteral("修改(&E)"), "edit");
    auto *del = button(this, QStringLiteral("删除(&D)"), "delete");
    auto *choose = button(this, QStringLiteral("选中(&S)"), "choose");
    auto *quit = button(this, QStringLiteral("退出(&X)"), "quit");
    // Manage shows add, edit, delete and quit; Select shows only choose, so a Select dialog ends
    // through choose, a grid activation or closing the window.
    const bool manage = mode == Mode::Manage;
    for (QPushButton *b : {add, edit, del})
        b->setVisible(manage);
    choose->setVisible(!manage);
    quit->setVisible(manage);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(rightButtonRow({add, edit, del, choose, quit}));

    connect(add, &QPushButton::clicked, this, &TfrmWordModel::addTemplate);
    connect(edit, &QPushButton::clicked, this, &TfrmWordModel::editTemplate);
    connect(del, &QPushButton::clicked, this, &TfrmWordModel::deleteTemplate);
    connect(choose, &QPushButton::clicked, this, &TfrmWordModel::chooseTemplate);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // The row index passed by the signal is not used; the current row is edited in Manage mode or
    // chosen in Select mode.
    connect(m_grid, &ListGrid::activated, this, [this](int) {
        if (m_mode == Mode::Manage)
            editTemplate();
        else
            chooseTemplate();
    });

    // When the timer fires, exactly one row means that row is chosen as if choose were clicked;
    // zero or several rows leave the choice to the operator.
    m_autoTimer = new QTimer(this);
    m_autoTimer->setSingleShot(true);
    m_autoTimer->setInterval(80);
    connect(m_autoTimer, &QTimer::timeout, this, [this] {
        if (m_grid->rowCount() == 1)
            chooseTemplate();
    });
}

// In Select mode, selectionSql fills params with the bind values for resType and useType, and load
// passes them on. On failure an error box is shown and false is returned, so the callers skip
// exec.
bool TfrmWordModel::ReadyData()
{
    QVariantList params;
    const QString sql = m_mode == Mode::Manage ? WordModelStore::listSql()
                                               : WordModelStore::selectionSql(m_resType, m_useType, &params);
    if (!m_grid->load(m_dm, sql, params)) {
        MsgBox::error(this, WordModelStore::listReadErrorText());
        return false;
    }
    return true;
}

bool TfrmWordModel::event(QEvent *event)
{
    // The choice is made for the operator once per opening: a window that
    // becomes active again after a dialog it opened closed does not choose
    // again.
    if (event->type() == QEvent::WindowActivate && m_mode == Mode::Select && !m_autoArmed) {
        // Set before starting, so that later activations are ignored; nothing clears the flag
        // during the dialog's life.
        m_autoArmed = true;
        m_autoTimer->start();
    }
    return QDialog::event(event);
}

void TfrmWordModel::addTemplate()
{
    // -1 asks the editor for a new template; the list is reread only when the editor saved.
    if (ShowWordModelEdit(this, m_dm, -1))
        ReadyData();
}

void TfrmWordModel::editTemplate()
{
    const int id = m_grid->currentId();
    if (id < 0)
        return;
    if (ShowWordModelEdit(this, m_dm, id))
        ReadyData();
}

void TfrmWordModel::deleteTemplate()
{
    const int id = m_grid->currentId();
    if (id < 0)
        return;
    // Nothing is removed unless the operator confirms.
    if (!MsgBox::question(this, WordModelStore::deleteQuestionText()))
        return;
    const WordModelStore::Result r = WordModelStore::remove(m_dm, id);
    if (!r.ok)
        MsgBox::error(this, r.message);
    // Reread even after a failed removal, so the grid shows what the store holds now.
    ReadyData();
}

void TfrmWordModel::chooseTemplate()
{
    // Stops a pending automatic choice from running again after a manual choice has already
    // accepted the dialog.
    m_autoTimer->stop();
    const int id = m_grid->currentId();
    if (id < 0)
        return;
    m_chosen = ChosenTemplate{id, m_grid->currentValue(QStringLiteral("ModelName")).toString()};
    accept();
}

// nullopt when the list cannot be read or the dialog is not accepted; otherwise the template that
// chooseTemplate stored.
std::optional<ChosenTemplate> SelectDocTemplate(QWidget *parent, TDM &dm, int resType, int useType)
{
    TfrmWordModel f(parent, dm, TfrmWordModel::Mode::Select, resType, useType);
    if (!f.ReadyData() || f.exec() != QDialog::Accepted)
        return std::nullopt;
    return f.chosen();
}

void ShowWordModelManager(QWidget *parent, TDM &dm)
{
    // resType and useType keep their defaults of 0, which the Manage SQL does not use; changes are
    // saved by the add, edit and delete handlers themselves.
    TfrmWordModel f(parent, dm, TfrmWordModel::Mode::Manage);
    if (f.ReadyData())
        f.exec();
}
