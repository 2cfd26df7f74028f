#include "documents/RichDocument.h"

#include "app/TextUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace RichDocument {

namespace {

// The background lives among the document's resources (QTextDocument::clone
// copies them, toHtml leaves them out, only clear() drops them): the decoded
// picture for painting and the bytes it is stored as. Not in the root frame's
// format: any property there makes toHtml wrap the whole text in a table.
const QUrl &backgroundImageName()
{
    static const QUrl url(QStringLiteral("quillon-background:image"));
    return url;
}
const QUrl &backgroundBytesName()
{
    static const QUrl url(QStringLiteral("quillon-background:bytes"));
    return url;
}

const QLatin1String kBackgroundMark("quillon-background:");
// Pictures larger than this are not read from a file (a camera's JPEG is a
// few MB; this only keeps a mistaken choice from filling the memory).
constexpr qint64 kMaxPictureFileBytes = 64LL * 1024 * 1024;

QString s_converterProgram;
int s_converterTimeoutMs = 120000;

QString pictureError(const QString &path)
{
    return QStringLiteral("不能读取图片文件：") + QFileInfo(path).fileName();
}

// A picture's bytes as stored: JPEG and PNG bytes as they are (unless the
// file asks to be turned, which a QTextDocument would not do), anything else
// as PNG. Empty when the bytes are no picture.
struct Picture
{
    QImage image;
    QByteArray bytes;
    QByteArray mime;
};

bool isDataUrl(const QString &name) { return name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive); }

std::optional<Picture> pictureFromBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    const QImageIOHandler::Transformations turn = reader.transformation();
    Picture p;
    p.image = reader.read();
    if (p.image.isNull())
        return std::nullopt;
    if ((format == "jpeg" || format == "jpg") && turn == QImageIOHandler::TransformationNone) {
        p.bytes = bytes;
        p.mime = "image/jpeg";
    } else if (format == "png" && turn == QImageIOHandler::TransformationNone) {
        p.bytes = bytes;
        p.mime = "image/png";
    } else {
        QBuffer out(&p.bytes);
        out.open(QIODevice::WriteOnly);
        if (!p.image.save(&out, "PNG"))
            return std::nullopt;
        p.mime = "image/png";
    }
    return p;
}

std::optional<Picture> pictureFromFile(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || f.size() > kMaxPictureFileBytes || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return pictureFromBytes(f.readAll());
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return bytes;
}

QString dataUrl(const QByteArray &mime, const QByteArray &bytes)
{
    return QStringLiteral("data:") + QLatin1String(mime) + QStringLiteral(";base64,")
           + QLatin1String(bytes.toBase64());
}

// The bytes of a base64 data URL ("data:image/png;base64,...."); empty for
// anything else.
QByteArray dataUrlBytes(QStringView url)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return {};
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QStringView head = url.mid(5, comma - 5);
    if (!head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return {};
    return QByteArray::fromBase64(url.mid(comma + 1).toLatin1());
}

