#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QTcpServer;
class QTcpSocket;

// A stand-in for the SMS gateway on 127.0.0.1: "/" takes a batch, "/Balance.asp"
// tells the balance, "/sms/" is the account page with its login form,
// anything else is 404. Each request gets the next scripted answer (a code,
// a raw body, an empty body, no answer at all, or a dropped connection) and
// is recorded with its decoded query. Without a script a batch is accepted
// ("0") and the balance is the one set (500).
class SmsGateway : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        enum class Kind {
            Body, // status line, headers and body (possibly empty)
            Hang, // the connection stays open and nothing is sent
            Drop, // the connection is closed without a word
        };
        Kind kind = Kind::Body;
        QByteArray body;
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";

        static Reply code(qint64 code);
        static Reply raw(const QByteArray &body, const QByteArray &contentType = "text/html; charset=utf-8");
        static Reply empty();
        static Reply hang();
        static Reply drop();
        // A word of the command line: an integer, "html", "empty", "hang" or "drop".
        static std::optional<Reply> parse(const QString &word);
    };

    struct Request
    {
        QString path;
        QByteArray rawQuery;
        QList<QPair<QString, QString>> items; // decoded, in order
        QString value(const QString &key) const;
        // MOBILE split at ",".
        QStringList mobiles() const;
        bool isSend() const { return path == QLatin1String("/"); }
        bool isBalance() const { return path == QLatin1String("/Balance.asp"); }
    };

    explicit SmsGateway(QObject *parent = nullptr);
    ~SmsGateway() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Stops listening and closes every open connection (hanging ones too).
    void close();

    // Answers for the next batches, the next balance queries, or the next
    // request of either kind once the kind's own answers are used up.
    void queueSend(const Reply &reply);
    void queueBalance(const Reply &reply);
    void queueAny(const Reply &reply);
    void setBalance(qint64 balance) { m_balance = balance; }

    QList<Request> requests() const { return m_requests; }
    QList<Request> sendRequests() const;
    int balanceCount() const;
    // Every number that reached "/" in a batch, in order.
    QStringList sentNumbers() const;
    void clearRequests() { m_requests.clear(); }

    // The account page: a form with the fields "Ecode", "user" and "pass".
    static QByteArray accountPage();

signals:
    void requestReceived(const SmsGateway::Request &request);

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Reply &reply);

    QTcpServer *m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<Reply> m_send;
    QList<Reply> m_balanceReplies;
    QList<Reply> m_any;
    QList<Request> m_requests;
    qint64 m_balance = 500;
};
