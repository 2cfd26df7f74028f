// The stored rich text: a document with text formats, a table, pictures and a
// background comes back whole from its stored text; damaged text never fails
// to load; generation keeps the pictures; a page break makes a printed page;
// the exports (OpenDocument text, HTML) and the imports (HTML, text in UTF-8
// and GBK, office files through a converter that is faked here).
#include "app/TextUtil.h"
#include "documents/DocGenerator.h"
#include "documents/DocumentPrint.h"
#include "documents/RichDocument.h"

#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <zip.h>

namespace {

QImage makePicture(int w, int h, QColor color)
{
    // RGB32 has no alpha channel, so every pixel is opaque and the fill colour is stored exactly
    // as given, which the pixel comparisons later depend on.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    // A second colour, so a picture mixed up with another of the same size
    // shows.
    QPainter p(&img);
    // Integer halves: a 40 x 30 picture gets a 20 x 15 blue block at the top left, and a 9 x 9 one
    // gets 4 x 4. A picture turned, flipped or taken from another test of the same size then
    // compares unequal.
    p.fillRect(0, 0, w / 2, h / 2, Qt::blue);
    return img;
}

// Returns an empty string when the image cannot be written in the given format, so a caller can
// tell a failed write from a usable path.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QImage &img, const char *format)
{
    const QString path = dir.filePath(name);
    if (!img.save(path, format))
        return {};
    return path;
}

// The pictures of a document: (name, size as shown) of each.
struct Shown
{
    // The format's name, which for a stored picture is the data URL it was kept under.
    QString name;
    // What the document yields as an image resource for that name; it is null when nothing
    // decodable is registered.
    QImage image;
    // The width and height set on the image format; both read 0 when none were set, meaning the
    // picture is shown at its own size.
    QSizeF size;
};

// Walks every block in document order, table cells included, and collects each image fragment.
// Tests rely on this order when they index pictures by position.
QList<Shown> picturesOf(const QTextDocument &doc)
{
    QList<Shown> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            const QTextImageFormat img = f.charFormat().toImageFormat();
            // qvariant_cast gives a null QImage when the resource is missing or is not an image,
            // so an unresolved picture still appears in the list, with a null image.
            const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(img.name()));
            out.append({img.name(), qvariant_cast<QImage>(v), QSizeF(img.width(), img.height())});
        }
    }
    return out;
}

// Takes both images by value so the conversions below leave the callers' images untouched.
// Decoding can return a different pixel format from the one saved, so both are brought to RGB32
// before they are compared. A null image against a real picture fails at the size check.
bool samePixels(QImage a, QImage b)
{
    if (a.size() != b.size())
        return false;
    a = a.convertToFormat(QImage::Format_RGB32);
    b = b.convertToFormat(QImage::Format_RGB32);
    return a == b;
}

QByteArray zipPart(const QString &path, const char *name)
{
    int err = 0;
    // Opens the archive read-only through libzip; on failure err holds the libzip code, and an
    // empty array is returned.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QByteArray data;
    zip_stat_t st;
    // The entry is looked up by name to learn its uncompressed size, so the buffer can be sized
    // before reading. A missing entry leaves the result empty.
    if (zip_stat(zip, name, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(zip, name, 0)) {
            data.resize(qsizetype(st.size));
            // A short read clears the buffer, so partial bytes can never compare equal to an
            // expected part such as the mimetype string.
            if (zip_fread(f, data.data(), st.size) != zip_int64_t(st.size))
                data.clear();
            // The entry is closed before the archive itself, as libzip requires.
            zip_fclose(f);
        }
    }
    zip_close(zip);
    return data;
}

// Lists the entries in archive index order; an archive that does not open yields an empty list.
QStringList zipNames(const QString &path)
{
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, i, 0));
    zip_close(zip);
    return names;
}

// Counts the pages of a PDF with the external pdfinfo tool. The result is -1 when the tool does
// not finish within 30 seconds, cannot be started, or prints no "Pages:" line, so a page-count
// comparison fails rather than hangs.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000))
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Static, so the pattern is compiled once; a line such as "Pages:          2" captures "2".
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Writes an executable shell script.
QString writeScript(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The shebang line comes first so QProcess can run the file directly, with /bin/sh as its
    // interpreter.
    f.write("#!/bin/sh\n");
    f.write(body.toUtf8());
    f.close();
    // Set after close, so the owner can read, write and execute the script; without the execute
    // bit the converter could not be started.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// Several tests change process-wide converter settings through static calls; init and cleanup put
// them back around every test.
class TestRichDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTripKeepsTextFormatsTablePicturesAndBackground();
    void savedTextIsStable();
    void jpegPictureKeepsItsBytes();
    void widePictureIsShownAtThePageWidth();
    void picturesShowWithoutQtReadingDataUrls();
    void storedTextWithoutOurCodeStillShowsPictures();
    void insertPictureRefusesWhatIsNoPicture_data();
    void insertPictureRefusesWhatIsNoPicture();
    void backgroundFromFileAndRemoved();
    void loadNeverFails_data();
    void loadNeverFails();
    void loadReplacesTheFormerDocument();
    void plainTextKeepsMarkupCharacters();
    void generationKeepsPicturesAndBackground();
    void pageBreakMakesASecondPrintedPage();
    void pageBreakSplitsTheParagraph();
    void enterAfterAPageBreakDoesNotBreakAgain();
    void backgroundIsPrintedOnceAtTheTopLeft();
    void exportOdtIsOpenDocumentText();
    void exportOdtToAFolderThatRefuses();
    void exportHtmlRoundTrip();
    void importFile_data();
    void importFile();
    void importHtmlEmbedsPicturesBesideIt();
    void converterArgumentsAndOutput();
    void converterFailures_data();
    void converterFailures();
    void missingConverterSaysWhatToInstall();
    void converterFromTheEnvironment();

private:
    // One folder for the whole run, so files written by one test stay there until the object is
    // destroyed; each test uses its own file names.
    QTemporaryDir m_dir;
};

