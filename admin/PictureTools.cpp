/*
 * Finds bitmaps under a folder, turns each into a JPEG beside it, and sums up the failures for the
 * operator. ListBitmaps yields sorted entries that hold the chosen root and a relative path.
 * ConvertBitmaps walks them in order and maps each target through one TargetNames cache, so an
 * existing JPEG whose name differs only in case is overwritten. It works out why a conversion
 * failed by probing the source again only after the failure. GetFinishMessage groups those
 * failures by reason into the closing text.
 */
#include "admin/PictureTools.h"

#include "app/ImageUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace PictureTools {

namespace {

const QLatin1String kBmpSuffix(".bmp");
// A JPEG stores each dimension in 16 bits, so a larger side cannot be written; the constant only
// explains a failure after the fact.
constexpr int kMaxJpegSide = 65535;

// A JPEG whose name differs from the target only in letter case is the same
// file to the operator (and was the same file where these folders come
// from): it is replaced instead of getting a second spelling beside it.
class TargetNames
{
public:
    // Returns target itself when a file of that exact name exists or when nothing in its folder
    // matches it case-folded; otherwise returns the existing file's spelling. Each folder is
    // listed once per TargetNames object and cached, so a JPEG written earlier in the same run is
    // not in the cache.
    QString resolve(const QString &target)
    {
        if (QFile::exists(target))
            return target;
        const QFileInfo fi(target);
        const QString dir = fi.absolutePath();
        auto it = m_byFolder.find(dir);
        if (it == m_byFolder.end()) {
            QHash<QString, QString> names;
            const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &f : files)
                names.insert(f.toCaseFolded(), f);
            it = m_byFolder.insert(dir, names);
        }
        const auto found = it->constFind(fi.fileName().toCaseFolded());
        if (found == it->constEnd())
            return target;
        return dir + QLatin1Char('/') + *found;
    }

private:
    QHash<QString, QHash<QString, QString>> m_byFolder;
};

// Normalizes separators and strips trailing slashes but keeps a lone "/" as the root, so
// "C:\pics\\" becomes "C:/pics".
QString withoutTrailingSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// A message box has room for a few dozen lines; the rest are counted.
constexpr int kNamesShown = 20;

// The caption goes on its own line, followed by at most kNamesShown names; with 25 names the first
// 20 are listed, then a line giving the total of 25.
QString group(const QString &caption, const QStringList &names)
{
    QString text = QLatin1Char('\n') + caption + QLatin1Char('\n') + names.mid(0, kNamesShown).join(QLatin1Char('\n'));
    if (names.size() > kNamesShown)
        text += QStringLiteral("\n……共%1个文件").arg(names.size());
    return text;
}

} // namespace

QString BmpEntry::sourcePath() const
{
    return folder + QLatin1Char('/') + relativePath;
}

QString BmpEntry::targetPath() const
{
    return folder + QLatin1Char('/') + GetJpegName(relativePath);
}

QString GetJpegName(const QString &entry)
{
    // The last three characters are replaced whatever they are; an entry shorter than three
    // characters loses all of them, so "ab" gives "JPG".
    return entry.chopped(std::min<qsizetype>(3, entry.size())) + QLatin1String("JPG");
}

QList<BmpEntry> ListBitmaps(const QString &folder)
{
    const QString root = withoutTrailingSlash(folder);
    const QDir rootDir(root);
    QList<BmpEntry> out;
    // QDir would read an empty name as the current directory, so an empty name is refused along
    // with a folder that does not exist.
    if (root.isEmpty() || !rootDir.exists())
        return out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (!fi.fileName().endsWith(kBmpSuffix, Qt::CaseInsensitive))
            continue;
        // The root is stored with each entry so that sourcePath and targetPath can rebuild full
        // paths; relativeFilePath gives "/"-separated paths.
        out.append({root, rootDir.relativeFilePath(fi.filePath())});
    }
    // QDirIterator's order depends on the file system; the sort compares UTF-16 code units, so
    // "B.bmp" sorts before "a.bmp".
    std::sort(out.begin(), out.end(),
              [](const BmpEntry &a, const BmpEntry &b) { return a.relativePath < b.relativePath; });
    return out;
}

ConvertResult ConvertBitmaps(const QList<BmpEntry> &entries, const std::atomic_bool *cancel,
                             const ProgressFn &progress)
{
    ConvertResult result;
    TargetNames targets;
    for (int i = 0; i < entries.size(); ++i) {
        // The flag is checked before each entry, so a stop takes effect between files and the file
        // under way is finished; processed counts only entries that were begun.
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        const BmpEntry &e = entries.at(i);
        if (progress)
            progress(i, e);
        ++result.processed;
        const QString source = e.sourcePath();
        QString error;
        // All entries of one run share a single TargetNames, so each folder is listed at most once
        // per run.
        if (BmpFileToJpeg(source, targets.resolve(e.targetPath()), &error)) {
            ++result.converted;
            continue;
        }
        // Only a failure is looked at twice, to tell the operator what to do.
        FailReason reason = FailReason::WriteFailed;
        if (!QFileInfo::exists(source)) {
            reason = FailReason::Missing;
        } else {
            QImageReader reader(source, "bmp");
            const QSize size = reader.size();
            if (std::abs(size.width()) > kMaxJpegSide || std::abs(size.height()) > kMaxJpegSide)
                reason = FailReason::TooLarge;
            else if (reader.read().isNull())
                reason = FailReason::NotABitmap;
        }
        // The error text from BmpFileToJpeg is kept as the detail whatever reason was chosen.
        result.failures.append({e.relativePath, reason, error});
    }
    return result;
}

QString GetFinishMessage(const ConvertResult &result)
{
    // After a stop, the text begins with how many files were converted. The failure groups follow
    // in a fixed order (not a bitmap, too large, missing, unwritten), and a group appears only
    // when it has entries.
    QString text = result.cancelled ? QStringLiteral("批量转换已停止，已转换%1个文件。").arg(result.converted)
                                    : QStringLiteral("批量转换结束！");
    QStringList notBitmaps;
    QStringList tooLarge;
    QStringList missing;
    QStringList unwritten;
    for (const Failure &f : result.failures) {
        switch (f.reason) {
        case FailReason::NotABitmap:
            notBitmaps << f.entry;
            break;
        case FailReason::TooLarge:
            tooLarge << f.entry;
            break;
        case FailReason::Missing:
            missing << f.entry;
            break;
        case FailReason::WriteFailed:
            unwritten << f.entry;
            break;
        }
    }
    if (!notBitmaps.isEmpty())
        text += group(QStringLiteral("以下文件不是有效的位图，未转换："), notBitmaps);
    if (!tooLarge.isEmpty())
        text += group(QStringLiteral("以下位图的尺寸超出JPG文件的上限，未转换："), tooLarge);
    if (!missing.isEmpty())
        text += group(QStringLiteral("以下文件已不存在，未转换："), missing);
    if (!unwritten.isEmpty())
        text += group(QStringLiteral("以下文件的JPG文件无法写入，未转换："), unwritten);
    return text;
}

} // namespace PictureTools
