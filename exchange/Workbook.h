#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Reading Excel workbooks for the import windows: .xls through FreeXL and
// .xlsx through our own reader (libzip and QXmlStreamReader). The format is
// told by the file's content, never by its extension.
//
// A sheet is read as a table: the first used row holds the column names,
// every following row that holds anything is one record (wholly empty rows
// are left out). Columns start at the leftmost used column.
namespace WorkbookLimits {
// Excel's own sheet size.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Excel keeps at most this many characters in a cell; a longer text is cut
// and the table notes it.
constexpr int kMaxCellChars = 32767;
// Cells kept per sheet (records × columns, empty ones included), so that a
// sheet claiming a million rows of twenty columns is refused instead of
// filling the memory.
constexpr qint64 kMaxCells = 5000000;
// Uncompressed bytes read from any one part of an .xlsx. Declared sizes are
// never trusted: reading stops at this cap (zip bombs).
constexpr qint64 kMaxPartBytes = 128LL * 1024 * 1024;
} // namespace WorkbookLimits

// One cell as read. Dates come from the cell's number format (.xlsx) or from
// FreeXL's date cells (.xls).
struct CellValue
{
    enum class Kind : quint8 { Empty, Text, Number, DateTime, Boolean };
    Kind kind = Kind::Empty;
    double number = 0; // Number; Boolean as 0 or 1
    QString text;      // Text
    QDateTime dateTime;

    bool isEmpty() const { return kind == Kind::Empty; }
    // The value as the import takes it: QString, double, QDateTime or bool;
    // an empty cell is a null QVariant.
    QVariant toVariant() const;
    // The value as text: numbers without ".0" for whole numbers and without
    // exponent for whole numbers below 1e21, dates "yyyy-MM-dd" or
    // "yyyy-MM-dd hh:mm:ss", booleans "TRUE"/"FALSE".
    QString toText() const;

    static CellValue fromText(const QString &text);
    static CellValue fromNumber(double value);
    static CellValue fromDateTime(const QDateTime &value);
    static CellValue fromBool(bool value);
};

// A number written as text the way a text column shows it.
QString workbookNumberText(double value);
// A cell's name as the sheet shows it: row and column 0-based, "A1".
QString workbookCellName(int row, int column);
// Appends text to a cell's text up to WorkbookLimits::kMaxCellChars; true
// when some of it had to be left out.
bool appendCappedCellText(QString &out, QStringView text);

// Excel's date serial number as a date-time: the 1900 system (serial 1 is
// 1900-01-01; Excel's fictitious 1900-02-29, serial 60, becomes 1900-02-28)
// or the 1904 system (serial 0 is 1904-01-01). Invalid for a negative serial
// or one past 9999-12-31.
QDateTime excelSerialToDateTime(double serial, bool date1904);

// True when an Excel number format shows a date or a time: the built-in ids
// 14–22, 27–36, 45–47 and 50–58 (the latter two groups are the Chinese date
// formats), or a format code with y, m, d, h or s outside quotes, brackets
// and escapes.
bool isDateNumberFormat(int numFmtId, const QString &formatCode);

// A cell as a reader finds it, 0-based row and column of the sheet.
struct SheetCell
{
    int row = 0;
    int column = 0;
    CellValue value;
};

// One sheet as a table.
struct SheetTable
{
    enum class ColumnType { Text, Number, DateTime };

    QStringList columns;     // from the first row; an empty heading is "F<n>"
    QList<ColumnType> types; // per column
    // Each record holds exactly columns.size() cells. In a Text column every
    // non-empty cell is Text; in a Number column Number; in a DateTime
    // column DateTime.
    std::vector<std::vector<CellValue>> records;
    // Remarks for the import's report (cut texts), one line each.
    QStringList notes;

    int rowCount() const { return int(records.size()); }
    int columnCount() const { return int(columns.size()); }
    const CellValue &cell(int row, int column) const { return records[size_t(row)][size_t(column)]; }
    // Column by name, letter case ignored; -1 when there is none.
    int columnIndex(const QString &name) const;
    void clear();
};

class Workbook
{
public:
    virtual ~Workbook();

    // Opens the workbook at path, .xls or .xlsx by content. nullptr with a
    // message in *error when it is not a workbook, is encrypted or damaged.
    static std::unique_ptr<Workbook> open(const QString &path, QString *error);

    // The sheet names, each followed by "$" ("拍品表$"), in workbook order.
    virtual QStringList sheetNames() const = 0;
    // Reads the sheet (name with or without the "$") into *out. On failure
    // *out is left empty and *error says why; nothing of the sheet is kept.
    bool readSheet(const QString &name, SheetTable *out, QString *error);

    // .xls workbooks are read by the helper program quillon-xlsread, looked
    // for at this path when one is set, else at $QUILLON_XLSREAD, else next
    // to the running program. An empty path returns to that order.
    static void setXlsReaderPath(const QString &path);

    // The messages, so that callers and tests compare the same texts.
    static QString notWorkbookText();  // "不是Excel工作簿"
    static QString encryptedText();    // "工作簿已加密，无法读取"
    static QString damagedText(const QString &detail); // "工作簿已损坏：…"
    static QString tooLargeText(const QString &detail); // "工作表过大：…"

protected:
    Workbook() = default;
    // Reads the non-empty cells of a sheet (index into sheetNames()), at
    // most WorkbookLimits::kMaxCells of them. Cut texts go to *notes.
    virtual bool readCells(int sheet, std::vector<SheetCell> *cells, QStringList *notes, QString *error) = 0;
};

// Turns the non-empty cells of a sheet into the table (headings, records,
// column types). False with *error when the table would exceed
// WorkbookLimits::kMaxCells.
bool buildSheetTable(std::vector<SheetCell> cells, SheetTable *out, QString *error);
