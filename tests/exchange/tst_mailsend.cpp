// Mail group sending against a real SMTP server on 127.0.0.1: plain, STARTTLS
// with a login, implicit TLS; what the server refuses for one address and for
// all of them; junk lists and header injection; the settings in comm.ini.
// The keyring is switched off (QUILLON_NO_KEYRING), so the password takes the
// scrambled path.
#include "SmtpSink.h"

#include "app/IniFile.h"
#include "app/TextUtil.h"
#include "exchange/MailSend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace MailSend;
using SmtpTest::ReceivedMail;
using SmtpTest::Sink;

namespace {
const QString kSender = QStringLiteral("sender@auction.test");
const QString kUser = QStringLiteral("mailer");
const QString kPassword = QStringLiteral("s3cret-口令");

QList<Job> jobsOf(const QStringList &addresses)
{
    QList<Job> jobs;
    for (int i = 0; i < addresses.size(); ++i)
        jobs.append({i, addresses.at(i)});
    return jobs;
}

struct RunLog
{
    QList<int> sending;
    QStringList failedAddresses;
    QStringList errors;
};

Summary runAll(const MailSettings &s, const Mail &mail, const QStringList &addresses, RunLog *log = nullptr,
               const Limits &limits = Limits{5, 5, 5, 30})
{
    return sendAll(
        s, limits, mail, jobsOf(addresses), nullptr,
        [&](int i, const Job &) {
            if (log)
                log->sending << i;
        },
        [&](int, const Job &job, const Outcome &o) {
            if (log && !o.ok) {
                log->failedAddresses << job.address;
                log->errors << o.error;
            }
        });
}
} // namespace

class TestMailSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void portNumbers_data();
    void portNumbers();
    void addressRules_data();
    void addressRules();
    void messageLinesAndHeaders();

    void settingsRoundTripNeverInClear();
    void legacyClearPasswordMigrated();

    void plainDeliveryOneRecipientEach();
    void secureConnections_data();
    void secureConnections();
    void refusedRecipientInTheMiddle();
    void junkListOfTenThousand();
    void headerInjectionRefused();
    void deadServers_data();
    void deadServers();
    void cancelBreaksOffAHangingRun();

private:
    MailSettings settingsFor(const Sink &sink) const;

    QTemporaryDir m_tmp;
    QString m_cert;
    Sink m_plain;
    Sink m_startTls;
    Sink m_smtps;
    Sink m_plainLogin;
};

void TestMailSend::initTestCase()
{
    // The variable is set before any settings are saved or loaded, so the password goes through
    // the scrambled path that the settings tests check, not through a keyring.
    qputenv("QUILLON_NO_KEYRING", "1");
    QString error;
    // makeCertificate writes into the temporary directory, and the two paths below assume the
    // files c.pem and k.pem. A failed QVERIFY2 here ends the whole test case, because no test can
    // run without the certificate or the servers.
    QVERIFY2(SmtpTest::makeCertificate(m_tmp.path(), &error), qPrintable(error));
    m_cert = m_tmp.path() + QStringLiteral("/c.pem");
    const QString key = m_tmp.path() + QStringLiteral("/k.pem");
    QVERIFY2(m_plain.start({}, &error), qPrintable(error));
    QVERIFY2(m_startTls.start({QStringLiteral("--starttls"), m_cert, key, QStringLiteral("--login"), kUser, kPassword},
                              &error),
             qPrintable(error));
    QVERIFY2(m_smtps.start({QStringLiteral("--smtps"), m_cert, key}, &error), qPrintable(error));
    QVERIFY2(m_plainLogin.start({QStringLiteral("--login"), kUser, kPassword, QStringLiteral("--login-plain")},
                                &error),
             qPrintable(error));
}

void TestMailSend::cleanupTestCase()
{
    m_plain.stop();
    m_startTls.stop();
    m_smtps.stop();
    m_plainLogin.stop();
}

void TestMailSend::init()
{
    // Runs before every test function and every data row, so checks such as mails().size() == 2
    // see only the mail of the current row.
    for (Sink *s : {&m_plain, &m_startTls, &m_smtps, &m_plainLogin})
        s->clear();
}

