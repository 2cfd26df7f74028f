#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The bulk conversion of bitmaps into JPEG files. Nothing here touches the
// user interface; the conversion may run on a worker thread.
namespace PictureTools {

// One bitmap found under a chosen folder.
struct BmpEntry
{
    QString folder;       // the folder that was chosen, without a trailing "/"
    QString relativePath; // below it, "/"-separated ("a.bmp", "scans/b.BMP")

    QString sourcePath() const;
    // The JPEG beside the bitmap, in the bitmap's own folder.
    QString targetPath() const;
};

// The target name of a listed entry: the entry without its last three
// characters, then "JPG" ("a.bmp" gives "a.JPG", "scans/b.BMP" "scans/b.JPG").
QString GetJpegName(const QString &entry);

// Every file named "*.bmp" (letter case ignored) in the folder and,
// recursively, in its subfolders, sorted by relative path so that the order
// is the same on every run. Symbolic links to folders are not followed.
QList<BmpEntry> ListBitmaps(const QString &folder);

enum class FailReason {
    NotABitmap,  // the file does not read as a bitmap
    TooLarge,    // wider or higher than a JPEG can be (65535 pixels)
    Missing,     // the file is gone since it was listed
    WriteFailed, // the JPEG could not be written
};

struct Failure
{
    QString entry; // the relative path as listed
    FailReason reason;
    QString detail; // what the reader or writer said
};

struct ConvertResult
{
    int processed = 0; // entries looked at (converted or failed)
    int converted = 0;
    QList<Failure> failures;
    bool cancelled = false; // stopped before the last entry
};

// Called before each entry is converted, with its index in the list given.
using ProgressFn = std::function<void(int index, const BmpEntry &entry)>;

// Converts each entry, in order, into its target with BmpFileToJpeg. A
// failure is recorded and the run goes on; a bitmap is never removed, and an
// existing target is replaced only by a complete new file. When `cancel` is
// set the run stops before the next entry.
ConvertResult ConvertBitmaps(const QList<BmpEntry> &entries, const std::atomic_bool *cancel = nullptr,
                             const ProgressFn &progress = {});

// The text shown at the end of a run: "批量转换结束！" (or how many were
// converted before the stop), followed by the entries that failed, by reason.
QString GetFinishMessage(const ConvertResult &result);

} // namespace PictureTools
