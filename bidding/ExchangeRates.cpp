/*
 * Reads and writes the exchange rates of the one-row table TWHBL through TDM. readStored fetches
 * the first row by ID. ReadyWHBL turns that row into the rates the desk uses. saveStored writes to
 * that same first row, or inserts one, inside a DbTransaction.
 */
#include "bidding/ExchangeRates.h"

#include "app/TDM.h"

#include <QSqlRecord>

namespace ExchangeRates {

QString msgReadFailed() { return QStringLiteral("读取数据库发生错误！"); }
QString msgSaveFailed() { return QStringLiteral("保存数据发生错误！"); }

namespace {

// The table holds one row; the first by ID is the one read and written.
std::optional<QSqlQuery> firstRow(TDM &dm, QString *error)
{
    return dm.select(QStringLiteral("select * from TWHBL order by ID"), {}, error);
}

} // namespace

bool ReadyWHBL(TDM &dm, Rates &rates)
{
    const auto stored = readStored(dm);
    if (!stored)
        return false;
    // A stored 0 becomes 100. When the table has no row, readStored leaves all three at 0, so
    // every rate becomes 100; a stored 690 stays 690.
    auto orHundred = [](double v) { return v == 0 ? 100.0 : v; };
    rates.usd = orHundred(stored->usd);
    rates.hkd = orHundred(stored->hkd);
    rates.eur = orHundred(stored->eur);
    return true;
}

std::optional<Stored> readStored(TDM &dm, QString *error)
{
    auto q = firstRow(dm, error);
    if (!q)
        return std::nullopt;
    Stored s;
    // Only the first row by ID is read; with no row, present stays false and the three rates stay
    // 0.
    if (q->next()) {
        const QSqlRecord r = q->record();
        s.present = true;
        s.usd = r.value(QStringLiteral("USD")).toDouble();
        s.hkd = r.value(QStringLiteral("HKD")).toDouble();
        s.eur = r.value(QStringLiteral("EUR")).toDouble();
    }
    return s;
}

bool saveStored(TDM &dm, double usd, double hkd, double eur, QString *error)
{
    const TDM::Values values{{QStringLiteral("USD"), usd}, {QStringLiteral("HKD"), hkd}, {QStringLiteral("EUR"), eur}};
    // The ID lookup and the write share this transaction, and the method returns true only after a
    // successful commit.
    DbTransaction tx(dm);
    auto q = dm.select(QStringLiteral("select ID from TWHBL order by ID"), {}, error);
    if (!q)
        return false;
    // The row with the lowest ID is updated, the same row readStored reads; an empty table gets a
    // new row instead.
    if (q->next()) {
        if (!dm.update(QStringLiteral("TWHBL"), q->value(0).toInt(), values, error))
            return false;
    } else if (dm.insert(QStringLiteral("TWHBL"), values, error) < 0) {
        return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = dm.lastError();
        return false;
    }
    return true;
}

} // namespace ExchangeRates
