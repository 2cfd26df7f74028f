/*
 * A dialog for changing the manager password: three masked fields and a confirm button. The button
 * hands all three texts to SysParamsStore::changeManagerPassword and acts on the verdict it
 * returns. Checking and storing the password both happen inside that call. This dialog only shows
 * the message for the result, moves focus to the field to correct, and closes with accept only on
 * success.
 */
#include "app/ui/TfrmChangePass.h"
#include "app/ui/DialogLayout.h"

#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangePass::TfrmChangePass(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_old(new QLineEdit(this)), m_new(new QLineEdit(this)),
      m_confirm(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("修改密码"));
    // Removes the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (QLineEdit *e : {m_old, m_new, m_confirm})
        e->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("确认新密码"), m_confirm);

    auto *ok = new QPushButton(QStringLiteral("确认(&E)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Neither button is auto-default, so Enter in a field does not press one by itself; what Enter
    // does is left to installEnterMovesFocus.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TfrmChangePass::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = rightButtonRow({ok, cancel});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    installEnterMovesFocus(this);
}

void TfrmChangePass::confirm()
{
    using namespace SysParamsStore;
    // The three texts are passed as typed. A mismatch between the new password and its
    // confirmation is reported by this call as Mismatch.
    const PassChange result = changeManagerPassword(m_dm, m_old->text(), m_new->text(), m_confirm->text());
    switch (result) {
    case PassChange::WrongOld:
        MsgBox::warning(this, message(result));
        // On a wrong old password, focus returns to the old-password field and all three texts are
        // kept.
        m_old->setFocus();
        return;
    case PassChange::Mismatch:
        MsgBox::warning(this, message(result));
        // On a mismatch, focus goes to the new-password field so both entries can be typed again.
        m_new->setFocus();
        return;
    case PassChange::Failed:
        // On a failed save, the error is shown and the dialog stays open, so the operator can try
        // again.
        MsgBox::error(this, message(result));
        return;
    case PassChange::Done:
        MsgBox::information(this, message(result));
        // The dialog is accepted only after a successful change has been confirmed to the
        // operator.
        accept();
        return;
    }
}
