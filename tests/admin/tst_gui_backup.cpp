// Backup, restore and rebuild from the main window's system menu, and the
// backup on close, as the operator meets them: dialogs answered, messages
// read, files on disk and rows in the database checked.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "admin/Backup.h"
#include "admin/ui/TfrmRebuild.h"
#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/ui/MsgBox.h"
#include "app/ui/ProgramEnd.h"
#include "app/ui/TfrmMainPM.h"
#include "app/ui/TfrmPassInput.h"
#include "db/Schema.h"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Truncate makes a rewrite replace the whole file. The photo of 2000 bytes rewritten as "changed"
// must not keep its old tail.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Gives an empty array when the file cannot be opened, so a missing file never equals the expected
// content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestBackupWindows : public QObject
{
    Q_OBJECT
private slots:
    // Set once for the whole run, so that each test can read the texts shown and queue the answers
    // to confirmations.
    void initTestCase() { MsgBox::setScripted(true); }
    void init();
    void cleanup();

    void backupFromTheMenu();
    void closeBacksUpOrStaysOpen();
    void restoreTurnsAwayWrongPasswordAndDamagedArchive();
    void restoreBringsBackTheDataAndEnds();
    void rebuildAsksThenClearsAndEnds();

private:
    // The documents live under the program's own folder here, which is why init skips the
    // PostgreSQL configuration.
    QString dbFolder() const { return AppPaths::ExePath() + QStringLiteral("DB/"); }
    // The archive name comes from the clock fixed in init: 14 December 2026 gives 20261214.PMBK in
    // the default backup folder.
    QString todays() const { return Backup::defaultFolder() + QStringLiteral("20261214.PMBK"); }
    bool lotExists(const QString &code)
    {
        // The code is passed as a bound parameter; an empty result means that no lot has that
        // code.
        return !m_dm.GetDataBySQL(QStringLiteral("SELECT ID FROM TRes WHERE ResCode = ?"), {code}).isEmpty();
    }
    int insertLot(const QString &code)
    {
        return m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("ResCode"), code}});
    }
    // Matches the exact action text and returns nullptr when the system menu has no such entry.
    QAction *systemEntry(TfrmMainPM &w, const QString &text)
    {
        for (QAction *a : w.systemMenu()->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    TDM m_dm;
    TestDb m_db;
    // Counts calls to the program-end hook, so a test can see that the program asked to end while
    // the test process keeps running.
    int m_ended = 0;
};

void TestBackupWindows::init()
{
    QUILLON_OPEN_TEST_DB(m_db, m_dm);
    if (m_db.config().isPostgres())
        QSKIP("the windows are walked on the installation's own database file");
    MsgBox::clearShown();
    // Restores the default parameters, so a setting such as hintAutoBakOnClose = false from one
    // test does not reach the next.
    Para() = SysParams{};
    // A fixed time keeps the name of the day's archive predictable.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(18, 30)));
    m_ended = 0;
    // The hook captures this, so cleanup must clear it before the test object goes.
    setProgramEndHook([this] { ++m_ended; });
    // These 2000 'j' bytes are the content that later checks expect after a refused restore and
    // after a successful one.
    QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/7/拍品.jpg"), QByteArray(2000, 'j')));
    QVERIFY(insertLot(QStringLiteral("A001")) > 0);
}

void TestBackupWindows::cleanup()
{
    setProgramEndHook({});
    Clock::setNow(QDateTime());
    m_db.tearDown();
}

void TestBackupWindows::backupFromTheMenu()
{
    TfrmMainPM w;
    // Cancelling the save dialog does nothing.
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据备份")));
    QCOMPARE(MsgBox::shownTexts(), QStringList());

    // A name typed without its extension gets ".PMBK".
    FileDialog::queueFileName(Backup::defaultFolder() + QStringLiteral("周末"));
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据备份")));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("数据文件备份成功！")});
    const QString file = Backup::defaultFolder() + QStringLiteral("周末.PMBK");
    QVERIFY(Backup::verifyArchive(file).ok);

    // A target that cannot be written says so, with the reason below.
    MsgBox::clearShown();
    // The nowhere folder is never created, so writing fails; the message's first line is fixed and
    // the reason follows after the newline.
    FileDialog::queueFileName(AppPaths::ExePath() + QStringLiteral("nowhere/x.PMBK"));
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据备份")));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().startsWith(QStringLiteral("备份文件发生错误，确认目标位置可写入！\n")));
}

void TestBackupWindows::closeBacksUpOrStaysOpen()
{
    // Held by pointer and shown, because the same window is closed and shown again several times
    // below.
    auto w = std::make_unique<TfrmMainPM>();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Bak/ taken by a file: the backup fails and the window stays open.
    QVERIFY(QDir(Backup::defaultFolder()).removeRecursively());
    QVERIFY(writeFile(AppPaths::ExePath() + QStringLiteral("Bak"), "not a folder"));
    QVERIFY(press(w->closeButton()));
    QVERIFY(w->isVisible());
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().startsWith(QStringLiteral("备份文件发生错误，确认目标位置可写入！")));

    // With Bak/ back, the close writes the day's archive and the window goes.
    QVERIFY(QFile::remove(AppPaths::ExePath() + QStringLiteral("Bak")));
    QVERIFY(QDir().mkpath(Backup::defaultFolder()));
    QVERIFY(press(w->closeButton()));
    QVERIFY(!w->isVisible());
    QVERIFY(Backup::verifyArchive(todays()).ok);

    // A second close the same day replaces that archive with the latest files.
    QVERIFY(writeFile(dbFolder() + QStringLiteral("SaleEnDoc/later.RVF"), "later"));
    w->show();
    QVERIFY(press(w->closeButton()));
    QVERIFY(!w->isVisible());
    QCOMPARE(QDir(Backup::defaultFolder()).entryList(QDir::Files), QStringList{QStringLiteral("20261214.PMBK")});
    // unzip -l with a member name exits 0 only when that member is listed in the archive.
    QVERIFY(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-l"), todays(),
                                                         QStringLiteral("SaleEnDoc/later.RVF")})
            == 0);

    // Switched off: no archive, the window just closes.
    QVERIFY(QFile::remove(todays()));
    Para().hintAutoBakOnClose = false;
    w->show();
    QVERIFY(press(w->closeButton()));
    QVERIFY(!w->isVisible());
    QVERIFY(!QFile::exists(todays()));
}

