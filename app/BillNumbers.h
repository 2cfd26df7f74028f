#pragma once

#include <QDate>
#include <QString>

#include <optional>

class TDM;

// Numbers the program hands out itself: the highest number of the period
// plus one. A unique index on the column keeps two desks from storing the
// same number; the writer that loses takes a fresh number and tries again.
namespace BillNumbers {

// The next number of the form prefix + a sequence of at least `digits`
// digits, among the values of table.column that begin with prefix (table
// and column are program texts). The first of the period is 1. nullopt
// (and *error) when the column cannot be read.
std::optional<QString> nextInSequence(TDM &dm, const QString &table, const QString &column,
                                      const QString &prefix, int digits, QString *error = nullptr);

// Registration number "BM" + yyyyMM + "-" + NNNN for the month of `day`.
std::optional<QString> nextRegistrationNumber(TDM &dm, const QDate &day, QString *error = nullptr);

} // namespace BillNumbers
