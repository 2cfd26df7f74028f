#pragma once

#include "exchange/Workbook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// Creating the lots of an announcement from a sheet: the operator maps sheet
// columns to the lot's key data and to the parameters of a lot type; every
// row becomes a lot with its parameters and the pictures found beside the
// workbook. A lot is written whole or not at all.
namespace LotImport {

// The key data in their fixed order: caption and TRes column.
struct KeyDatum
{
    QString caption;
    QString field;
};
QList<KeyDatum> keyData();
enum KeyIndex {
    Code = 0, Name, Consignor, PriceStyle, MoneyUnit, Qty, Unit, Start, Step, Deposit, Limit, KeyCount
};

// A parameter of the lot type's parameter set.
struct Parameter
{
    QString name;
    int type = 0; // PropertyType: 0 text, 1 number, 2 date
};
// "文本", "数值", "日期".
QString parameterTypeCaption(int type);

// The parameter set used for a lot type: its own first one, else set 1.
int parameterSetFor(TDM &dm, int lotType);
// The properties of a set in their order; false when the read fails.
bool parametersOf(TDM &dm, int setId, QList<Parameter> *out, QString *error = nullptr);

// The sheet column whose name equals the caption, letter case ignored; empty
// when there is none.
QString autoMapped(const SheetTable &sheet, const QString &caption);

// A picture found beside the workbook: its file name and where it lies.
struct Picture
{
    QString name;
    QString path;
};
// Every .jpg (any letter case) in the folder and its subfolders, the folder's
// own first, each folder in natural name order ("A1" before "A1-2" before
// "A1-10"). A name found twice is listed once, as first found.
QList<Picture> picturesIn(const QString &folder);
// True when the picture's name is the lot code followed by the end of the
// name, its extension or a separator ("-", "_", " ", "(", "（", "#", "."),
// letter case ignored: "A1.jpg" and "A1-2.JPG" belong to A1, "A10.jpg" does not.
bool pictureBelongsTo(const QString &pictureName, const QString &lotCode);

// What the operator chose in the window.
struct Options
{
    int pubId = -1;
    int lotType = -1;
    int bidTemplate = -1;
    int dealTemplate = -1;
    int noSaleTemplate = -1;
    QStringList keyColumns;                      // per key datum, the mapped sheet column (KeyCount entries)
    QList<QPair<QString, QString>> parameters;   // parameter name, mapped sheet column (may be empty)
    QList<Picture> pictures;
    QString pictureFolder;                       // where copies go, ending in '/' (DB/FJImage/)
    QDateTime stamp;                             // the batch stamp; now when invalid
};

// The checks before an import, in order; empty when it may start.
// sheetOpen: a sheet has been read.
QString checkBeforeImport(bool sheetOpen, const Options &options);

// "第n个关键数据 <caption> 没有指定对应列！" + line break + "关键数据必须指定对应列，即便是空列或0数值列！"
QString keyNotMappedText(int index);

struct Report
{
    QStringList lines;      // one per skipped row, for tmp.txt
    int imported = 0;       // lots written
    int pictures = 0;       // pictures attached
    bool cancelled = false; // the operator stopped it
    QString error;          // the database failure that stopped it; empty when none
    int stoppedAtRow = -1;  // the sheet row (1-based, as the operator counts data rows) it stopped at
};

// Called before each row with the rows done and the total; false stops the
// import after the lots written so far.
using Progress = std::function<bool(int done, int total)>;

// Imports every row of the sheet. Rows whose code exists already (in any
// announcement), rows without a code and rows whose money or quantity cell is
// not a number are skipped and reported; every row uses up a sale-order
// number. A database failure stops the import at that row; lots written
// before it stay.
Report importLots(TDM &dm, const SheetTable &sheet, const Options &options, const Progress &progress = {});

} // namespace LotImport
