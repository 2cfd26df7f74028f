/*
 * Checks that HostToIPv4 turns a host name or an address text into a dotted IPv4 string, and
 * returns a null QString when no IPv4 address exists. That covers an unknown name, an IPv6-only
 * address and an empty name.
 */
#include "app/NetUtil.h"

#include <QtTest>

class TestNetUtil : public QObject
{
    Q_OBJECT
private slots:
    void hostToIPv4_data();
    void hostToIPv4();
};

void TestNetUtil::hostToIPv4_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("localhost") << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    QTest::newRow("address as name") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
    // The .invalid top-level name is reserved and never resolves, so this row does not depend on a
    // network.
    QTest::newRow("unknown name") << QStringLiteral("no-such-host.invalid") << QString();
    QTest::newRow("IPv6 only") << QStringLiteral("::1") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestNetUtil::hostToIPv4()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);
    QCOMPARE(HostToIPv4(host), expected);
}

QTEST_GUILESS_MAIN(TestNetUtil)
#include "tst_netutil.moc"
