#include "documents/Attachments.h"

#include "app/Clock.h"
#include "app/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Qt's JPEG reader fills a cut-off picture with grey and only prints a
// warning, so the picture is decoded once more with libjpeg-turbo, which
// reports that warning as a failure.
bool decodesCleanly(const QByteArray &data)
{
    std::unique_ptr<void, int (*)(tjhandle)> h(tjInitDecompress(), &tjDestroy);
    if (!h)
        return false;
    auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const auto size = static_cast<unsigned long>(data.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(h.get(), bytes, size, &width, &height, &subsamp, &colorspace) != 0)
        return false;
    if (width <= 0 || height <= 0)
        return false;
    // libjpeg cannot turn CMYK into RGB, but such pictures are fine to show.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const int pixelFormat = cmyk ? TJPF_CMYK : TJPF_RGB;
    std::vector<unsigned char> out(size_t(width) * size_t(height) * size_t(tjPixelSize[pixelFormat]));
    return tjDecompress2(h.get(), bytes, size, out.data(), width, 0, height, pixelFormat, 0) == 0;
}

bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies source to target so that target is either absent or the complete
// copy: a copy that fails half-way leaves nothing behind.
bool copyInPlace(const QString &source, const QString &target)
{
    const QString temp = CopyToTempInFolder(source, QFileInfo(target).absolutePath());
    if (temp.isEmpty())
        return false;
    if (!RenameOver(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

bool attachmentFileExists(const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (QFileInfo::exists(withSlash(folder) + fileName))
        return true;
    // Folders carried over from Windows hold names in any case, and there
    // "A.JPG" and "a.jpg" are one file.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString newAttachmentFileName(const QString &folder, const QString &ext)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString name = stamp + QLatin1Char('.') + ext;
    for (int n = 1; attachmentFileExists(folder, name); ++n)
        name = stamp + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + ext;
    return name;
}

QString attachmentNameFromFile(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QImage readCompletePicture(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    f.close();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The folder holds JPEG files by name (".JPG"), so a picture of another
    // kind renamed to ".jpg" does not belong there.
    if (reader.format() != "jpeg")
        return {};
    QImage img = reader.read();
    if (img.isNull() || !decodesCleanly(data))
        return {};
    return img;
}

bool isReadablePicture(const QString &path)
{
    return !readCompletePicture(path).isNull();
}

PictureConfirmResult confirmPictureAttachment(const PictureConfirmInput &in)
{
    PictureConfirmResult r;
    if (in.picturePath.isEmpty()) {
        r.message = QStringLiteral("请选择附件图片！");
        return r;
    }
    r.name = in.name.trimmed();
    if (r.name.isEmpty()) {
        r.message = QStringLiteral("请输入附件名称。");
        return r;
    }
    const QString folder = withSlash(in.folder);
    const QString copyError = QStringLiteral("从您选择的位置复制文件发生错误！");
    r.fileName = in.fileName;
    if (r.fileName.isEmpty())
        r.fileName = newAttachmentFileName(folder, QStringLiteral("JPG"));
    if (samePath(in.picturePath, folder + r.fileName)) {
        // The stored picture itself: whatever was staged is given up.
        r.ok = true;
        return r;
    }
    const bool owned = in.ownsFileName && !in.fileName.isEmpty();
    if (owned && !in.stagedFileName.isEmpty() && samePath(in.picturePath, folder + in.stagedFileName)) {
        r.stagedFileName = in.stagedFileName;
        r.ok = true;
        return r;
    }
    QDir().mkpath(folder);
    if (owned) {
        const QString staged = CopyToTempInFolder(in.picturePath, folder);
        if (staged.isEmpty()) {
            r.message = copyError;
            r.copyFailed = true;
            return r;
        }
        r.stagedFileName = QFileInfo(staged).fileName();
        r.copied = true;
        r.ok = true;
        return r;
    }
    if (attachmentFileExists(folder, r.fileName)) {
        const QString ext = QFileInfo(r.fileName).suffix();
        r.fileName = newAttachmentFileName(folder, ext.isEmpty() ? QStringLiteral("JPG") : ext);
    }
    if (!copyInPlace(in.picturePath, folder + r.fileName)) {
        r.message = copyError;
        r.copyFailed = true;
        return r;
    }
    r.copied = true;
    r.ok = true;
    return r;
}

QRect shrinkToFit(const QSize &picture, const QRect &frame)
{
    if (picture.isEmpty() || frame.isEmpty())
        return {};
    QSize size = picture;
    if (size.width() > frame.width() || size.height() > frame.height())
        size.scale(frame.size(), Qt::KeepAspectRatio);
    // A very thin picture may round down to nothing; keep one pixel of it.
    size = size.expandedTo(QSize(1, 1));
    const QPoint topLeft(frame.left() + (frame.width() - size.width()) / 2,
                         frame.top() + (frame.height() - size.height()) / 2);
    return QRect(topLeft, size);
}
