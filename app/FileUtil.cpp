/*
 * File helpers for copying, deleting, setting permissions and replacing files, each reporting
 * failure through an optional error text. CopyToTempInFolder builds on CopyFileStream and
 * SetUsualPermissions to put a complete copy in a hidden file beside its target, removing it again
 * on any failure. RenameOver then puts that file in place of the target in one step.
 */
#include "app/FileUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CopyFileStream(const QString &source, const QString &target, QString *error)
{
    // canonicalFilePath resolves links and relative parts and is empty for a path that does not
    // exist, so a missing target never matches and the copy goes ahead.
    const QString sourceCanonical = QFileInfo(source).canonicalFilePath();
    if (!sourceCanonical.isEmpty() && sourceCanonical == QFileInfo(target).canonicalFilePath()) {
        if (error)
            *error = QStringLiteral("源文件与目标文件相同");
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    char buf[64 * 1024];
    while (true) {
        const qint64 n = in.read(buf, sizeof buf);
        // A short write counts as a failure; the error checks come before the n == 0 test so that
        // a read error is never mistaken for the end of the file.
        if (n < 0 || (n > 0 && out.write(buf, n) != n)) {
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            out.close();
            // Closed first and then removed, so no half-written target is left behind.
            out.remove();
            return false;
        }
        if (n == 0)
            break;
    }
    // Buffered data that cannot be written only shows up here, so the copy is not reported done
    // until the flush succeeds.
    if (!out.flush()) {
        if (error)
            *error = out.errorString();
        out.close();
        out.remove();
        return false;
    }
    return true;
}

bool DeleteFilesInTree(const QString &folder, QString *error)
{
    const QFileInfo root(folder);
    if (!root.isDir()) {
        if (error)
            *error = QStringLiteral("文件夹不存在：") + folder;
        return false;
    }
    bool allDeleted = true;
    // Without FollowSymlinks the walk never enters a linked folder, so files
    // outside the tree are never touched.
    QDirIterator it(root.absoluteFilePath(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.remove()) {
            // While allDeleted is still true nothing has been recorded yet, so *error keeps the
            // first failure and the loop goes on with the other files.
            if (allDeleted && error)
                *error = path + QStringLiteral(": ") + f.errorString();
            allDeleted = false;
        }
    }
    return allDeleted;
}

namespace {
mode_t currentUmask()
{
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
} // namespace

bool SetUsualPermissions(const QString &path)
{
    // With the usual umask of 022 the file becomes 0644.
    return ::chmod(QFile::encodeName(path).constData(), 0666 & ~currentUmask()) == 0;
}

QString CopyToTempInFolder(const QString &source, const QString &targetFolder, QString *error)
{
    QString tempPath;
    {
        QTemporaryFile temp(QDir(targetFolder).absoluteFilePath(QStringLiteral(".part-XXXXXX")));
        // The file must outlive this block; the block closes the handle so that CopyFileStream can
        // reopen the file by name.
        temp.setAutoRemove(false);
        if (!temp.open()) {
            if (error)
                *error = temp.errorString();
            return {};
        }
        tempPath = temp.fileName();
    }
    if (!CopyFileStream(source, tempPath, error) || !SetUsualPermissions(tempPath)) {
        // CopyFileStream sets *error when it fails, so an empty error here means the chmod was
        // what failed.
        if (error && error->isEmpty())
            *error = QStringLiteral("chmod failed: ") + tempPath;
        QFile::remove(tempPath);
        return {};
    }
    return tempPath;
}

bool RenameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}
