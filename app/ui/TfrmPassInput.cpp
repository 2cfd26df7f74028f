/*
 * Provides the masked password dialog and the manager-password check built on it.
 * demandManagerPassword either takes the next text from a process-wide queue, when MsgBox reports
 * script mode, or runs the dialog modally, and then checks the text with SysParamsStore.
 * queuePassword fills that queue ahead of the calls, and each demand consumes at most one entry.
 */
#include "app/ui/TfrmPassInput.h"
#include "app/ui/DialogLayout.h"

#include "app/SysParams.h"
#include "app/ui/MsgBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QVBoxLayout>

namespace {
// A function-local static: it is built on first use and shared by every caller in the process.
// Entries come out first-in, first-out, so queued texts answer demands in the order they were
// queued.
QQueue<QString> &queuedPasswords()
{
    static QQueue<QString> q;
    return q;
}
} // namespace

TfrmPassInput::TfrmPassInput(const QString &caption, const QString &prompt, QWidget *parent)
    : QDialog(parent), m_edit(new QLineEdit(this))
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setObjectName(QStringLiteral("edtPass"));

    // The "&E" and "&X" in the captions give the buttons Alt+E and Alt+X mnemonics.
    auto *ok = new QPushButton(QStringLiteral("确认(&E)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = rightButtonRow({ok, cancel});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    // One field only: Enter confirms through the default button.
}

QString TfrmPassInput::text() const
{
    return m_edit->text();
}

void queuePassword(const QString &typed)
{
    queuedPasswords().enqueue(typed);
}

bool demandManagerPassword(QWidget *parent)
{
    QString typed;
    if (MsgBox::isScripted()) {
        // A script with no queued text stands for the operator pressing Cancel.
        if (queuedPasswords().isEmpty())
            return false;
        typed = queuedPasswords().dequeue();
    } else {
        TfrmPassInput dlg(QStringLiteral("请输入管理密码"), QStringLiteral("请输入管理密码："), parent);
        // Rejecting or closing the dialog returns false at once, with no check and no warning.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        typed = dlg.text();
    }
    // Both paths meet here, so a queued wrong text also shows the warning before returning false.
    if (!SysParamsStore::checkManagerPassword(typed)) {
        MsgBox::warning(parent, QStringLiteral("管理密码输入不正确！"));
        return false;
    }
    return true;
}
