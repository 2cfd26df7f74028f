#pragma once

#include <QObject>
#include <QSet>
#include <QSqlDriver>
#include <QString>
#include <QTimer>

class TDM;

// Tells the windows of this desk which tables other desks saved to. On
// PostgreSQL every committed save to a watched table sends a notification
// (triggers made with the schema); the feed listens on the program's
// connection, gathers a burst into one signal and leaves out what this
// desk's own connection saved (the windows refresh after their own saves).
// On SQLite there is one desk and the feed stays silent.
class ChangeFeed : public QObject
{
    Q_OBJECT
public:
    explicit ChangeFeed(TDM &dm, QObject *parent = nullptr);
    ~ChangeFeed() override;

    // The feed of the program's data module, made on first use.
    static ChangeFeed *instance();

    // Starts listening when the connection is a PostgreSQL one; false
    // otherwise. A connection reopened later is listened to again by itself.
    bool start();
    void stop();
    bool isListening() const;

    // Notifications of this desk's own saves are dropped unless set.
    void setIncludeOwn(bool on) { m_includeOwn = on; }
    // How long a burst is gathered before changed() (100 ms).
    void setGatherMs(int ms) { m_gather.setInterval(ms); }

    static QString channel() { return QStringLiteral("quillon_change"); }

signals:
    // Tables by their schema names ("TRegisterMain", "TSaleSuccess", …).
    void changed(const QSet<QString> &tables);

private:
    void onNotification(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload);
    void flush();
    void watch();

    TDM &m_dm;
    QSqlDriver *m_driver = nullptr;
    QString m_schema;
    bool m_wanted = false;
    bool m_includeOwn = false;
    QSet<QString> m_pending;
    QTimer m_gather;
    QTimer m_watch;
    QMetaObject::Connection m_conn;
};
