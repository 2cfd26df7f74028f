/*
 * Unpacks an .xlsx to check exported content. readXlsx reads the workbook, shared-strings and
 * first worksheet parts out of the zip and takes the first listed sheet name. It collects the
 * shared strings into a list indexed by position, then maps each cell reference to its value. ok
 * turns true only when the workbook and worksheet parts were read; a missing shared-strings part
 * just leaves the list empty.
 */
#pragma once

// Reads back what the tests' exports wrote: an .xlsx is a zip of XML parts;
// libzip opens it and QXmlStreamReader takes the sheet name, the shared
// strings and the cells of the first sheet.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

#include <zip.h>

struct XlsxContent
{
    bool ok = false;
    QString sheetName;
    QHash<QString, QVariant> cells; // "A1" -> QString (text) or double (number)
    // A reference with no cell gives an invalid QVariant.
    QVariant cell(const QString &ref) const { return cells.value(ref); }
};

inline QByteArray xlsxReadPart(zip_t *zip, const char *name)
{
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) != 0)
        return QByteArray();
    zip_file_t *f = zip_fopen(zip, name, 0);
    if (!f)
        return QByteArray();
    // The buffer is sized from the stat and returned only when filled completely; a short read or
    // a missing part gives an empty array, the same as an empty part.
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return n == zip_int64_t(st.size) ? data : QByteArray();
}

// Control characters are stored as _xHHHH_.
inline QString xlsxUnescape(QString s)
{
    static const QRegularExpression esc(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = esc.match(s, from)).hasMatch()) {
        const QChar c(char16_t(m.captured(1).toUShort(nullptr, 16)));
        s.replace(m.capturedStart(), m.capturedLength(), c);
        // Scanning restarts one past the inserted character, so it is never examined again;
        // "a_x0009_b" becomes "a", a tab, then "b".
        from = m.capturedStart() + 1;
    }
    return s;
}

inline XlsxContent readXlsx(const QString &file)
{
    XlsxContent out;
    int err = 0;
    zip_t *zip = zip_open(file.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!zip)
        return out;
    const QByteArray workbook = xlsxReadPart(zip, "xl/workbook.xml");
    const QByteArray shared = xlsxReadPart(zip, "xl/sharedStrings.xml");
    const QByteArray sheet = xlsxReadPart(zip, "xl/worksheets/sheet1.xml");
    zip_close(zip);
    if (workbook.isEmpty() || sheet.isEmpty())
        return out;

    for (QXmlStreamReader x(workbook); !x.atEnd();) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
            out.sheetName = x.attributes().value(QLatin1String("name")).toString();
            break;
        }
    }
    QStringList strings;
    QString current;
    for (QXmlStreamReader x(shared); !x.atEnd();) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
            current.clear();
        else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("t"))
            current += x.readElementText();
        else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si"))
            strings << xlsxUnescape(current);
    }
    QString ref;
    QString type;
    for (QXmlStreamReader x(sheet); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            // Each <c> sets the reference and type used by the <v> that follows; a cell without a
            // <v> adds nothing.
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            if (type == QLatin1String("s"))
                out.cells.insert(ref, strings.value(v.toInt()));
            else
                out.cells.insert(ref, v.toDouble());
        }
    }
    out.ok = true;
    return out;
}
