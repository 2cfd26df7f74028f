#pragma once

#include "admin/Backup.h"
#include "db/DbConfig.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QThread;

// Backups while the program runs: every so many minutes an archive of DB/ is
// written on a thread of its own into the timed folder, and the oldest are
// removed so the newest `keep` remain. Nothing here waits on the desk: the
// database is read through a connection of the backup's own (a write-ahead
// log lets bids go on being written meanwhile), and a run that is still busy
// when the next one is due makes that one wait for the next tick.
class AutoBackup : public QObject
{
    Q_OBJECT
public:
    explicit AutoBackup(QObject *parent = nullptr);
    ~AutoBackup() override; // cancels a running backup and waits for it

    // minutes 0 switches the backups off. Takes effect from now: the first
    // backup is due `minutes` after this call.
    void configure(const DbConfig &config, const QString &dbFolder, const QString &targetFolder, int minutes,
                   int keep);
    bool isEnabled() const { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }
    // For tests: a shorter period than whole minutes.
    void setIntervalMs(int ms);

    // Starts one backup now unless one is running; false when it did not start.
    bool startNow();
    bool isRunning() const { return m_thread != nullptr; }
    // Stops the timer and waits for a running backup to end (it is cancelled).
    // Used before the data folder is replaced or emptied.
    void stopAndWait();

    QString lastError() const { return m_lastError; }
    QString lastArchive() const { return m_lastArchive; }

signals:
    // After every run: ok, the text for the user, and the archive written.
    void finished(bool ok, const QString &message, const QString &archive);

private:
    void onThreadDone();

    QTimer m_timer;
    DbConfig m_config;
    QString m_dbFolder;
    QString m_targetFolder;
    int m_keep = 12;
    QThread *m_thread = nullptr;
    std::unique_ptr<Backup::Progress> m_progress;
    Backup::Result m_result;
    QString m_archive;
    QString m_lastError;
    QString m_lastArchive;
};