void TestRichDocument::init()
{
    // An empty program means no program is set by code, so later tests fall back to the
    // environment or the default lookup.
    RichDocument::setConverterProgram(QString());
    // 120000 ms is the timeout the tests expect when none is set; the failure rows that leave
    // their timeout at 0 rely on it.
    RichDocument::setConverterTimeout(120000);
    // Removes the variable that converterFromTheEnvironment sets, so no later test picks up a
    // converter from it.
    qunsetenv("QUILLON_SOFFICE");
}

void TestRichDocument::cleanup()
{
    // Resetting after each test too means the state is clean even after the last test of the run.
    init();
}

// Builds a document with every kind of content the store must keep: bold red text, a picture, a 2
// x 3 table with one filled cell, and a background. It then checks each of them after one store
// and load.
void TestRichDocument::roundTripKeepsTextFormatsTablePicturesAndBackground()
{
    const QImage picture = makePicture(40, 30, Qt::red);
    const QString png = writePicture(m_dir, QStringLiteral("p.png"), picture, "PNG");
    const QImage backdrop = makePicture(120, 80, Qt::green);

    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(Qt::red);
    c.insertText(QStringLiteral("成交确认书"), bold);
    c.insertBlock();
    c.insertText(QStringLiteral("图："), QTextCharFormat());
    QString error;
    QVERIFY2(RichDocument::insertPicture(c, png, &error), qPrintable(error));
    c.insertBlock();
    QTextTable *table = c.insertTable(2, 3);
    table->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("单元格"));
    RichDocument::setBackground(doc, backdrop);

    const QString stored = RichDocument::save(doc);
    // The picture is stored inline as a PNG data URL, not as a reference to the file on disk.
    QVERIFY(stored.contains(QLatin1String("data:image/png;base64,")));
    // The background is kept in an HTML comment carrying its own data URL, not as a CSS background
    // Qt would read.
    QVERIFY(stored.contains(QLatin1String("<!--quillon-background:data:image/png;base64,")));
    // The stored text must look like HTML to Qt's check, or a later load could take it for plain
    // text.
    QVERIFY(Qt::mightBeRichText(stored));

    QTextDocument back;
    RichDocument::load(back, stored);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    // The format of the first text.
    QTextCursor first(&back);
    // A cursor's char format is that of the character before it, so position 1 gives the format of
    // the first character.
    first.setPosition(1);
    QCOMPARE(first.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(first.charFormat().foreground().color(), QColor(Qt::red));
    // The table.
    QTextTable *t = nullptr;
    // Keeps the first table among the root frame's child frames; later ones are ignored.
    for (QTextFrame *f : back.rootFrame()->childFrames())
        t = t ? t : qobject_cast<QTextTable *>(f);
    QVERIFY(t);
    QCOMPARE(t->rows(), 2);
    QCOMPARE(t->columns(), 3);
    QTextCursor cell = t->cellAt(1, 2).firstCursorPosition();
    // Selects from the start of the cell to the end of its block, so selectedText is exactly the
    // cell's text.
    cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QCOMPARE(cell.selectedText(), QStringLiteral("单元格"));
    // The picture, its pixels.
    const QList<Shown> pics = picturesOf(back);
    QCOMPARE(pics.size(), 1);
    QVERIFY(samePixels(pics.first().image, picture));
    // The background, its pixels, not tiled by Qt.
    QVERIFY(samePixels(RichDocument::background(back), backdrop));
    // The root frame has no brush, so Qt does not paint the background tiled; the document keeps
    // it separately.
    QCOMPARE(back.rootFrame()->frameFormat().background().style(), Qt::NoBrush);
    // The background does not wrap the stored text in a table of its own.
    QVERIFY(!stored.contains(QLatin1String("-qt-table-type: root")));
    // Loading counts as neither an edit nor an undoable step, so a freshly opened document is not
    // reported as changed.
    QVERIFY(!back.isModified());
    QVERIFY(!back.isUndoAvailable());
}

// Storing, loading and storing again must give the identical string, so that saving an unchanged
// document never changes its stored text.
void TestRichDocument::savedTextIsStable()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("文字"));
    QVERIFY(RichDocument::insertPicture(
        c, writePicture(m_dir, QStringLiteral("s.png"), makePicture(8, 8, Qt::yellow), "PNG")));
    RichDocument::setBackground(doc, makePicture(16, 16, Qt::cyan));
    const QString once = RichDocument::save(doc);
    QTextDocument again;
    RichDocument::load(again, once);
    QCOMPARE(RichDocument::save(again), once);
    // A clone (as the print code makes) keeps pictures and background.
    std::unique_ptr<QTextDocument> clone(again.clone());
    QCOMPARE(RichDocument::save(*clone), once);
}

