#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small text helpers shared by the dialogs, the display and the messaging.

// Text of a masked number field made safe to convert: spaces removed, "." and
// ".0" become "0.0", a trailing point is dropped, nothing at all becomes "0".
QString NormalizeNumberText(const QString &text);

// "0" prepended until the text has the width; a longer text is unchanged.
QString PadLeftZeros(const QString &text, int width);
// "0" appended until the text has the width; a longer text is unchanged.
QString PadRightZeros(const QString &text, int width);

// False for an empty text; otherwise true when, after one leading "+" or "-",
// only the digits 0 to 9 remain (so "+" alone is true).
bool IsAllDigits(const QString &text);
// Eleven digits starting with "1", between 13000000000 and 18999999999.
bool IsMobileNumber(const QString &text);

// Each byte as two upper-case hexadecimal digits.
QString BytesToHex(const char *data, qsizetype count);
QString BytesToHex(const QByteArray &bytes);
// Pairs of characters read back into bytes, high digit first. A digit's value
// is its place in "0123456789ABCDEFX" (either case), 17 when not there; an odd
// last character is ignored.
QByteArray HexToBytes(const QString &text);

// Index of the first item equal to the text (or, with prefix, starting with
// it); -1 when there is none.
qsizetype IndexOfText(const QStringList &items, const QString &text, bool prefix);
// Non-overlapping occurrences of the pattern, scanning from the left; 0 for an
// empty pattern.
int CountOccurrences(const QString &pattern, const QString &text);
// The name without everything up to the first "." and then up to the next
// one: "a.txt" gives "txt", "a.b.txt" gives "txt", "a.b.c.txt" gives "c.txt",
// a name without a point is returned as it is.
QString FileExtensionOf(const QString &fileName);

// Text from a file's bytes: UTF-8 (a byte order mark is dropped), or GBK
// when the bytes are not valid UTF-8.
QString decodeText(const QByteArray &bytes);
// Reads a whole text file: UTF-8 (a byte order mark is dropped), or GBK when
// the bytes are not valid UTF-8, as older files of the program are. *ok is
// false (and *error set) when the file cannot be read.
QString readTextFile(const QString &path, bool *ok = nullptr, QString *error = nullptr);
// Writes the text as UTF-8 without a byte order mark, replacing the file.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);
