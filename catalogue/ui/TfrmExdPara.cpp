/*
 * Manages extended-parameter templates (each tied to a lot type and given a title) and the
 * properties listed under each one, and lets other windows pick one template or one property.
 * TfrmExdPara shows two grids: ReadyData fills the template grid, and every change of its current
 * row calls loadProperties to refill the property grid for that template. The Mode chosen at
 * construction decides which buttons appear, what activating a row does, and whether the list is
 * filtered by lot type. The two local dialogs edit one template or one property; after a
 * successful edit the grids are reloaded. The free functions at the end always call ReadyData
 * before exec, so nothing is shown when the first read fails.
 */
#include "catalogue/ui/TfrmExdPara.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EditableCombo.h"

#include "app/GridColumn.h"
#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ExdParaStore.h"
#include "catalogue/LotCodes.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The button is parented to parent, which owns it. The object name is set from name, so the button
// can later be looked up with findChild.
QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Edits one template: its lot type and its title. A negative id means a new template that has not
// been stored yet.
class TfrmExdParaTypeEdit : public QDialog
{
public:
    TfrmExdParaTypeEdit(QWidget *parent, TDM &dm, int id) : QDialog(parent), m_dm(dm)
    {
        setWindowTitle(QStringLiteral("新增/修改扩展参数分类"));
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("type"));
        m_type->addItems(LotCodes::lotTypeCaptions());
        m_title = new QLineEdit(this);
        m_title->setObjectName(QStringLiteral("title"));
        auto *form = new QFormLayout(this);
        form->addRow(QStringLiteral("扩展参数所属分类"), m_type);
        form->addRow(QStringLiteral("扩展参数标题"), m_title);
        auto *save = button(this, QStringLiteral("保存(&S)"), "save");
        auto *close = button(this, QStringLiteral("关闭(&X)"), "close");
        form->addRow(rightButtonRow({save, close}));
        connect(save, &QPushButton::clicked, this, &TfrmExdParaTypeEdit::save);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        installEnterMovesFocus(this);
        // Only the id is stored here. For an existing record the rest of m_rec is filled by
        // ReadyData, so ReadyData has to run before exec.
        m_rec.id = id;
    }

    // For a new record nothing is read and the form keeps its starting values. Otherwise the
    // template is loaded; on failure the read error is shown and false is returned, so the caller
    // does not open the dialog.
    bool ReadyData()
    {
        if (m_rec.id < 0)
            return true;
        ExdParaStore store(m_dm);
        auto rec = store.loadTemplate(m_rec.id);
        if (!rec) {
            MsgBox::error(this, ExdParaStore::readErrorText());
            return false;
        }
        m_rec = *rec;
        // The stored code is used directly as the combo index, so the codes have to match the
        // order of lotTypeCaptions.
        m_type->setCurrentIndex(m_rec.useForType);
        m_title->setText(m_rec.title);
        return true;
    }

private:
    void save()
    {
        // An empty combo reports index -1. qMax turns that into type 0 before the record is saved.
        m_rec.useForType = qMax(0, m_type->currentIndex());
        m_rec.title = m_title->text();
        ExdParaStore store(m_dm);
        // Checking the input and writing it are left to the store. When it fails, its message is
        // shown and the dialog stays open so the input can be corrected.
        const ExdParaStore::Result r = store.saveTemplate(m_rec);
        if (!r.ok) {
            MsgBox::error(this, r.message);
            return;
        }
        accept();
    }

    TDM &m_dm;
    ExdParaTemplate m_rec;
    QComboBox *m_type;
    QLineEdit *m_title;
};

