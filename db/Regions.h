#pragma once

#include <QSqlDatabase>
#include <QString>

// The region lists every new database ships with: the province-level
// divisions of China (TCustprovince) and their prefecture-level divisions
// (TCustcity); for the four municipalities their districts and counties.
// Codes follow GB/T 2260 where it gives them; Hong Kong, Macao and Taiwan
// carry only a province code there, so their parts are numbered here within
// that code's range.
namespace Regions {

// Total number of city rows seeded.
int cityCount();

// Writes both lists into the empty tables of a new database (cities get the
// IDs 1..cityCount()). Runs inside the caller's transaction when there is one.
// Returns false and sets *error on failure.
bool seed(QSqlDatabase &db, QString *error = nullptr);

} // namespace Regions
