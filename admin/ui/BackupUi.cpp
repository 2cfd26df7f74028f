/*
 * Drives backup, restore and rebuild from the windows: each asks for what it needs (a file name,
 * the manager password, the rebuild choice), then hands the archive work to runWithProgress, which
 * runs a Backup job through runLongWork and copies the job's progress callback into the
 * WorkProgress being shown. Restore and rebuild call the quiesce hook before DB/ is touched, and
 * restore also closes the data module first, reopening it with the same config when the restore
 * fails. A successful restore or a committed rebuild ends the program, and so does a failed
 * restore whose database cannot be reopened.
 */
#include "admin/ui/BackupUi.h"

#include "admin/Rebuild.h"
#include "admin/ui/TfrmRebuild.h"
#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/SysParams.h"
#include "app/TDM.h"
#include "app/ui/LongWork.h"
#include "app/ui/MsgBox.h"
#include "app/ui/ProgramEnd.h"
#include "app/ui/TfrmPassInput.h"

#include <QDir>
#include <QFileInfo>

namespace BackupUi {
namespace {

// A single hook for the process, held in a function-local static so it exists before
// setQuiesceHook stores into it; it stays empty until then.
std::function<void()> &quiesceHook()
{
    static std::function<void()> h;
    return h;
}

// Does nothing when no hook was ever set.
void quiesce()
{
    if (quiesceHook())
        quiesceHook()();
}

QString dbFolder()
{
    return AppPaths::ExePath() + QStringLiteral("DB/");
}

// The message with what exactly went wrong (or a note) below it.
QString withDetail(const Backup::Result &r)
{
    return r.detail.isEmpty() ? r.message : r.message + QStringLiteral("\n\n") + r.detail;
}

// A cancelled run is reported as information, the same as a success; only a real failure is shown
// as an error.
void showResult(QWidget *parent, const Backup::Result &r)
{
    if (r.ok || r.cancelled)
        MsgBox::information(parent, withDetail(r));
    else
        MsgBox::error(parent, withDetail(r));
}

// Runs an archive job through the long-work runner, its progress shown.
Backup::Result runWithProgress(QWidget *parent, const QString &title,
                               const std::function<Backup::Result(Backup::Progress &)> &work)
{
    // report copies each callback's counts into shown, the structure runLongWork displays;
    // progress.cancel goes to runLongWork alongside it so the runner and the job share one cancel
    // flag.
    Backup::Progress progress;
    WorkProgress shown;
    progress.report = [&shown](int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal) {
        shown.itemsDone = filesDone;
        shown.itemsTotal = filesTotal;
        shown.bytesDone = bytesDone;
        shown.bytesTotal = bytesTotal;
    };
    Backup::Result result;
    // result is assigned inside the work lambda and read after runLongWork returns.
    runLongWork(parent, title, shown, progress.cancel, [&] { result = work(progress); });
    return result;
}

} // namespace

void setQuiesceHook(std::function<void()> hook)
{
    quiesceHook() = std::move(hook);
}

void backupWithDialog(QWidget *parent, TDM &dm)
{
    QString file = FileDialog::getSaveFileName(parent, QStringLiteral(" 存储现场拍卖数据库"),
                                               QStringLiteral("拍卖数据库备份(*.PMBK)"),
                                               Backup::defaultFolder() + Backup::defaultArchiveName(Clock::today()));
    if (file.isEmpty())
        return;
    // A name typed without an extension gets ".PMBK" (for example "day1" becomes "day1.PMBK"); a
    // name that already has some other extension keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".PMBK");
    const DbConfig config = dm.config();
    const Backup::Result r = runWithProgress(parent, QStringLiteral("数据备份"), [&](Backup::Progress &p) {
        return Backup::writeArchive(dbFolder(), file, config, &p);
    });
    showResult(parent, r);
}

bool backupOnClose(QWidget *parent, TDM &dm)
{
    // With the option switched off the close goes ahead with no backup at all.
    if (!Para().hintAutoBakOnClose)
        return true;
    // One archive a day: a second close of the day replaces the first one's.
    const QString file = Backup::defaultFolder() + Backup::defaultArchiveName(Clock::today());
    const DbConfig config = dm.config();
    const Backup::Result r = runWithProgress(parent, QStringLiteral("退出前自动备份"), [&](Backup::Progress &p) {
        return Backup::writeArchive(dbFolder(), file, config, &p);
    });
    if (r.ok)
        return true;
    // A failed backup is shown and the window stays open, so the close can be tried again.
    MsgBox::error(parent, withDetail(r));
    return false;
}

void restoreWithDialog(QWidget *parent, TDM &dm)
{
    if (!demandManagerPassword(parent))
        return;
    const QString file = FileDialog::getOpenFileName(parent, QStringLiteral("选择拍卖数据备份文件"),
                                                     QStringLiteral("现场拍卖系统备份(*.PMBK)"),
                                                     Backup::defaultFolder());
    if (file.isEmpty())
        return;
    const DbConfig config = dm.config();
    // A damaged or foreign archive is turned away while everything still runs.
    const Backup::Result checked = runWithProgress(parent, QStringLiteral("检查备份文件"), [&](Backup::Progress &) {
        return Backup::verifyArchive(file, !config.isPostgres());
    });
    if (!checked.ok) {
        showResult(parent, checked);
        return;
    }

    // The hook runs and dm closes before restoreArchive writes into DB/, so nothing of the
    // program's own still holds the database open.
    quiesce();
    dm.close();
    const Backup::Result r = runWithProgress(parent, QStringLiteral("数据还原"), [&](Backup::Progress &p) {
        return Backup::restoreArchive(file, dbFolder(), config, &p);
    });
    if (r.ok) {
        showResult(parent, r);
        // After a successful restore dm stays closed and the program ends.
        EndProgram();
        return;
    }
    // DB/ is as it was: the program goes on with it.
    QString error;
    // Reopened with the config taken before closing; if even that fails, the program cannot go on
    // and ends after saying so.
    if (!dm.open(config, &error)) {
        MsgBox::error(parent, withDetail(r) + QStringLiteral("\n软件将关闭，请手工重新启动系统。"));
        EndProgram();
        return;
    }
    showResult(parent, r);
}

void rebuildWithDialog(QWidget *parent, TDM &dm)
{
    if (!demandManagerPassword(parent))
        return;
    // The dialog is destroyed before the rebuild runs. Only clearBase is passed on: the dialog
    // accepts only with at least one box checked and base forces business, so business is always
    // checked here.
    bool clearBase = false;
    {
        TfrmRebuild dlg(parent);
        if (dlg.exec() != QDialog::Accepted)
            return;
        clearBase = dlg.clearBase();
    }
    quiesce();
    const Rebuild::Result r = Rebuild::run(dm, clearBase, dbFolder());
    // Not committed means nothing was changed; the program keeps running and dm's last error
    // explains why.
    if (!r.committed) {
        MsgBox::error(parent, QStringLiteral("系统重建失败，数据未作任何改动。\n\n") + dm.lastError());
        return;
    }
    QString text = QStringLiteral("系统重建完成！系统将退出，请人工重新启动本系统。");
    // Skipped statements replace the success text; files that could not be deleted are appended to
    // whichever text was chosen.
    if (!r.skipped.isEmpty())
        text = QStringLiteral("系统重建未能全部完成：以下语句执行失败，其数据未清除，文档文件夹也未清空：\n")
               + r.skipped.join(QLatin1Char('\n')) + QStringLiteral("\n\n系统将退出，请人工重新启动本系统。");
    if (!r.uncleared.isEmpty())
        text += QStringLiteral("\n\n以下文件未能删除：\n") + r.uncleared.join(QLatin1Char('\n'));
    MsgBox::information(parent, text);
    EndProgram();
}

} // namespace BackupUi
