/*
 * Sets the countdown of the DisplayChannel instance. The constructor fills the caption and the
 * target time from the current countdown, and confirm passes them with today's date to
 * startCountdown. A non-empty return from startCountdown is a message to the operator and keeps
 * the dialog open. SetCountdown runs the dialog modally and returns whether the countdown was
 * started.
 */
#include "display/ui/TfrmCountdown.h"

#include "app/Clock.h"
#include "app/ui/DialogLayout.h"
#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"
#include "display/DisplayChannel.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TfrmCountdown::TfrmCountdown(QWidget *parent)
    : QDialog(parent), m_caption(new QLineEdit(this)), m_target(new QTimeEdit(this)),
      m_btnOk(new QPushButton(QStringLiteral("确认"), this)), m_btnCancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(DisplayChannel::countdownDialogTitle());
    m_caption->setObjectName(QStringLiteral("edtCaption"));
    m_target->setObjectName(QStringLiteral("edtTarget"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off, a focused button does not become the default, so Enter does not press
    // it.
    m_btnOk->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    const DisplayChannel::Countdown &current = DisplayChannel::instance().countdown();
    m_caption->setText(current.caption);
    m_target->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Half an hour ahead, but never past midnight: the target is a time of today.
    const QDateTime now = Clock::now();
    const QDateTime ahead = now.addSecs(1800);
    // A target that is still in the future is kept. Otherwise the time is now plus 30 minutes. At
    // 23:40, now + 1800 s is 00:10 on the next day, so 23:59:59 is used instead.
    m_target->setTime(current.target.isValid() && current.target > now ? current.target.time()
                      : ahead.date() == now.date()                    ? ahead.time()
                                                                      : QTime(23, 59, 59));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("提示信息"), m_caption);
    form->addRow(QStringLiteral("目标时间"), m_target);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightButtonRow({m_btnOk, m_btnCancel}));
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmCountdown::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    installEnterMovesFocus(this);
}

void TfrmCountdown::confirm()
{
    // Only a clock time is edited; the date always comes from Clock::today. A rejection shows its
    // message and puts the focus back on the caption.
    const QString msg =
        DisplayChannel::instance().startCountdown(m_caption->text(), m_target->time(), Clock::today());
    if (!msg.isEmpty()) {
        MsgBox::warning(this, msg);
        m_caption->setFocus();
        return;
    }
    accept();
}

bool SetCountdown(QWidget *parent)
{
    TfrmCountdown dlg(parent);
    return dlg.exec() == QDialog::Accepted;
}
