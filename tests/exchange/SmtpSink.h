/*
 * Runs the Python SMTP sink as a child process on a free local port, delivering into a maildir
 * inside its own temporary folder, and reads back what arrived. Sink::start returns only once the
 * script prints a line beginning "READY ", so a test can send straight away. stop ends the server
 * by closing its input and kills it if it lingers. mails() runs the same script again with "dump"
 * and turns each JSON line it prints into a ReceivedMail. makeCertificate supplies the certificate
 * and key files that the TLS options take.
 */
#pragma once

// A real SMTP server on 127.0.0.1 for the mail tests (smtp_sink.py beside
// this file (tests/exchange), on Debian's python3 with aiosmtpd), and what it received, read
// back by Python's own mail parser.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace SmtpTest {

// Debian's python3: the one first on PATH may not see python3-aiosmtpd.
inline QString python()
{
    // Always this fixed interpreter, never a PATH lookup; both start() and mails() run the script
    // with it.
    return QStringLiteral("/usr/bin/python3");
}

inline QString script()
{
    const QString path = QStringLiteral(QUILLON_TEST_DATA "/../exchange/smtp_sink.py");
    // An empty result is how start() learns the script is missing, since canonicalFilePath needs
    // the file to exist.
    return QFileInfo::exists(path) ? QFileInfo(path).canonicalFilePath() : QString();
}

// A port nobody listens on just now.
inline int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe closes on return, releasing the port for the sink.
    // A failed listen gives 0.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A throwaway certificate for "localhost" and 127.0.0.1: dir/c.pem, dir/k.pem.
inline bool makeCertificate(const QString &dir, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir + QStringLiteral("/k.pem"),
             QStringLiteral("-out"), dir + QStringLiteral("/c.pem"), QStringLiteral("-days"), QStringLiteral("1"),
             QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    // Thirty seconds for key generation; a timeout or a non-zero exit fills error with openssl's
    // merged output, so error must not be null.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QStringLiteral("openssl: ") + QString::fromUtf8(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

struct ReceivedMail
{
    QString subject, body, from, to, replyTo, rcpt, messageId, date, charset, cte;
    int defects = 0;
};

class Sink
{
public:
    ~Sink() { stop(); }

    // options: "--starttls C K", "--smtps C K", "--login USER PASS", "--login-plain".
    bool start(const QStringList &options, QString *error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        if (script().isEmpty()) {
            *error = QStringLiteral("smtp_sink.py not found");
            return false;
        }
        m_port = freePort();
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        // The caller's options follow the fixed arguments, e.g. serve --port 40123 --maildir
        // …/mail --starttls c.pem k.pem.
        m_proc.start(python(), QStringList{script(), QStringLiteral("serve"), QStringLiteral("--port"),
                                           QString::number(m_port), QStringLiteral("--maildir"), maildir()} +
                                   options);
        QByteArray out;
        QDeadlineTimer deadline(15000);
        // Reads stdout in 200 ms slices until a whole line arrives, 15 s pass or the process
        // exits, so a script that dies at once fails fast.
        while (!out.contains('\n') && !deadline.hasExpired() && m_proc.state() != QProcess::NotRunning) {
            m_proc.waitForReadyRead(200);
            out += m_proc.readAllStandardOutput();
        }
        if (!out.startsWith("READY ")) {
            *error = QStringLiteral("SMTP sink did not start: ") + QString::fromUtf8(out) +
                     QString::fromUtf8(m_proc.readAllStandardError());
            // stderr was already captured into error, so stopping now loses nothing.
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.closeWriteChannel(); // the server stops when its input ends
        // Five seconds for an orderly exit, then a kill with two more seconds to reap it; the
        // destructor relies on this.
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }

    int port() const { return m_port; }
    QString maildir() const { return m_dir.path() + QStringLiteral("/mail"); }

    // Empties the mailbox.
    void clear()
    {
        // Only the files go; the three folders themselves stay in place.
        for (const char *sub : {"new", "cur", "tmp"}) {
            QDir d(maildir() + QLatin1Char('/') + QLatin1String(sub));
            for (const QString &f : d.entryList(QDir::Files))
                d.remove(f);
        }
    }

    QList<ReceivedMail> mails() const
    {
        QList<ReceivedMail> out;
        // Before anything arrives the maildir may not exist, and then the dump is not run at all.
        if (!QFileInfo::exists(maildir()))
            return out;
        QProcess p;
        p.start(python(), {script(), QStringLiteral("dump"), QStringLiteral("--maildir"), maildir()});
        p.waitForFinished(30000);
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            // A line that is not valid JSON gives an empty object, so a ReceivedMail with empty
            // strings and zero defects.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            ReceivedMail m;
            m.subject = o.value(QStringLiteral("subject")).toString();
            m.body = o.value(QStringLiteral("body")).toString();
            m.from = o.value(QStringLiteral("from")).toString();
            m.to = o.value(QStringLiteral("to")).toString();
            m.replyTo = o.value(QStringLiteral("reply_to")).toString();
            m.rcpt = o.value(QStringLiteral("rcpt")).toString();
            m.messageId = o.value(QStringLiteral("message_id")).toString();
            m.date = o.value(QStringLiteral("date")).toString();
            m.charset = o.value(QStringLiteral("charset")).toString();
            m.cte = o.value(QStringLiteral("cte")).toString();
            m.defects = o.value(QStringLiteral("defects")).toInt();
            out << m;
        }
        return out;
    }

    // The envelope recipients of everything received, sorted.
    QStringList recipients() const
    {
        QStringList out;
        for (const ReceivedMail &m : mails())
            out << m.rcpt;
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    int m_port = 0;
};

} // namespace SmtpTest
