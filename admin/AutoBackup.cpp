/*
 * Runs timed backups in the background. The timer's timeout calls startNow, which gives copies of
 * the settings and a fresh Progress to a QThread running Backup::writeArchive. The thread's
 * finished signal is queued back to onThreadDone, which reaps the thread, records the result and
 * prunes old archives. m_thread doubles as the busy flag. stopAndWait cancels through the shared
 * Progress and finishes a run synchronously.
 */
#include "admin/AutoBackup.h"

#include <QDir>
#include <QThread>

AutoBackup::AutoBackup(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] { startNow(); });
}

AutoBackup::~AutoBackup()
{
    stopAndWait();
}

void AutoBackup::configure(const DbConfig &config, const QString &dbFolder, const QString &targetFolder, int minutes,
                           int keep)
{
    m_config = config;
    m_dbFolder = dbFolder;
    m_targetFolder = targetFolder;
    // A keep of 0 or below is raised to 1, so pruning always leaves the newest archive.
    m_keep = std::max(1, keep);
    if (minutes <= 0) {
        m_timer.stop();
        return;
    }
    // For example, 15 minutes gives 900000 ms; restarting the timer also restarts the countdown.
    m_timer.start(minutes * 60 * 1000);
}

void AutoBackup::setIntervalMs(int ms)
{
    m_timer.start(ms);
}

bool AutoBackup::startNow()
{
    // A tick that comes while a run is busy is dropped, not queued.
    if (m_thread || m_dbFolder.isEmpty() || m_targetFolder.isEmpty())
        return false;
    if (!QDir().mkpath(m_targetFolder)) {
        m_lastError = QStringLiteral("无法建立备份文件夹 %1").arg(m_targetFolder);
        emit finished(false, m_lastError, QString());
        return false;
    }
    m_archive = QDir(m_targetFolder).filePath(Backup::timedArchiveName(QDateTime::currentDateTime()));
    m_progress = std::make_unique<Backup::Progress>();
    // The thread works on copies; only the result comes back, after it ended.
    const DbConfig config = m_config;
    const QString dbFolder = m_dbFolder;
    const QString archive = m_archive;
    Backup::Progress *progress = m_progress.get();
    m_thread = QThread::create([this, config, dbFolder, archive, progress] {
        m_result = Backup::writeArchive(dbFolder, archive, config, progress);
    });
    m_thread->setObjectName(QStringLiteral("auto-backup"));
    // The connection is queued so that onThreadDone runs on this object's thread, where m_result
    // is read only after the worker has ended.
    connect(m_thread, &QThread::finished, this, &AutoBackup::onThreadDone, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
    return true;
}

void AutoBackup::onThreadDone()
{
    // After stopAndWait has reaped the thread, the queued finished signal still arrives and
    // returns here.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_progress.reset();
    const Backup::Result r = m_result;
    if (r.ok) {
        m_lastError.clear();
        m_lastArchive = m_archive;
        Backup::pruneTimed(m_targetFolder, m_keep);
    } else {
        m_lastError = r.detail.isEmpty() ? r.message : r.message + QLatin1Char('\n') + r.detail;
    }
    emit finished(r.ok, r.ok ? r.message : m_lastError, r.ok ? m_archive : QString());
}

void AutoBackup::stopAndWait()
{
    m_timer.stop();
    if (!m_thread)
        return;
    // The zip writer's cancel callback polls this flag, so wait returns soon.
    m_progress->cancel = true;
    m_thread->wait();
    onThreadDone();
}