// Builds settings aimed at one sink's port, with the test sender and the generated certificate as
// the CA. TLS and login keep the MailSettings defaults, so callers set them.
MailSettings TestMailSend::settingsFor(const Sink &sink) const
{
    MailSettings s;
    s.smtp = QStringLiteral("localhost");
    // The port is kept as text, the same form that portNumbers checks parsing for.
    s.port = QString::number(sink.port());
    s.email = kSender;
    // This trusts the self-signed certificate; secureConnections clears it to check that
    // verification then fails.
    s.caFile = m_cert;
    return s;
}

void TestMailSend::portNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("number") << "587" << 587;
    QTest::newRow("blanks around") << " 465 " << 465;
    // Text that is not a number, empty, has trailing junk, is zero or is beyond 65535 falls back
    // to 25; blanks around a number are trimmed.
    QTest::newRow("not a number") << "abc" << 25;
    QTest::newRow("empty") << "" << 25;
    QTest::newRow("trailing junk") << "25x" << 25;
    QTest::newRow("zero") << "0" << 25;
    QTest::newRow("beyond the last port") << "70000" << 25;
}

void TestMailSend::portNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(portNumber(text), port);
}

void TestMailSend::addressRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    // Accepted: an ASCII local part and domain joined by a single @, with outer whitespace
    // trimmed.
    QTest::newRow("plain") << "zhang.san@auction.test" << true;
    QTest::newRow("blanks around") << "  a@b.cn \t" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    // The rows from here are refused: inner whitespace (U+3000 too), brackets, commas or
    // semicolons that would split the address, CR/LF and control characters, a full-width @ and
    // non-ASCII letters.
    QTest::newRow("space inside") << "zhang san@b.cn" << false;
    QTest::newRow("full-width space") << QStringLiteral("a\u3000b@c.cn") << false;
    QTest::newRow("no at") << "zhangsan.b.cn" << false;
    QTest::newRow("two at") << "a@b@c.cn" << false;
    QTest::newRow("nothing before at") << "@b.cn" << false;
    QTest::newRow("nothing after at") << "a@" << false;
    QTest::newRow("angle brackets") << "<a@b.cn>" << false;
    QTest::newRow("two addresses") << "a@b.cn,c@d.cn" << false;
    QTest::newRow("semicolon") << "a@b.cn;" << false;
    QTest::newRow("command smuggled") << "a@b.cn\r\nRCPT TO:<x@y.cn>" << false;
    QTest::newRow("control character") << QString(QStringLiteral("a") + QChar(1) + QStringLiteral("@b.cn")) << false;
    QTest::newRow("full-width at") << QStringLiteral("a＠b.cn") << false;
    QTest::newRow("chinese") << QStringLiteral("张三@b.cn") << false;
}

void TestMailSend::addressRules()
{
    QFETCH(QString, address);
    QFETCH(bool, ok);
    // An empty result means the address is usable; otherwise the text is the reason, printed when
    // a row fails.
    const QString why = addressProblem(address);
    QVERIFY2(why.isEmpty() == ok, qPrintable(why));
}

