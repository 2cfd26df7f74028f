/*
 * Edits one calculated field. The constructor builds the form and the placeholder menus, ReadyData
 * loads an existing field (id >= 0) into the widgets, and SaveData copies the widgets back into
 * m_rec and stores it with CalcFields::save. m_rec is the one record shared by loading and saving,
 * so any member SaveData does not assign keeps its loaded value. Common placeholders and extended
 * properties go in at the caret of the formula, while function placeholders go at its start.
 * ShowEditCalcPara runs ReadyData and then exec, and reports whether the operator saved.
 */
#include "display/ui/TfrmCalcParaEdit.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EditableCombo.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "catalogue/ui/TfrmExdPara.h"
#include "documents/Placeholders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

TfrmCalcParaEdit::TfrmCalcParaEdit(QWidget *parent, TDM &dm, int id) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("新增/修改计算参数"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The ID is stored before ReadyData runs: a negative ID skips loading, and SaveData then
    // stores a new record.
    m_rec.id = id;

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("type"));
    m_type->addItems(CalcFields::typeCaptions());
    // A new field starts with the Text type.
    m_type->setCurrentIndex(CalcField::Text);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unit"));
    keepTypedText(m_unit);
    m_unit->addItems(CalcFields::unitChoices());
    // After addItems the first choice would be current. Clearing the text makes a new field start
    // with no unit; the format combo below does the same.
    m_unit->setCurrentText(QString());
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("format"));
    keepTypedText(m_format);
    m_format->addItems(CalcFields::formatChoices());
    m_format->setCurrentText(QString());
    m_calc = new QLineEdit(this);
    m_calc->setObjectName(QStringLiteral("calc"));
    m_calc->setMinimumWidth(360);

    m_common = namedButton(QStringLiteral("插入常用指标"), "insertCommon", this);
    auto *exd = namedButton(QStringLiteral("插入扩展指标"), "insertExd", this);
    m_commonMenu = new QMenu(this);
    m_commonMenu->setObjectName(QStringLiteral("commonMenu"));
    // A separator goes between groups. Each action captures its own name by value, so it inserts
    // that placeholder.
    const QList<QStringList> groups = CalcFields::commonPlaceholderGroups();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            m_commonMenu->addSeparator();
        for (const QString &name : groups.at(g))
            m_commonMenu->addAction(name, this, [this, name] { insertPlaceholder(name); });
    }
    m_commonMenu->addSeparator();
    // Function entries sit in a submenu and prepend their key instead of inserting it at the
    // caret.
    QMenu *functions = m_commonMenu->addMenu(QStringLiteral("函数"));
    functions->setObjectName(QStringLiteral("functionMenu"));
    for (const QString &name : CalcFields::functionPlaceholders())
        functions->addAction(name, this, [this, name] { insertAtStart(name); });

    auto *insertRow = new QHBoxLayout;
    insertRow->addWidget(m_common);
    insertRow->addWidget(exd);
    insertRow->addStretch();

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("指标名称"), m_name);
    form->addRow(QStringLiteral("指标类型"), m_type);
    form->addRow(QStringLiteral("单    位"), m_unit);
    form->addRow(QStringLiteral("格    式"), m_format);
    form->addRow(QStringLiteral("计算公式"), m_calc);
    form->addRow(QString(), insertRow);
    auto *save = namedButton(QStringLiteral("保存(&S)"), "save", this);
    auto *close = namedButton(QStringLiteral("关闭(&X)"), "close", this);
    form->addRow(rightButtonRow({save, close}));

    connect(m_common, &QPushButton::clicked, this, &TfrmCalcParaEdit::showCommonMenu);
    connect(exd, &QPushButton::clicked, this, &TfrmCalcParaEdit::insertExdProperty);
    connect(save, &QPushButton::clicked, this, &TfrmCalcParaEdit::SaveData);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);
}

bool TfrmCalcParaEdit::ReadyData()
{
    if (m_rec.id < 0)
        return true;
    const std::optional<CalcField> rec = CalcFields::load(m_dm, m_rec.id);
    if (!rec) {
        MsgBox::error(this, CalcFields::readErrorText());
        return false;
    }
    m_rec = *rec;
    m_name->setText(m_rec.propertyName);
    // The stored type is clamped to the range 0..2. For example, 5 shows as index 2 and -1 shows
    // as index 0.
    m_type->setCurrentIndex(qBound(0, m_rec.propertyType, 2));
    m_unit->setCurrentText(m_rec.unit);
    m_format->setCurrentText(m_rec.formatStr);
    m_calc->setText(m_rec.calcStr);
    return true;
}

void TfrmCalcParaEdit::showCommonMenu()
{
    // Not exec(): the menu stays open on its own and the dialog keeps running.
    m_commonMenu->popup(m_common->mapToGlobal(QPoint(0, m_common->height())));
}

void TfrmCalcParaEdit::insertPlaceholder(const QString &name)
{
    // The caret stays where the operator left it when a button takes focus.
    m_calc->insert(Placeholders::key(name));
    m_calc->setFocus();
}

void TfrmCalcParaEdit::insertAtStart(const QString &name)
{
    // The key goes in front of the whole text, wherever the caret is. For example, the formula "A"
    // becomes the key followed by "A".
    m_calc->setText(Placeholders::key(name) + m_calc->text());
    m_calc->setFocus();
}

void TfrmCalcParaEdit::insertExdProperty()
{
    // When the picker is left without a choice, nothing is inserted.
    const std::optional<QString> name = SelectExdParaProperty(this, m_dm);
    if (name)
        insertPlaceholder(*name);
}

void TfrmCalcParaEdit::SaveData()
{
    m_rec.propertyName = m_name->text();
    // currentIndex is -1 when the combo has no current item; qMax stores 0 in that case.
    m_rec.propertyType = qMax(0, m_type->currentIndex());
    m_rec.unit = m_unit->currentText();
    m_rec.formatStr = m_format->currentText();
    m_rec.calcStr = m_calc->text();
    // The values are copied before this check, so m_rec holds what was typed even when the save is
    // refused. A name of only spaces counts as empty.
    if (m_rec.propertyName.trimmed().isEmpty()) {
        MsgBox::warning(this, CalcFields::nameRequiredText());
        m_name->setFocus();
        return;
    }
    const CalcFields::Result r = CalcFields::save(m_dm, m_rec);
    // On failure the dialog stays open with the entries intact, so the operator can retry.
    if (!r.ok) {
        MsgBox::error(this, r.message);
        return;
    }
    accept();
}

bool ShowEditCalcPara(QWidget *parent, TDM &dm, int id)
{
    TfrmCalcParaEdit f(parent, dm, id);
    // Because of short-circuit evaluation, a failed read never shows the dialog and returns false.
    return f.ReadyData() && f.exec() == QDialog::Accepted;
}
