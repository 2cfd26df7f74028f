/*
 * Opens spreadsheet files and turns one sheet into a table of named, typed columns. Workbook::open
 * looks at the first bytes of the file. A zip package goes to XlsxWorkbook, which reads the sheet
 * list, the styles and the shared strings once, then parses a sheet's XML only when that sheet is
 * asked for. An OLE2 file goes to XlsWorkbook, which runs a separate reader process once for the
 * names and again for each sheet. In both cases readSheet finds the sheet by name, gets a flat
 * list of positioned cells from the subclass's readCells, and hands them to buildSheetTable, which
 * makes the header, the records and the column types. WorkbookLimits caps the part sizes, cells,
 * rows, columns and cell text throughout, and every failure leaves a message in *error.
 */
#include "exchange/Workbook.h"

#include "exchange/XlsReadStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>

using namespace WorkbookLimits;

// ---------------------------------------------------------------------------
// The sheet table

int SheetTable::columnIndex(const QString &name) const
{
    // Names are compared without regard to case and the first match wins, so with columns "Name"
    // and "NAME" both lookups return the first; -1 when no column matches.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// All four members are emptied so that a failed read leaves no partial table behind.
void SheetTable::clear()
{
    columns.clear();
    types.clear();
    records.clear();
    notes.clear();
}

// Takes the cells by value so their values can be moved into the records. The topmost non-empty
// row becomes the header, and each later distinct row becomes one record as wide as the span from
// the leftmost to the rightmost used column. Rows with no value do not appear, so record indexes
// do not follow sheet row numbers.
bool buildSheetTable(std::vector<SheetCell> cells, SheetTable *out, QString *error)
{
    out->clear();
    // Empty cells go first, so they neither widen the column span nor count as a row; a sheet with
    // only empty cells gives an empty table and true.
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const SheetCell &c) { return c.value.isEmpty(); }),
                cells.end());
    if (cells.empty())
        return true;
    // A cell written twice keeps its last value.
    const auto before = [](const SheetCell &a, const SheetCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // Sorting is skipped when the cells already come row by row and left to right. stable_sort
    // keeps cells at the same position in input order, so the later one is moved in after the
    // earlier one and overwrites it.
    if (!std::is_sorted(cells.begin(), cells.end(), before))
        std::stable_sort(cells.begin(), cells.end(), before);
    // The span covers all rows, the header included: cells only in columns C and F give minCol 2
    // and maxCol 5, so four columns.
    int minCol = cells.front().column;
    int maxCol = minCol;
    int rows = 0;
    int lastRow = -1;
    for (const SheetCell &c : cells) {
        minCol = std::min(minCol, c.column);
        maxCol = std::max(maxCol, c.column);
        if (c.row != lastRow) {
            ++rows;
            lastRow = c.row;
        }
    }
    const int columnCount = maxCol - minCol + 1;
    // The product is taken in 64 bits so a wide span times many rows cannot overflow int before
    // the comparison; 3 rows over columns 2 to 5 check as 12 cells.
    if (qint64(rows) * columnCount > kMaxCells) {
        *error = Workbook::tooLargeText(QStringLiteral("%1 行 × %2 列，超过 %3 个单元格")
                                            .arg(rows)
                                            .arg(columnCount)
                                            .arg(kMaxCells));
        return false;
    }

    // After sorting, the first cell belongs to the topmost non-empty row, and that row is the
    // header.
    const int headerRow = cells.front().row;
    std::vector<CellValue> header(static_cast<size_t>(columnCount));
    size_t i = 0;
    for (; i < cells.size() && cells[i].row == headerRow; ++i)
        header[size_t(cells[i].column - minCol)] = std::move(cells[i].value);
    // rows counts the header too, so rows - 1 records follow.
    out->records.reserve(size_t(rows - 1));
    lastRow = headerRow;
    for (; i < cells.size(); ++i) {
        if (cells[i].row != lastRow) {
            // A new record starts each time the row number changes; positions with no cell in that
            // row keep a default-constructed CellValue.
            out->records.emplace_back(size_t(columnCount));
            lastRow = cells[i].row;
        }
        out->records.back()[size_t(cells[i].column - minCol)] = std::move(cells[i].value);
    }
    // Swapping with an empty vector frees the cells' storage, whose values have all been moved
    // out, before the column pass.
    std::vector<SheetCell>().swap(cells);

    for (int c = 0; c < columnCount; ++c) {
        QString name = header[size_t(c)].toText().trimmed();
        // A blank header gets F and its 1-based place within the span, so the third column with no
        // name becomes "F3".
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(c + 1);
        out->columns << name;
        // Types come from the records only; the header row never counts.
        bool numbers = false, dates = false, others = false;
        for (const auto &rec : out->records) {
            switch (rec[size_t(c)].kind) {
            case CellValue::Kind::Empty:
                break;
            case CellValue::Kind::Number:
                numbers = true;
                break;
            case CellValue::Kind::DateTime:
                dates = true;
                break;
            default:
                others = true;
                break;
            }
        }
        // A column is Number only when every non-empty value is a number, and DateTime only when
        // every one is a date. Any mix, any other kind, or a column with no values at all stays
        // Text.
        SheetTable::ColumnType type = SheetTable::ColumnType::Text;
        if (numbers && !dates && !others)
            type = SheetTable::ColumnType::Number;
        else if (dates && !numbers && !others)
            type = SheetTable::ColumnType::DateTime;
        out->types << type;
        // In a Text column each non-empty value that is not text is rewritten as its text, so a
        // Text column holds only Text or Empty cells.
        if (type == SheetTable::ColumnType::Text) {
            for (auto &rec : out->records) {
                CellValue &v = rec[size_t(c)];
                if (v.kind != CellValue::Kind::Empty && v.kind != CellValue::Kind::Text)
                    v = CellValue::fromText(v.toText());
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Workbook

namespace {
// Holds the path given to setXlsReaderPath; while it is empty, xlsReaderPath falls back to the
// environment and then the application folder.
QString &xlsReaderOverride()
{
    static QString path;
    return path;
}
} // namespace

Workbook::~Workbook() = default;

void Workbook::setXlsReaderPath(const QString &path)
{
    xlsReaderOverride() = path;
}

QString Workbook::notWorkbookText()
{
    return QStringLiteral("不是Excel工作簿");
}

QString Workbook::encryptedText()
{
    return QStringLiteral("工作簿已加密，无法读取");
}

QString Workbook::damagedText(const QString &detail)
{
    return QStringLiteral("工作簿已损坏：") + detail;
}

QString Workbook::tooLargeText(const QString &detail)
{
    return QStringLiteral("工作表过大：") + detail;
}

// sheetNames gives every name with a trailing "$", so the wanted name gets one if it lacks it:
// "Sheet1" and "Sheet1$" both match. An exact match is preferred, then the first one that differs
// only in case.
bool Workbook::readSheet(const QString &name, SheetTable *out, QString *error)
{
    out->clear();
    const QStringList names = sheetNames();
    QString wanted = name;
    if (!wanted.endsWith(QLatin1Char('$')))
        wanted += QLatin1Char('$');
    int index = names.indexOf(wanted);
    if (index < 0) {
        for (int i = 0; i < names.size() && index < 0; ++i) {
            if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                index = i;
        }
    }
    if (index < 0) {
        *error = QStringLiteral("找不到工作表：%1").arg(name);
        return false;
    }
    std::vector<SheetCell> cells;
    QStringList notes;
    // buildSheetTable runs only when readCells succeeded. On either failure out is cleared again,
    // and notes are stored only when both succeed.
    if (!readCells(index, &cells, &notes, error) || !buildSheetTable(std::move(cells), out, error)) {
        out->clear();
        return false;
    }
    out->notes = notes;
    return true;
}

namespace {

// The note names the sheet and the cell, in the form workbookCellName gives, whose text was cut to
// kMaxCellChars.
QString cutNote(const QString &sheet, int row, int column)
{
    return QStringLiteral("工作表 %1 的 %2 单元格文字超过 %3 个字符，已截去多余部分")
        .arg(sheet, workbookCellName(row, column))
        .arg(kMaxCellChars);
}

QString tooManyCellsText()
{
    return Workbook::tooLargeText(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
}

// ---------------------------------------------------------------------------
// .xlsx

// One part of the package, read as it is inflated and never past the cap,
// whatever size the archive declares.
class ZipPartDevice : public QIODevice
{
public:
    // Opens itself at construction and owns the libzip handle, which the destructor closes.
    explicit ZipPartDevice(zip_file_t *zf) : m_zf(zf) { open(QIODevice::ReadOnly); }
    ~ZipPartDevice() override
    {
        close();
        zip_fclose(m_zf);
    }
    bool isSequential() const override { return true; }
    bool overCap() const { return m_overCap; }
    const QString &failure() const { return m_failure; }

protected:
    // Each read is limited to the room left under kMaxPartBytes. At the cap, a one-byte probe
    // tells whether the part really ends there (0, end of data) or holds more (overCap and -1), so
    // a part of exactly the cap size is still accepted. After an overflow or a libzip error every
    // later read returns -1, which ends the XML reader's input.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_overCap || !m_failure.isEmpty())
            return -1;
        const qint64 room = kMaxPartBytes - m_read;
        if (room <= 0) {
            char probe;
            const zip_int64_t n = zip_fread(m_zf, &probe, 1);
            if (n > 0)
                m_overCap = true;
            else if (n < 0)
                m_failure = QString::fromUtf8(zip_file_strerror(m_zf));
            return n == 0 ? 0 : -1;
        }
        // maxSize is clipped to the room left, so m_read never passes the cap whatever size the
        // archive declares.
        const zip_int64_t n = zip_fread(m_zf, data, zip_uint64_t(std::min(maxSize, room)));
        if (n < 0) {
            m_failure = QString::fromUtf8(zip_file_strerror(m_zf));
            return -1;
        }
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_zf;
    qint64 m_read = 0;
    bool m_overCap = false;
    QString m_failure;
};

// Compares the local name only, so a namespace prefix on the element makes no difference.
bool elementIs(const QXmlStreamReader &x, const char *name)
{
    return x.name() == QLatin1String(name);
}

QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

// "1" or "true" in any case; everything else is false, "0" and the empty string included.
bool truthy(const QString &v)
{
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The text of a shared string <si> or an inline <is>: the runs joined, the
// phonetic guide left out. Leaves the reader on the element's end.
QString readRichText(QXmlStreamReader &x, bool *cut)
{
    // depth starts at 1 for the element the reader is on. readElementText and skipCurrentElement
    // consume their own end tags, so only other elements change the depth. appendCappedCellText
    // returns true when it had to cut; *cut is then set but never cleared, so the caller starts it
    // at false.
    QString out;
    int depth = 1;
    while (!x.atEnd() && depth > 0) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (elementIs(x, "rPh")) {
                x.skipCurrentElement();
            } else if (elementIs(x, "t")) {
                const QString t = x.readElementText(QXmlStreamReader::SkipChildElements);
                if (appendCappedCellText(out, t))
                    *cut = true;
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return out;
}

// "AB12" → column 27, row 11 (0-based); row -1 when the reference has none.
bool parseCellRef(QStringView ref, int *row, int *column)
{
    // Letters count base 26 with A as 1: "AB" gives 1×26+2 = 28, stored as column 27. Only ASCII
    // letters and digits count, and the checks against kMaxColumns and kMaxRows inside the loops
    // stop before a long reference can overflow.
    qsizetype i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    qint64 r = 0;
    const qsizetype digitsFrom = i;
    while (i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128) {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > kMaxRows)
            return false;
        ++i;
    }
    // Any character after the digits, such as "$" or a blank, makes the reference invalid.
    if (i != ref.size())
        return false;
    *column = int(col - 1);
    *row = i > digitsFrom ? int(r - 1) : -1;
    // A reference with digits needs a row of at least 1, so "A0" fails. A letters-only reference
    // succeeds with row -1, and the caller keeps its running row. Both outputs are written before
    // this check, even when it fails.
    return i == digitsFrom || r >= 1;
}

struct XlsxSheet
{
    QString name;
    QString part;
};

class XlsxWorkbook : public Workbook
{
public:
    // zip_discard closes the archive without writing anything back.
    ~XlsxWorkbook() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    bool load(const QString &path, QString *error)
    {
        int code = 0;
        // ZIP_CHECKCONS has libzip check the archive's consistency on opening; the numeric code
        // from a failure becomes libzip's message.
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!m_zip) {
            zip_error_t err;
            zip_error_init_with_code(&err, code);
            *error = damagedText(QString::fromUtf8(zip_error_strerror(&err)));
            zip_error_fini(&err);
            return false;
        }
        // A zip without xl/workbook.xml (in any case) is reported as no workbook rather than as a
        // damaged one.
        if (zip_name_locate(m_zip, "xl/workbook.xml", ZIP_FL_NOCASE) < 0) {
            *error = notWorkbookText();
            return false;
        }
        // These run in this order and stop at the first failure: the sheet list must exist before
        // readCells, and styles and shared strings are needed to read cell values.
        return readWorkbook(error) && readStyles(error) && readSharedStrings(error);
    }

    // Appends "$" just as XlsWorkbook does, so readSheet treats both formats alike.
    QStringList sheetNames() const override
    {
        QStringList names;
        for (const XlsxSheet &s : m_sheets)
            names << s.name + QLatin1Char('$');
        return names;
    }

protected:
    bool readCells(int sheet, std::vector<SheetCell> *cells, QStringList *notes, QString *error) override;

private:
    // Parses one part with fn; a missing part is fine when not required.
    template <typename Fn>
    bool parsePart(const QString &name, bool required, Fn fn, QString *error)
    {
        // A missing optional part counts as success without calling fn. The checks after fn run in
        // a fixed order: a libzip failure or an exceeded cap is reported first, because either one
        // cuts the reader's input short and would otherwise surface as an XML error. Then fn's own
        // message, then the reader's error with its line number.
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0) {
            if (required)
                *error = damagedText(QStringLiteral("缺少 %1").arg(name));
            return !required;
        }
        zip_file_t *zf = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!zf) {
            *error = damagedText(QStringLiteral("%1：%2").arg(name, QString::fromUtf8(zip_strerror(m_zip))));
            return false;
        }
        // The device and the reader live only for this call, so fn has to finish its reading
        // inside it.
        ZipPartDevice device(zf);
        QXmlStreamReader x(&device);
        QString fnError;
        const bool ok = fn(x, &fnError);
        if (!device.failure().isEmpty()) {
            *error = damagedText(QStringLiteral("%1：%2").arg(name, device.failure()));
            return false;
        }
        if (device.overCap()) {
            *error = tooLargeText(QStringLiteral("%1 解压后超过 %2 MB").arg(name).arg(kMaxPartBytes / (1024 * 1024)));
            return false;
        }
        if (!ok) {
            *error = fnError;
            return false;
        }
        if (x.hasError()) {
            *error = damagedText(
                QStringLiteral("%1 第%2行：%3").arg(name).arg(x.lineNumber()).arg(x.errorString()));
            return false;
        }
        return true;
    }

    bool readWorkbook(QString *error);
    bool readStyles(QString *error);
    bool readSharedStrings(QString *error);

    zip_t *m_zip = nullptr;
    // Set from workbookPr's date1904 attribute; picks the date base used when serial numbers
    // become dates.
    bool m_date1904 = false;
    QList<XlsxSheet> m_sheets;
    QList<bool> m_dateStyles; // by cellXfs index
    QStringList m_strings;
    // Indexes of shared strings that were cut, so every cell using one of them gets a note.
    QSet<int> m_cutStrings;
};

// Two passes: workbook.xml gives the sheet names and relationship ids in tab order, then the
// relationships part maps each id to a part path. A sheet is kept only with a name and an id that
// maps to a target, so chart, dialog and macro sheets drop out, and the index readCells receives
// counts kept sheets only.
bool XlsxWorkbook::readWorkbook(QString *error)
{
    struct Listed
    {
        QString name;
        QString rid;
    };
    QList<Listed> listed;
    bool ok = parsePart(QStringLiteral("xl/workbook.xml"), true, [&](QXmlStreamReader &x, QString *) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (elementIs(x, "workbookPr")) {
                m_date1904 = truthy(attr(x, "date1904"));
            } else if (elementIs(x, "sheet")) {
                Listed l;
                l.name = attr(x, "name");
                // The id is taken from an attribute whose local name is "id" and that has some
                // prefix, whatever that prefix is; an unprefixed id is not used.
                for (const QXmlStreamAttribute &a : x.attributes()) {
                    if (a.name() == QLatin1String("id") && !a.prefix().isEmpty())
                        l.rid = a.value().toString();
                }
                // At most 10000 sheets are listed; later ones are ignored.
                if (listed.size() < 10000)
                    listed << l;
            }
        }
        return true;
    }, error);
    if (!ok)
        return false;

    QHash<QString, QString> targets;
    ok = parsePart(QStringLiteral("xl/_rels/workbook.xml.rels"), true, [&](QXmlStreamReader &x, QString *) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || !elementIs(x, "Relationship"))
                continue;
            const QString type = attr(x, "Type");
            if (type.endsWith(QLatin1String("/chartsheet")) || type.endsWith(QLatin1String("/dialogsheet"))
                || type.endsWith(QLatin1String("/macrosheet")))
                continue;
            QString target = attr(x, "Target").replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A leading "/" means the package root, anything else is relative to xl/:
            // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "/xl/s.xml" becomes
            // "xl/s.xml". Backslashes count as separators.
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            // "xl/../x" and the like resolve inside the package or not at all.
            QStringList parts;
            // A ".." at the root is dropped: "xl/../../x.xml" goes xl, then empty, then stays
            // empty, then "x.xml".
            for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                if (p == QLatin1String(".."))
                    parts.isEmpty() ? void() : parts.removeLast();
                else if (p != QLatin1String("."))
                    parts << p;
            }
            // A repeated Id keeps the later target.
            targets.insert(attr(x, "Id"), parts.join(QLatin1Char('/')));
        }
        return true;
    }, error);
    if (!ok)
        return false;
    for (const Listed &l : listed) {
        const auto it = targets.constFind(l.rid);
        if (it != targets.constEnd() && !l.name.isEmpty())
            m_sheets << XlsxSheet{l.name, *it};
    }
    return true;
}