// A JPEG is stored with the file's own bytes, base64-encoded, not decoded and encoded again, so no
// quality is lost.
void TestRichDocument::jpegPictureKeepsItsBytes()
{
    const QString jpg = writePicture(m_dir, QStringLiteral("photo.jpg"), makePicture(64, 48, Qt::darkGreen), "JPEG");
    QFile f(jpg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QTextDocument doc;
    QTextCursor c(&doc);
    QVERIFY(RichDocument::insertPicture(c, jpg));
    const QString stored = RichDocument::save(doc);
    QVERIFY(stored.contains(QStringLiteral("data:image/jpeg;base64,") + QLatin1String(bytes.toBase64())));
    // A BMP is kept as PNG.
    const QString bmp = writePicture(m_dir, QStringLiteral("pic.bmp"), makePicture(10, 10, Qt::gray), "BMP");
    // The cursor is still after the JPEG, so the BMP becomes the second picture in document order.
    QVERIFY(RichDocument::insertPicture(c, bmp));
    QTextDocument back;
    RichDocument::load(back, RichDocument::save(doc));
    const QList<Shown> pics = picturesOf(back);
    QCOMPARE(pics.size(), 2);
    QVERIFY(pics.at(0).name.startsWith(QLatin1String("data:image/jpeg;base64,")));
    QVERIFY(pics.at(1).name.startsWith(QLatin1String("data:image/png;base64,")));
    // The BMP is stored as PNG, and the PNG holds the same pixels as the BMP it came from.
    QVERIFY(samePixels(pics.at(1).image, makePicture(10, 10, Qt::gray)));
}

void TestRichDocument::widePictureIsShownAtThePageWidth()
{
    // A 1280 x 200 picture is wider than a page can show.
    const QString png = writePicture(m_dir, QStringLiteral("wide.png"), makePicture(1280, 200, Qt::red), "PNG");
    QTextDocument doc;
    QTextCursor c(&doc);
    QVERIFY(RichDocument::insertPicture(c, png));
    QTextDocument back;
    RichDocument::load(back, RichDocument::save(doc));
    const QList<Shown> pics = picturesOf(back);
    QCOMPARE(pics.size(), 1);
    QCOMPARE(pics.first().image.width(), 1280); // every pixel kept
    // The shown width is capped at MaxPictureWidth, and the height expected for the 1280 x 200
    // picture is 100, while the stored image keeps all 1280 pixels.
    QCOMPARE(pics.first().size, QSizeF(RichDocument::MaxPictureWidth, 100));
    // A small one keeps its own size.
    const QString small = writePicture(m_dir, QStringLiteral("small.png"), makePicture(20, 10, Qt::red), "PNG");
    QTextDocument doc2;
    QTextCursor c2(&doc2);
    QVERIFY(RichDocument::insertPicture(c2, small));
    // Nothing is set on a picture within the width cap, so both dimensions read 0 and it is shown
    // at its natural size.
    QCOMPARE(picturesOf(doc2).first().size, QSizeF(0, 0));
}

// QTextBrowser would try to open a data URL as a file before Qt decodes it:
// load() registers the pictures itself.
void TestRichDocument::picturesShowWithoutQtReadingDataUrls()
{
    const QImage picture = makePicture(12, 12, Qt::magenta);
    // The PNG is encoded into memory through a QBuffer, so the data URL is built without a file.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    picture.save(&buf, "PNG");
    const QString url = QStringLiteral("data:image/png;base64,") + QLatin1String(png.toBase64());
    QTextDocument doc;
    RichDocument::load(doc, QStringLiteral("<html><body><p>x<img src=\"%1\" /></p></body></html>").arg(url));
    // Registered as a picture, not left as bytes for Qt to fetch.
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(url));
    // The resource must be a decoded QImage under the data URL itself; raw bytes left for Qt would
    // have another type.
    QCOMPARE(v.userType(), int(QMetaType::QImage));
    QVERIFY(samePixels(v.value<QImage>(), picture));
}

// Qt's own setHtml, without RichDocument::load, reads the stored text; the picture must still
// show, so stored text stays readable by a plain Qt reader.
void TestRichDocument::storedTextWithoutOurCodeStillShowsPictures()
{
    const QImage picture = makePicture(12, 6, Qt::red);
    QTextDocument doc;
    QTextCursor c(&doc);
    QVERIFY(RichDocument::insertPicture(c, writePicture(m_dir, QStringLiteral("q.png"), picture, "PNG")));
    QTextDocument plain;
    plain.setHtml(RichDocument::save(doc));
    const QList<Shown> pics = picturesOf(plain);
    QCOMPARE(pics.size(), 1);
    QVERIFY(samePixels(pics.first().image, picture));
}

void TestRichDocument::insertPictureRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Text named like a JPEG: the extension alone must not make a picture.
    QTest::newRow("text-named-jpg") << QStringLiteral("notes.jpg") << QByteArray("这不是图片");
    QTest::newRow("empty-file") << QStringLiteral("empty.png") << QByteArray();
    // The length 16 must be given because the literal contains NUL bytes, at which the const char*
    // constructor would stop. The 16 bytes end right after the chunk name, with no header data.
    QTest::newRow("truncated-png") << QStringLiteral("cut.png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The "-" marker means no file is written, so the path does not exist.
    QTest::newRow("missing-file") << QStringLiteral("missing.bmp") << QByteArray("-");
}

