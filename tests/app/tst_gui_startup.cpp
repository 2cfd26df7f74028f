// Start-up against a database that cannot be used.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Startup.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so shownTexts and shown list only the messages raised by that test.
    void init()
    {
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void unusableDatabaseShowsTheInstallMessage_data();
    void unusableDatabaseShowsTheInstallMessage();
    void refusingServerIsNamed();
};

void TestStartup::unusableDatabaseShowsTheInstallMessage_data()
{
    QTest::addColumn<QByteArray>("content");
    // An empty content means that no database file is written at all.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("foreign file") << QByteArray("Standard Jet DB\0\0\0\0 not ours", 29);
}

void TestStartup::unusableDatabaseShowsTheInstallMessage()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // An install folder with a CJK name and a space, so start-up is tested from an unusual path.
    AppPaths::setExePath(dir.path() + QStringLiteral("/安装 目录/"));
    AppPaths::ensureLayout(AppPaths::ExePath());
    if (!content.isEmpty()) {
        QFile f(AppPaths::dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TDM dm;
    QString detail;
    QVERIFY(!openDataModule(dm, &detail));
    QVERIFY(!detail.isEmpty());
    // Exactly one message is shown, the install message, and it is shown as Critical.
    QCOMPARE(MsgBox::shownTexts(), QStringList{databaseFailureMessage()});
    QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Critical);
    // A failed open must neither create a missing database file nor remove a foreign one.
    QCOMPARE(QFile::exists(AppPaths::dbFile()), !content.isEmpty());
}

void TestStartup::refusingServerIsNamed()
{
    // Skipped unless a server is named; the port and database fall back to 5433 and postgres.
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
        QSKIP("needs the test PostgreSQL server (QUILLON_TEST_PG_HOST)");
    QTemporaryDir dir;
    AppPaths::setExePath(dir.path() + QLatin1Char('/'));
    AppPaths::ensureLayout(AppPaths::ExePath());
    {
        QSettings s(AppPaths::ExePath() + DbConfig::settingsFileName(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Database/Engine"), QStringLiteral("PostgreSQL"));
        s.setValue(QStringLiteral("Database/Host"), qEnvironmentVariable("QUILLON_TEST_PG_HOST"));
        s.setValue(QStringLiteral("Database/Port"), qEnvironmentVariable("QUILLON_TEST_PG_PORT", QStringLiteral("5433")));
        s.setValue(QStringLiteral("Database/Database"), qEnvironmentVariable("QUILLON_TEST_PG_DB", QStringLiteral("postgres")));
        // A user name the server does not know, so that the server refuses the login.
        s.setValue(QStringLiteral("Database/User"), QStringLiteral("quillon_no_such_desk"));
    }
    TDM dm;
    QString detail;
    QVERIFY(!openDataModule(dm, &detail));
    const QStringList shown = MsgBox::shownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("数据库服务器拒绝连接：")), qPrintable(shown.first()));
    QVERIFY(shown.first().contains(QStringLiteral("quillon_no_such_desk")));
    // The refusal is reported as a server rejection naming the user, not as the install message
    // used for a local database.
    QVERIFY(shown.first() != databaseFailureMessage());
}

QTEST_MAIN(TestStartup)
#include "tst_gui_startup.moc"
