/*
 * Runs the paddle pool dialog in one of two modes chosen by pubId. Management (-1) lists the pool
 * through PaddleStore::manageQuery and offers add, edit, delete and Excel import. The picker lists
 * the paddles from pickerQuery for that announcement and returns the chosen HPCode. The
 * constructor runs query once and sets m_ready only when it succeeds; ShowHPManager and SelectHP
 * check it before exec(). Add and edit go through ShowEditHP, then query reloads the grid and the
 * saved ID is reselected. The find box locates a row by its HPCode.
 */
#include "registration/ui/TfrmHP.h"

#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "exchange/ui/TfrmHPImport.h"
#include "registration/PaddleStore.h"
#include "registration/ui/TfrmHPEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// Any negative pubId becomes -1, so isPicker() depends only on the sign.
TfrmHP::TfrmHP(TDM &dm, int pubId, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_pubId(pubId < 0 ? -1 : pubId), m_find(new QLineEdit(this)),
      m_grid(new ListGrid(this)), m_btnFind(new QPushButton(QStringLiteral("查找"), this)),
      m_btnAdd(new QPushButton(QStringLiteral("新增(&A)"), this)),
      m_btnEdit(new QPushButton(QStringLiteral("修改(&E)"), this)),
      m_btnDelete(new QPushButton(QStringLiteral("删除(&D)"), this)),
      m_btnImport(new QPushButton(QStringLiteral("从Excel导入号牌"), this)),
      m_btnSelect(new QPushButton(QStringLiteral("选中(&S)"), this)),
      m_btnExit(new QPushButton(QStringLiteral("退出(&X)"), this))
{
    // In the picker the title includes the announcement ID.
    setWindowTitle(isPicker() ? QStringLiteral("选择公告[%1]竞价牌号").arg(m_pubId)
                              : QStringLiteral("竞价牌号信息管理"));

    m_find->setObjectName(QStringLiteral("edtFind"));
    // Digits only: a paddle number is an integer.
    m_find->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_find));
    m_find->installEventFilter(this);
    m_btnFind->setObjectName(QStringLiteral("btnFind"));
    auto *findBar = new QHBoxLayout;
    findBar->addWidget(new QLabel(QStringLiteral("号牌编码"), this));
    findBar->addWidget(m_find, 1);
    findBar->addWidget(m_btnFind);

    m_grid->setObjectName(QStringLiteral("gridHP"));
    m_grid->setColumns(PaddleStore::listColumns());
    m_grid->setFooterVisible(false);
    // A title click sorts ascending, every time.
    m_grid->setSortable(false);
    // Header clicks go to sortAscending, which keeps the current paddle selected.
    connect(m_grid->view()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmHP::sortAscending);

    const std::pair<QPushButton *, const char *> names[] = {
        {m_btnAdd, "btnAdd"},       {m_btnEdit, "btnEdit"},     {m_btnDelete, "btnDelete"},
        {m_btnImport, "btnImport"}, {m_btnSelect, "btnSelect"}, {m_btnExit, "btnExit"}};
    for (const auto &[b, name] : names) {
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
    }
    m_btnFind->setAutoDefault(false);
    // The grid is reloaded only when the import reports success.
    connect(m_btnImport, &QPushButton::clicked, this, [this] {
        if (ShowHPImport(this, m_dm))
            query();
    });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnImport})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_btnSelect);
    buttons->addWidget(m_btnExit);
    // The picker shows only Select and Exit; management shows the editing and import buttons but
    // no Select.
    m_btnSelect->setVisible(isPicker());
    for (QPushButton *b : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnImport})
        b->setVisible(!isPicker());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(520, 520);

    connect(m_btnFind, &QPushButton::clicked, this, &TfrmHP::findNumber);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfrmHP::addPaddle);
    connect(m_btnEdit, &QPushButton::clicked, this, &TfrmHP::editPaddle);
    connect(m_btnDelete, &QPushButton::clicked, this, &TfrmHP::deletePaddle);
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmHP::choose);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &TfrmHP::activateRow);

    installEnterMovesFocus(this);
    // In the picker the number typed and Enter are the whole choice.
    onEnter(m_find, [this] {
        if (findNumber() && isPicker())
            choose();
    });

    // On failure m_ready stays false and the error has already been shown.
    if (!query())
        return;
    m_ready = true;
}

