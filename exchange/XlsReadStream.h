#pragma once

#include "exchange/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// What quillon-xlsread writes on its standard output and the .xls reader of
// Workbook takes apart. FreeXL runs in that child process only, so a file
// that crashes FreeXL costs the import and not the operator's session.
//
// The stream, all integers little-endian:
//
//   stream   := "QXLR" u8 version(=1) u8 what body "END."
//   what 0   failure: u8 status (1 not a workbook, 2 encrypted, 3 damaged,
//            4 too large) string detail (at most kMaxDetailChars)
//   what 1   sheet names: u32 count (at most kMaxSheets), count × string
//            (each 0..kMaxNameChars)
//   what 2   cells of one sheet: u32 count (at most kMaxCells), count × cell,
//            then u32 cut (at most count), cut × (u32 row, u32 column) of the
//            cells whose text was cut to kMaxCellChars, in reading order
//   cell     := u32 row (< kMaxRows) u32 column (< kMaxColumns) u8 kind value
//            kind 1 text:     string (1..kMaxCellChars)
//            kind 2 number:   f64, finite
//            kind 3 datetime: i64 Julian day, u32 milliseconds of the day
//            kind 4 boolean:  u8 0 or 1
//   string   := u32 length in UTF-16 units, then the units
//
// Nothing may follow "END.". The reader checks every count, length and
// value against these bounds before it allocates anything for it; a stream
// that breaks any of them is garbled.
namespace XlsRead {

enum class Status : quint8 { Ok = 0, NotWorkbook = 1, Encrypted = 2, Damaged = 3, TooLarge = 4, Garbled = 255 };

// What went wrong: reported by the child (NotWorkbook…TooLarge, with a
// detail for the last two), or Garbled when its stream is not well formed.
struct Failure
{
    Status status = Status::Ok;
    QString detail;
    bool ok() const { return status == Status::Ok; }
};

struct CellPos
{
    int row = 0;
    int column = 0;
};

constexpr int kMaxSheets = 65536;
constexpr int kMaxNameChars = 255; // BIFF8 keeps a sheet name in at most 255 characters
constexpr int kMaxDetailChars = 1000;
// The most a cell stream may take. The cell limits alone would allow
// hundreds of gigabytes (five million cells of 32,767 characters); a sheet
// whose stream passes this is refused as too large on both sides.
constexpr qint64 kMaxStreamBytes = 512LL * 1024 * 1024;
// The most a names or failure stream can take, given the bounds above.
constexpr qint64 kMaxNamesStreamBytes = 16 + 4 + qint64(kMaxSheets) * (4 + 2 * kMaxNameChars);

// Writing (the child). False when the device refuses the bytes.
bool writeFailure(QIODevice *out, const Failure &failure);
bool writeNames(QIODevice *out, const QStringList &names);
// Bytes writeCells would write, so that the child can refuse a sheet before
// it writes anything.
qint64 cellsStreamSize(const std::vector<SheetCell> &cells, const std::vector<CellPos> &cut);
bool writeCells(QIODevice *out, const std::vector<SheetCell> &cells, const std::vector<CellPos> &cut);

// Reading (the program). Any bytes: the names or cells, the failure the
// child reported, or Garbled with a short reason.
Failure readNames(const QByteArray &stream, QStringList *names);
Failure readCells(const QByteArray &stream, std::vector<SheetCell> *cells, std::vector<CellPos> *cut);

} // namespace XlsRead
