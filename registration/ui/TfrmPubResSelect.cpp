/*
 * Lists the lots of one announcement with a tick column and returns the ticked ones. The
 * constructor loads the rows with RegisterStore::pubLotsQuery and ticks each row whose ID matches
 * the resId of a lot in listed. The All and None buttons set every tick, and chosen() rebuilds
 * RegisterLot values from the ticked rows. SelectPubRes replaces the caller's list with them on
 * accept. A failed load leaves m_ready false and the dialog is not shown.
 */
#include "registration/ui/TfrmPubResSelect.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Field name of the checkbox column; the model reports its position through checkColumn().
const QString kTick = QStringLiteral("TmpSelStu");
}

TfrmPubResSelect::TfrmPubResSelect(TDM &dm, int pubId, const QString &pubCode, const QList<RegisterLot> &listed,
                                   QWidget *parent)
    : QDialog(parent), m_grid(new ListGrid(this))
{
    setWindowTitle(QStringLiteral("公告[") + pubCode + QStringLiteral("]的可报名拍品"));
    m_grid->setObjectName(QStringLiteral("gridRes"));
    m_grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                        GridColumn::checkBox(kTick, QStringLiteral("选中状态")),
                        GridColumn::text(QStringLiteral("PMSort"), QStringLiteral("交易序号")),
                        GridColumn::text(QStringLiteral("ResCode"), QStringLiteral("拍品编码")),
                        GridColumn::text(QStringLiteral("ResName"), QStringLiteral("拍品名称")),
                        GridColumn::number(QStringLiteral("ErnMoney"), QStringLiteral("保证金(万元)"), QStringLiteral("0.0000")),
                        GridColumn::coded(QStringLiteral("MoneyUnit"), QStringLiteral("竟价单位"),
                                          {QStringLiteral("万元"), QStringLiteral("元")}),
                        GridColumn::number(QStringLiteral("MoneyStart"), QStringLiteral("起叫价"), QStringLiteral("0.0000")),
                        GridColumn::number(QStringLiteral("MoneyStep"), QStringLiteral("增价幅度"), QStringLiteral("0.00"))});
    m_grid->setFooterVisible(false);
    // Enter does not activate a row, so it does not accept the dialog.
    m_grid->setEnterActivates(false);

    auto *all = new QPushButton(QStringLiteral("全选"), this);
    auto *none = new QPushButton(QStringLiteral("全不选"), this);
    auto *ok = new QPushButton(QStringLiteral("确认"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    none->setObjectName(QStringLiteral("btnNone"));
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    // OK accepts with no checks, so ticking nothing is accepted and gives an empty list.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    const RegisterStore::Query q = RegisterStore::pubLotsQuery(pubId);
    if (!m_grid->load(dm, q.sql, q.params)) {
        // The error is shown over the parent because this dialog will not be opened.
        MsgBox::error(parent, QStringLiteral("读取数据发生错误！"));
        return;
    }
    RecordTableModel *model = m_grid->model();
    const int col = model->checkColumn();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int id = model->value(row, QStringLiteral("ID")).toInt();
        // A lot in listed whose ID is not among the loaded rows gets no row, so it is dropped from
        // the list after accept.
        const bool on = std::any_of(listed.cbegin(), listed.cend(), [id](const RegisterLot &l) { return l.resId == id; });
        model->setChecked(row, col, on);
    }
    m_ready = true;
}

void TfrmPubResSelect::checkAll(bool on)
{
    RecordTableModel *model = m_grid->model();
    const int col = model->checkColumn();
    for (int row = 0; row < model->rowCount(); ++row)
        model->setChecked(row, col, on);
}

QList<RegisterLot> TfrmPubResSelect::chosen() const
{
    QList<RegisterLot> out;
    RecordTableModel *model = m_grid->model();
    const int col = model->checkColumn();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->isChecked(row, col))
            continue;
        // Only the ID, order, code, name and deposit are taken from the row; anything else in the
        // lot keeps its default value.
        RegisterLot lot;
        lot.resId = model->value(row, QStringLiteral("ID")).toInt();
        lot.pmSort = model->value(row, QStringLiteral("PMSort")).toInt();
        lot.resCode = model->value(row, QStringLiteral("ResCode")).toString();
        lot.resName = model->value(row, QStringLiteral("ResName")).toString();
        lot.earnestMoney = model->value(row, QStringLiteral("ErnMoney")).toDouble();
        out << lot;
    }
    return out;
}

bool SelectPubRes(QWidget *parent, TDM &dm, int pubId, const QString &pubCode, QList<RegisterLot> &lots)
{
    TfrmPubResSelect dlg(dm, pubId, pubCode, lots, parent);
    if (!dlg.isReady() || dlg.exec() != QDialog::Accepted)
        return false;
    // The caller's list is replaced wholesale; on cancel or a failed load it is left untouched.
    lots = dlg.chosen();
    return true;
}