// Edits one property of the template mainId. A negative id means a new property.
class TfrmExdParaPropertyEdit : public QDialog
{
public:
    TfrmExdParaPropertyEdit(QWidget *parent, TDM &dm, int mainId, int id) : QDialog(parent), m_dm(dm)
    {
        setWindowTitle(QStringLiteral("新增/修改扩展参数指标"));
        auto *form = new QFormLayout(this);
        // Editable combos are passed to keepTypedText before their items are added. The
        // fixed-choice combos are not.
        auto combo = [this](const char *name, const QStringList &items, bool editable) {
            auto *c = new QComboBox(this);
            c->setObjectName(QLatin1String(name));
            if (editable)
                keepTypedText(c);
            c->addItems(items);
            return c;
        };
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("name"));
        m_type = combo("type", ExdParaStore::propertyTypeCaptions(), false);
        m_format = combo("format", ExdParaStore::formatChoices(), true);
        // Format and unit start blank instead of showing their first choice, so a new property has
        // none until one is picked or typed.
        m_format->setCurrentText(QString());
        m_unit = combo("unit", ExdParaStore::unitChoices(), true);
        m_unit->setCurrentText(QString());
        m_default = new QLineEdit(this);
        m_default->setObjectName(QStringLiteral("defaultSelect"));
        m_default->setPlaceholderText(QStringLiteral("用;分隔"));
        m_default->setToolTip(QStringLiteral("用;分隔"));
        m_his = combo("hisSelect", {QStringLiteral("不支持"), QStringLiteral("支持")}, false);
        m_calc = new QLineEdit(this);
        m_calc->setObjectName(QStringLiteral("calc"));
        m_noNull = combo("noNull", {QStringLiteral("否"), QStringLiteral("是")}, false);
        // The required-field combo starts with no selection. save stores that as 0, because only
        // index 1 counts as yes.
        m_noNull->setCurrentIndex(-1);
        form->addRow(QStringLiteral("指标名称"), m_name);
        form->addRow(QStringLiteral("指标类型"), m_type);
        form->addRow(QStringLiteral("格    式"), m_format);
        form->addRow(QStringLiteral("单    位"), m_unit);
        form->addRow(QStringLiteral("默认选择"), m_default);
        form->addRow(QStringLiteral("历史选择"), m_his);
        form->addRow(QStringLiteral("计算公式"), m_calc);
        form->addRow(QStringLiteral("必须填写"), m_noNull);
        auto *save = button(this, QStringLiteral("保存(&S)"), "save");
        auto *close = button(this, QStringLiteral("关闭(&X)"), "close");
        form->addRow(rightButtonRow({save, close}));
        connect(save, &QPushButton::clicked, this, &TfrmExdParaPropertyEdit::save);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        installEnterMovesFocus(this);
        m_rec.id = id;
        m_rec.mainId = mainId;
    }

    bool ReadyData()
    {
        if (m_rec.id < 0)
            return true;
        ExdParaStore store(m_dm);
        auto rec = store.loadProperty(m_rec.id);
        if (!rec) {
            MsgBox::error(this, ExdParaStore::readErrorText());
            return false;
        }
        m_rec = *rec;
        m_name->setText(m_rec.propertyName);
        // The stored type is clamped to the positions 0..2. For example, a stored 5 shows as
        // position 2 and a stored -1 as position 0.
        m_type->setCurrentIndex(qBound(0, m_rec.propertyType, 2));
        m_format->setCurrentText(m_rec.formatStr);
        m_unit->setCurrentText(m_rec.unit);
        m_default->setText(m_rec.defaultSelect);
        // Any stored value other than 1 shows as the first choice.
        m_his->setCurrentIndex(m_rec.hisSelect == 1 ? 1 : 0);
        m_calc->setText(m_rec.calcStr);
        m_noNull->setCurrentIndex(m_rec.noNull == 1 ? 1 : 0);
        return true;
    }

private:
    void save()
    {
        // The name is trimmed, so a name of spaces only reaches the store as an empty name.
        m_rec.propertyName = m_name->text().trimmed();
        m_rec.propertyType = qMax(0, m_type->currentIndex());
        m_rec.formatStr = m_format->currentText();
        m_rec.unit = m_unit->currentText();
        m_rec.defaultSelect = m_default->text();
        m_rec.hisSelect = m_his->currentIndex() == 1 ? 1 : 0;
        m_rec.calcStr = m_calc->text();
        m_rec.noNull = m_noNull->currentIndex() == 1 ? 1 : 0;
        ExdParaStore store(m_dm);
        const ExdParaStore::Result r = store.saveProperty(m_rec);
        if (!r.ok) {
            // The store's message is shown in both branches. With an empty name the failure is
            // shown as a warning and focus goes back to the name field; any other failure is shown
            // as an error.
            if (m_rec.propertyName.isEmpty()) {
                MsgBox::warning(this, r.message);
                m_name->setFocus();
            } else {
                MsgBox::error(this, r.message);
            }
            return;
        }
        accept();
    }

    TDM &m_dm;
    ExdParaProperty m_rec;
    QLineEdit *m_name;
    QComboBox *m_type;
    QComboBox *m_format;
    QComboBox *m_unit;
    QLineEdit *m_default;
    QComboBox *m_his;
    QLineEdit *m_calc;
    QComboBox *m_noNull;
};

} // namespace

