// The sent log and the contact lists of the group sending windows, on both
// engines.
#include "TestDb.h"

#include "exchange/ContactLists.h"
#include "exchange/SendLog.h"

#include <QFile>
#include <QStringEncoder>
#include <QtTest>

class TestSendLog : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void deliveredPerKindAndMessage();
    void contactLists();
    void listFile();

private:
    TDM m_dm;
    TestDb m_db;
};

void TestSendLog::deliveredPerKindAndMessage()
{
    using SendLog::Kind;
    // A message is identified by its subject and text together; the same pair always gives the
    // same key.
    const QString a = SendLog::messageKey(QStringLiteral("开拍通知"), QStringLiteral("正文"));
    // Subject and text are kept apart: moving a word across does not give the same message.
    QVERIFY(a != SendLog::messageKey(QStringLiteral("开拍"), QStringLiteral("通知正文")));
    QCOMPARE(a, SendLog::messageKey(QStringLiteral("开拍通知"), QStringLiteral("正文")));

    QStringList many;
    // Each number is "139" followed by the index zero-padded to eight digits; for example, index 7
    // gives 13900000007.
    for (int i = 0; i < 250; ++i)
        many << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
    QString error;
    // All 250 recipients are recorded in one call as delivered, with result "0". On failure the
    // error text is shown.
    QVERIFY2(SendLog::record(m_dm, Kind::Sms, a, many, true, QStringLiteral("0"), &error), qPrintable(error));
    // Recorded as not delivered, with result "-13", so it is expected to be absent from
    // delivered() below.
    QVERIFY(SendLog::record(m_dm, Kind::Sms, a, {QStringLiteral("13800000001")}, false, QStringLiteral("-13"), &error));
    QVERIFY(SendLog::record(m_dm, Kind::Mail, a, {QStringLiteral("x@y.cn")}, true, QStringLiteral("OK"), &error));
    QVERIFY(SendLog::record(m_dm, Kind::Sms, QStringLiteral("other"), {QStringLiteral("13800000002")}, true,
                            QStringLiteral("0"), &error));

    // delivered() returns the recipients logged as successful for one kind and message key. The
    // mail entry and the "other" message are both excluded from this set.
    const QSet<QString> sms = SendLog::delivered(m_dm, Kind::Sms, a, &error);
    QCOMPARE(sms.size(), 250);
    QVERIFY(sms.contains(many.last()));
    QVERIFY(!sms.contains(QStringLiteral("13800000001"))); // refused: not delivered
    QCOMPARE(SendLog::delivered(m_dm, Kind::Mail, a), (QSet<QString>{QStringLiteral("x@y.cn")}));
    // The result text is stored as given, so the refused send can be found by its "-13".
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM TSendLog WHERE Result = ?"), {QStringLiteral("-13")}),
             QStringLiteral("1"));
}

void TestSendLog::contactLists()
{
    auto party = [this](int userType, const QString &name, const QString &mobile, const QString &mail) {
        return m_dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("UserType"), userType},
                                                    {QStringLiteral("Name"), name},
                                                    {QStringLiteral("Mobile"), mobile},
                                                    {QStringLiteral("Email"), mail}});
    };
    auto contact = [this](int mainId, const QString &mobile, const QString &mail) {
        m_dm.insert(QStringLiteral("TBuyLinker"), {{QStringLiteral("MainID"), mainId},
                                                   {QStringLiteral("Mobile"), mobile},
                                                   {QStringLiteral("Email"), mail}});
    };
    // Only 委托人甲 has its own mobile and mail in TBuy. The two bidders have empty own columns and
    // carry their details only in TBuyLinker contacts.
    const int p1 = party(0, QStringLiteral("委托人甲"), QStringLiteral("13900000001"), QStringLiteral("p1@a.cn"));
    party(0, QStringLiteral("委托人乙"), QString(), QString());
    const int b1 = party(1, QStringLiteral("竞买人甲"), QString(), QString());
    const int b2 = party(1, QStringLiteral("竞买人乙"), QString(), QString());
    contact(b1, QStringLiteral("13800000001"), QStringLiteral("b1@a.cn"));
    contact(b2, QStringLiteral("13800000002"), QString());
    // b2 has two contacts, one with only a mobile and one with only a mail. Empty values are
    // expected to be left out of every list.
    contact(b2, QString(), QStringLiteral("b2@a.cn"));
    // Only b2 is registered, to announcement 7. That is why the announcement lists for 7 hold b2's
    // contacts and announcement 8 gives an empty list.
    m_dm.insert(QStringLiteral("TRegisterMain"), {{QStringLiteral("DvpID"), b2}, {QStringLiteral("PubID"), 7}});
    m_dm.insert(QStringLiteral("TEmployee"), {{QStringLiteral("name"), QStringLiteral("职员")},
                                              {QStringLiteral("EMail"), QStringLiteral("staff@a.cn")}});
    Q_UNUSED(p1);

    // Bidder lists come from the contact rows, in the order expected here. Provider lists come
    // from the party row's own columns.
    QCOMPARE(ContactLists::bidderMobiles(m_dm), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000002")}));
    QCOMPARE(ContactLists::providerMobiles(m_dm), QStringList{QStringLiteral("13900000001")});
    QCOMPARE(ContactLists::pubMobiles(m_dm, 7), QStringList{QStringLiteral("13800000002")});
    QCOMPARE(ContactLists::pubMobiles(m_dm, 8), QStringList{});
    QCOMPARE(ContactLists::bidderEmails(m_dm), (QStringList{QStringLiteral("b1@a.cn"), QStringLiteral("b2@a.cn")}));
    QCOMPARE(ContactLists::providerEmails(m_dm), QStringList{QStringLiteral("p1@a.cn")});
    QCOMPARE(ContactLists::pubEmails(m_dm, 7), QStringList{QStringLiteral("b2@a.cn")});
    QCOMPARE(ContactLists::employeeEmails(m_dm), QStringList{QStringLiteral("staff@a.cn")});
}

void TestSendLog::listFile()
{
    const QString path = m_db.installDir() + QStringLiteral("list.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringEncoder gbk("GBK");
    // The file is GBK-encoded and mixes CRLF, a blank line, a whitespace-only line, a lone CR and
    // a lone LF.
    f.write(gbk.encode(QStringLiteral("13800000001\r\n\r\n  \r\n 13800000002 \r张三@公司.cn\n")));
    f.close();
    bool ok = false;
    // Blank and whitespace-only lines are dropped. Other lines are kept untrimmed, a lone CR also
    // ends a line, and the Chinese mail address survives GBK decoding.
    QCOMPARE(ContactLists::readListFile(path, &ok),
             (QStringList{QStringLiteral("13800000001"), QStringLiteral(" 13800000002 "), QStringLiteral("张三@公司.cn")}));
    QVERIFY(ok);
    QString error;
    // A missing file gives an empty list, clears ok and fills the error text.
    QVERIFY(ContactLists::readListFile(path + QStringLiteral(".none"), &ok, &error).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSendLog)
#include "tst_db_sendlog.moc"
