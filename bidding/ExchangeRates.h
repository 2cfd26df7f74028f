#pragma once

#include <QString>

#include <optional>

class TDM;

// The exchange rates of the one-row table TWHBL: the yuan paid for 100 units
// of each currency.
namespace ExchangeRates {

struct Rates
{
    double usd = 100, hkd = 100, eur = 100;
};

// What the desk works with: the stored rates, a rate of 0 or a missing row
// taken as 100 (one unit of the currency per yuan). A failing query leaves
// rates as they were and returns false.
bool ReadyWHBL(TDM &dm, Rates &rates);

// The row as stored, for the rate dialog: nullopt and *error when it cannot
// be read; present is false when the table has no row.
struct Stored
{
    bool present = false;
    double usd = 0, hkd = 0, eur = 0;
};
std::optional<Stored> readStored(TDM &dm, QString *error = nullptr);
// Writes the three rates into the first row, appending it when the table is
// empty; false and *error on failure.
bool saveStored(TDM &dm, double usd, double hkd, double eur, QString *error = nullptr);

// An amount converted to the currency of a rate: amount / rate × 100 (yuan
// to units, or 万元 to 万 units).
inline double toForeign(double amount, double rate) { return amount / rate * 100; }

// Messages.
QString msgReadFailed(); // "读取数据库发生错误！"
QString msgSaveFailed(); // "保存数据发生错误！"

} // namespace ExchangeRates

using ExchangeRates::ReadyWHBL;
using Rates = ExchangeRates::Rates;