void TestBackupWindows::restoreTurnsAwayWrongPasswordAndDamagedArchive()
{
    TfrmMainPM w;
    SysParamsStore::ReadyPara(m_dm);
    // The archive is written directly and not through the menu, so these tests depend only on
    // restore.
    QVERIFY(Backup::writeArchive(dbFolder(), todays(), m_db.config()).ok);

    // A wrong password: the message, and no file is asked for.
    queuePassword(QStringLiteral("wrong"));
    FileDialog::queueFileName(todays());
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据还原")));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("管理密码输入不正确！")});
    // Takes the unused queued name, so it cannot answer the next dialog by mistake.
    FileDialog::getOpenFileName(nullptr, QString(), QString()); // drop the unused answer

    // A damaged copy: turned away, the data and the program as they were.
    QByteArray bytes = readFile(todays());
    // XOR with 0x5a changes every one of the 64 bytes starting a third of the way in, so the copy
    // can no longer pass verification.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    const QString damaged = Backup::defaultFolder() + QStringLiteral("damaged.PMBK");
    QVERIFY(writeFile(damaged, bytes));
    // This lot is newer than the archive; it must still be there afterwards to prove nothing was
    // restored.
    QVERIFY(insertLot(QStringLiteral("A002")) > 0);
    MsgBox::clearShown();
    queuePassword(Schema::initialManagerPassword());
    FileDialog::queueFileName(damaged);
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据还原")));
    QCOMPARE(MsgBox::shownTexts().size(), 1);
    QVERIFY(MsgBox::shownTexts().first().startsWith(QStringLiteral("备份文件已损坏，数据未作任何改动。")));
    QCOMPARE(m_ended, 0);
    QVERIFY(m_dm.isOpen());
    QVERIFY(lotExists(QStringLiteral("A002")));
    QCOMPARE(readFile(dbFolder() + QStringLiteral("FJImage/7/拍品.jpg")), QByteArray(2000, 'j'));
}

