/*
 * Answers HTTP/1.1 requests on the loopback interface with scripted replies. Each accepted socket
 * buffers bytes until the blank line that ends the headers. The request line is then parsed into a
 * Request, appended to m_requests, announced through requestReceived and answered once by respond.
 * Answers come from the kind's own queue, then the shared m_any queue, then a default, and each
 * queued Reply is used once. Sockets are tracked by QPointer so close() can abort those still
 * open, hanging ones included.
 */
#include "SmsGateway.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
// A request line and headers longer than this are not from our client.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

// Only the four statuses the gateway sends get their own phrase; any other, such as 503, goes out
// as "HTTP/1.1 503 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

SmsGateway::Reply SmsGateway::Reply::code(qint64 code)
{
    Reply r;
    r.body = QByteArray::number(code);
    return r;
}

SmsGateway::Reply SmsGateway::Reply::raw(const QByteArray &body, const QByteArray &contentType)
{
    Reply r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

SmsGateway::Reply SmsGateway::Reply::empty()
{
    return Reply{};
}

SmsGateway::Reply SmsGateway::Reply::hang()
{
    Reply r;
    r.kind = Kind::Hang;
    return r;
}

SmsGateway::Reply SmsGateway::Reply::drop()
{
    Reply r;
    r.kind = Kind::Drop;
    return r;
}

std::optional<SmsGateway::Reply> SmsGateway::Reply::parse(const QString &word)
{
    // Matching ignores case and surrounding spaces, so " HANG " picks hang(); a word that is
    // neither a keyword nor a whole integer, such as "12x", gives nullopt.
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("html"))
        return raw("<html><head><title>Error</title></head><body><h1>Service unavailable</h1></body></html>");
    if (w == QLatin1String("empty"))
        return empty();
    if (w == QLatin1String("hang"))
        return hang();
    if (w == QLatin1String("drop"))
        return drop();
    bool ok = false;
    const qint64 n = w.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return code(n);
}

QString SmsGateway::Request::value(const QString &key) const
{
    // The first pair with this key wins; an absent key and a key given without a value both yield
    // an empty string.
    for (const auto &item : items) {
        if (item.first == key)
            return item.second;
    }
    return QString();
}

QStringList SmsGateway::Request::mobiles() const
{
    const QString m = value(QStringLiteral("MOBILE"));
    // "138,139" gives two numbers; empty parts are kept, so "138,,139" gives three entries.
    return m.isEmpty() ? QStringList() : m.split(QLatin1Char(','));
}

SmsGateway::SmsGateway(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SmsGateway::onConnection);
}

SmsGateway::~SmsGateway()
{
    close();
}

bool SmsGateway::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 SmsGateway::port() const
{
    return m_server->serverPort();
}

void SmsGateway::close()
{
    m_server->close();
    // The list is copied and cleared first because aborting a connected socket emits disconnected,
    // which schedules its deletion; entries already null are sockets deleted earlier.
    const auto sockets = m_sockets;
    m_sockets.clear();
    for (const QPointer<QTcpSocket> &s : sockets) {
        if (s) {
            s->abort();
            s->deleteLater();
        }
    }
}

void SmsGateway::queueSend(const Reply &reply)
{
    m_send.append(reply);
}

void SmsGateway::queueBalance(const Reply &reply)
{
    m_balanceReplies.append(reply);
}

void SmsGateway::queueAny(const Reply &reply)
{
    m_any.append(reply);
}

QList<SmsGateway::Request> SmsGateway::sendRequests() const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.isSend())
            out.append(r);
    }
    return out;
}

int SmsGateway::balanceCount() const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.isBalance() ? 1 : 0;
    return n;
}

QStringList SmsGateway::sentNumbers() const
{
    QStringList out;
    for (const Request &r : m_requests) {
        if (r.isSend())
            out += r.mobiles();
    }
    return out;
}

