#pragma once

#include <QString>

// Copies the whole file; the target is created or overwritten. Returns false
// and sets *error when the copy cannot be made (the target is then removed).
// Copying a file onto itself is refused: it would truncate the source.
bool CopyFileStream(const QString &source, const QString &target, QString *error = nullptr);

// Deletes every file in the folder and in all its sub-folders; the folders
// themselves stay. A link to a file is removed as a link; a linked folder is
// neither entered nor removed.
// Returns false (with the first failure in *error) when a file could not be
// deleted or the folder does not exist; the other files are still deleted.
bool DeleteFilesInTree(const QString &folder, QString *error = nullptr);

// Gives a file the permissions any new file of the user gets (0666 less the
// umask). Temporary files start as 0600; one that becomes a real file by a
// rename must not stay unreadable to the rest of the office.
bool SetUsualPermissions(const QString &path);

// Copies source to a new hidden file in targetFolder, complete and with the
// usual permissions, and returns its path; empty (and *error) on failure,
// with nothing left behind. It becomes a real file by RenameOver().
QString CopyToTempInFolder(const QString &source, const QString &targetFolder, QString *error = nullptr);

// Puts `from` in place of `to` in one step (POSIX rename in one folder), so a
// reader sees either the old file or the new one, never half of one.
bool RenameOver(const QString &from, const QString &to, QString *error = nullptr);
