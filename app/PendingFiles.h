#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The files an open editor has touched but not yet made part of a saved
// record. Until the record is saved, nothing the operator could still cancel
// changes a stored file:
// - a file copied in is deleted again when the editor closes unsaved;
// - a file whose row was dropped is deleted only after the save;
// - a new picture for a stored file waits beside it ("staged") and takes the
//   stored file's place only after the save; closing unsaved deletes it.
class PendingFiles
{
public:
    // Full paths throughout.
    void copiedIn(const QString &path);
    void dropOnSave(const QString &path);
    // Stages `staged` to replace `target` on save; a file staged earlier for
    // the same target is deleted now.
    void stage(const QString &staged, const QString &target);
    // Drops and deletes what is staged for target (the stored file stays).
    void unstage(const QString &target);
    // The staged file waiting for target, empty when none.
    QString stagedFor(const QString &target) const;

    // The record was saved: staged files replace their targets, dropped
    // files are deleted. False (with the paths in *failed) when a staged
    // file could not be put in place; it is deleted and its target kept.
    bool saved(QStringList *failed = nullptr);
    // The editor closed without saving: files copied in and staged go.
    void discard();

    const QStringList &deleteOnClose() const { return m_deleteOnClose; }
    const QStringList &deleteOnSave() const { return m_deleteOnSave; }
    // (staged, target) pairs in the order they were staged.
    const QList<QPair<QString, QString>> &staged() const { return m_staged; }

private:
    QStringList m_deleteOnClose;
    QStringList m_deleteOnSave;
    QList<QPair<QString, QString>> m_staged;
};