// The part is optional; without it m_dateStyles stays empty and no number becomes a date. Custom
// formats are collected by id as they come, and each xf inside cellXfs adds one entry, so the list
// index matches a cell's "s" value. An id with no custom format passes an empty code and
// isDateNumberFormat judges by the id.
bool XlsxWorkbook::readStyles(QString *error)
{
    return parsePart(QStringLiteral("xl/styles.xml"), false, [&](QXmlStreamReader &x, QString *) {
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            // The end of cellXfs is handled before start elements are filtered, so xf elements in
            // cellStyleXfs or elsewhere never count.
            if (token == QXmlStreamReader::EndElement && elementIs(x, "cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (elementIs(x, "numFmt")) {
                if (codes.size() < 100000)
                    codes.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
            } else if (elementIs(x, "cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && elementIs(x, "xf")) {
                const int id = attr(x, "numFmtId").toInt();
                // Past a million entries, cells using later styles fall outside the list and are
                // read as plain numbers.
                if (m_dateStyles.size() < 1000000)
                    m_dateStyles << isDateNumberFormat(id, codes.value(id));
                x.skipCurrentElement();
            }
        }
        return true;
    }, error);
}

// Each si becomes one entry at its position, the index cells of type "s" refer to. Without the
// part the list stays empty and any such cell fails as damaged.
bool XlsxWorkbook::readSharedStrings(QString *error)
{
    return parsePart(QStringLiteral("xl/sharedStrings.xml"), false, [&](QXmlStreamReader &x, QString *fnError) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || !elementIs(x, "si"))
                continue;
            // Stops at kMaxCells strings; parsePart passes this message on.
            if (m_strings.size() >= kMaxCells) {
                *fnError = tooManyCellsText();
                return false;
            }
            bool cut = false;
            m_strings << readRichText(x, &cut);
            if (cut)
                m_cutStrings.insert(int(m_strings.size() - 1));
        }
        return true;
    }, error);
}

