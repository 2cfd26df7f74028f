#pragma once

#include <QList>
#include <QString>

class QTextDocument;

// One line of a document's value list: a placeholder with its brackets
// ("[<拍品名称>]") and the text that replaces it.
struct PlaceholderValue
{
    QString key;
    QString value;
};
using PlaceholderValues = QList<PlaceholderValue>;

// Filling placeholders in a rich-text document.
//
// Rules, as the printed documents rely on them:
// - Lines are filled in list order; each key is searched from the start of
//   the document, case-insensitively, and at most MaxOccurrences of it are
//   replaced, front to back. So when a key appears twice in the list, the
//   first line wins.
// - The match is made on the text alone: a placeholder whose characters carry
//   different formats ("[<拍品" bold, "名称>]" plain) is still found. The value
//   takes the format of the placeholder's first character ("[") whole.
// - A placeholder broken by a paragraph break, or cut by a table cell, is not
//   one placeholder and stays as written.
// - An empty value is written as one blank, so the placeholder disappears.
// - Text that was put in as a value is never searched again: a value that
//   itself reads like a placeholder ("[<数量>]") stays as it is, and nothing
//   can make the filling run in circles.
namespace Placeholders {

constexpr int MaxOccurrences = 10;

// "[<" + name + ">]".
inline QString key(const QString &name) { return QStringLiteral("[<") + name + QStringLiteral(">]"); }

// Fills every line of the list into the document; returns how many
// placeholders were replaced in all.
int substitute(QTextDocument &doc, const PlaceholderValues &values);

// The value of the first line with this key (compared as the document search
// compares), or a null string when the list has none.
QString valueOf(const PlaceholderValues &values, const QString &key);

} // namespace Placeholders
