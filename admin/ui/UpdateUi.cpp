/*
 * Attaches one UpdateCheckArm to each main window, marked by a dynamic property, which waits for
 * the window's first Show and then, after kUpdateCheckDelayMs, runs an UpdateCheck::Checker
 * against the installed version from the system parameters. The outcome decides what the user
 * sees: network and download failures stay silent, any message is shown as a warning, and newly
 * found files lead to a question whose yes starts the updater.
 */
#include "admin/ui/UpdateUi.h"

#include "admin/UpdateCheck.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"

#include <QEvent>
#include <QVariant>
#include <QTimer>
#include <QWidget>

namespace {

const QString kAskUpdate = QStringLiteral("系统检测到拍卖管理软件存在新版本，是否立即升级更新？");

// Lives as a child of the main window: waits for the first Show, then runs
// the check once and keeps the files found for the window's lifetime.
class UpdateCheckArm : public QObject
{
public:
    // Parented to the window, so it is deleted along with it; a window that is already visible
    // gets no further first Show, so it is armed right away.
    explicit UpdateCheckArm(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        if (window->isVisible())
            arm();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            arm();
        return QObject::eventFilter(watched, event);
    }

private:
    void arm()
    {
        if (m_armed)
            return;
        m_armed = true;
        // The filter is removed so that later Shows never reach it.
        m_window->removeEventFilter(this);
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; the check waits the full 3 s.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kUpdateCheckDelayMs);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            timer->deleteLater();
            check();
        });
        timer->start();
    }

    void check()
    {
        auto *checker = new UpdateCheck::Checker(this);
        connect(checker, &UpdateCheck::Checker::finished, this,
                [this, checker](const UpdateCheck::Outcome &outcome) {
                    // deleteLater because the checker is still inside its own signal.
                    checker->deleteLater();
                    done(outcome);
                });
        checker->start(Para().clientVerExd);
    }

    void done(const UpdateCheck::Outcome &outcome)
    {
        using State = UpdateCheck::Outcome::State;
        if (outcome.state == State::NoNetwork || outcome.state == State::DownloadFailed)
            return;
        if (!outcome.message.isEmpty())
            MsgBox::warning(m_window, outcome.message);
        if (outcome.state != State::Checked)
            return;
        // Files are merged without duplicates; the question is asked only when the list is not
        // empty.
        for (const QString &file : outcome.files) {
            if (!m_files.contains(file))
                m_files.append(file);
        }
        if (!m_files.isEmpty() && MsgBox::question(m_window, kAskUpdate, QMessageBox::Information))
            runUpdater(m_window);
    }

    QWidget *m_window;
    bool m_armed = false;
    QStringList m_files;
};

} // namespace

void armUpdateCheck(QWidget *mainWindow)
{
    // Once per window, however often it is asked for.
    if (!mainWindow || mainWindow->property("quillonUpdateCheckArmed").toBool())
        return;
    // The property is set before the arm is created, so a nested call returns early.
    mainWindow->setProperty("quillonUpdateCheckArmed", true);
    new UpdateCheckArm(mainWindow);
}

void runUpdater(QWidget *parent)
{
    QString message;
    if (!UpdateCheck::startUpdater(&message))
        MsgBox::warning(parent, message);
}