// Keeps a running row and column so elements without an "r" take the next position: a row without
// r is one below the previous row, a cell without r one right of the previous cell, and column
// goes back to -1 at each row.
bool XlsxWorkbook::readCells(int sheet, std::vector<SheetCell> *cells, QStringList *notes, QString *error)
{
    const XlsxSheet &s = m_sheets.at(sheet);
    return parsePart(s.part, true, [&](QXmlStreamReader &x, QString *fnError) {
        int row = -1;
        int column = -1;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (elementIs(x, "row")) {
                const QString r = attr(x, "r");
                if (r.isEmpty()) {
                    ++row;
                } else {
                    bool ok = false;
                    const qint64 n = r.toLongLong(&ok);
                    // A row number must be an integer of at least 1; only its first 20 characters
                    // go into the message.
                    if (!ok || n < 1) {
                        *fnError = damagedText(QStringLiteral("%1 的行号 %2 无效").arg(s.part, r.left(20)));
                        return false;
                    }
                    if (n > kMaxRows) {
                        *fnError = tooLargeText(QStringLiteral("行号超过 %1").arg(kMaxRows));
                        return false;
                    }
                    row = int(n - 1);
                }
                // Also catches a run of rows without r counting past the limit.
                if (row >= kMaxRows) {
                    *fnError = tooLargeText(QStringLiteral("行号超过 %1").arg(kMaxRows));
                    return false;
                }
                column = -1;
                continue;
            }
            if (!elementIs(x, "c"))
                continue;
            const QString ref = attr(x, "r");
            if (ref.isEmpty()) {
                if (++column >= kMaxColumns) {
                    *fnError = tooLargeText(QStringLiteral("列数超过 %1").arg(kMaxColumns));
                    return false;
                }
                // A cell that comes before any row element is placed in row 0.
                if (row < 0)
                    row = 0;
            } else {
                int refRow = -1;
                if (!parseCellRef(ref, &refRow, &column)) {
                    *fnError = damagedText(QStringLiteral("%1 的单元格位置 %2 无效").arg(s.part, ref.left(20)));
                    return false;
                }
                // A letters-only reference keeps the running row.
                if (refRow >= 0)
                    row = refRow;
                else if (row < 0)
                    row = 0;
            }
            const QString type = attr(x, "t");
            // A missing or non-numeric s gives style 0.
            const int style = attr(x, "s").toInt();
            QString v;
            QString inlineText;
            bool hasInline = false;
            bool cut = false;
            int depth = 1;
            // v holds the raw value and is an inline rich text; every other child, the formula
            // included, is skipped, so a formula cell yields the value stored in its v.
            while (!x.atEnd() && depth > 0) {
                const auto token = x.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (elementIs(x, "v")) {
                        v = x.readElementText(QXmlStreamReader::SkipChildElements);
                    } else if (elementIs(x, "is")) {
                        inlineText = readRichText(x, &cut);
                        hasInline = true;
                    } else {
                        x.skipCurrentElement();
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            // On an XML error the lambda returns true and parsePart reports the reader's error
            // with its line number.
            if (x.hasError())
                return true;

            CellValue value;
            // The index must name an existing shared string, or the whole sheet fails as damaged.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.trimmed().toInt(&ok);
                if (!ok || i < 0 || i >= m_strings.size()) {
                    *fnError = damagedText(QStringLiteral("%1 的单元格 %2 引用的共享字符串不存在")
                                               .arg(s.part, workbookCellName(row, column)));
                    return false;
                }
                value = CellValue::fromText(m_strings.at(i));
                cut = m_cutStrings.contains(i);
            } else if (type == QLatin1String("inlineStr") || hasInline) {
                QString text;
                cut = appendCappedCellText(text, hasInline ? inlineText : v) || cut;
                value = CellValue::fromText(text);
            } else if (type == QLatin1String("str")) {
                QString text;
                cut = appendCappedCellText(text, v);
                value = CellValue::fromText(text);
            } else if (type == QLatin1String("b")) {
                // An empty boolean value leaves the cell empty.
                if (!v.isEmpty())
                    value = CellValue::fromBool(truthy(v.trimmed()));
            } else if (type == QLatin1String("e")) {
                // An error value (#DIV/0!, #N/A) is no data.
            } else if (type == QLatin1String("d")) {
                // Text that does not parse as an ISO date is kept as text cut to kMaxCellChars,
                // without a note.
                const QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODate);
                value = dt.isValid() ? CellValue::fromDateTime(dt) : CellValue::fromText(v.left(kMaxCellChars));
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double d = v.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(d)) {
                    QString text;
                    cut = appendCappedCellText(text, v);
                    value = CellValue::fromText(text);
                } else {
                    const bool isDate = style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style);
                    const QDateTime dt = isDate ? excelSerialToDateTime(d, m_date1904) : QDateTime();
                    value = dt.isValid() ? CellValue::fromDateTime(dt) : CellValue::fromNumber(d);
                }
            }
            if (cut)
                *notes << cutNote(s.name, row, column);
            if (!value.isEmpty()) {
                // Only non-empty cells count toward kMaxCells.
                if (qint64(cells->size()) >= kMaxCells) {
                    *fnError = tooManyCellsText();
                    return false;
                }
                cells->push_back(SheetCell{row, column, std::move(value)});
            }
        }
        return true;
    }, error);
}

