/*
 * Edits ladder templates and their price brackets as master and detail: the left grid lists the
 * templates, and the right grid lists the brackets of the current template. Every change goes
 * through LadderStore and then reloads from the database. queryTemplates reloads the templates and
 * then the brackets, while queryBrackets reloads only the current template's brackets; moving the
 * template row also triggers queryBrackets. ShowEditLadderBracket reports the id it saved, so the
 * new or edited row is selected after the reload. m_ready is set only when the first load
 * succeeds, and ShowLadderTemplates opens the dialog only then.
 */
#include "bidding/ui/TfrmDTJJJT.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "bidding/LadderStore.h"
#include "bidding/ui/TfrmDTJJJTEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDTJJJT::TfrmDTJJJT(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_templates(new ListGrid(this)), m_brackets(new ListGrid(this)),
      m_bracketFrame(new QGroupBox(QStringLiteral("拍品分类[]下的扩展参数指标"), this)),
      m_btnAddTemplate(new QPushButton(QStringLiteral("添加分类"), this)),
      m_btnRenameTemplate(new QPushButton(QStringLiteral("修改分类"), this)),
      m_btnDeleteTemplate(new QPushButton(QStringLiteral("删除分类"), this)),
      m_btnAddBracket(new QPushButton(QStringLiteral("添加指标"), this)),
      m_btnEditBracket(new QPushButton(QStringLiteral("修改指标"), this)),
      m_btnDeleteBracket(new QPushButton(QStringLiteral("删除指标"), this)),
      m_btnExit(new QPushButton(QStringLiteral("退出(&X)"), this))
{
    setWindowTitle(QStringLiteral("分段动态竞价阶梯"));

    m_templates->setObjectName(QStringLiteral("gridTemplates"));
    m_templates->setColumns(LadderStore::templateColumns());
    m_templates->setFooterVisible(false);
    m_brackets->setObjectName(QStringLiteral("gridBrackets"));
    m_brackets->setColumns(LadderStore::bracketColumns());
    m_brackets->setFooterVisible(false);

    // None of the seven buttons becomes an auto-default, so Enter in a grid does not press, for
    // example, a delete button.
    const std::pair<QPushButton *, const char *> names[] = {
        {m_btnAddTemplate, "btnAddTemplate"}, {m_btnRenameTemplate, "btnRenameTemplate"},
        {m_btnDeleteTemplate, "btnDeleteTemplate"}, {m_btnAddBracket, "btnAddBracket"},
        {m_btnEditBracket, "btnEditBracket"}, {m_btnDeleteBracket, "btnDeleteBracket"}, {m_btnExit, "btnExit"}};
    for (const auto &[b, name] : names) {
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
    }

    auto *left = new QGroupBox(QStringLiteral("竞价阶梯模板"), this);
    auto *leftButtons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAddTemplate, m_btnRenameTemplate, m_btnDeleteTemplate})
        leftButtons->addWidget(b);
    leftButtons->addStretch();
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(m_templates, 1);
    leftLayout->addLayout(leftButtons);

    auto *rightButtons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAddBracket, m_btnEditBracket, m_btnDeleteBracket})
        rightButtons->addWidget(b);
    rightButtons->addStretch();
    rightButtons->addWidget(m_btnExit);
    auto *rightLayout = new QVBoxLayout(m_bracketFrame);
    rightLayout->addWidget(m_brackets, 1);
    rightLayout->addLayout(rightButtons);

    auto *layout = new QHBoxLayout(this);
    // The template side gets two parts of the width and the bracket side three.
    layout->addWidget(left, 2);
    layout->addWidget(m_bracketFrame, 3);
    resize(900, 480);

    connect(m_btnAddTemplate, &QPushButton::clicked, this, &TfrmDTJJJT::addTemplate);
    connect(m_btnRenameTemplate, &QPushButton::clicked, this, &TfrmDTJJJT::renameTemplate);
    connect(m_btnDeleteTemplate, &QPushButton::clicked, this, &TfrmDTJJJT::deleteTemplate);
    connect(m_btnAddBracket, &QPushButton::clicked, this, &TfrmDTJJJT::addBracket);
    connect(m_btnEditBracket, &QPushButton::clicked, this, &TfrmDTJJJT::editBracket);
    connect(m_btnDeleteBracket, &QPushButton::clicked, this, &TfrmDTJJJT::deleteBracket);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The result is dropped here; on failure queryBrackets has already shown its message.
    connect(m_templates, &ListGrid::currentRowChanged, this, [this] { queryBrackets(); });
    // Activating a bracket row opens it for editing, just as the edit button does.
    connect(m_brackets, &ListGrid::activated, this, &TfrmDTJJJT::editBracket);

    // The error has already been shown; m_ready stays false, so ShowLadderTemplates never opens
    // the dialog.
    if (!queryTemplates())
        return;
    m_ready = true;
}

bool TfrmDTJJJT::queryTemplates()
{
    const LadderStore::Query q = LadderStore::templatesQuery();
    if (!m_templates->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, LadderStore::msgReadFailed());
        return false;
    }
    return queryBrackets();
}

