#pragma once

#include "documents/Placeholders.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Generated documents: a template's rich text (Qt rich-text HTML) filled with
// a value list, and the files that keep a document per record.
namespace DocGenerator {

// The template body as stored in TWordModel.ModelContent: UTF-8, or GBK for
// older templates.
QString templateHtml(const QByteArray &modelContent);

// The template filled with the values (Placeholders::substitute), as HTML.
// Text that is not HTML is taken as plain text; nothing makes it fail.
QString generate(const QString &templateHtml, const PlaceholderValues &values);

// The file that keeps the document of record `id` in `folder` (ending with
// "/"): the ID followed by ".RVF".
QString documentPath(const QString &folder, int id);
bool documentExists(const QString &folder, int id);

// Writes the document of record `id` in one step: a reader sees the former
// file or the new one, never part of one. The folder is made when missing.
bool saveDocument(const QString &folder, int id, const QString &html, QString *error = nullptr);

// The stored document of record `id`; nullopt and *error when there is none or
// it cannot be read.
std::optional<QString> loadDocument(const QString &folder, int id, QString *error = nullptr);

} // namespace DocGenerator