void TestRichDocument::insertPictureRefusesWhatIsNoPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    if (bytes != "-") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("原文"));
    QString error;
    QVERIFY(!RichDocument::insertPicture(c, path, &error));
    // The message ends with the bare file name, not the full path inside the temporary folder.
    QCOMPARE(error, QStringLiteral("不能读取图片文件：") + name);
    // A refused picture leaves the document's text exactly as it was.
    QCOMPARE(doc.toPlainText(), QStringLiteral("原文"));
    // The same files are refused as a background, and the background stays null.
    QVERIFY(!RichDocument::setBackgroundFromFile(doc, path, &error));
    QVERIFY(RichDocument::background(doc).isNull());
}

// A background read from a JPEG file keeps the file's bytes, as pictures do. Setting a null image
// removes it both from the document and from the stored text.
void TestRichDocument::backgroundFromFileAndRemoved()
{
    const QString jpg = writePicture(m_dir, QStringLiteral("back.jpg"), makePicture(50, 40, Qt::white), "JPEG");
    QFile f(jpg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QTextDocument doc;
    QString error;
    QVERIFY2(RichDocument::setBackgroundFromFile(doc, jpg, &error), qPrintable(error));
    QCOMPARE(RichDocument::background(doc).size(), QSize(50, 40));
    QVERIFY(RichDocument::save(doc).contains(QStringLiteral("quillon-background:data:image/jpeg;base64,")
                                             + QLatin1String(bytes.toBase64())));
    RichDocument::setBackground(doc, QImage());
    QVERIFY(RichDocument::background(doc).isNull());
    QVERIFY(!RichDocument::save(doc).contains(QLatin1String("quillon-background")));
}

void TestRichDocument::loadNeverFails_data()
{
    QTest::addColumn<QString>("stored");
    // A null string means any text is accepted. The empty row uses an empty but non-null string,
    // so its text is checked.
    QTest::addColumn<QString>("text"); // the plain text expected, or null for any
    QTest::newRow("empty") << QString() << QString(QLatin1String(""));
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("   ");
    QTest::newRow("plain-text") << QStringLiteral("第一行\n第二行") << QStringLiteral("第一行\n第二行");
    QTest::newRow("unclosed-tags") << QStringLiteral("<html><body><p><b>粗<table><tr><td>格") << QString();
    QTest::newRow("only-angle-brackets") << QStringLiteral("<<<>>><><") << QString();
    QTest::newRow("background-with-garbage")
        << QStringLiteral("<html><head><!--quillon-background:data:image/png;base64,!!!!--></head><body>正文</body></html>")
        << QStringLiteral("正文");
    QTest::newRow("background-not-closed")
        << QStringLiteral("<html><head><!--quillon-background:data:image/png;base64,AAAA</head><body>x</body></html>")
        << QString();
    QTest::newRow("picture-with-garbage")
        << QStringLiteral("<p>a<img src=\"data:image/png;base64,%%%\">b</p>") << QString();
    // A data URL without ";base64" and without a media type.
    QTest::newRow("picture-not-base64") << QStringLiteral("<p>a<img src='data:,abc'>b</p>") << QString();
    // The UTF-8 bytes hold control characters and the noncharacter U+FFFF.
    QTest::newRow("control-characters") << QString::fromUtf8("<p>\x01\x02\x7f\xef\xbf\xbf</p>") << QString();
    // A NUL character at the very start of the stored text.
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("<p>x</p>") << QString();
}

void TestRichDocument::loadNeverFails()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QTextDocument doc;
    RichDocument::load(doc, stored);
    if (!text.isNull())
        QCOMPARE(doc.toPlainText(), text);
    // No row holds a readable background, not even those that carry a background comment, so each
    // must load without one.
    QVERIFY(RichDocument::background(doc).isNull());
    // What was read stores and reads back to the same text.
    const QString saved = RichDocument::save(doc);
    QTextDocument back;
    RichDocument::load(back, saved);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
}

// Loading into a document that already has content must drop its pictures and background, not only
// its text.
void TestRichDocument::loadReplacesTheFormerDocument()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("旧"));
    QVERIFY(RichDocument::insertPicture(
        c, writePicture(m_dir, QStringLiteral("old.png"), makePicture(9, 9, Qt::red), "PNG")));
    RichDocument::setBackground(doc, makePicture(9, 9, Qt::red));
    RichDocument::load(doc, QStringLiteral("<p>新</p>"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("新"));
    QVERIFY(RichDocument::background(doc).isNull());
    // No "data:" left in the stored text shows that the old picture resource is not written back
    // either.
    QVERIFY(!RichDocument::save(doc).contains(QLatin1String("data:")));
}

