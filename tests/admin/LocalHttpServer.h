/*
 * Serves fixed responses over plain TCP on a loopback port that the system picks. A response is
 * looked up by the request path exactly as it appears in the request line, query string included.
 * `listen()` must succeed before `port()` or `url()` give a usable address. Each connection
 * collects bytes until the header's blank line, then counts one hit for that path, writes the
 * stored bytes once and disconnects.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A tiny HTTP server on 127.0.0.1 for the update tests. Each path answers
// with the raw bytes given (status line, headers and body, written as they
// are), so a test can send a wrong length, junk or nothing at all; after
// writing, the connection is closed. Unknown paths get a 404.
class LocalHttpServer
{
public:
    LocalHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    // Port 0 lets the system choose a free port; until this succeeds `port()` returns 0.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }

    // A later call for the same path replaces the earlier response.
    void setRaw(const QByteArray &path, const QByteArray &raw) { m_routes.insert(path, raw); }
    void setBody(const QByteArray &path, const QByteArray &body, int status = 200)
    {
        // The length always matches the body, e.g. "abc" gives Content-Length: 3; the reason
        // phrase is "X" whatever the status.
        setRaw(path, "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    void setRedirect(const QByteArray &path, const QByteArray &to)
    {
        setRaw(path, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    int hits(const QByteArray &path) const { return m_hits.value(path); }

private:
    void accept()
    {
        // One signal can stand for several queued connections, so all of them are drained here.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto *request = new QByteArray;
            // The buffer belongs to this connection and is freed when its socket is destroyed.
            QObject::connect(socket, &QObject::destroyed, [request] { delete request; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // Only the header matters: a request body is never read, and nothing is answered
                // until the blank line arrives.
                if (!request->contains("\r\n\r\n") || request->isEmpty())
                    return;
                // "GET /x HTTP/1.1" splits into three words, and the second, "/x", is the path; a
                // line without a space gives an empty path, which gets the 404 unless a route for
                // it was set.
                const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
                const QByteArray path = words.size() > 1 ? words.at(1) : QByteArray();
                request->clear();
                m_hits[path] += 1;
                const QByteArray raw = m_routes.value(
                    path, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
                socket->write(raw);
                // Data already written is sent before the socket closes, so the client gets the
                // whole response and then end of stream.
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_routes;
    QHash<QByteArray, int> m_hits;
};
