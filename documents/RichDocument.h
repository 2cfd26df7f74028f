#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QTextCursor;
class QTextDocument;

// The rich-text documents the program keeps (templates, generated documents,
// document attachments) are Qt rich-text HTML. A stored document is
// self-contained: its pictures and its background picture travel inside the
// text, so a file or a database value is the whole document. Every place that
// shows, edits, prints or stores such a document goes through these
// functions.
namespace RichDocument {

// Fills the document from stored text: the pictures inside are registered
// with the document, the background picture is taken up. Plain text (no
// markup) is taken as text; empty or damaged text gives an empty document or
// what could be read of it, never a failure.
void load(QTextDocument &doc, const QString &stored);

// The document as stored text, pictures and background inside.
QString save(const QTextDocument &doc);

// The document's background picture, placed once at the top left of the
// first page (not tiled); a null image when there is none.
QImage background(const QTextDocument &doc);
void setBackground(QTextDocument &doc, const QImage &picture);

// Inserts the picture of a file at the cursor as a picture of its own; false
// and *error when the file cannot be read as a picture.
bool insertPicture(QTextCursor &cursor, const QString &path, QString *error = nullptr);

// Inserts a page break at the cursor: what follows starts a new page.
void insertPageBreak(QTextCursor &cursor);

// Writes the document as OpenDocument text (.odt) or as HTML with the
// pictures inside; false and *error when the file cannot be written.
bool exportOdt(const QTextDocument &doc, const QString &path, QString *error = nullptr);
bool exportHtml(const QTextDocument &doc, const QString &path, QString *error = nullptr);

// Reads a file as stored text: HTML and plain text directly (UTF-8, GBK as
// fallback), .docx, .odt, .rtf and .doc through the office suite's converter.
// nullopt and *error (saying what to install when the converter is missing)
// otherwise.
std::optional<QString> importFile(const QString &path, QString *error = nullptr);

// True when the office suite's converter can be run.
bool converterAvailable();

} // namespace RichDocument