// ---------------------------------------------------------------------------
// .xls

// FreeXL runs in quillon-xlsread, never in this process: a crafted .xls has
// made it over-read its buffers. The reader is started for the sheet names
// and once for each sheet, and whatever it writes is checked before use.

QString xlsReaderPath()
{
    // A path from setXlsReaderPath comes first, then the environment variable, then the program
    // beside the application; without a QCoreApplication there is no application folder, so the
    // path is empty.
    if (!xlsReaderOverride().isEmpty())
        return xlsReaderOverride();
    const QString env = qEnvironmentVariable("QUILLON_XLSREAD");
    if (!env.isEmpty())
        return env;
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quillon-xlsread");
}

// Ten seconds for the name list and a minute for one sheet, each counted from the start of the
// process.
constexpr int kNamesTimeoutMs = 10000;
constexpr int kSheetTimeoutMs = 60000;

// Runs the reader and collects its output, at most cap bytes. False with
// *error when it could not run, ran too long, wrote too much, crashed or
// failed.
bool runXlsReader(const QStringList &args, int timeoutMs, qint64 cap, QByteArray *out, QString *error)
{
    const QString program = xlsReaderPath();
    const QFileInfo info(program);
    // Checked before starting, so a missing reader gets a message naming the path it looked for.
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) {
        *error = QStringLiteral("无法读取 .xls 工作簿：找不到读取程序 %1")
                     .arg(program.isEmpty() ? QStringLiteral("quillon-xlsread") : program);
        return false;
    }
    QProcess p;
    // No input, and standard error is discarded so only standard output is collected.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(timeoutMs)) {
        *error = Workbook::damagedText(QStringLiteral("无法启动 .xls 读取程序：%1").arg(p.errorString()));
        return false;
    }
    out->clear();
    // Kills the reader, waits up to five seconds for it, and drops partial output so nothing
    // incomplete is returned.
    const auto stop = [&](const QString &why) {
        p.kill();
        p.waitForFinished(5000);
        out->clear();
        *error = why;
        return false;
    };
    const auto timedOut = [&] {
        return stop(Workbook::damagedText(QStringLiteral("读取超过 %1 秒，已中止").arg(timeoutMs / 1000)));
    };
    // The deadline is measured from the start, not per read, so a reader that trickles output
    // still stops at timeoutMs. Output is checked after every read, so it grows at most one read
    // past cap.
    while (p.state() == QProcess::Running) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return timedOut();
        // No data came and the reader still runs: wait for its end with the time left, at least 1
        // ms.
        if (p.bytesAvailable() == 0 && !p.waitForReadyRead(int(left)) && p.state() == QProcess::Running) {
            // Its output is closed but it still runs: wait for the end.
            if (!p.waitForFinished(int(std::max<qint64>(timeoutMs - clock.elapsed(), 1))))
                return timedOut();
        }
        out->append(p.readAll());
        if (out->size() > cap)
            return stop(Workbook::tooLargeText(QStringLiteral("读取结果超过 %1 MB").arg(cap >> 20)));
    }
    // After the loop the reader is finished if still needed, and its last output is read and
    // checked against the cap.
    const qint64 left = timeoutMs - clock.elapsed();
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(int(std::max<qint64>(left, 1))))
        return timedOut();
    out->append(p.readAll());
    if (out->size() > cap)
        return stop(Workbook::tooLargeText(QStringLiteral("读取结果超过 %1 MB").arg(cap >> 20)));
    if (p.exitStatus() == QProcess::CrashExit) {
        out->clear();
        *error = Workbook::damagedText(QStringLiteral(".xls 读取程序异常终止（信号 %1）").arg(p.exitCode()));
        return false;
    }
    if (p.exitCode() != 0) {
        out->clear();
        *error = Workbook::damagedText(QStringLiteral(".xls 读取程序出错退出（代码 %1）").arg(p.exitCode()));
        return false;
    }
    return true;
}

