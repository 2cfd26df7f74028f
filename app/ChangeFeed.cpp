#include "app/ChangeFeed.h"

#include "app/TDM.h"
#include "db/Schema.h"

#include <QHash>
#include <QPointer>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {

// The engine folds the table names to lower case; the windows know them by
// their schema names.
QString schemaName(const QString &folded)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const QString &t : Schema::tableNames())
            h.insert(t.toLower(), t);
        return h;
    }();
    return names.value(folded.toLower());
}

} // namespace

ChangeFeed::ChangeFeed(TDM &dm, QObject *parent) : QObject(parent), m_dm(dm)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(100);
    connect(&m_gather, &QTimer::timeout, this, &ChangeFeed::flush);
    // A connection closed and opened again has forgotten what it listened to.
    m_watch.setInterval(2000);
    connect(&m_watch, &QTimer::timeout, this, &ChangeFeed::watch);
    // The server went away and came back: listen again at once.
    connect(&m_dm, &TDM::reconnected, this, [this] {
        if (m_wanted)
            start();
    });
}

ChangeFeed::~ChangeFeed()
{
    stop();
}

ChangeFeed *ChangeFeed::instance()
{
    TDM *dm = TDM::instance();
    if (!dm)
        return nullptr;
    static QPointer<ChangeFeed> feed;
    if (!feed)
        feed = new ChangeFeed(*dm, dm);
    return feed;
}

bool ChangeFeed::start()
{
    m_wanted = true;
    m_watch.start();
    if (isListening())
        return true;
    if (m_conn)
        disconnect(m_conn);
    m_driver = nullptr;
    if (!m_dm.isOpen() || !m_dm.isPostgres())
        return false;
    QSqlDatabase db = m_dm.database();
    QSqlDriver *driver = db.driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT current_schema()")) || !q.next())
        return false;
    m_schema = q.value(0).toString();
    if (!driver->subscribedToNotifications().contains(channel()) && !driver->subscribeToNotification(channel()))
        return false;
    m_driver = driver;
    m_conn = connect(driver, &QSqlDriver::notification, this, &ChangeFeed::onNotification);
    // A driver deleted with its connection must not be touched again.
    connect(driver, &QObject::destroyed, this, [this, driver] {
        if (m_driver == driver) {
            m_driver = nullptr;
            m_conn = {};
        }
    });
    return true;
}

void ChangeFeed::stop()
{
    m_wanted = false;
    m_watch.stop();
    m_gather.stop();
    m_pending.clear();
    if (m_conn)
        disconnect(m_conn);
    m_conn = {};
    if (m_driver && m_dm.isOpen() && m_dm.database().driver() == m_driver)
        m_driver->unsubscribeFromNotification(channel());
    m_driver = nullptr;
}

bool ChangeFeed::isListening() const
{
    return m_driver && m_dm.isOpen() && m_dm.database().driver() == m_driver
        && m_driver->subscribedToNotifications().contains(channel());
}

void ChangeFeed::watch()
{
    if (!m_wanted || isListening())
        return;
    // A connection the server dropped is opened again from here too, so an
    // idle desk is back (and listening) before anyone needs it.
    if (m_dm.connectionLost())
        m_dm.reconnectIfLost();
    start();
}

void ChangeFeed::onNotification(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload)
{
    if (name != channel())
        return;
    if (source == QSqlDriver::SelfSource && !m_includeOwn)
        return;
    // "schema.table": other schemas on the server are other databases.
    const QString text = payload.toString();
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || text.left(dot) != m_schema)
        return;
    const QString table = schemaName(text.mid(dot + 1));
    if (table.isEmpty())
        return;
    m_pending.insert(table);
    if (!m_gather.isActive())
        m_gather.start();
}

void ChangeFeed::flush()
{
    if (m_pending.isEmpty())
        return;
    const QSet<QString> tables = std::exchange(m_pending, {});
    emit changed(tables);
}
