/*
 * Carries out "--backup FILE" from a script: checks the arguments, makes the target absolute,
 * writes the archive of the installation's DB/ folder with the installation's database settings,
 * and prints the Result's message and detail to out on success or to err on failure.
 */
#include "admin/CommandLine.h"

#include "admin/Backup.h"
#include "db/DbConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace CommandLine {
namespace {
const QString kBackup = QStringLiteral("--backup");

int usage(QTextStream &err)
{
    err << QStringLiteral("用法：quillon --backup 备份文件.PMBK\n"
                          "Usage: quillon --backup FILE.PMBK\n");
    err.flush();
    return 2;
}
} // namespace

bool isCommand(const QStringList &args)
{
    return !args.isEmpty() && args.first() == kBackup;
}

int run(const QStringList &args, const QString &exePath, QTextStream &out, QTextStream &err)
{
    // Exactly two arguments are accepted; a second one that is empty or starts with '-' is taken
    // as a misplaced option rather than a file name, and gets the usage text with exit code 2.
    if (args.size() != 2 || args.first() != kBackup || args.at(1).isEmpty() || args.at(1).startsWith(QLatin1Char('-')))
        return usage(err);
    // A relative name is taken from where the command was given.
    const QString target = QFileInfo(args.at(1)).absoluteFilePath();
    const DbConfig config = DbConfig::forInstallation(exePath);
    const Backup::Result r = Backup::writeArchive(exePath + QStringLiteral("DB/"), target, config);
    QTextStream &stream = r.ok ? out : err;
    stream << r.message << '\n';
    if (!r.detail.isEmpty())
        stream << r.detail << '\n';
    if (r.ok)
        stream << QDir::toNativeSeparators(target) << '\n';
    stream.flush();
    return r.ok ? 0 : 1;
}

} // namespace CommandLine
