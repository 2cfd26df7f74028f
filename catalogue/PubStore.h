#pragma once

#include "app/PendingFiles.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class TDM;

// One display template chosen for an announcement (a TPubModel row). id is
// -1 for a row not yet written.
struct PubModelRow
{
    int id = -1;
    int useStep = 0;
    int modelId = 0;
    QString modelName;
};

// The announcement's template choices as the editor holds them until it
// saves: rows may be added, removed or replaced in memory, and the save
// writes the inserts, changes and deletions together.
class PubModelSet
{
public:
    // Rows as read from the database (their IDs are kept for the save).
    void load(const QList<PubModelRow> &rows);
    const QList<PubModelRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // A new choice; written on save.
    void append(int useStep, int modelId, const QString &modelName);
    // Drops the row; a stored row is deleted on save.
    void removeAt(int index);
    // The first row of this template, or -1.
    int indexOfModel(int modelId) const;
    // Drops every current row and appends copies of the given ones as new rows.
    void replaceAll(const QList<PubModelRow> &copies);

    // IDs of stored rows that the save must delete.
    const QList<int> &deletedIds() const { return m_deleted; }
    // After a successful save: rows take their new IDs, nothing is pending.
    void markSaved(const QList<int> &ids);

private:
    QList<PubModelRow> m_rows;
    QList<int> m_deleted;
};

// The fields of a TPubMain row that the editor shows and writes.
struct PubRecord
{
    int id = -1;
    QString pubCode;
    QString pubTitle;
    QString pubContent;
    QDateTime saleDate;
    QString saleAddress;
    QString pmhName;
    QString fjFileName;
};

struct PubEditorData
{
    PubRecord pub;
    QList<PubModelRow> models;
    QStringList venues;
};

// A query with its bound values, for a list grid to run.
struct PubQuery
{
    QString sql;
    QVariantList params;
};

namespace PubStore {

// Folder of the notice files, ending with "/".
QString noticeFolder();

// The announcement list, newest ID first. Without history only the
// announcements whose PubDate is today (by the program's clock) or later.
PubQuery ReadyPubList(bool withHistory);
// Every announcement, newest first, for the picker.
PubQuery pickerList();

// The template rows of an announcement, ordered by step (then as stored).
std::optional<QList<PubModelRow>> modelRowsOf(TDM &dm, int pubId, QString *error = nullptr);
// Venues used before, sorted, empty ones left out.
std::optional<QStringList> usedVenues(TDM &dm, QString *error = nullptr);

// Everything the editor shows. id -1 gives an empty announcement dated now.
// nullopt when a query fails or the announcement no longer exists.
std::optional<PubEditorData> ReadyData(TDM &dm, int id, QString *error = nullptr);

// Replaces the choices in memory by copies of another announcement's rows
// (by step). When the rows cannot be read the choices stay as they were.
bool importModels(TDM &dm, int fromPubId, PubModelSet &models, QString *error = nullptr);

enum class PubField { None, PubCode, PubTitle };

struct SaveResult
{
    bool ok = false;
    int id = -1;                    // the announcement's ID after a save
    QString message;                // text to show when !ok
    PubField field = PubField::None; // field to give the focus back to
    QString error;                  // the engine's error, for diagnostics
};

// Checks the required fields, then writes the announcement and its template
// rows in one transaction (all or nothing). PubDate is set to the auction
// date, so the current list shows the auctions still to come. On success
// pub.id and the rows' IDs are set; on failure neither changes.
SaveResult SaveData(TDM &dm, PubRecord &pub, PubModelSet &models);

// Whether lots are filed under the announcement; nullopt when the check fails.
std::optional<bool> hasLots(TDM &dm, int pubId, QString *error = nullptr);

struct DeleteResult
{
    bool ok = false;
    QString message;
    QString error;
};

// Deletes the announcement with its template rows and, once that is
// committed, its notice file. Refused while it still has lots.
DeleteResult DeletePub(TDM &dm, int pubId);

} // namespace PubStore

// The notice files an open editor has copied in or replaced. A file copied
// in is deleted again when the editor is closed without saving; a replaced
// file is deleted only after the save that drops it succeeded.
class PubNoticeFiles
{
public:
    explicit PubNoticeFiles(const QString &folder = PubStore::noticeFolder());

    struct Choice
    {
        bool ok = false;
        QString storedName; // bare name in the folder
        bool renamed = false; // the time-stamp name was taken; a suffix was added
        QString message;      // text to show when !ok
    };

    // Copies source into the folder under a time-stamp name (the clock's
    // "yyyyMMddhhmmss", a point and the source's extension). On success the
    // file named by currentName, if it is in the folder, is put on the
    // delete-on-save list; on failure nothing changes.
    Choice replace(const QString &currentName, const QString &source);

    // Full path of a stored name.
    QString pathOf(const QString &storedName) const { return m_folder + storedName; }
    // The editor was closed without saving: removes the files copied in.
    void discard();
    // The editor saved: removes the files replaced.
    void saved();

    const QStringList &deleteOnClose() const { return m_files.deleteOnClose(); }
    const QStringList &deleteOnSave() const { return m_files.deleteOnSave(); }

private:
    QString m_folder;
    PendingFiles m_files;
};