bool TfrmHP::query()
{
    // The SQL and its parameters come from PaddleStore according to the mode.
    const PaddleStore::Query q = isPicker() ? PaddleStore::pickerQuery(m_pubId) : PaddleStore::manageQuery();
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        MsgBox::error(this, PaddleStore::msgReadFailed());
        return false;
    }
    return true;
}

bool TfrmHP::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the find box selects what it holds, so a new number replaces it.
    if (watched == m_find && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_find, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void TfrmHP::sortAscending(int column)
{
    if (m_grid->isEmpty())
        return;
    // The current row's ID is remembered across the sort and selected again, so the cursor stays
    // on the same paddle and not on the same row position.
    const int id = m_grid->currentId();
    m_grid->model()->sort(column, Qt::AscendingOrder);
    m_grid->selectId(id);
}

bool TfrmHP::findNumber()
{
    bool ok = false;
    // Empty or non-numeric text returns false and leaves the current row unchanged.
    const int code = m_find->text().toInt(&ok);
    if (!ok)
        return false;
    // A linear scan stops at the first row whose HPCode matches.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->model()->value(row, QStringLiteral("HPCode")).toInt() == code) {
            m_grid->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TfrmHP::activateRow()
{
    if (isPicker())
        choose();
    else
        editPaddle();
}

void TfrmHP::addPaddle()
{
    if (isPicker())
        return;
    int saved = -1;
    // The new paddle is selected only if it was saved and the reload succeeded.
    if (ShowEditHP(this, m_dm, -1, &saved) && query())
        m_grid->selectId(saved);
}

void TfrmHP::editPaddle()
{
    if (isPicker())
        return;
    if (m_grid->isEmpty()) {
        MsgBox::information(this, PaddleStore::msgNoRowsToEdit());
        return;
    }
    int saved = -1;
    if (ShowEditHP(this, m_dm, m_grid->currentId(), &saved) && query())
        m_grid->selectId(saved);
}

void TfrmHP::deletePaddle()
{
    if (isPicker())
        return;
    if (m_grid->isEmpty()) {
        MsgBox::information(this, PaddleStore::msgNoRowsToDelete());
        return;
    }
    const int code = m_grid->currentValue(QStringLiteral("HPCode")).toInt();
    if (!MsgBox::question(this, PaddleStore::msgConfirmDelete(code)))
        return;
    // PaddleStore::remove returns refusal text; an empty string means the paddle was deleted.
    const QString refusal = PaddleStore::remove(m_dm, m_grid->currentId());
    if (!refusal.isEmpty()) {
        MsgBox::warning(this, refusal);
        return;
    }
    // The row is taken out of the grid locally, with no reload.
    m_grid->removeCurrentRow();
}

void TfrmHP::choose()
{
    if (!isPicker() || m_grid->isEmpty())
        return;
    // The result is the paddle number, not the record ID.
    m_chosen = m_grid->currentValue(QStringLiteral("HPCode")).toInt();
    accept();
}

void ShowHPManager(QWidget *parent, TDM &dm)
{
    TfrmHP dlg(dm, -1, parent);
    if (dlg.isReady())
        dlg.exec();
}

std::optional<int> SelectHP(QWidget *parent, TDM &dm, int pubId)
{
    // A negative pubId would open management mode, so it returns nullopt without showing anything.
    if (pubId < 0)
        return std::nullopt;
    TfrmHP dlg(dm, pubId, parent);
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.chosenHPCode();
}
