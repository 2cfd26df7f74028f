#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QPainter;
class QRectF;
class QTextCursor;
class QTextDocument;

// The rich-text documents the program keeps (templates, generated documents,
// document attachments) are Qt rich-text HTML. A stored document is
// self-contained: its pictures and its background picture travel inside the
// text, so a file or a database value is the whole document. Every place that
// shows, edits, prints or stores such a document goes through these
// functions.
//
// The stored form:
// - Qt's own HTML (QTextDocument::toHtml), so Placeholders can fill it and
//   any QTextDocument::setHtml still shows its text, tables and pictures.
// - Every picture is a data URL in its <img src>: "data:image/png;base64,..."
//   (or image/jpeg when the picture came as a JPEG file, whose bytes are kept
//   as they were). load() decodes them and registers each with
//   QTextDocument::addResource under its src before the HTML is set, so
//   neither the document's parent (a QTextBrowser would try to open a file)
//   nor Qt's own data-URL support decides whether a picture shows.
// - The background picture is one HTML comment inside <head>:
//     <!--quillon-background:data:image/png;base64,...-->
//   Qt's HTML reader drops comments, so load() takes it out itself before
//   setHtml. In the loaded document it is two of the document's resources
//   (QTextDocument::UserResource, "quillon-background:image" and
//   "quillon-background:bytes"): QTextDocument::clone, and with it printing,
//   keeps them, toHtml leaves them out, clear() drops them. Qt never paints
//   it: paintBackground() does, once, at the top left of the first page, not
//   tiled.
// - Text counts as stored rich text when it starts with a tag Qt knows (or a
//   comment); anything else is plain text, so "a < b & c" stays as written.
// - Reading is safe for any text: nothing a document names outside itself (a
//   picture file, a background, a style sheet) is read, so a picture named
//   by a path shows as missing; tables nested deeper than eight levels
//   (whose layout time doubles with each level in Qt) are taken apart into
//   their text. tests/data/richdoc holds the hostile cases and the fuzzer's
//   corpus (tests/documents/fuzz_richdocument.cpp).
namespace RichDocument {

// Fills the document from stored text: the pictures inside are registered
// with the document, the background picture is taken up. Plain text (no
// markup) is taken as text; empty or damaged text gives an empty document or
// what could be read of it, never a failure. The document's earlier pictures
// go, its undo history is empty and it counts as unmodified afterwards.
void load(QTextDocument &doc, const QString &stored);

// The document as stored text, pictures and background inside. A picture the
// document knows under another name (a file, a resource) is put in as a PNG
// data URL.
QString save(const QTextDocument &doc);

// The document's background picture, placed once at the top left of the
// first page (not tiled); a null image when there is none.
QImage background(const QTextDocument &doc);
// A null picture removes the background. The picture is kept as PNG. Not an
// edit of the text: the undo history does not hold it; the document counts
// as modified. A widget showing the document repaints itself afterwards.
void setBackground(QTextDocument &doc, const QImage &picture);
// The picture of a file as background, its bytes kept as they are when it is
// a JPEG or PNG file; false and *error ("不能读取图片文件：" and the name)
// when the file is not a picture.
bool setBackgroundFromFile(QTextDocument &doc, const QString &path, QString *error = nullptr);

// Paints the document's background picture (if any) at the top left of
// firstPageRect, in the document's layout coordinates (pixels at 96 dpi), at
// its own size and cut to firstPageRect. The print code calls it for the
// first page before the text; the editor widget calls it in its viewport
// (translated by the scroll position) before the text is drawn.
void paintBackground(QPainter &painter, const QTextDocument &doc, const QRectF &firstPageRect);

// The widest a picture is shown when it is inserted: the text width of an A4
// page with 20 mm margins at 96 dpi. A wider picture keeps all its pixels in
// the document but is shown (and printed) at this width.
inline constexpr int MaxPictureWidth = 640;

// Inserts the picture of a file at the cursor as a picture of its own; false
// and *error ("不能读取图片文件：" and the name) when the file cannot be read
// as a picture.
bool insertPicture(QTextCursor &cursor, const QString &path, QString *error = nullptr);

// Inserts a page break at the cursor: what follows starts a new page. The
// paragraph that starts the new page carries the break (Qt's
// PageBreak_AlwaysBefore); a paragraph is split when the cursor is inside it.
void insertPageBreak(QTextCursor &cursor);

// A new paragraph at the cursor, as the Enter key makes it, except that a
// page break stays with the paragraph that starts the page and is not copied
// to the new one (Qt's own Enter copies the whole paragraph format, so every
// Enter after a page break would start yet another page). For the editor's
// Enter key.
void insertParagraph(QTextCursor &cursor);

// Writes the document as OpenDocument text (.odt) or as HTML with the
// pictures inside; false and *error when the file cannot be written. The file
// is replaced in one step. The HTML shows the background in a browser (CSS
// on <body>, not repeated) and keeps it for load(); OpenDocument text has no
// place for it.
bool exportOdt(const QTextDocument &doc, const QString &path, QString *error = nullptr);
bool exportHtml(const QTextDocument &doc, const QString &path, QString *error = nullptr);

// Reads a file as stored text: HTML and plain text directly (UTF-8, GBK as
// fallback), .docx, .odt, .rtf and .doc through the office suite's converter.
// Pictures an HTML file (or the converter) names as files beside it are put
// inside. nullopt and *error (saying what to install when the converter is
// missing) otherwise.
std::optional<QString> importFile(const QString &path, QString *error = nullptr);

// True when the office suite's converter can be run.
bool converterAvailable();

// The converter program: the one set here, else the environment variable
// QUILLON_SOFFICE, else "soffice" (or "libreoffice") on the PATH. It is run
// as
//   <program> -env:UserInstallation=<file URL of a fresh folder>
//             --headless --convert-to html --outdir <temporary folder> <file>
// (its own profile, so an office window the user has open does not swallow
// the job) and must write <temporary folder>/<file's base name>.html.
void setConverterProgram(const QString &program);
// How long the converter may run, in milliseconds (default two minutes).
void setConverterTimeout(int msecs);

} // namespace RichDocument