// The lot type is kept only in SelectTemplate mode. The other modes always pass -1 to
// templateListSql, whatever lotType was given.
TfrmExdPara::TfrmExdPara(QWidget *parent, TDM &dm, Mode mode, int lotType)
    : QDialog(parent), m_dm(dm), m_mode(mode), m_lotType(mode == Mode::SelectTemplate ? lotType : -1)
{
    setWindowTitle(QStringLiteral("拍品扩展参数指标管理"));
    resize(1000, 560);
    const bool manage = mode == Mode::Manage;

    auto *typeBox = new QGroupBox(QStringLiteral("拍品分类"), this);
    m_types = new ListGrid(typeBox);
    m_types->setColumns({GridColumn::number(QStringLiteral("ID"), QStringLiteral("编号"), QStringLiteral("0")),
                         GridColumn::coded(QStringLiteral("UseForType"), QStringLiteral("拍品类型"),
                                           LotCodes::lotTypeCaptions()),
                         GridColumn::text(QStringLiteral("Title"), QStringLiteral("标题"))});
    auto *typeButtons = new QHBoxLayout;
    auto *addType = button(typeBox, QStringLiteral("添加分类"), "addType");
    auto *editType = button(typeBox, QStringLiteral("修改分类"), "editType");
    auto *delType = button(typeBox, QStringLiteral("删除分类"), "deleteType");
    auto *chooseType = button(typeBox, QStringLiteral("选中(&S)"), "chooseType");
    for (QPushButton *b : {addType, editType, delType, chooseType})
        typeButtons->addWidget(b);
    auto *tl = new QVBoxLayout(typeBox);
    tl->addWidget(m_types);
    tl->addLayout(typeButtons);

    m_propBox = new QGroupBox(QStringLiteral("扩展参数指标"), this);
    m_props = new ListGrid(m_propBox);
    // Sorting is off, so the property rows stay in the order the query returns them. The move
    // up/down actions change that order.
    m_props->setSortable(false);
    m_props->setColumns(
        {GridColumn::hiddenField(QStringLiteral("ID")),
         GridColumn::number(QStringLiteral("SortIdx"), QStringLiteral("序号"), QStringLiteral("0")),
         GridColumn::text(QStringLiteral("PropertyName"), QStringLiteral("指标名称")),
         GridColumn::coded(QStringLiteral("PropertyType"), QStringLiteral("指标类型"),
                           ExdParaStore::propertyTypeCaptions()),
         GridColumn::text(QStringLiteral("FormatStr"), QStringLiteral("格式")),
         GridColumn::text(QStringLiteral("Unit"), QStringLiteral("单位")),
         GridColumn::text(QStringLiteral("DefaultSelect"), QStringLiteral("默认选择参数")),
         GridColumn::coded(QStringLiteral("HisSelect"), QStringLiteral("可从历史数据选择"),
                           {QStringLiteral("不支持"), QStringLiteral("支持")}),
         GridColumn::text(QStringLiteral("CalcStr"), QStringLiteral("计算公式")),
         GridColumn::coded(QStringLiteral("NoNull"), QStringLiteral("是否必须填写"),
                           {QStringLiteral("否"), QStringLiteral("是")})});
    auto *propButtons = new QHBoxLayout;
    auto *addProp = button(m_propBox, QStringLiteral("添加指标"), "addProperty");
    auto *editProp = button(m_propBox, QStringLiteral("修改指标"), "editProperty");
    auto *delProp = button(m_propBox, QStringLiteral("删除指标"), "deleteProperty");
    auto *chooseProp = button(m_propBox, QStringLiteral("选中(&S)"), "chooseProperty");
    auto *quit = button(m_propBox, QStringLiteral("退出(&X)"), "quit");
    for (QPushButton *b : {addProp, editProp, delProp, chooseProp})
        propButtons->addWidget(b);
    propButtons->addStretch();
    propButtons->addWidget(quit);
    auto *pl = new QVBoxLayout(m_propBox);
    pl->addWidget(m_props);
    pl->addLayout(propButtons);

    auto *main = new QHBoxLayout(this);
    main->addWidget(typeBox, 2);
    main->addWidget(m_propBox, 5);

    // The add, edit and delete buttons appear only in Manage mode. Each choose button appears only
    // in its own select mode.
    for (QPushButton *b : {addType, editType, delType, addProp, editProp, delProp})
        b->setVisible(manage);
    chooseType->setVisible(mode == Mode::SelectTemplate);
    chooseProp->setVisible(mode == Mode::SelectProperty);

    connect(addType, &QPushButton::clicked, this, &TfrmExdPara::addTemplate);
    connect(editType, &QPushButton::clicked, this, &TfrmExdPara::editTemplate);
    connect(delType, &QPushButton::clicked, this, &TfrmExdPara::deleteTemplate);
    connect(addProp, &QPushButton::clicked, this, &TfrmExdPara::addProperty);
    connect(editProp, &QPushButton::clicked, this, &TfrmExdPara::editProperty);
    connect(delProp, &QPushButton::clicked, this, &TfrmExdPara::deleteProperty);
    connect(chooseType, &QPushButton::clicked, this, &TfrmExdPara::chooseTemplate);
    connect(chooseProp, &QPushButton::clicked, this, &TfrmExdPara::chooseProperty);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the current template reloads the property grid and its box title.
    connect(m_types, &ListGrid::currentRowChanged, this, [this](int) { loadProperties(); });
    // Activating a template edits it in Manage mode and chooses it in SelectTemplate mode. In
    // SelectProperty mode it does nothing.
    connect(m_types, &ListGrid::activated, this, [this](int) {
        if (m_mode == Mode::Manage)
            editTemplate();
        else if (m_mode == Mode::SelectTemplate)
            chooseTemplate();
    });
    connect(m_props, &ListGrid::activated, this, [this](int) {
        if (m_mode == Mode::Manage)
            editProperty();
        else if (m_mode == Mode::SelectProperty)
            chooseProperty();
    });
    // The reorder entries are added to the property grid's context menu only in Manage mode.
    if (manage) {
        QAction *up = m_props->contextMenu()->addAction(QStringLiteral("向上移动"));
        QAction *down = m_props->contextMenu()->addAction(QStringLiteral("向下移动"));
        connect(up, &QAction::triggered, this, [this] { moveProperty(true); });
        connect(down, &QAction::triggered, this, [this] { moveProperty(false); });
    }

    // When only one template is listed in SelectTemplate mode, this single-shot timer chooses it
    // automatically half a second after the window appears. On timeout the row count is checked
    // again before choosing.
    m_autoTimer = new QTimer(this);
    m_autoTimer->setSingleShot(true);
    m_autoTimer->setInterval(500);
    connect(m_autoTimer, &QTimer::timeout, this, [this] {
        if (m_types->rowCount() == 1)
            chooseTemplate();
    });
}

