/*
 * Opens a modal dialog listing one lot's rows from TAuditTrail in ID order, with time, user,
 * action, and the old and new values. The grid is filled before the dialog is shown, so when the
 * query fails the user sees an error and no dialog opens. The dialog lives on the stack, and exec
 * blocks until Close is pressed or the window is closed.
 */
#include "bidding/ui/TfrmAuditTrail.h"

#include "app/TDM.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

void ShowAuditTrail(QWidget *parent, TDM &dm, int lotId, const QString &lotTitle)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frmAuditTrail"));
    dlg.setWindowTitle(QStringLiteral("操作记录 - ") + lotTitle);
    auto *grid = new ListGrid(&dlg);
    grid->setObjectName(QStringLiteral("auditGrid"));
    // ID is loaded but hidden, the time uses the given date pattern, and the old and new values
    // get wider columns.
    grid->setColumns({GridColumn::hiddenField(QStringLiteral("ID")),
                      GridColumn::number(QStringLiteral("OcrTime"), QStringLiteral("时间"), QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                      GridColumn::text(QStringLiteral("UserName"), QStringLiteral("操作人")),
                      GridColumn::text(QStringLiteral("Action"), QStringLiteral("操作")),
                      GridColumn::text(QStringLiteral("OldValue"), QStringLiteral("原值"), 220),
                      GridColumn::text(QStringLiteral("NewValue"), QStringLiteral("新值"), 220)});
    // Exports carry the same title as the window, including the lot's title.
    grid->setExportTitle(dlg.windowTitle());
    // The lot id is bound to the placeholder, so only that lot's rows are read.
    if (!grid->load(dm, QStringLiteral("select * from TAuditTrail where ResID=? order by ID"), {lotId})) {
        MsgBox::error(parent, QStringLiteral("读取数据发生错误！"));
        return;
    }
    auto *close = new QPushButton(QStringLiteral("关闭(&X)"), &dlg);
    close->setObjectName(QStringLiteral("btnClose"));
    // Accepting only closes the dialog; its result is not used.
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(grid, 1);
    layout->addLayout(rightButtonRow({close}));
    dlg.resize(820, 420);
    dlg.exec();
}