void TestMailSend::messageLinesAndHeaders()
{
    // A long subject with a character outside the BMP and a body with bare
    // LF and CR line ends.
    const QString subject = QStringLiteral("关于二〇二六年十二月十四日上午十点整在一号拍卖厅举行的土地使用权拍卖会的通知🙂及注意事项");
    // 300 CJK characters are appended after the mixed line ends, so the base64 body spans many
    // lines.
    const Mail mail{kSender, subject, QStringLiteral("第一行\n第二行\r第三行") + QString(300, QChar(0x4e2d))};
    // The recipient has blanks around it and must show up trimmed in To. The fixed time and id
    // make the Date and Message-ID headers predictable.
    const QByteArray msg = buildMessage(mail, QStringLiteral(" bidder@b.cn "),
                                        QDateTime(QDate(2026, 12, 14), QTime(10, 0)), "id1@auction.test");
    // No two blank lines in a row anywhere, so the header/body separator is a single empty line.
    QVERIFY(!msg.contains("\r\n\r\n\r\n"));
    // Splitting on LF leaves the tail after the last LF unchecked. Every earlier line must end in
    // CR and, CR included, stay within 78 bytes, which the long encoded subject can only meet if
    // it is folded.
    const QList<QByteArray> lines = msg.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY2(lines.at(i).endsWith('\r'), lines.at(i).constData()); // no bare LF
        QVERIFY2(lines.at(i).size() <= 78, lines.at(i).constData());
    }
    // left(headEnd + 2) keeps the last header's CRLF, so each needle can be matched with CRLF on
    // both sides.
    const qsizetype headEnd = msg.indexOf("\r\n\r\n");
    const QByteArray head = msg.left(headEnd + 2);
    // Each needle starts with CRLF, so it cannot match the first header; Date is checked
    // separately with startsWith.
    for (const char *h : {"\r\nFrom: sender@auction.test\r\n", "\r\nReply-To: sender@auction.test\r\n",
                          "\r\nTo: bidder@b.cn\r\n", "\r\nMessage-ID: <id1@auction.test>\r\n",
                          "\r\nMIME-Version: 1.0\r\n", "\r\nContent-Type: text/plain; charset=UTF-8\r\n",
                          "\r\nContent-Transfer-Encoding: base64\r\n"})
        QVERIFY2(head.contains(h), h);
    // Date must be the first header. Only the text up to the time is compared.
    QVERIFY(head.startsWith("Date: 14 Dec 2026 10:00:00 "));
    // The non-ASCII subject travels as a UTF-8 encoded word in base64.
    QVERIFY(head.contains("Subject: =?UTF-8?B?"));
    // Only ASCII goes over the wire.
    for (char c : msg)
        QVERIFY(uchar(c) < 0x80);

    // subjectProblem uses the same rule, empty meaning fine; CR, LF, U+2028 and NUL are each
    // refused.
    QVERIFY(subjectProblem(QStringLiteral("拍卖会通知")).isEmpty());
    for (const QString &bad : {QStringLiteral("通知\r\nBcc: all@x.cn"), QStringLiteral("通知\nX"),
                               QStringLiteral("通知\rX"), QStringLiteral("通知\u2028X"),
                               QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))})
        QVERIFY(!subjectProblem(bad).isEmpty());
}

void TestMailSend::settingsRoundTripNeverInClear()
{
    // A subdirectory of its own, so the file starts out absent and cannot clash with the legacy
    // test's file.
    const QString path = m_tmp.path() + QStringLiteral("/round/comm.ini");
    QDir().mkpath(QFileInfo(path).path());
    MailSettings fresh;
    // A missing file still loads successfully and leaves the defaults checked below.
    QVERIFY(fresh.load(path)); // no file: the defaults
    QCOMPARE(fresh.smtp, QStringLiteral("smtp.163.com"));
    QCOMPARE(fresh.port, QStringLiteral("25"));
    QVERIFY(!fresh.needLogin);
    QCOMPARE(fresh.tls, Tls::None);
    QVERIFY(fresh.password.isEmpty());

    // A section of someone else stays.
    QVERIFY(writeTextFile(path, QStringLiteral("[other]\nkeep=这个\n")));
    MailSettings s;
    s.smtp = QStringLiteral("mail.auction.test");
    // An invalid port is stored and read back as typed; only portNumber applies the fallback to
    // 25.
    s.port = QStringLiteral("abc");
    s.user = QStringLiteral("拍卖行");
    s.password = kPassword;
    s.email = kSender;
    s.needLogin = true;
    s.tls = Tls::StartTls;
    s.caFile = QStringLiteral("/etc/ssl/private-ca.pem");
    QString error;
    QVERIFY2(s.save(path, &error), qPrintable(error));

    const QString text = readTextFile(path);
    // The password must not appear in the file, neither whole nor as its ASCII prefix. pass1 and
    // passEnc are the keys written instead.
    QVERIFY2(!text.contains(kPassword), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("s3cret")));
    QVERIFY(text.contains(QStringLiteral("pass1=1")));
    QVERIFY(text.contains(QStringLiteral("passEnc=")));
    QVERIFY(text.contains(QStringLiteral("keep=这个")));
    // Neither group nor others may read or write the saved file.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    IniFile ini;
    QVERIFY(ini.load(path));
    // No clear-text pass key remains in section comm.
    QVERIFY(!ini.contains(QStringLiteral("comm"), QStringLiteral("pass")));

    // A fresh object reads every field back, with the password unscrambled and the CJK user name
    // intact.
    MailSettings back;
    QVERIFY(back.load(path));
    QCOMPARE(back.smtp, s.smtp);
    QCOMPARE(back.port, QStringLiteral("abc"));
    QCOMPARE(back.user, s.user);
    QCOMPARE(back.password, kPassword);
    QCOMPARE(back.email, s.email);
    QVERIFY(back.needLogin);
    QCOMPARE(back.tls, Tls::StartTls);
    QCOMPARE(back.caFile, s.caFile);

    // Cleared, the password leaves no trace.
    back.password.clear();
    // With the password empty and needLogin off, save writes pass1=0 and nothing loads back as a
    // password.
    back.needLogin = false;
    QVERIFY(back.save(path));
    QVERIFY(readTextFile(path).contains(QStringLiteral("pass1=0")));
    MailSettings cleared;
    QVERIFY(cleared.load(path));
    QVERIFY(cleared.password.isEmpty());
    QVERIFY(!cleared.needLogin);
}