// Gives the same messages the .xlsx path uses; Garbled means the reader's output did not decode.
// Ok gives an empty string.
QString failureText(const XlsRead::Failure &f)
{
    switch (f.status) {
    case XlsRead::Status::Ok:
        break;
    case XlsRead::Status::NotWorkbook:
        return Workbook::notWorkbookText();
    case XlsRead::Status::Encrypted:
        return Workbook::encryptedText();
    case XlsRead::Status::TooLarge:
        return Workbook::tooLargeText(f.detail);
    case XlsRead::Status::Damaged:
        return Workbook::damagedText(f.detail);
    case XlsRead::Status::Garbled:
        return Workbook::damagedText(QStringLiteral(".xls 读取程序的输出无效（%1）").arg(f.detail));
    }
    return {};
}

class XlsWorkbook : public Workbook
{
public:
    // The path is kept because readCells starts the reader again for each sheet.
    bool load(const QString &path, QString *error)
    {
        m_path = path;
        QByteArray stream;
        if (!runXlsReader({QStringLiteral("--names"), path}, kNamesTimeoutMs, XlsRead::kMaxNamesStreamBytes, &stream,
                          error))
            return false;
        const XlsRead::Failure f = XlsRead::readNames(stream, &m_names);
        if (!f.ok()) {
            *error = failureText(f);
            return false;
        }
        return true;
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const QString &n : m_names)
            names << n + QLatin1Char('$');
        return names;
    }

