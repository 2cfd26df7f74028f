#pragma once

#include "exchange/Workbook.h"

#include <QString>
#include <QStringList>

class TDM;

// Reading consignors, bidders, registrations and paddles from a sheet into
// the database. Every row is written in a transaction of its own, with
// everything it creates (a bidder with its contact, a registration with its
// new bidder and paddle), so a row that fails leaves nothing behind and the
// rows before it stay imported.
namespace PartyImport {

enum class Kind { Consignors, Bidders };

// "委托人$" / "竞买人$" / "报名表$".
QString sheetName(Kind kind);
QString registrationSheetName();

// The headings the sheet must have, in the order they are checked.
QStringList requiredHeadings(Kind kind);
QStringList registrationHeadings();

// Empty when every heading is a column of the sheet (exact match); else
// "没有找到关键字段：" + heading + line break + heading for the first missing one.
QString missingHeading(const SheetTable &sheet, const QStringList &required);

// "读取数据表 [委托人] 发生错误，请确认选择的文件是根据我方提供的模板编辑的！"
// (with [竞买人] or [报名表]), a line break and the error text.
QString sheetFailedText(const QString &sheetWithoutDollar, const QString &error);

struct Report
{
    QStringList lines;     // one per skipped or refused row, for tmp.txt
    int imported = 0;      // rows written
    QString error;         // the database read that failed and stopped the import; empty when none
    int stoppedAtRow = -1; // the sheet row (1-based) it stopped at
};

// "读取数据库发生错误，导入在第n行停止，此前的 m 条数据已经导入。" + line break + error.
QString stoppedText(const Report &report);

// A lookup that decides whether a row is written (is the name, the
// registration, the paddle, the number there already?) and cannot be read
// stops the import at that row with Report::error: a failed read is never
// taken for "not there". A row that cannot be written is reported and the
// next row is tried.

// Consignors or bidders: a row whose name belongs to any party already is
// skipped and reported; a bidder gets its contact row as well.
Report importParties(TDM &dm, const SheetTable &sheet, Kind kind);

// The check before a registration import: every announcement number must
// exist. Empty when the sheet may be imported; otherwise the report, ending
// with "请将数据文件重新整理后再导入！".
QStringList validateRegistrations(TDM &dm, const SheetTable &sheet);

// Registrations: the bidder and the paddle are created when missing; a
// registration of the same bidder for the announcement, a paddle cell that
// is not a paddle number, a paddle already held in the announcement, a
// number already used or a deposit that is not a number is reported and the
// row skipped.
Report importRegistrations(TDM &dm, const SheetTable &sheet);

// Paddles from the mapped column: numbers already stored and rows that are
// no paddle number are passed over silently.
Report importPaddles(TDM &dm, const SheetTable &sheet, int column);

// Writes the report lines to tmp.txt in the installation folder and returns
// its path (empty when it cannot be written).
QString writeReportFile(const QStringList &lines);

// "数据导入完成！"
QString doneText();

} // namespace PartyImport