// Text without markup is taken as plain text: "<" and "&" stay as they are, and each line becomes
// its own block, giving two here.
void TestRichDocument::plainTextKeepsMarkupCharacters()
{
    QTextDocument doc;
    RichDocument::load(doc, QStringLiteral("a < b & c\n[<竞得人>]"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("a < b & c\n[<竞得人>]"));
    QCOMPARE(doc.blockCount(), 2);
}

void TestRichDocument::generationKeepsPicturesAndBackground()
{
    const QImage picture = makePicture(30, 20, Qt::red);
    const QImage backdrop = makePicture(60, 60, Qt::green);
    QTextDocument tpl;
    QTextCursor c(&tpl);
    c.insertText(QStringLiteral("竞得人：[<竞得人>]，"));
    QVERIFY(RichDocument::insertPicture(c, writePicture(m_dir, QStringLiteral("seal.png"), picture, "PNG")));
    c.insertText(QStringLiteral("号牌 [<号牌>]"));
    RichDocument::setBackground(tpl, backdrop);

    // The placeholders are replaced in the stored text itself, so generation must leave the
    // picture's and the background's data URLs intact.
    const QString generated = DocGenerator::generate(
        RichDocument::save(tpl), {{QStringLiteral("[<竞得人>]"), QStringLiteral("张三")},
                                  {QStringLiteral("[<号牌>]"), QStringLiteral("018")}});
    QTextDocument doc;
    RichDocument::load(doc, generated);
    // The picture stays in place as U+FFFC between the two replaced fields.
    QCOMPARE(doc.toPlainText(), QStringLiteral("竞得人：张三，") + QChar(QChar::ObjectReplacementCharacter)
                                    + QStringLiteral("号牌 018"));
    const QList<Shown> pics = picturesOf(doc);
    QCOMPARE(pics.size(), 1);
    QVERIFY(samePixels(pics.first().image, picture));
    QVERIFY(samePixels(RichDocument::background(doc), backdrop));
    // Kept as a generated document file and read back.
    QString error;
    // The folder name ends in a slash; document 7 is saved there and read back by number.
    const QString folder = m_dir.filePath(QStringLiteral("SaleEnDoc/"));
    QVERIFY2(DocGenerator::saveDocument(folder, 7, generated, &error), qPrintable(error));
    QTextDocument file;
    // loadDocument's result is dereferenced without a check, so a failed read would stop the test
    // here.
    RichDocument::load(file, *DocGenerator::loadDocument(folder, 7));
    QCOMPARE(picturesOf(file).size(), 1);
    QVERIFY(!RichDocument::background(file).isNull());
}

void TestRichDocument::pageBreakMakesASecondPrintedPage()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("第一页"));
    const QString one = m_dir.filePath(QStringLiteral("one.pdf"));
    QVERIFY(printDocumentToPdf(doc, one));
    // Without a break the short text fits on one page, which makes the count of two after the
    // break meaningful.
    QCOMPARE(pdfPages(one), 1);

    RichDocument::insertPageBreak(c);
    c.insertText(QStringLiteral("第二页"));
    const QString two = m_dir.filePath(QStringLiteral("two.pdf"));
    QString error;
    QVERIFY2(printDocumentToPdf(doc, two, &error), qPrintable(error));
    QCOMPARE(pdfPages(two), 2);

    // Stored and read back, the break is still there.
    QTextDocument back;
    RichDocument::load(back, RichDocument::save(doc));
    // An A4 writer with 20 mm margins. Both counting the pages and painting them must give 2 for
    // the document read back from stored text.
    QPdfWriter writer(m_dir.filePath(QStringLiteral("back.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QCOMPARE(documentPageCount(back, writer), 2);
    QCOMPARE(paintDocumentPages(back, &writer), 2);
}

void TestRichDocument::pageBreakSplitsTheParagraph()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("前文后文"));
    // Position 2 lies between "前文" and "后文", so the break splits the paragraph there.
    c.setPosition(2);
    RichDocument::insertPageBreak(c);
    QCOMPARE(doc.blockCount(), 2);
    QCOMPARE(doc.begin().text(), QStringLiteral("前文"));
    QCOMPARE(doc.begin().next().text(), QStringLiteral("后文"));
    // The first half keeps the automatic policy; only the new block starts a page.
    QCOMPARE(doc.begin().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    QCOMPARE(doc.begin().next().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    // The cursor ends in the new block, so typing continues on the new page.
    QCOMPARE(c.block(), doc.begin().next());

    // At the start of a paragraph nothing is split.
    c.setPosition(0);
    // The cursor is now at the start of the block that already begins a page, so inserting a break
    // there adds no block.
    c.movePosition(QTextCursor::NextBlock);
    RichDocument::insertPageBreak(c);
    QCOMPARE(doc.blockCount(), 2);
}

void TestRichDocument::enterAfterAPageBreakDoesNotBreakAgain()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("一"));
    RichDocument::insertPageBreak(c);
    c.insertText(QStringLiteral("二"));
    // The block made by insertParagraph must not inherit the page-break policy of the block it
    // splits from, or every Enter would start a new page.
    RichDocument::insertParagraph(c);
    c.insertText(QStringLiteral("三"));
    QCOMPARE(doc.blockCount(), 3);
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(doc.findBlockByNumber(2).blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    const QString pdf = m_dir.filePath(QStringLiteral("enter.pdf"));
    QVERIFY(printDocumentToPdf(doc, pdf));
    QCOMPARE(pdfPages(pdf), 2);
}

void TestRichDocument::backgroundIsPrintedOnceAtTheTopLeft()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("正文"));
    RichDocument::insertPageBreak(c);
    c.insertText(QStringLiteral("第二页"));
    // A pure red 200 x 100 picture, so its edges are easy to find in the rendered pages.
    QImage backdrop(200, 100, QImage::Format_RGB32);
    backdrop.fill(QColor(255, 0, 0));
    RichDocument::setBackground(doc, backdrop);
    const QString pdf = m_dir.filePath(QStringLiteral("bg.pdf"));
    QVERIFY(printDocumentToPdf(doc, pdf));

    QProcess p;
    // pdftoppm renders each page at 96 dpi as bg-N.png; sorting the names gives the pages in
    // order.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdf,
                                         m_dir.filePath(QStringLiteral("bg"))});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList pages = QDir(m_dir.path()).entryList({QStringLiteral("bg-*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pages.size(), 2);
    const QImage first(m_dir.filePath(pages.at(0)));
    const QImage second(m_dir.filePath(pages.at(1)));
    QVERIFY(!first.isNull());
    // 20 mm is 75.6 pixels at 96 dpi: the margin stays white, the picture
    // starts inside it and ends 200 x 100 pixels later; it is not repeated.
    auto isRed = [](QRgb px) { return qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60; };
    auto isWhite = [](QRgb px) { return qRed(px) > 240 && qGreen(px) < 256 && qGreen(px) > 240 && qBlue(px) > 240; };
    QVERIFY(isWhite(first.pixel(40, 40)));
    // 77 is the first whole pixel past the margin; 77 + 190 and 77 + 90 fall 10 pixels inside the
    // picture's far corner, at about 275.6 and 175.6.
    QVERIFY(isRed(first.pixel(77 + 190, 77 + 90)));
    QVERIFY(isRed(first.pixel(77 + 150, 77 + 50)));
    // 77 + 210 is about 10 pixels past the picture's right edge, and 77 + 110 in the next check
    // about 10 below its bottom edge, so a tiled background would show red there.
    QVERIFY(isWhite(first.pixel(77 + 210, 77 + 50)));
    QVERIFY(isWhite(first.pixel(77 + 150, 77 + 110)));
    // The same place on the second page is white: the background is printed on the first page
    // only.
    QVERIFY(isWhite(second.pixel(77 + 150, 77 + 50)));
}

void TestRichDocument::exportOdtIsOpenDocumentText()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("成交确认书正文"));
    QVERIFY(RichDocument::insertPicture(
        c, writePicture(m_dir, QStringLiteral("odt.png"), makePicture(20, 20, Qt::red), "PNG")));
    const QString odt = m_dir.filePath(QStringLiteral("out.odt"));
    QString error;
    QVERIFY2(RichDocument::exportOdt(doc, odt, &error), qPrintable(error));
    // The mimetype entry must hold exactly the OpenDocument text type; zipPart returns an empty
    // array on any read problem, which fails the comparison.
    QCOMPARE(zipPart(odt, "mimetype"), QByteArray("application/vnd.oasis.opendocument.text"));
    QVERIFY(QString::fromUtf8(zipPart(odt, "content.xml")).contains(QStringLiteral("成交确认书正文")));
    const QStringList names = zipNames(odt);
    // The picture must be packed into the archive under Pictures/; on failure the message lists
    // every entry.
    QVERIFY2(std::any_of(names.begin(), names.end(),
                         [](const QString &n) { return n.startsWith(QLatin1String("Pictures/")); }),
             qPrintable(names.join(QLatin1Char(' '))));
    // Nothing left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("out.odt*")}, QDir::Files | QDir::Hidden).size(), 1);
}