protected:
    bool readCells(int sheet, std::vector<SheetCell> *cells, QStringList *notes, QString *error) override
    {
        QByteArray stream;
        if (!runXlsReader({QStringLiteral("--sheet"), QString::number(sheet), m_path}, kSheetTimeoutMs,
                          XlsRead::kMaxStreamBytes + 64, &stream, error))
            return false;
        std::vector<XlsRead::CellPos> cut;
        const XlsRead::Failure f = XlsRead::readCells(stream, cells, &cut);
        if (!f.ok()) {
            *error = failureText(f);
            return false;
        }
        // Each position XlsRead reports as cut becomes a note naming the sheet and cell.
        for (const XlsRead::CellPos &c : cut)
            *notes << cutNote(m_names.at(sheet), c.row, c.column);
        return true;
    }

private:
    QString m_path;
    QStringList m_names;
};

// An OLE2 file holding an "EncryptedPackage" stream is an .xlsx under a
// password. The stream name sits in the compound file's directory, which
// may be anywhere in the file: look through it in overlapping blocks.
bool holdsEncryptedPackage(QFile &file)
{
    // Reads 1 MiB blocks. The last needle.size() - 1 bytes, 31 here, carry into the next window,
    // so a name split across two blocks is still found. An empty read, at the end of the file or
    // on an error, ends the search with false.
    static const QByteArray needle = QByteArray::fromRawData(
        "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    // open already read the first eight bytes, so the search goes back to the start.
    file.seek(0);
    QByteArray tail;
    for (;;) {
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty())
            return false;
        const QByteArray window = tail + block;
        if (window.contains(needle))
            return true;
        tail = window.right(needle.size() - 1);
    }
}

} // namespace

// Only the first eight bytes decide the format; the file name's extension plays no part.
std::unique_ptr<Workbook> Workbook::open(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString());
        return nullptr;
    }
    const QByteArray head = file.read(8);
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        // Closed because libzip opens the path itself.
        file.close();
        auto book = std::make_unique<XlsxWorkbook>();
        if (!book->load(path, error))
            return nullptr;
        return book;
    }
    // An OLE2 file is first searched for the encrypted package stream, so a password-protected
    // .xlsx gets encryptedText rather than an error from the reader.
    if (head == ole2) {
        if (holdsEncryptedPackage(file)) {
            *error = encryptedText();
            return nullptr;
        }
        file.close();
        auto book = std::make_unique<XlsWorkbook>();
        if (!book->load(path, error))
            return nullptr;
        return book;
    }
    *error = notWorkbookText();
    // Anything else, a file shorter than eight bytes included, is no workbook.
    return nullptr;
}
