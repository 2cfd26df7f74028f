/*
 * Switches the program's look by copying a numbered style sheet and background pair over the fixed
 * current files, then applying the current style sheet to the whole application. Each replacement
 * goes through a temporary beside its target, named with the ".skin-tmp" suffix. The copy is
 * written first, then the old target is removed and the temporary renamed over it. Any failure
 * removes the temporaries. applySkin finishes both copies before moving either one, so a failed
 * copy leaves both current files as they were. loadCurrentSkin is both the last step of applySkin
 * and what the main window calls when it is built.
 */
#include "app/ui/Skins.h"

#include "app/AppPaths.h"
#include "app/FileUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Skins {
namespace {
const QString kTempSuffix = QStringLiteral(".skin-tmp");

// Compares canonical paths, which resolve links and "..". canonicalFilePath is empty for a file
// that does not exist, so two missing paths never count as the same file.
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The final step of a replacement: the temporary takes the target's name.
bool moveOver(const QString &temp, const QString &target, QString *error)
{
    // The old target is removed first because QFile::rename does not overwrite an existing file.
    if (QFile::exists(target) && !QFile::remove(target)) {
        if (error)
            *error = QStringLiteral("cannot replace %1").arg(target);
        return false;
    }
    if (!QFile::rename(temp, target)) {
        if (error)
            *error = QStringLiteral("cannot rename %1 to %2").arg(temp, target);
        return false;
    }
    return true;
}
} // namespace

// Any n outside 1 to kCount gives an empty string.
QString name(int n)
{
    switch (n) {
    case 1: return QStringLiteral("沙漠");
    case 2: return QStringLiteral("夜色");
    case 3: return QStringLiteral("蓝天");
    case 4: return QStringLiteral("绿草");
    }
    return {};
}

QString currentSkinFile()
{
    return AppPaths::imgDir() + QStringLiteral("Skin.Skn");
}

QString currentBackgroundFile()
{
    return AppPaths::imgDir() + QStringLiteral("MainBack.bmp");
}

QString skinFile(int n)
{
    return AppPaths::imgDir() + QStringLiteral("Skin%1.skn").arg(n);
}

QString backgroundFile(int n)
{
    return AppPaths::imgDir() + QStringLiteral("MainBack%1.BMP").arg(n);
}

bool replaceFile(const QString &source, const QString &target, QString *error)
{
    // When both paths name the same file, the function returns true without reading or writing
    // anything.
    if (sameFile(source, target))
        return true;
    // For example, a target of Img/Spash.BMP is first written as Img/Spash.BMP.skin-tmp.
    const QString temp = target + kTempSuffix;
    if (!CopyFileStream(source, temp, error)) {
        // A failed copy can leave a partial temporary, which is removed here. The target has not
        // been touched at this point.
        QFile::remove(temp);
        return false;
    }
    if (!moveOver(temp, target, error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool applySkin(int n, QString *error)
{
    // An n outside 1 to kCount is refused before any file is read.
    if (n < 1 || n > kCount) {
        if (error)
            *error = QStringLiteral("no skin %1").arg(n);
        return false;
    }
    const QString skinTemp = currentSkinFile() + kTempSuffix;
    const QString backTemp = currentBackgroundFile() + kTempSuffix;
    auto dropTemps = [&] {
        QFile::remove(skinTemp);
        QFile::remove(backTemp);
    };
    // Because of ||, the background is copied only after the skin file copied successfully, and
    // neither current file is touched until both temporaries exist.
    if (!CopyFileStream(skinFile(n), skinTemp, error) || !CopyFileStream(backgroundFile(n), backTemp, error)) {
        dropTemps();
        return false;
    }
    // The skin file is moved first, then the background. After a failed move, dropTemps removes
    // whichever temporaries are still on disk.
    if (!moveOver(skinTemp, currentSkinFile(), error) || !moveOver(backTemp, currentBackgroundFile(), error)) {
        dropTemps();
        return false;
    }
    // Only the style sheet is reapplied here; the caller reloads its background picture itself.
    loadCurrentSkin();
    return true;
}

bool loadCurrentSkin()
{
    // Skins name their small pictures (arrows, check mark) "skin:…".
    QDir::setSearchPaths(QStringLiteral("skin"), {AppPaths::imgDir()});
    // A missing or unreadable file clears the style sheet in force, so the program returns to Qt's
    // plain look instead of keeping the previous skin.
    QFile f(currentSkinFile());
    if (!f.open(QIODevice::ReadOnly)) {
        qApp->setStyleSheet(QString());
        return false;
    }
    // The sheet is decoded as UTF-8.
    qApp->setStyleSheet(QString::fromUtf8(f.readAll()));
    return true;
}

} // namespace Skins
