#pragma once

#include <QString>
#include <QStringList>

// Lays out an installation folder: the folder layout, the shipped help and
// skin files, the generated pictures, the blank Excel templates and report
// layouts of BasicExcel/ (only missing ones: an edited one is kept), a
// desktop entry, and a fresh database when none is there (an existing
// database is never touched).
namespace InstallLayout {

struct Result
{
    bool ok = true;
    bool createdDatabase = false;
    QStringList problems;
};

Result layOut(const QString &root, const QString &assetsDir, const QString &executable);

} // namespace InstallLayout