// Also called after each template add, edit or delete to refresh both grids. When the template
// list cannot be read, the error is shown and false is returned before the properties are touched.
bool TfrmExdPara::ReadyData()
{
    QVariantList params;
    const QString sql = ExdParaStore::templateListSql(m_lotType, &params);
    if (!m_types->load(m_dm, sql, params)) {
        MsgBox::error(this, ExdParaStore::readErrorText());
        return false;
    }
    loadProperties();
    return true;
}

void TfrmExdPara::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The timer is started here rather than in ReadyData, so the automatic choice happens only
    // after the dialog is on screen.
    if (m_mode == Mode::SelectTemplate && m_types->rowCount() == 1)
        m_autoTimer->start();
}

// Whatever currentId returns is passed straight to the property query, and the box title is built
// from the current row's Title. A failed read is only reported; the grid keeps what load left in
// it.
void TfrmExdPara::loadProperties()
{
    const int id = m_types->currentId();
    m_propBox->setTitle(QStringLiteral("拍品分类[") + m_types->currentValue(QStringLiteral("Title")).toString()
                        + QStringLiteral("]下的扩展参数指标"));
    QVariantList params;
    const QString sql = ExdParaStore::propertyListSql(id, &params);
    if (!m_props->load(m_dm, sql, params))
        MsgBox::error(this, ExdParaStore::readErrorText());
}

void TfrmExdPara::addTemplate()
{
    // A successful add reloads the whole template list, and that reload refreshes the properties
    // too.
    if (ShowEditExdParaType(this, m_dm, -1))
        ReadyData();
}

void TfrmExdPara::editTemplate()
{
    const int id = m_types->currentId();
    if (id < 0)
        return;
    if (ShowEditExdParaType(this, m_dm, id))
        ReadyData();
}

// A template cannot be deleted while the property grid still has rows for it; its properties have
// to be deleted first. The count comes from the grid as last loaded, not from a new query.
void TfrmExdPara::deleteTemplate()
{
    const int id = m_types->currentId();
    if (id < 0)
        return;
    if (m_props->rowCount() > 0) {
        MsgBox::warning(this, QStringLiteral("选定分类包含下级指标，请先删除指标，再删除分类！"));
        return;
    }
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定扩展参数分类吗？")))
        return;
    ExdParaStore store(m_dm);
    const ExdParaStore::Result r = store.removeTemplate(id);
    if (!r.ok)
        MsgBox::error(this, r.message);
    // The list is reloaded even when the removal failed, so the grid shows what the store now
    // holds.
    ReadyData();
}