QImage imageOfResource(const QVariant &v)
{
    if (v.userType() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.userType() == QMetaType::QPixmap || v.canConvert<QImage>()) {
        const QImage img = qvariant_cast<QImage>(v);
        if (!img.isNull())
            return img;
    }
    if (v.userType() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    return {};
}

// Registers every base64 data URL picture of the HTML under its src, so it
// shows whatever the document's parent would do with the URL.
void registerDataPictures(QTextDocument &doc, const QString &html)
{
    static const QRegularExpression src(QStringLiteral("src\\s*=\\s*([\"'])(data:[^\"'>]*)\\1"),
                                        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, bool> seen;
    for (auto it = src.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString url = m.captured(2);
        if (seen.contains(url))
            continue;
        seen.insert(url, true);
        const QImage image = QImage::fromData(dataUrlBytes(url));
        if (!image.isNull())
            doc.addResource(QTextDocument::ImageResource, QUrl(url), image);
    }
}

// Character references in an attribute value, as Qt's HTML reader reads
// them (the named ones an address may hold, and numbers).
QString unescapeHtml(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|amp|lt|gt|quot|apos);?"));
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        char32_t code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt();
        else
            code = name == QLatin1String("amp")    ? U'&'
                   : name == QLatin1String("lt")   ? U'<'
                   : name == QLatin1String("gt")   ? U'>'
                   : name == QLatin1String("quot") ? U'"'
                                                   : U'\'';
        if (code > 0 && code <= 0x10FFFF)
            out += QString::fromUcs4(&code, 1);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// A stored document is self-contained, so nothing it names outside itself
// (a picture file, a background, a style sheet) is read: Qt would read any
// local file it names, a device that never ends among them, while the text
// is read or laid out. Every such name gets an empty resource first.
void shieldOutsideNames(QTextDocument &doc, const QString &html)
{
    static const QRegularExpression attr(
        QStringLiteral("(?:src|background|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cssUrl(QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\"'\\s]*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    QHash<QString, bool> seen;
    auto shield = [&](const QString &raw) {
        const QString name = unescapeHtml(raw).trimmed();
        if (name.isEmpty() || isDataUrl(name) || seen.contains(name))
            return;
        seen.insert(name, true);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), QImage());
        if (name != raw)
            doc.addResource(QTextDocument::ImageResource, QUrl(raw), QImage());
    };
    for (const QRegularExpression *re : {&attr, &cssUrl}) {
        for (auto it = re->globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            shield(m.captured(1) + m.captured(2) + m.captured(3));
        }
    }
}

// Qt lays a table inside a table out twice over, so each level of nesting
// doubles the time: sixteen levels take a second, sixty never end. Tables
// deeper than this are taken apart into their text.
constexpr int kMaxTableDepth = 8;

void limitTableNesting(QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)(table|tr|td|th|thead|tbody|tfoot|caption)(?=[\\s/>])[^>]*>?"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (html.count(QLatin1String("<table"), Qt::CaseInsensitive) <= kMaxTableDepth)
        return;
    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const bool table = m.captured(2).compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        bool keep = true;
        if (table && !closing) {
            ++depth;
            deepest = std::max(deepest, depth);
            keep = depth <= kMaxTableDepth;
        } else if (table) {
            keep = depth <= kMaxTableDepth;
            depth = std::max(0, depth - 1);
        } else {
            keep = depth <= kMaxTableDepth;
        }
        out += QStringView(html).mid(last, m.capturedStart() - last);
        out += keep ? m.captured(0) : QStringLiteral(" ");
        last = m.capturedEnd();
    }
    if (deepest <= kMaxTableDepth)
        return;
    out += QStringView(html).mid(last);
    html = out;
}

// The background comment taken out of the stored text: its data URL, or an
// empty string. Only the first counts; every one is removed.
QString takeBackgroundMark(QString &html)
{
    static const QRegularExpression mark(QStringLiteral("<!--\\s*quillon-background:\\s*([^>]*?)\\s*-->"));
    QString url;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = mark.match(html, from);
        if (!m.hasMatch())
            break;
        if (url.isEmpty())
            url = m.captured(1);
        from = m.capturedStart();
        html.remove(from, m.capturedLength());
    }
    return url;
}

void setBackgroundData(QTextDocument &doc, const QImage &image, const QByteArray &bytes)
{
    const bool none = image.isNull() || bytes.isEmpty();
    // A null value is what resource() takes for "not there".
    doc.addResource(QTextDocument::UserResource, backgroundImageName(), none ? QVariant() : QVariant(image));
    doc.addResource(QTextDocument::UserResource, backgroundBytesName(), none ? QVariant() : QVariant(bytes));
}

QByteArray backgroundBytes(const QTextDocument &doc)
{
    const QVariant v = doc.resource(QTextDocument::UserResource, backgroundBytesName());
    return v.userType() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QString backgroundDataUrl(const QTextDocument &doc)
{
    const QByteArray bytes = backgroundBytes(doc);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader(&buffer).format().toLower();
    const QByteArray mime = (format == "jpeg" || format == "jpg") ? QByteArrayLiteral("image/jpeg")
                                                                  : QByteArrayLiteral("image/png");
    return dataUrl(mime, bytes);
}

// Every picture fragment of the document: its position and format.
struct PictureAt
{
    int position;
    int length;
    QTextImageFormat format;
};

std::vector<PictureAt> picturesOf(const QTextDocument &doc)
{
    std::vector<PictureAt> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.isValid() && frag.charFormat().isImageFormat())
                out.push_back({frag.position(), frag.length(), frag.charFormat().toImageFormat()});
        }
    }
    return out;
}