void TestMailSend::legacyClearPasswordMigrated()
{
    // As the Windows program wrote it: GBK, the password as typed.
    const QString path = m_tmp.path() + QStringLiteral("/legacy/comm.ini");
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // GB18030 is a superset of GBK, so this reproduces a file in the older encoding, with CRLF
    // line ends and the password under the clear pass key.
    QStringEncoder gbk("GB18030");
    f.write(gbk.encode(QStringLiteral("[comm]\r\nsmtp=smtp.qq.com\r\nport=25\r\nuser=拍卖\r\npass=旧密码1\r\n"
                                      "email=a@b.cn\r\npass1=1\r\n")));
    f.close();

    MailSettings s;
    // load must yield the CJK user and password intact from this non-UTF-8 file.
    QVERIFY(s.load(path));
    QCOMPARE(s.password, QStringLiteral("旧密码1"));
    QCOMPARE(s.user, QStringLiteral("拍卖"));
    QVERIFY(s.needLogin);
    // Saving once migrates the file: the clear value and the pass key are gone, yet a reload
    // returns the same password.
    QVERIFY(s.save(path));
    const QString text = readTextFile(path);
    QVERIFY2(!text.contains(QStringLiteral("旧密码1")), qPrintable(text));
    IniFile ini;
    QVERIFY(ini.load(path));
    QVERIFY(!ini.contains(QStringLiteral("comm"), QStringLiteral("pass")));
    MailSettings back;
    QVERIFY(back.load(path));
    QCOMPARE(back.password, QStringLiteral("旧密码1"));
}

void TestMailSend::plainDeliveryOneRecipientEach()
{
    const QString subject = QStringLiteral("拍卖会通知：十二月十四日上午十点开拍，请各位竞买人准时到场参加，谢谢配合！");
    // The body holds an empty line, a line that is a lone dot and one starting with two dots, and
    // all must arrive unchanged.
    const QString body = QStringLiteral("尊敬的竞买人：\n\n本次拍卖会定于2026年12月14日举行。\n地址：一号厅\n") +
                         QString(200, QChar(0x62cd)) + QStringLiteral("\n.\n..以点开头的行\n");
    // The middle address has blanks around it and must be delivered to its trimmed form.
    const QStringList to{QStringLiteral("a@bidders.test"), QStringLiteral(" b@bidders.test "),
                         QStringLiteral("c@bidders.test")};
    RunLog log;
    const Summary sum = runAll(settingsFor(m_plain), Mail{kSender, subject, body}, to, &log);
    QVERIFY2(sum.fatalError.isEmpty(), qPrintable(sum.fatalError));
    QCOMPARE(sum.sent, 3);
    QCOMPARE(sum.failed, 0);
    // Jobs start in list order.
    QCOMPARE(log.sending, (QList<int>{0, 1, 2}));

    const QList<ReceivedMail> got = m_plain.mails();
    QCOMPARE(got.size(), 3);
    QStringList rcpts;
    QSet<QString> ids;
    for (const ReceivedMail &m : got) {
        QCOMPARE(m.subject, subject);
        // The sink hands back CRLF line ends, so they are turned into LF before comparing with the
        // original body.
        QCOMPARE(QString(m.body).replace(QLatin1String("\r\n"), QLatin1String("\n")), body);
        QCOMPARE(m.from, kSender);
        QCOMPARE(m.replyTo, kSender);
        // Each message names in To only its own envelope recipient, so recipients do not see one
        // another.
        QCOMPARE(m.to, m.rcpt); // one recipient, the one in the header
        QCOMPARE(m.charset, QStringLiteral("utf-8"));
        QCOMPARE(m.cte, QStringLiteral("base64"));
        QCOMPARE(m.defects, 0);
        QVERIFY(!m.date.isEmpty());
        ids.insert(m.messageId);
        rcpts << m.rcpt;
    }
    rcpts.sort();
    QCOMPARE(rcpts, (QStringList{QStringLiteral("a@bidders.test"), QStringLiteral("b@bidders.test"),
                                 QStringLiteral("c@bidders.test")}));
    // Three distinct Message-IDs show that a separate message is built for each recipient.
    QCOMPARE(ids.size(), 3);
}