void TestBackupWindows::restoreBringsBackTheDataAndEnds()
{
    TfrmMainPM w;
    SysParamsStore::ReadyPara(m_dm);
    QVERIFY(Backup::writeArchive(dbFolder(), todays(), m_db.config()).ok);
    // The extra lot, the changed photo and the new photo all come after the archive, so each shows
    // which side restore takes.
    QVERIFY(insertLot(QStringLiteral("after")) > 0);
    QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/7/拍品.jpg"), "changed"));
    QVERIFY(writeFile(dbFolder() + QStringLiteral("FJImage/8/new.jpg"), "local only"));

    queuePassword(Schema::initialManagerPassword());
    FileDialog::queueFileName(todays());
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("数据还原")));
    QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("还原数据成功，软件将关闭，请手工重新启动系统。")});
    QCOMPARE(m_ended, 1);
    QVERIFY(!m_dm.isOpen());

    // Started again: the data of the backup, and the local file kept.
    QVERIFY(m_dm.open(m_db.config()));
    QVERIFY(lotExists(QStringLiteral("A001")));
    QVERIFY(!lotExists(QStringLiteral("after")));
    QCOMPARE(readFile(dbFolder() + QStringLiteral("FJImage/7/拍品.jpg")), QByteArray(2000, 'j'));
    // new.jpg is not in the archive and is kept, so restore does not empty the document folders.
    QCOMPARE(readFile(dbFolder() + QStringLiteral("FJImage/8/new.jpg")), QByteArray("local only"));
}

void TestBackupWindows::rebuildAsksThenClearsAndEnds()
{
    TfrmMainPM w;
    SysParamsStore::ReadyPara(m_dm);
    // With this row, the final count shows whether base information was cleared.
    QVERIFY(m_dm.insert(QStringLiteral("THP"), {{QStringLiteral("HPCode"), 18}}) > 0);

    // Cancelled at the password: nothing happens.
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("系统重建")));
    QCOMPARE(MsgBox::shownTexts(), QStringList());

    queuePassword(Schema::initialManagerPassword());
    // Runs while TfrmRebuild is open modally. Checking base also checks business; unchecking
    // business unchecks base too. With nothing chosen the dialog refuses and stays. With business
    // alone, declining the confirmation keeps the dialog open, and accepting runs the rebuild.
    ModalDialog<TfrmRebuild> dialog([](TfrmRebuild *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("系统重建"));
        // The boxes are linked: base information only goes with the business data.
        d->baseBox()->click();
        QVERIFY(d->businessBox()->isChecked());
        d->businessBox()->click();
        QVERIFY(!d->baseBox()->isChecked());
        QVERIFY(press(d, "btnRebuild"));
        QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("至少需要选择一项清除项目！"));
        QVERIFY(d->isVisible());
        d->businessBox()->click();
        MsgBox::queueAnswer(false);
        QVERIFY(press(d, "btnRebuild"));
        QVERIFY(d->isVisible());
        MsgBox::queueAnswer(true);
        QVERIFY(press(d, "btnRebuild"));
    });
    QVERIFY(chooseMenuEntry(w.systemMenu(), QStringLiteral("系统重建")));
    QVERIFY(dialog.verify());
    QCOMPARE(MsgBox::shownTexts().last(), QStringLiteral("系统重建完成！系统将退出，请人工重新启动本系统。"));
    QCOMPARE(m_ended, 1);
    QVERIFY(!lotExists(QStringLiteral("A001")));
    // Only business data was chosen, so the THP row with code 18 stays and the count is 1.
    QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("SELECT count(*) FROM THP")), QStringLiteral("1"));
    QVERIFY(!QFile::exists(dbFolder() + QStringLiteral("FJImage/7/拍品.jpg")));
}

QTEST_MAIN(TestBackupWindows)
#include "tst_gui_backup.moc"