// Stored rich text starts with a tag Qt knows (Qt's own HTML starts with
// "<!DOCTYPE"), or with a comment; anything else is plain text. Qt's
// mightBeRichText alone would take "a < b & c" for markup.
bool looksLikeHtml(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i >= text.size() || text.at(i) != QLatin1Char('<'))
        return false;
    return QStringView(text).mid(i, 4) == QLatin1String("<!--") || Qt::mightBeRichText(text);
}


// Qt's HTML with every picture as a data URL.
QString htmlWithPictures(const QTextDocument &doc)
{
    QString html = doc.toHtml();
    QHash<QString, QString> replaced;
    for (const PictureAt &p : picturesOf(doc)) {
        const QString name = p.format.name();
        if (name.isEmpty() || isDataUrl(name) || replaced.contains(name))
            continue;
        QString url;
        QString resourceName = name;
        if (resourceName.startsWith(QLatin1String(":/")))
            resourceName.prepend(QLatin1String("qrc"));
        const QImage image = imageOfResource(doc.resource(QTextDocument::ImageResource, QUrl(resourceName)));
        if (!image.isNull())
            url = dataUrl("image/png", pngBytes(image));
        replaced.insert(name, url);
        if (url.isEmpty())
            continue;
        html.replace(QStringLiteral("src=\"") + name.toHtmlEscaped() + QLatin1Char('"'),
                     QStringLiteral("src=\"") + url + QLatin1Char('"'));
    }
    return html;
}

// Puts text just before </head>, or at the start of the body when there is
// no head.
void insertInHead(QString &html, const QString &text)
{
    qsizetype at = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (at < 0) {
        at = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
        if (at < 0)
            at = 0;
    }
    html.insert(at, text);
}

// Makes every picture a file beside the HTML names (relative to baseDir, or a
// file URL) a data URL of the document.
void embedLocalPictures(QTextDocument &doc, const QDir &baseDir)
{
    QHash<QString, QString> urls;
    std::vector<std::pair<PictureAt, QString>> changes;
    for (const PictureAt &p : picturesOf(doc)) {
        const QString name = p.format.name();
        if (name.isEmpty() || isDataUrl(name))
            continue;
        auto known = urls.constFind(name);
        if (known == urls.constEnd()) {
            QString file;
            const QUrl url(name);
            if (url.isLocalFile())
                file = url.toLocalFile();
            else if (url.scheme().isEmpty() || (url.scheme().size() == 1 && QFileInfo(name).isAbsolute()))
                file = baseDir.filePath(QUrl::fromPercentEncoding(url.path().toUtf8()));
            QString data;
            if (!file.isEmpty()) {
                if (const auto pic = pictureFromFile(file)) {
                    data = dataUrl(pic->mime, pic->bytes);
                    doc.addResource(QTextDocument::ImageResource, QUrl(data), pic->image);
                }
            }
            known = urls.insert(name, data);
        }
        if (!known->isEmpty())
            changes.emplace_back(p, *known);
    }
    for (const auto &[p, data] : changes) {
        QTextCursor c(&doc);
        c.setPosition(p.position);
        c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        QTextImageFormat f = p.format;
        f.setName(data);
        c.setCharFormat(f);
    }
}

QString htmlToStored(const QString &html, const QDir &baseDir)
{
    QTextDocument doc;
    load(doc, html);
    embedLocalPictures(doc, baseDir);
    return save(doc);
}