QByteArray SmsGateway::accountPage()
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>短信平台</title></head><body>\n"
           "<form id=\"login\" method=\"post\" action=\"/sms/login\">\n"
           "企业ID <input type=\"text\" name=\"Ecode\" id=\"Ecode\">\n"
           "用户名 <input type=\"text\" name=\"user\" id=\"user\">\n"
           "密码 <input type=\"password\" name=\"pass\" id=\"pass\">\n"
           "<input type=\"submit\" value=\"登录\">\n"
           "</form></body></html>\n";
}

void SmsGateway::onConnection()
{
    // One newConnection signal can stand for several pending sockets, so the loop drains them all.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_sockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SmsGateway::onReadyRead(QTcpSocket *socket)
{
    // Headers may arrive over several readyRead calls, so the partial text lives in a dynamic
    // property on the socket until the terminating blank line appears; bytes arriving after the
    // answer are still read out, then dropped.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    if (socket->property("answered").toBool())
        return;
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // More than 64 KiB with no blank line yet gets a 400 instead of being buffered without
        // limit.
        if (buffer.size() > kMaxHeaderBytes)
            respond(socket, Reply{Reply::Kind::Body, "header too long", 400});
        else
            socket->setProperty("buffer", buffer);
        return;
    }
    // Set before parsing so every later readyRead on this socket is ignored, whatever the answer
    // turns out to be.
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    // Only "METHOD TARGET VERSION" with GET passes; a POST, such as the login form's, gets 400.
    if (requestLine.size() < 3 || requestLine.at(0) != "GET") {
        respond(socket, Reply{Reply::Kind::Body, "bad request", 400});
        return;
    }
    const QByteArray target = requestLine.at(1);
    const qsizetype q = target.indexOf('?');
    Request request;
    // Example: target "/?MOBILE=138%2C139&X" gives path "/", rawQuery "MOBILE=138%2C139&X" and
    // items (MOBILE, "138,139") and (X, ""); pairs are split before decoding, so an encoded '&' or
    // '=' stays inside its value.
    request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    if (!request.rawQuery.isEmpty()) {
        const QList<QByteArray> pairs = request.rawQuery.split('&');
        for (const QByteArray &pair : pairs) {
            const qsizetype eq = pair.indexOf('=');
            const QByteArray key = eq < 0 ? pair : pair.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            request.items.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
        }
    }
    // Recorded and signalled before the answer is chosen, so hung and dropped requests still
    // appear in requests() and the counters.
    m_requests.append(request);
    emit requestReceived(request);

    Reply reply;
    // The kind's own queue is tried first, then m_any, then the fallback. The balance fallback
    // reads m_balance at request time. The account page and 404 answers take nothing from any
    // queue.
    const auto next = [this](QList<Reply> &own, const Reply &fallback) {
        if (!own.isEmpty())
            return own.takeFirst();
        if (!m_any.isEmpty())
            return m_any.takeFirst();
        return fallback;
    };
    if (request.isSend())
        reply = next(m_send, Reply::code(0));
    else if (request.isBalance())
        reply = next(m_balanceReplies, Reply::code(m_balance));
    else if (request.path == QLatin1String("/sms/") || request.path == QLatin1String("/sms/index.html"))
        reply = Reply::raw(accountPage());
    else
        reply = Reply{Reply::Kind::Body, "<html><body><h1>404 Not Found</h1></body></html>", 404,
                      "text/html; charset=utf-8"};
    respond(socket, reply);
}

void SmsGateway::respond(QTcpSocket *socket, const Reply &reply)
{
    switch (reply.kind) {
    case Reply::Kind::Hang:
        // Nothing is written and the socket stays open until the client leaves or close() aborts
        // it.
        return;
    case Reply::Kind::Drop:
        socket->abort();
        return;
    case Reply::Kind::Body:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // disconnectFromHost lets the queued bytes go out before closing, in line with the
    // "Connection: close" header.
    socket->disconnectFromHost();
}
