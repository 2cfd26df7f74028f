#pragma once

#include <QString>
#include <QStringList>

// The installation folder and the fixed layout of folders beneath it.
namespace AppPaths {

// Folder of the running program, always ending with '/'. Tests and tools may
// point it elsewhere with setExePath() before anything reads it.
QString ExePath();
void setExePath(const QString &path);

// Relative folder names of the installation layout, each ending with '/'.
QStringList layoutFolders();

// Creates every folder of the layout under root (ending with '/'); returns the
// folders that could not be made.
QStringList ensureLayout(const QString &root);

inline QString dbFile() { return ExePath() + QStringLiteral("DB/ZYDB.dat"); }
inline QString imgDir() { return ExePath() + QStringLiteral("Img/"); }
inline QString helpDir() { return ExePath() + QStringLiteral("Help/"); }
// The installation's own settings file (LocalSettings, MakerInfo).
inline QString settingsFile() { return ExePath() + QStringLiteral("Quillon.ini"); }

} // namespace AppPaths
