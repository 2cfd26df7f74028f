#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// E-mail group sending: the SMTP settings of comm.ini, the message as it goes
// over the wire and the run that sends one message per address through
// libcurl, on a thread of its own.
namespace MailSend {

// How the connection to the server is protected.
enum class Tls {
    None = 0,     // plain SMTP, usually port 25
    StartTls = 1, // STARTTLS required before anything is sent, usually port 587
    Implicit = 2, // SMTPS, TLS from the first byte, usually port 465
};

// The usual port of each kind of connection.
int standardPort(Tls tls);

// Port text as typed: the number, or 25 when it is not a port number.
int portNumber(const QString &text);

// The settings of comm.ini, section "comm".
struct MailSettings
{
    QString smtp = defaultHost();   // "smtp"
    QString port = QStringLiteral("25"); // "port", as typed
    QString user;                   // "user"
    QString password;               // never written in clear (see save)
    QString email;                  // "email": sender and reply-to address
    bool needLogin = false;         // "pass1": the server requires a login
    Tls tls = Tls::None;            // "tls": 0, 1 or 2
    QString caFile;                 // "cacert": CA certificates for a private server

    static QString defaultHost();
    // comm.ini in the installation folder.
    static QString defaultPath();

    // Reads the file; a missing file or key leaves the default. The password
    // comes from the keyring when the file says it is kept there, else from
    // the scrambled "passEnc", else from a clear "pass" of older files.
    // False (and *error) only when the file exists but cannot be read.
    bool load(const QString &path, QString *error = nullptr);
    // Writes the file readable by its owner only. The password goes to the
    // keyring when one runs, otherwise scrambled under "passEnc"; an old clear
    // "pass" is removed. Other keys and sections of the file are kept.
    bool save(const QString &path, QString *error = nullptr) const;
};

// Empty when a run can start with these settings; otherwise why not (a host
// that is no host name, a login without a user name, a missing or wrong
// sender address).
QString settingsProblem(const MailSettings &settings);

// Empty when the address may go to the server; otherwise why not. Blanks
// around it are not counted (see cleanAddress).
QString addressProblem(const QString &address);
// The address as it is sent: blanks around it removed.
QString cleanAddress(const QString &address);

// Empty when the subject may go into a header; otherwise why not (a line
// break would start a header of its own).
QString subjectProblem(const QString &subject);

// What is sent to every address.
struct Mail
{
    QString from;    // sender, also the Reply-To address
    QString subject;
    QString body;    // plain text
};

// The whole message for one recipient: headers with an RFC 2047 subject,
// a UTF-8 text body in base64, CRLF line ends.
QByteArray buildMessage(const Mail &mail, const QString &to, const QDateTime &date, const QByteArray &messageId);
// A new Message-ID (without angle brackets) in the sender's domain.
QByteArray newMessageId(const QString &from);

// Bounds of the waits on a slow or silent server, in seconds.
struct Limits
{
    long connect = 30;   // TCP and TLS connection
    long response = 60;  // each answer of the server
    long lowSpeed = 60;  // a transfer moving less than a byte a second
    long total = 300;    // one message from start to end
};

// The result of one address.
struct Outcome
{
    bool ok = false;
    QString error;       // why it was not sent (empty when ok)
    bool fatal = false;  // the server as a whole failed: nothing else can go
    bool cancelled = false; // the cancel flag stopped the transfer
};

// One connection to the server, kept open between messages. Not thread-safe:
// one session belongs to one thread.
class Session
{
public:
    Session(const MailSettings &settings, const Limits &limits = {});
    ~Session(); // says QUIT and closes the connection
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Empty when the settings can be used; otherwise why not (checked
    // before the first connection).
    QString settingsProblem() const;

    // Sends the message to one address. cancel (may be null) is checked
    // while the transfer runs.
    Outcome send(const Mail &mail, const QString &address, const std::atomic_bool *cancel = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One address of a run: its row in the window's list and the address.
struct Job
{
    int row = -1;
    QString address;
};

// The end of a run.
struct Summary
{
    int sent = 0;
    int failed = 0;
    bool stopped = false; // by the operator
    QString fatalError;   // the run ended because the server failed
};

// Sends to every job in order, checking cancel before each; calls sending
// before and done after each address. Stops at the first failure of the
// server as a whole.
Summary sendAll(const MailSettings &settings, const Limits &limits, const Mail &mail, const QList<Job> &jobs,
                const std::atomic_bool *cancel,
                const std::function<void(int job, const Job &)> &sending,
                const std::function<void(int job, const Job &, const Outcome &)> &done);

// A run on a thread of its own. The signals arrive queued in the thread the
// receiver lives in, in the order the addresses were sent, finished last.
class MailRun : public QObject
{
    Q_OBJECT
public:
    MailRun(const MailSettings &settings, const Mail &mail, const QList<Job> &jobs, QObject *parent = nullptr);
    // Cancels a run still going and waits for it.
    ~MailRun() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    void start();
    // Thread-safe; the run stops before the next address, a transfer under way
    // is broken off.
    void cancel() { m_cancel = true; }
    bool isRunning() const { return m_running; }
    // Waits until the thread has ended (after finished was emitted).
    void wait();

signals:
    void sending(int job, int row, const QString &address);
    void addressDone(int job, int row, const QString &address, bool ok, const QString &error);
    void finished(int sent, int failed, bool stopped, const QString &fatalError);

private:
    MailSettings m_settings;
    Mail m_mail;
    QList<Job> m_jobs;
    Limits m_limits;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_running{false};
    std::thread m_thread;
};

} // namespace MailSend
