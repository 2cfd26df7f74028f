/*
 * Runs work on a new thread while the calling thread waits in a local event loop, and returns only
 * after the thread has ended and been deleted, so everything captured by reference stays alive. A
 * job that ends within 400 ms shows nothing. A longer one gets a modal progress dialog, refreshed
 * every 100 ms from the shared WorkProgress counters. Cancel only sets the flag, and work must
 * poll it. In scripted mode it just waits.
 */
#include "app/ui/LongWork.h"

#include "app/ui/MsgBox.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

void runLongWork(QWidget *parent, const QString &title, WorkProgress &progress, std::atomic<bool> &cancel,
                 const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    QThread *thread = QThread::create([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();

    // A quick job shows nothing.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    // User input is held back while waiting, so the window cannot be used before the dialog
    // appears.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!done && !thread->isFinished() && !MsgBox::isScripted()) {
        QProgressDialog dlg(parent);
        dlg.setWindowTitle(title);
        dlg.setLabelText(title + QStringLiteral("，请稍候……"));
        dlg.setCancelButtonText(QStringLiteral("取消"));
        dlg.setRange(0, 1000);
        dlg.setMinimumDuration(0);
        dlg.setAutoClose(false);
        dlg.setAutoReset(false);
        dlg.setWindowModality(Qt::ApplicationModal);
        QObject::connect(&dlg, &QProgressDialog::canceled, &dlg, [&] {
            cancel = true;
            dlg.setLabelText(QStringLiteral("正在取消……"));
        });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dlg, [&] {
            const qint64 total = progress.bytesTotal;
            if (total > 0)
                dlg.setValue(int(std::min<qint64>(1000, progress.bytesDone * 1000 / total)));
            if (progress.itemsTotal > 0 && !cancel) {
                dlg.setLabelText(QStringLiteral("%1，请稍候……（%2 / %3）")
                                     .arg(title)
                                     .arg(progress.itemsDone.load())
                                     .arg(progress.itemsTotal.load()));
            }
        });
        tick.start(100);
        dlg.show();
        // The thread may have ended after the first check, and its finished signal has then
        // already quit the loop.
        if (!thread->isFinished())
            loop.exec();
        tick.stop();
    } else if (!thread->isFinished()) {
        // Scripted runs wait without a dialog.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    thread->wait();
    delete thread;
}
