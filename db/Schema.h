#pragma once

#include "db/DbConfig.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database schema of both engines: every table with its columns, types and
// defaults, the stored query V_Sale and the one-row tables' first rows.
namespace Schema {

// Marker written into a new SQLite file (PRAGMA application_id) so that a
// foreign SQLite file is not taken for ours.
constexpr int SQLiteApplicationId = 0x51554C4E; // "QULN"
constexpr int SchemaVersion = 1;

// The initial manager password of a new database (README states it).
QString initialManagerPassword();

// All table names, in creation order.
QStringList tableNames();

// Creates every table, the view and the seed rows on an open, empty database,
// in one transaction. Returns false and sets *error on failure.
bool create(QSqlDatabase &db, QString *error = nullptr);

// Makes sure the database the configuration names holds our schema: a missing
// SQLite file is created, an empty PostgreSQL database (or schema) gets the
// tables. An existing database of ours is left untouched. *created tells
// whether anything was created.
bool ensureDatabase(const DbConfig &config, bool *created, QString *error);

// Adds what later versions of the program added (tables, indexes) to a
// database of ours that lacks it. Existing rows are never touched. False
// and *error when a piece could not be added; what could be added stays.
bool upgrade(QSqlDatabase &db, QString *error = nullptr);

// True when the open database carries our schema (the marker for SQLite and
// the core tables for both engines).
bool looksLikeOurs(QSqlDatabase &db, QString *why = nullptr);

} // namespace Schema