void TestMailSend::secureConnections_data()
{
    QTest::addColumn<QString>("server");
    // 0, 1 and 2 go with the plain, STARTTLS and implicit-TLS rows and are cast to Tls below.
    QTest::addColumn<int>("tls");
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("useCa");
    // fatal is a fragment that Summary::fatalError must contain.
    QTest::addColumn<QString>("fatal"); // empty: delivered

    QTest::newRow("starttls with login") << "starttls" << 1 << true << kPassword << true << "";
    QTest::newRow("implicit tls") << "smtps" << 2 << false << "" << true << "";
    QTest::newRow("login over plain") << "plainlogin" << 0 << true << kPassword << false << "";
    // From here the rows fail as a whole: wrong password, no login where one is demanded,
    // untrusted certificate, a plain connection to a server that needs STARTTLS, and STARTTLS to a
    // server that lacks it.
    QTest::newRow("wrong password") << "starttls" << 1 << true << "wrong" << true
                                    << QStringLiteral("拒绝登录");
    QTest::newRow("login demanded, none given") << "plainlogin" << 0 << false << "" << false
                                                << QStringLiteral("拒绝从发送者地址发信");
    QTest::newRow("certificate not trusted") << "starttls" << 1 << true << kPassword << false
                                             << QStringLiteral("证书未通过验证");
    QTest::newRow("plain to a starttls server") << "starttls" << 0 << false << "" << false
                                                << QStringLiteral("拒绝从发送者地址发信");
    QTest::newRow("starttls to a server without it") << "plain" << 1 << false << "" << true
                                                     << QStringLiteral("不支持加密连接");
}

void TestMailSend::secureConnections()
{
    QFETCH(QString, server);
    QFETCH(int, tls);
    QFETCH(bool, login);
    QFETCH(QString, password);
    QFETCH(bool, useCa);
    QFETCH(QString, fatal);
    // Any server name other than the first three selects the plain-login sink.
    const Sink &sink = server == QLatin1String("starttls") ? m_startTls
                       : server == QLatin1String("smtps")  ? m_smtps
                       : server == QLatin1String("plain")  ? m_plain
                                                           : m_plainLogin;
    MailSettings s = settingsFor(sink);
    s.tls = Tls(tls);
    s.needLogin = login;
    // The user name is set only when logging in.
    s.user = login ? kUser : QString();
    s.password = password;
    // Without the CA file the self-signed certificate cannot be verified, which is what the
    // untrusted-certificate row expects.
    if (!useCa)
        s.caFile.clear();
    const Summary sum = runAll(s, Mail{kSender, QStringLiteral("加密测试"), QStringLiteral("正文")},
                               {QStringLiteral("x@bidders.test"), QStringLiteral("y@bidders.test")});
    if (fatal.isEmpty()) {
        QVERIFY2(sum.fatalError.isEmpty(), qPrintable(sum.fatalError));
        QCOMPARE(sum.sent, 2);
        QCOMPARE(sink.mails().size(), 2);
        QCOMPARE(sink.mails().first().body, QStringLiteral("正文"));
    } else {
        // The server as a whole refused: the run stops at once, nothing counted.
        QVERIFY2(sum.fatalError.contains(fatal), qPrintable(sum.fatalError));
        QCOMPARE(sum.sent, 0);
        QCOMPARE(sum.failed, 0);
        QVERIFY(sink.mails().isEmpty());
        // The refused password must not leak into the error text.
        QVERIFY(!sum.fatalError.contains(kPassword));
    }
}