void TestRichDocument::exportOdtToAFolderThatRefuses()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("x"));
    QString error;
    // The folders do not exist, so the write fails; the message starts with the bare file name.
    QVERIFY(!RichDocument::exportOdt(doc, m_dir.filePath(QStringLiteral("no/such/folder/x.odt")), &error));
    QVERIFY(error.startsWith(QStringLiteral("不能写入文件 x.odt")));
    QVERIFY(!RichDocument::exportHtml(doc, m_dir.filePath(QStringLiteral("no/such/folder/x.html")), &error));
    QVERIFY(error.startsWith(QStringLiteral("不能写入文件 x.html")));
}

void TestRichDocument::exportHtmlRoundTrip()
{
    const QImage picture = makePicture(25, 15, Qt::red);
    const QImage backdrop = makePicture(70, 50, Qt::green);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("拍品 <名称> & 编号"));
    QVERIFY(RichDocument::insertPicture(c, writePicture(m_dir, QStringLiteral("h.png"), picture, "PNG")));
    RichDocument::setBackground(doc, backdrop);
    const QString path = m_dir.filePath(QStringLiteral("export.html"));
    QString error;
    QVERIFY2(RichDocument::exportHtml(doc, path, &error), qPrintable(error));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The exported file has no UTF-8 byte order mark; the charset is declared in a meta tag
    // instead.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    const QString html = QString::fromUtf8(bytes);
    QVERIFY(html.contains(QLatin1String("<meta charset=\"utf-8\"")));
    QVERIFY(html.contains(QLatin1String("<img src=\"data:image/png;base64,")));
    // The background becomes CSS with no-repeat, so a browser shows it once, as the program does.
    QVERIFY(html.contains(QLatin1String("background-image:url(data:image/png;base64,")));
    QVERIFY(html.contains(QLatin1String("background-repeat:no-repeat")));

    const auto stored = RichDocument::importFile(path, &error);
    QVERIFY2(stored, qPrintable(error));
    QTextDocument back;
    RichDocument::load(back, *stored);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    QCOMPARE(picturesOf(back).size(), 1);
    QVERIFY(samePixels(picturesOf(back).first().image, picture));
    QVERIFY(samePixels(RichDocument::background(back), backdrop));
    QCOMPARE(back.rootFrame()->frameFormat().background().style(), Qt::NoBrush);

    // Another program's HTML with a body background: taken as this
    // document's background, not tiled.
    QString foreign = html;
    // Removing our comment leaves only the CSS background, as HTML from another program would
    // have. The pattern stops at the first ">", which the base64 text never contains.
    foreign.remove(QRegularExpression(QStringLiteral("<!--quillon-background:[^>]*-->")));
    QTextDocument fromBrowser;
    RichDocument::load(fromBrowser, foreign);
    QVERIFY(samePixels(RichDocument::background(fromBrowser), backdrop));
    QCOMPARE(fromBrowser.rootFrame()->frameFormat().background().style(), Qt::NoBrush);
}