QString resolvedConverter()
{
    QString program = s_converterProgram;
    if (program.isEmpty())
        program = qEnvironmentVariable("QUILLON_SOFFICE");
    if (program.isEmpty()) {
        for (const char *name : {"soffice", "libreoffice"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(name));
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo fi(program);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

std::optional<QString> convertWithOffice(const QString &path, const QString &ext, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString program = resolvedConverter();
    if (program.isEmpty())
        return fail(QStringLiteral("转换 .%1 文件需要 LibreOffice，请先安装 libreoffice-writer。").arg(ext));
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("不能建立临时文件夹：%1").arg(work.errorString()));
    const QString outDir = work.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    const QFileInfo input(path);
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments({QStringLiteral("-env:UserInstallation=")
                           + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                       QStringLiteral("--outdir"), outDir, input.absoluteFilePath()});
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(30000))
        return fail(QStringLiteral("不能启动 LibreOffice（%1）：%2").arg(program, proc.errorString()));
    if (!proc.waitForFinished(s_converterTimeoutMs)) {
        proc.kill();
        proc.waitForFinished(5000);
        return fail(QStringLiteral("LibreOffice 转换 %1 超时。").arg(input.fileName()));
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed().left(300);
        return fail(QStringLiteral("LibreOffice 转换 %1 失败（退出码 %2）%3")
                        .arg(input.fileName())
                        .arg(proc.exitCode())
                        .arg(said.isEmpty() ? QString() : QStringLiteral("：") + said));
    }
    const QDir out(outDir);
    QString produced = out.filePath(input.completeBaseName() + QStringLiteral(".html"));
    if (!QFileInfo(produced).isFile()) {
        const QStringList any =
            out.entryList({QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
        if (any.isEmpty())
            return fail(QStringLiteral("LibreOffice 没有转换出 %1 的内容。").arg(input.fileName()));
        produced = out.filePath(any.first());
    }
    bool ok = false;
    QString readError;
    const QString html = readTextFile(produced, &ok, &readError);
    if (!ok)
        return fail(QStringLiteral("不能读取转换结果：%1").arg(readError));
    return htmlToStored(html, out);
}

} // namespace

void load(QTextDocument &doc, const QString &stored)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QString html = stored;
    if (looksLikeHtml(html)) {
        const QString backgroundUrl = takeBackgroundMark(html);
        limitTableNesting(html);
        registerDataPictures(doc, html);
        shieldOutsideNames(doc, html);
        doc.setHtml(html);
        // And the picture names as the reader made them, which the search
        // may have missed, before anything lays the text out.
        for (const PictureAt &p : picturesOf(doc)) {
            if (!isDataUrl(p.format.name()))
                doc.addResource(QTextDocument::ImageResource, QUrl(p.format.name()), QImage());
        }
        // Qt takes a CSS background-image of <body> as a tiled brush of the
        // root frame; this program's background is one picture at the top
        // left, so another program's HTML gets its background that way.
        QTextFrameFormat root = doc.rootFrame()->frameFormat();
        QImage tiled;
        if (root.background().style() == Qt::TexturePattern) {
            tiled = root.background().textureImage();
            root.clearBackground();
            root.clearProperty(QTextFormat::BackgroundImageUrl);
            doc.rootFrame()->setFrameFormat(root);
        }
        if (const auto pic = pictureFromBytes(dataUrlBytes(backgroundUrl)))
            setBackgroundData(doc, pic->image, pic->bytes);
        else if (!tiled.isNull())
            setBackgroundData(doc, tiled, pngBytes(tiled));
    } else {
        doc.setPlainText(html);
    }
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
}

QString save(const QTextDocument &doc)
{
    QString html = htmlWithPictures(doc);
    const QString bg = backgroundDataUrl(doc);
    if (!bg.isEmpty())
        insertInHead(html, QStringLiteral("<!--") + kBackgroundMark + bg + QStringLiteral("-->"));
    return html;
}

QImage background(const QTextDocument &doc)
{
    const QVariant v = doc.resource(QTextDocument::UserResource, backgroundImageName());
    return v.userType() == QMetaType::QImage ? v.value<QImage>() : QImage();
}

void setBackground(QTextDocument &doc, const QImage &picture)
{
    if (picture.isNull())
        setBackgroundData(doc, {}, {});
    else
        setBackgroundData(doc, picture, pngBytes(picture));
    doc.setModified(true);
}

bool setBackgroundFromFile(QTextDocument &doc, const QString &path, QString *error)
{
    const auto pic = pictureFromFile(path);
    if (!pic) {
        if (error)
            *error = pictureError(path);
        return false;
    }
    setBackgroundData(doc, pic->image, pic->bytes);
    doc.setModified(true);
    return true;
}

void paintBackground(QPainter &painter, const QTextDocument &doc, const QRectF &firstPageRect)
{
    const QImage image = background(doc);
    if (image.isNull())
        return;
    painter.save();
    if (firstPageRect.isValid())
        painter.setClipRect(firstPageRect, Qt::IntersectClip);
    // At its own pixel size, whatever resolution the file claims: the text
    // around it is laid out in pixels too.
    painter.drawImage(QRectF(firstPageRect.topLeft(), QSizeF(image.width(), image.height())), image);
    painter.restore();
}

bool insertPicture(QTextCursor &cursor, const QString &path, QString *error)
{
    const auto pic = pictureFromFile(path);
    if (!pic || cursor.isNull()) {
        if (error)
            *error = pictureError(path);
        return false;
    }
    const QString name = dataUrl(pic->mime, pic->bytes);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), pic->image);
    QTextImageFormat f;
    f.setName(name);
    if (pic->image.width() > MaxPictureWidth) {
        f.setWidth(MaxPictureWidth);
        f.setHeight(qreal(pic->image.height()) * MaxPictureWidth / pic->image.width());
    }
    cursor.insertImage(f);
    return true;
}

