// The update check as the main window runs it: armed on a window, it looks
// at a local update site 3 seconds after the first showing, asks, and starts
// the configured updater (a small script that leaves a mark) on Yes only.
#include "LocalHttpServer.h"
#include "admin/ui/UpdateUi.h"
#include "app/AppPaths.h"
#include "app/MakerInfo.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {
const QString kAsk = QStringLiteral("系统检测到拍卖管理软件存在新版本，是否立即升级更新？");
const QByteArray kListPath = "/PMUpdateFiles/UpdateCnt.txt";
} // namespace

class TestGuiUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void yesStartsUpdater();
    void noStartsNothing();
    void nothingNewAsksNothing();
    void siteDownShowsNothing();
    void absentUpdaterSaysWhere();
    void buttonRunsUpdater();

private:
    void setSite(const QString &site);
    void writeUpdater();
    QString markFile() const { return AppPaths::ExePath() + QStringLiteral("updater-ran"); }
    int askedCount() const { return int(MsgBox::shownTexts().count(kAsk)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestGuiUpdateCheck::initTestCase()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    MsgBox::setScripted(true);
}

void TestGuiUpdateCheck::init()
{
    // A folder with a blank in its name: the updater is never handed to a shell.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString root = m_dir->path() + QStringLiteral("/安装 目录/");
    QVERIFY(QDir().mkpath(root));
    AppPaths::setExePath(root);
    Para().clientVerExd = QStringLiteral("2024.02.15");
    MsgBox::clearShown();
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setBody(kListPath, "2024.02.01quillon\r\n2024.03.01quillon\r\n2024.03.01Help/guide.htm\r\n");
    setSite(m_server->url(QStringLiteral("/")).toString());
}

void TestGuiUpdateCheck::cleanup()
{
    m_server.reset();
}

void TestGuiUpdateCheck::setSite(const QString &site)
{
    QSettings ini(MakerInfo::settingsFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Maker/UpdateSite"), site);
    ini.sync();
}

void TestGuiUpdateCheck::writeUpdater()
{
    QFile f(MakerInfo::updaterProgram());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$PWD/updater-ran\"\n");
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

void TestGuiUpdateCheck::yesStartsUpdater()
{
    writeUpdater();
    MsgBox::queueAnswer(true);
    QWidget window;
    armUpdateCheck(&window);
    armUpdateCheck(&window); // armed once however often asked
    // Started before the window shows, so it can only measure more than the timer.
    QElapsedTimer clock;
    clock.start();
    window.show();

    QTRY_COMPARE_WITH_TIMEOUT(askedCount(), 1, 15000);
    // Not before the 3 seconds are up.
    QVERIFY2(clock.elapsed() >= kUpdateCheckDelayMs - 50, qPrintable(QString::number(clock.elapsed())));
    const MsgBox::Shown asked = MsgBox::shown().constLast();
    QCOMPARE(asked.icon, QMessageBox::Information);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(markFile()), 10000);
    QVERIFY(QFile::exists(AppPaths::ExePath() + QStringLiteral("UpdateCnt.txt")));

    // Shown again later: the check does not run a second time.
    window.hide();
    window.show();
    QTest::qWait(kUpdateCheckDelayMs + 500);
    QCOMPARE(askedCount(), 1);
    QCOMPARE(m_server->hits(kListPath), 1);
    QCOMPARE(MsgBox::shownTexts(), QStringList{kAsk});
}

void TestGuiUpdateCheck::noStartsNothing()
{
    writeUpdater();
    MsgBox::queueAnswer(false);
    QWidget window;
    armUpdateCheck(&window);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(askedCount(), 1, 15000);
    QTest::qWait(1000);
    QVERIFY(!QFile::exists(markFile()));
    QCOMPARE(MsgBox::shownTexts(), QStringList{kAsk});
}

void TestGuiUpdateCheck::nothingNewAsksNothing()
{
    writeUpdater();
    Para().clientVerExd = QStringLiteral("2024.03.01");
    QWidget window;
    armUpdateCheck(&window);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->hits(kListPath), 1, 15000);
    QTest::qWait(500);
    QCOMPARE(MsgBox::shownTexts(), QStringList{});
    QVERIFY(!QFile::exists(markFile()));
}

void TestGuiUpdateCheck::siteDownShowsNothing()
{
    // The site's address resolves but nobody answers there: the program goes
    // on as if there were no network, without a word.
    writeUpdater();
    m_server->close();
    QWidget window;
    armUpdateCheck(&window);
    window.show();
    QTest::qWait(kUpdateCheckDelayMs + 1500);
    QCOMPARE(MsgBox::shownTexts(), QStringList{});
    QVERIFY(!QFile::exists(markFile()));
    QVERIFY(window.isVisible());
}

void TestGuiUpdateCheck::absentUpdaterSaysWhere()
{
    MsgBox::queueAnswer(true);
    QWidget window;
    armUpdateCheck(&window);
    window.show();
    const QString expected = QStringLiteral("没有找到升级程序 %1。新版本可从 %2 下载。")
                                 .arg(AppPaths::ExePath() + QStringLiteral("PServerUpdate"), MakerInfo::updateSite());
    QTRY_COMPARE_WITH_TIMEOUT(MsgBox::shownTexts().size(), 2, 15000);
    QCOMPARE(MsgBox::shownTexts(), (QStringList{kAsk, expected}));
    QVERIFY(MakerInfo::updateSite().startsWith(QLatin1String("http://127.0.0.1:")));
}

void TestGuiUpdateCheck::buttonRunsUpdater()
{
    QWidget window;
    runUpdater(&window);
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().constFirst().startsWith(QStringLiteral("没有找到升级程序")));

    MsgBox::clearShown();
    writeUpdater();
    runUpdater(&window);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(markFile()), 10000);
    QCOMPARE(MsgBox::shownTexts(), QStringList{});
    // Nothing was fetched for it.
    QCOMPARE(m_server->hits(kListPath), 0);
}

QTEST_MAIN(TestGuiUpdateCheck)
#include "tst_gui_updatecheck.moc"