void TfrmExdPara::addProperty()
{
    if (m_types->currentId() < 0) {
        MsgBox::warning(this, QStringLiteral("请首先增加扩展参数分类！"));
        return;
    }
    // The new property belongs to the template that is current when the button is pressed.
    if (ShowEditExdParaProperty(this, m_dm, m_types->currentId(), -1))
        loadProperties();
}

void TfrmExdPara::editProperty()
{
    if (m_types->currentId() < 0) {
        MsgBox::warning(this, QStringLiteral("请首先增加扩展参数分类！"));
        return;
    }
    const int id = m_props->currentId();
    if (id < 0)
        return;
    if (ShowEditExdParaProperty(this, m_dm, m_types->currentId(), id))
        loadProperties();
}

void TfrmExdPara::deleteProperty()
{
    const int id = m_props->currentId();
    if (id < 0)
        return;
    if (!MsgBox::question(this, QStringLiteral("您确认删除选定扩展参数指标吗？")))
        return;
    ExdParaStore store(m_dm);
    const ExdParaStore::Result r = store.removeProperty(id);
    if (!r.ok)
        MsgBox::error(this, r.message);
    loadProperties();
}

// The store does the move. A failed result that carries no message is passed over without telling
// the operator.
void TfrmExdPara::moveProperty(bool up)
{
    const int id = m_props->currentId();
    if (id < 0)
        return;
    ExdParaStore store(m_dm);
    const ExdParaStore::Result r = store.moveProperty(id, up);
    if (!r.ok && !r.message.isEmpty())
        MsgBox::error(this, r.message);
    loadProperties();
    // The reload leaves the row at a new position, so the moved property is selected again by its
    // id.
    m_props->selectId(id);
}

void TfrmExdPara::chooseTemplate()
{
    // The timer is stopped so a manual choice and a still-pending automatic one cannot both run.
    m_autoTimer->stop();
    const int id = m_types->currentId();
    if (id < 0)
        return;
    m_chosenId = id;
    m_chosenName = m_types->currentValue(QStringLiteral("Title")).toString();
    accept();
}

void TfrmExdPara::chooseProperty()
{
    const int id = m_props->currentId();
    if (id < 0)
        return;
    m_chosenId = id;
    m_chosenName = m_props->currentValue(QStringLiteral("PropertyName")).toString();
    accept();
}

// If the first read fails, the error has already been shown and the window is never opened.
void ShowExdParaManager(QWidget *parent, TDM &dm)
{
    TfrmExdPara f(parent, dm, TfrmExdPara::Mode::Manage);
    if (f.ReadyData())
        f.exec();
}

std::optional<int> SelectExdPara(QWidget *parent, TDM &dm, int lotType)
{
    TfrmExdPara f(parent, dm, TfrmExdPara::Mode::SelectTemplate, lotType);
    // The id is returned only if the dialog was accepted with a template chosen. A failed read,
    // closing the dialog, or a negative id all give nullopt.
    if (!f.ReadyData() || f.exec() != QDialog::Accepted || f.chosenId() < 0)
        return std::nullopt;
    return f.chosenId();
}

std::optional<QString> SelectExdParaProperty(QWidget *parent, TDM &dm)
{
    TfrmExdPara f(parent, dm, TfrmExdPara::Mode::SelectProperty);
    // The property's name is returned, not its id. An empty name counts as no choice.
    if (!f.ReadyData() || f.exec() != QDialog::Accepted || f.chosenName().isEmpty())
        return std::nullopt;
    return f.chosenName();
}

// True only if the record could be prepared (read, or new) and the operator then saved it.
bool ShowEditExdParaType(QWidget *parent, TDM &dm, int id)
{
    TfrmExdParaTypeEdit f(parent, dm, id);
    return f.ReadyData() && f.exec() == QDialog::Accepted;
}

// Same as above for a property. mainId is recorded on the property as its owning template.
bool ShowEditExdParaProperty(QWidget *parent, TDM &dm, int mainId, int id)
{
    TfrmExdParaPropertyEdit f(parent, dm, mainId, id);
    return f.ReadyData() && f.exec() == QDialog::Accepted;
}
