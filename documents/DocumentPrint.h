#pragma once

#include <QString>

#include <optional>

class QPagedPaintDevice;
class QTextDocument;

// Printing a rich-text document page by page. The document is laid out at
// 96 dots per inch on the printable area of the device's page layout (the
// page margins stay white) and scaled to the device's resolution, so the
// preview, the printer and a PDF file break the pages at the same places.

// Paints every page of the document on the device (a QPrinter or a
// QPdfWriter, not yet painted on). The number of pages painted, or -1 with
// *error when the device cannot be painted on.
int paintDocumentPages(const QTextDocument &doc, QPagedPaintDevice *device, QString *error = nullptr);

// The number of pages the document takes on the device's page layout.
int documentPageCount(const QTextDocument &doc, const QPagedPaintDevice &device);

// Writes the document to a PDF file on A4 with 20 mm margins all round;
// false with *error when the file cannot be written.
bool printDocumentToPdf(const QTextDocument &doc, const QString &pdfPath, QString *error = nullptr);

// A zoom typed into the preview's zoom box: an integer from 10 to 500, with
// or without a trailing "%"; nullopt for anything else.
std::optional<int> parseZoomPercent(const QString &text);

// The margin of the printed page on every side, in millimetres.
inline constexpr double kPrintMarginMm = 20.0;