void TestMailSend::refusedRecipientInTheMiddle()
{
    RunLog log;
    // The sink refuses the middle address with 550, as the checks below expect; the addresses on
    // either side still go through.
    const Summary sum = runAll(settingsFor(m_plain), Mail{kSender, QStringLiteral("通知"), QStringLiteral("正文")},
                               {QStringLiteral("a@bidders.test"), QStringLiteral("refuse-me@bidders.test"),
                                QStringLiteral("c@bidders.test")},
                               &log);
    QVERIFY2(sum.fatalError.isEmpty(), qPrintable(sum.fatalError));
    QCOMPARE(sum.sent, 2);
    // A refused recipient counts as one failure and the run goes on, with no fatal error.
    QCOMPARE(sum.failed, 1);
    QCOMPARE(log.failedAddresses, QStringList{QStringLiteral("refuse-me@bidders.test")});
    const QString why = log.errors.value(0);
    QVERIFY2(why.contains(QStringLiteral("拒绝了这个收件人")) && why.contains(QStringLiteral("550")), qPrintable(why));
    // The sink records only the accepted recipients, in order.
    QCOMPARE(m_plain.recipients(), (QStringList{QStringLiteral("a@bidders.test"), QStringLiteral("c@bidders.test")}));
}

void TestMailSend::junkListOfTenThousand()
{
    // There are ten junk patterns, each of which addressProblem refuses.
    const QStringList junk{QStringLiteral(""),
                           QStringLiteral("   "),
                           QStringLiteral("no-at-sign"),
                           QStringLiteral("two@@at.test"),
                           QStringLiteral("with space@x.test"),
                           QStringLiteral("<angle@x.test>"),
                           QStringLiteral("a@x.test;b@x.test"),
                           QStringLiteral("inject@x.test>\r\nRCPT TO:<victim@x.test"),
                           QStringLiteral("张三@x.test"),
                           QStringLiteral("@x.test")};
    QStringList list;
    // Each pass appends exactly one entry, so i runs from 0 to 9999. At 10, 5000 and 9990 a good
    // address replaces the junk; for example, i = 10 would have taken junk.at(0), the empty
    // string. That leaves 9997 junk entries.
    for (int i = 0; list.size() < 10000; ++i) {
        if (i == 10 || i == 5000 || i == 9990)
            list << QStringLiteral("good%1@bidders.test").arg(i);
        else
            list << junk.at(i % junk.size());
    }
    RunLog log;
    const Summary sum = runAll(settingsFor(m_plain), Mail{kSender, QStringLiteral("通知"), QStringLiteral("正文")},
                               list, &log);
    QVERIFY2(sum.fatalError.isEmpty(), qPrintable(sum.fatalError));
    QCOMPARE(sum.sent, 3);
    QCOMPARE(sum.failed, 9997);
    // Every job, junk included, gets a sending callback. Bad addresses fail one by one and never
    // end the run.
    QCOMPARE(log.sending.size(), 10000);
    for (const QString &e : std::as_const(log.errors))
        QVERIFY(e.startsWith(QStringLiteral("邮件地址")));
    QCOMPARE(m_plain.recipients(), (QStringList{QStringLiteral("good10@bidders.test"),
                                                QStringLiteral("good5000@bidders.test"),
                                                QStringLiteral("good9990@bidders.test")}));
}