void insertPageBreak(QTextCursor &cursor)
{
    if (cursor.isNull())
        return;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (!cursor.atBlockStart())
        cursor.insertBlock();
    QTextBlockFormat f;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.mergeBlockFormat(f);
    cursor.endEditBlock();
}

void insertParagraph(QTextCursor &cursor)
{
    if (cursor.isNull())
        return;
    QTextBlockFormat f = cursor.blockFormat();
    f.clearProperty(QTextFormat::PageBreakPolicy);
    f.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    cursor.insertBlock(f, cursor.charFormat());
}

bool exportOdt(const QTextDocument &doc, const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("不能写入文件 %1：%2").arg(QFileInfo(path).fileName(), why);
        return false;
    };
    // Qt's zip writer closes its device, which a QSaveFile must not be: the
    // file is made in memory and then written in one step.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&doc) || bytes.isEmpty())
        return fail(QStringLiteral("OpenDocument"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

bool exportHtml(const QTextDocument &doc, const QString &path, QString *error)
{
    QString html = save(doc);
    const QString bg = backgroundDataUrl(doc);
    if (!bg.isEmpty()) {
        // A browser shows the background once at the top left; load() takes
        // the comment and drops this again.
        const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
        if (body >= 0) {
            const QString css = QStringLiteral(" background-image:url(") + bg
                                + QStringLiteral("); background-repeat:no-repeat; background-position:left top;");
            const qsizetype style = html.indexOf(QLatin1String("style=\""), body, Qt::CaseInsensitive);
            const qsizetype close = html.indexOf(QLatin1Char('>'), body);
            if (style >= 0 && close >= 0 && style < close)
                html.insert(style + 7, css);
            else if (close >= 0)
                html.insert(body + 5, QStringLiteral(" style=\"") + css + QLatin1Char('"'));
        }
    }
    QString why;
    if (!writeTextFile(path, html, &why)) {
        if (error)
            *error = QStringLiteral("不能写入文件 %1：%2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    return true;
}

std::optional<QString> importFile(const QString &path, QString *error)
{
    const QFileInfo fi(path);
    const QString ext = fi.suffix().toLower();
    if (!fi.isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：%1").arg(fi.fileName());
        return std::nullopt;
    }
    if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("txt")) {
        bool ok = false;
        QString why;
        const QString text = readTextFile(path, &ok, &why);
        if (!ok) {
            if (error)
                *error = QStringLiteral("不能读取文件 %1：%2").arg(fi.fileName(), why);
            return std::nullopt;
        }
        if (ext == QLatin1String("txt")) {
            QTextDocument doc;
            doc.setPlainText(text);
            return save(doc);
        }
        return htmlToStored(text, fi.absoluteDir());
    }
    if (ext == QLatin1String("docx") || ext == QLatin1String("odt") || ext == QLatin1String("rtf")
        || ext == QLatin1String("doc"))
        return convertWithOffice(path, ext, error);
    if (error)
        *error = QStringLiteral("不能导入 %1：只能导入 .docx、.doc、.odt、.rtf、.html、.htm 和 .txt 文件。")
                     .arg(fi.fileName());
    return std::nullopt;
}

bool converterAvailable()
{
    return !resolvedConverter().isEmpty();
}

void setConverterProgram(const QString &program)
{
    s_converterProgram = program;
}

void setConverterTimeout(int msecs)
{
    s_converterTimeoutMs = msecs > 0 ? msecs : 120000;
}

} // namespace RichDocument
