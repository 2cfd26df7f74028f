#pragma once

#include "admin/Backup.h"

#include <functional>

class QWidget;
class TDM;

// The windows of backup, restore and rebuild. The work itself runs on a
// worker thread; the caller's windows keep painting, and for anything that
// takes a moment a progress window offers to cancel.
namespace BackupUi {

// "数据备份": the save dialog in Bak/, then the archive of DB/.
void backupWithDialog(QWidget *parent, TDM &dm);

// The backup of the main window's close button. True when the program may
// end (the backup worked or is switched off); false keeps the window open.
bool backupOnClose(QWidget *parent, TDM &dm);

// "数据还原": manager password, the archive, checked before anything changes;
// the program ends after a successful restore and keeps running otherwise.
void restoreWithDialog(QWidget *parent, TDM &dm);

// "系统重建": manager password, the choice, then the data cleared and the
// program ended.
void rebuildWithDialog(QWidget *parent, TDM &dm);

// Called before DB/ is replaced or emptied, so that no backup of the program's
// own is reading it meanwhile.
void setQuiesceHook(std::function<void()> hook);

} // namespace BackupUi