void TestMailSend::headerInjectionRefused()
{
    // CR/LF in the subject is fatal for the whole run, not a failure for one address: nothing is
    // sent or delivered.
    const Summary sum =
        runAll(settingsFor(m_plain), Mail{kSender, QStringLiteral("通知\r\nBcc: everyone@x.test"), QStringLiteral("正文")},
               {QStringLiteral("a@bidders.test")});
    QVERIFY(sum.fatalError.contains(QStringLiteral("换行")));
    QCOMPARE(sum.sent, 0);
    QVERIFY(m_plain.mails().isEmpty());

    // A sender address that would smuggle a header or a command is refused too.
    MailSettings s = settingsFor(m_plain);
    // The Mail still carries kSender, so this refusal comes from the email field of the settings.
    s.email = QStringLiteral("me@x.test\r\nBcc: everyone@x.test");
    const Summary bad = runAll(s, Mail{kSender, QStringLiteral("通知"), QStringLiteral("正文")},
                               {QStringLiteral("a@bidders.test")});
    QVERIFY2(bad.fatalError.startsWith(QStringLiteral("发送者(回复地址)不正确")), qPrintable(bad.fatalError));
    QVERIFY(m_plain.mails().isEmpty());
}

void TestMailSend::deadServers_data()
{
    QTest::addColumn<bool>("listen");
    QTest::addColumn<QString>("fatal");
    QTest::newRow("nobody listens") << false << QStringLiteral("无法连接");
    QTest::newRow("never answers") << true << QStringLiteral("长时间没有响应");
}

void TestMailSend::deadServers()
{
    QFETCH(bool, listen);
    QFETCH(QString, fatal);
    // In the row that does not listen, the server is created but never bound.
    QTcpServer silent; // accepts (the kernel does) and never says a word
    MailSettings s = settingsFor(m_plain);
    if (listen) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        s.port = QString::number(silent.serverPort());
    } else {
        // The row expects a connection to this port to fail.
        s.port = QString::number(SmtpTest::freePort());
    }
    s.smtp = QStringLiteral("127.0.0.1");
    QElapsedTimer timer;
    timer.start();
    RunLog log;
    const Summary sum = runAll(s, Mail{kSender, QStringLiteral("通知"), QStringLiteral("正文")},
                               {QStringLiteral("a@bidders.test"), QStringLiteral("b@bidders.test")}, &log,
                               Limits{2, 2, 2, 10});
    QVERIFY2(sum.fatalError.contains(fatal), qPrintable(sum.fatalError));
    // A connection-level failure stops the run at the first address: the second never starts and
    // nothing is counted.
    QCOMPARE(log.sending, QList<int>{0}); // stopped at the first address
    QCOMPARE(sum.sent + sum.failed, 0);
    QVERIFY(timer.elapsed() < 15000);
}

void TestMailSend::cancelBreaksOffAHangingRun()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    MailSettings s = settingsFor(m_plain);
    s.smtp = QStringLiteral("127.0.0.1");
    s.port = QString::number(silent.serverPort());
    // MailRun works asynchronously. With limits this high, the silent server would hold it far
    // longer than the test waits, so only cancel can end it.
    MailRun run(s, Mail{kSender, QStringLiteral("通知"), QStringLiteral("正文")},
                jobsOf({QStringLiteral("a@bidders.test"), QStringLiteral("b@bidders.test")}));
    run.setLimits(Limits{60, 60, 60, 300});
    bool finished = false, stopped = false;
    int started = 0;
    QString fatal;
    // Queued connections deliver through this thread's event loop, which QTRY_COMPARE and qWait
    // keep spinning.
    connect(&run, &MailRun::sending, this, [&] { ++started; }, Qt::QueuedConnection);
    connect(
        &run, &MailRun::finished, this,
        [&](int, int, bool s2, const QString &f) {
            finished = true;
            stopped = s2;
            fatal = f;
        },
        Qt::QueuedConnection);
    run.start();
    QTRY_COMPARE(started, 1);
    // The run is left waiting on the silent server for a while before it is cancelled.
    QTest::qWait(300);
    run.cancel(); // the server would keep it waiting for a minute
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
    // A cancelled run reports stopped with an empty fatal error, and the second address never
    // starts.
    QVERIFY(stopped);
    QVERIFY(fatal.isEmpty());
    QCOMPARE(started, 1);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMailSend)
#include "tst_mailsend.moc"