bool TfrmDTJJJT::queryBrackets()
{
    // With no templates there are no brackets to show. This counts as success, so callers still go
    // on to select rows.
    if (m_templates->isEmpty()) {
        m_brackets->clear();
        return true;
    }
    const LadderStore::Query q = LadderStore::bracketsQuery(m_templates->currentId());
    if (!m_brackets->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, LadderStore::msgReadFailed());
        return false;
    }
    return true;
}

void TfrmDTJJJT::addTemplate()
{
    bool ok = false;
    const QString name = MsgBox::getText(this, LadderStore::msgTemplateNameCaption(),
                                         LadderStore::msgTemplateNamePrompt(), QString(), &ok);
    // Cancelling, or accepting an empty name, changes nothing.
    if (!ok || name.isEmpty())
        return;
    QString why;
    const int id = LadderStore::addTemplate(m_dm, name, &why);
    // A negative id means the insert failed.
    if (id < 0) {
        MsgBox::error(this, LadderStore::msgSaveFailed());
        return;
    }
    // Selection waits for a successful reload, because selectId looks among the rows just loaded.
    if (queryTemplates())
        m_templates->selectId(id);
}

void TfrmDTJJJT::renameTemplate()
{
    if (m_templates->isEmpty()) {
        MsgBox::information(this, LadderStore::msgNoRowsToEdit());
        return;
    }
    // The id is taken before the reload, which may move the current row, so the same template can
    // be selected again afterwards.
    const int id = m_templates->currentId();
    bool ok = false;
    const QString name =
        MsgBox::getText(this, LadderStore::msgTemplateNameCaption(), LadderStore::msgTemplateNamePrompt(),
                        m_templates->currentValue(QStringLiteral("JTName")).toString(), &ok);
    if (!ok || name.isEmpty())
        return;
    if (!LadderStore::renameTemplate(m_dm, id, name)) {
        MsgBox::error(this, LadderStore::msgSaveFailed());
        // The grid is reloaded even on failure so that it shows what the database holds.
        queryTemplates();
        return;
    }
    if (queryTemplates())
        m_templates->selectId(id);
}

void TfrmDTJJJT::deleteTemplate()
{
    if (m_templates->isEmpty()) {
        MsgBox::information(this, LadderStore::msgNoRowsToDelete());
        return;
    }
    const int id = m_templates->currentId();
    // An empty optional means the count could not be read. A template that still has brackets is
    // refused until its brackets are deleted.
    const auto count = LadderStore::bracketCount(m_dm, id);
    if (!count) {
        MsgBox::error(this, LadderStore::msgReadFailed());
        return;
    }
    if (*count > 0) {
        MsgBox::warning(this, LadderStore::msgTemplateHasBrackets());
        return;
    }
    const QString name = m_templates->currentValue(QStringLiteral("JTName")).toString();
    if (!MsgBox::question(this, LadderStore::msgConfirmDeleteTemplate(name)))
        return;
    // An empty string means the template was removed; otherwise the string is the message to show.
    const QString refusal = LadderStore::removeTemplate(m_dm, id);
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        // When the delete is refused, the template list is unchanged, so only the brackets are
        // reloaded.
        queryBrackets();
        return;
    }
    queryTemplates();
}

void TfrmDTJJJT::addBracket()
{
    if (m_templates->isEmpty()) {
        MsgBox::information(this, LadderStore::msgNeedTemplate());
        return;
    }
    int saved = -1;
    // A bracket id of -1 asks for a new bracket. Because of the short-circuit, the reload and the
    // selection happen only when the dialog reports a save.
    if (ShowEditLadderBracket(this, m_dm, m_templates->currentId(), -1, &saved) && queryBrackets())
        m_brackets->selectId(saved);
}

void TfrmDTJJJT::editBracket()
{
    if (m_brackets->isEmpty()) {
        MsgBox::information(this, LadderStore::msgNoRowsToEdit());
        return;
    }
    int saved = -1;
    // A non-empty bracket grid implies a current template, because queryBrackets clears the
    // brackets whenever there are no templates.
    if (ShowEditLadderBracket(this, m_dm, m_templates->currentId(), m_brackets->currentId(), &saved)
        && queryBrackets())
        m_brackets->selectId(saved);
}

void TfrmDTJJJT::deleteBracket()
{
    if (m_brackets->isEmpty()) {
        MsgBox::information(this, LadderStore::msgNoRowsToDelete());
        return;
    }
    if (!MsgBox::question(this, LadderStore::msgConfirmDeleteBracket()))
        return;
    // Follows the same convention as removeTemplate: an empty string means the bracket is gone.
    const QString refusal = LadderStore::removeBracket(m_dm, m_brackets->currentId());
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    // The row is dropped locally instead of reloading every bracket.
    m_brackets->removeCurrentRow();
}

void ShowLadderTemplates(QWidget *parent, TDM &dm)
{
    TfrmDTJJJT dlg(dm, parent);
    // When the first load failed, the message has been shown and the dialog is destroyed without
    // opening.
    if (dlg.isReady())
        dlg.exec();
}