void TestRichDocument::importFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The error column is only checked on rows whose text is null.
    QTest::addColumn<QString>("text"); // plain text of the loaded result; null: fails
    QTest::addColumn<QString>("error");

    QStringEncoder gbk("GBK");
    QTest::newRow("utf8-html") << QStringLiteral("a.html")
                               << QStringLiteral("<html><body><p><b>粗体</b>正文</p></body></html>").toUtf8()
                               << QStringLiteral("粗体正文") << QString();
    // An upper-case extension is accepted, and the byte order mark does not appear in the text.
    QTest::newRow("utf8-bom-htm") << QStringLiteral("b.HTM")
                                  << QByteArray("\xEF\xBB\xBF") + QStringLiteral("<p>甲</p><p>乙</p>").toUtf8()
                                  << QStringLiteral("甲\n乙") << QString();
    QTest::newRow("gbk-html") << QStringLiteral("c.htm")
                              << QByteArray(gbk(QStringLiteral("<p>成交确认书</p>")))
                              << QStringLiteral("成交确认书") << QString();
    QTest::newRow("utf8-text-with-markup-characters")
        << QStringLiteral("d.txt") << QStringLiteral("a < b & c\n<p>不是标记</p>").toUtf8()
        << QStringLiteral("a < b & c\n<p>不是标记</p>") << QString();
    // GBK bytes with CRLF line ends must come back as two lines joined by a single newline.
    QTest::newRow("gbk-text") << QStringLiteral("e.txt") << QByteArray(gbk(QStringLiteral("第一行\r\n第二行")))
                              << QStringLiteral("第一行\n第二行") << QString();
    // An empty text file imports as an empty document, not as a failure.
    QTest::newRow("empty-text") << QStringLiteral("f.txt") << QByteArray() << QStringLiteral("") << QString();
    QTest::newRow("unknown-kind") << QStringLiteral("g.xyz") << QByteArray("x") << QString()
                                  << QStringLiteral("不能导入 g.xyz：只能导入 .docx、.doc、.odt、.rtf、.html、.htm 和 .txt 文件。");
    QTest::newRow("missing-file") << QStringLiteral("h.html") << QByteArray("-") << QString()
                                  << QStringLiteral("文件不存在：h.html");
}

void TestRichDocument::importFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(name);
    // Removes any earlier file of that name, so the "-" row really finds nothing there.
    QFile::remove(path);
    if (bytes != "-") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString why;
    const auto stored = RichDocument::importFile(path, &why);
    if (text.isNull()) {
        QVERIFY(!stored);
        QCOMPARE(why, error);
        return;
    }
    QVERIFY2(stored, qPrintable(why));
    QTextDocument doc;
    RichDocument::load(doc, *stored);
    QCOMPARE(doc.toPlainText(), text);
}

void TestRichDocument::importHtmlEmbedsPicturesBesideIt()
{
    QTemporaryDir dir;
    const QImage picture = makePicture(16, 16, Qt::red);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pics")));
    // A picture in a subfolder whose name holds a space and CJK characters; the HTML refers to it
    // with the space written as %20, so the reference must be decoded before the file is found.
    QVERIFY(picture.save(dir.filePath(QStringLiteral("pics/图 1.png")), "PNG"));
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QVERIFY(writeTextFile(path, QStringLiteral("<html><body><p>图：<img src=\"pics/图%201.png\"><img src=\"gone.png\">"
                                               "<img src=\"http://example.invalid/x.png\"></p></body></html>")));
    QString error;
    const auto stored = RichDocument::importFile(path, &error);
    QVERIFY2(stored, qPrintable(error));
    // The stored text no longer names the subfolder, so the document does not depend on files
    // beside it.
    QVERIFY(!stored->contains(QLatin1String("pics/")));
    // Moved elsewhere, the document still has its picture.
    QTextDocument doc;
    RichDocument::load(doc, *stored);
    const QList<Shown> pics = picturesOf(doc);
    // The missing picture and the remote one remain as pictures; only the one found on disk is
    // embedded.
    QCOMPARE(pics.size(), 3);
    QVERIFY(pics.at(0).name.startsWith(QLatin1String("data:image/png;base64,")));
    QVERIFY(samePixels(pics.at(0).image, picture));
    // A picture with no file stays under its original name and has nothing registered.
    QCOMPARE(pics.at(1).name, QStringLiteral("gone.png")); // nothing to embed
}

