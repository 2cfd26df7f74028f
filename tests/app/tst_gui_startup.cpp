// Start-up against a database that cannot be used.
#include "app/AppPaths.h"
#include "app/TDM.h"
#include "app/ui/MsgBox.h"
#include "app/ui/Startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        MsgBox::setScripted(true);
        MsgBox::clearShown();
    }
    void unusableDatabaseShowsTheInstallMessage_data();
    void unusableDatabaseShowsTheInstallMessage();
};

void TestStartup::unusableDatabaseShowsTheInstallMessage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("foreign file") << QByteArray("Standard Jet DB\0\0\0\0 not ours", 29);
}

void TestStartup::unusableDatabaseShowsTheInstallMessage()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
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
    QCOMPARE(MsgBox::shownTexts(), QStringList{databaseFailureMessage()});
    QCOMPARE(MsgBox::shown().first().icon, QMessageBox::Critical);
    QCOMPARE(QFile::exists(AppPaths::dbFile()), !content.isEmpty());
}

QTEST_MAIN(TestStartup)
#include "tst_gui_startup.moc"
