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
