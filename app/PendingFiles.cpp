/*
 * Tracks the files an editor touched: copies to delete on cancel, files to delete on save, and
 * (staged, target) replacements. stage() and unstage() keep at most one staged file per target.
 * saved() or discard() then acts on the lists and clears all three.
 */
#include "app/PendingFiles.h"

#include "app/FileUtil.h"

#include <QFile>

void PendingFiles::copiedIn(const QString &path)
{
    if (!path.isEmpty() && !m_deleteOnClose.contains(path))
        m_deleteOnClose << path;
}

void PendingFiles::dropOnSave(const QString &path)
{
    if (path.isEmpty())
        return;
    // A replacement waiting for a file that is going away has no place to go.
    unstage(path);
    if (!m_deleteOnSave.contains(path))
        m_deleteOnSave << path;
}

void PendingFiles::stage(const QString &staged, const QString &target)
{
    for (qsizetype i = 0; i < m_staged.size(); ++i) {
        if (m_staged[i].second != target)
            continue;
        // Restaging the same file for a target keeps it; any other earlier file for that target is
        // deleted.
        if (m_staged[i].first != staged)
            QFile::remove(m_staged[i].first);
        m_staged.removeAt(i);
        break;
    }
    m_staged.append({staged, target});
}

void PendingFiles::unstage(const QString &target)
{
    for (qsizetype i = 0; i < m_staged.size(); ++i) {
        if (m_staged[i].second == target) {
            QFile::remove(m_staged[i].first);
            m_staged.removeAt(i);
            return;
        }
    }
}

QString PendingFiles::stagedFor(const QString &target) const
{
    for (const auto &[staged, t] : m_staged)
        if (t == target)
            return staged;
    return {};
}

bool PendingFiles::saved(QStringList *failed)
{
    bool ok = true;
    for (const auto &[staged, target] : std::as_const(m_staged)) {
        // When the staged file cannot be moved over its target, the staged copy is deleted and the
        // target is kept and reported.
        if (!RenameOver(staged, target)) {
            QFile::remove(staged);
            ok = false;
            if (failed)
                *failed << target;
        }
    }
    for (const QString &path : std::as_const(m_deleteOnSave))
        QFile::remove(path);
    // Every file copied in now belongs to a saved record.
    m_staged.clear();
    m_deleteOnSave.clear();
    m_deleteOnClose.clear();
    return ok;
}

void PendingFiles::discard()
{
    for (const auto &[staged, target] : std::as_const(m_staged))
        QFile::remove(staged);
    // Files marked for deletion on save are kept, because the dropped rows were never saved.
    for (const QString &path : std::as_const(m_deleteOnClose))
        QFile::remove(path);
    m_staged.clear();
    m_deleteOnClose.clear();
    m_deleteOnSave.clear();
}