void TestRichDocument::converterArgumentsAndOutput()
{
    QTemporaryDir dir;
    const QImage picture = makePicture(10, 10, Qt::red);
    QVERIFY(picture.save(dir.filePath(QStringLiteral("pic.png")), "PNG"));
    const QString argsFile = dir.filePath(QStringLiteral("args.txt"));
    // Writes each argument on a line, then what LibreOffice writes: the HTML
    // named after the input and its picture beside it.
    const QString script = writeScript(
        dir, QStringLiteral("fake-soffice"),
        QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                       "out=''; prev=''\n"
                       "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; done\n"
                       "for last; do :; done\n"
                       "base=$(basename \"$last\"); base=${base%.*}\n"
                       "cp '%2' \"$out/${base}_html_1.png\"\n"
                       "printf '<html><body><p>转换来的<b>正文</b></p><img src=\"%s_html_1.png\"></body></html>' "
                       "\"$base\" > \"$out/$base.html\"\n")
            .arg(argsFile, dir.filePath(QStringLiteral("pic.png"))));
    QVERIFY(!script.isEmpty());
    RichDocument::setConverterProgram(script);
    QVERIFY(RichDocument::converterAvailable());

    // A name with a space and a dot: ${base%.*} strips only the last extension, giving "合同 v1.2",
    // so the importer must look for "合同 v1.2.html".
    const QString input = dir.filePath(QStringLiteral("合同 v1.2.docx"));
    QFile in(input);
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.write("PK fake docx");
    in.close();

    QString error;
    const auto stored = RichDocument::importFile(input, &error);
    QVERIFY2(stored, qPrintable(error));
    QTextDocument doc;
    RichDocument::load(doc, *stored);
    QVERIFY(doc.toPlainText().startsWith(QStringLiteral("转换来的正文")));
    const QList<Shown> pics = picturesOf(doc);
    QCOMPARE(pics.size(), 1);
    QVERIFY(samePixels(pics.first().image, picture));

    const QStringList args = readTextFile(argsFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(args.size(), 7);
    // The first argument points LibreOffice at a separate user profile given as a file URL.
    QVERIFY(args.at(0).startsWith(QLatin1String("-env:UserInstallation=file:///")));
    QCOMPARE(args.mid(1, 4), (QStringList{QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                           QStringLiteral("html"), QStringLiteral("--outdir")}));
    // The output folder is passed as an absolute path and must no longer exist once the import
    // returns.
    QVERIFY(QFileInfo(args.at(5)).isAbsolute());
    // The input is passed as its absolute path, last among the seven arguments.
    QCOMPARE(args.at(6), QFileInfo(input).absoluteFilePath());
    // The converter's folder is gone afterwards.
    QVERIFY(!QFileInfo::exists(args.at(5)));
}

void TestRichDocument::converterFailures_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("error");
    // The converter's standard error text is carried into the message, together with its exit
    // code.
    QTest::newRow("exits-with-error") << QStringLiteral("echo 'source file could not be loaded' >&2\nexit 3\n") << 0
                                      << QStringLiteral("LibreOffice 转换 x.rtf 失败（退出码 3）：source file could not be loaded");
    // Exiting with 0 but writing nothing is still reported as a failure.
    QTest::newRow("writes-nothing") << QStringLiteral("exit 0\n") << 0
                                    << QStringLiteral("LibreOffice 没有转换出 x.rtf 的内容。");
    // The script sleeps 20 seconds against a 300 ms timeout; a row with timeout 0 keeps the 120000
    // ms default set in init.
    QTest::newRow("runs-too-long") << QStringLiteral("sleep 20\n") << 300 << QStringLiteral("LibreOffice 转换 x.rtf 超时。");
}

void TestRichDocument::converterFailures()
{
    QFETCH(QString, body);
    QFETCH(int, timeout);
    QFETCH(QString, error);
    QTemporaryDir dir;
    RichDocument::setConverterProgram(writeScript(dir, QStringLiteral("soffice"), body));
    if (timeout > 0)
        RichDocument::setConverterTimeout(timeout);
    const QString input = dir.filePath(QStringLiteral("x.rtf"));
    QVERIFY(writeTextFile(input, QStringLiteral("{\\rtf1 x}")));
    QElapsedTimer clock;
    clock.start();
    QString why;
    QVERIFY(!RichDocument::importFile(input, &why));
    QCOMPARE(why, error);
    // Ending well before the script's 20 seconds shows the import stopped the converter rather
    // than waiting for it.
    QVERIFY(clock.elapsed() < 15000);
}

void TestRichDocument::missingConverterSaysWhatToInstall()
{
    // The path names no existing file, so no converter can be found.
    RichDocument::setConverterProgram(m_dir.filePath(QStringLiteral("no-such-soffice")));
    QVERIFY(!RichDocument::converterAvailable());
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("doc"), QStringLiteral("odt"), QStringLiteral("rtf")}) {
        const QString input = m_dir.filePath(QStringLiteral("in.") + ext);
        QVERIFY(writeTextFile(input, QStringLiteral("x")));
        QString error;
        QVERIFY(!RichDocument::importFile(input, &error));
        // Each office extension gets the same message naming the package to install, with its own
        // extension filled in.
        QCOMPARE(error, QStringLiteral("转换 .%1 文件需要 LibreOffice，请先安装 libreoffice-writer。").arg(ext));
    }
}

void TestRichDocument::converterFromTheEnvironment()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, QStringLiteral("office"), QStringLiteral("exit 1\n"));
    // The script exists and is executable, so it counts as available even though it would exit
    // with 1.
    qputenv("QUILLON_SOFFICE", QFile::encodeName(script));
    QVERIFY(RichDocument::converterAvailable());
    // A path to a file that does not exist makes the converter unavailable.
    qputenv("QUILLON_SOFFICE", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    QVERIFY(!RichDocument::converterAvailable());
    // The program set in the code comes first.
    RichDocument::setConverterProgram(script);
    QVERIFY(RichDocument::converterAvailable());
}

QTEST_MAIN(TestRichDocument)
#include "tst_richdocument.moc"
