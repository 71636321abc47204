// Reads the tables of an SQLite catalogue file into the engine's in-memory
// database. The file is attached read-only (mode=ro) and detached again when
// its tables are copied, each with one INSERT ... SELECT; the copy keeps each column's
// declared type as its Jet type (see ColumnType.h), stores Yes/No values as
// -1 and 0 and dates as day counts since 30.12.1899 (a date written as text,
// "2021-03-15 00:00:00", is converted; a text that is no date stays text).
// Views and indexes of the file are not copied; the engine makes its own.
#pragma once

#include "catalogue/engine/TableLoader.h"

#include <QString>

#include <vector>

struct sqlite3;

namespace engine {

/// Copies every table of the SQLite file at `path` into `target` (an empty
/// writable database with the Jet text rules installed, opened with URI
/// file names and no open transaction); the tables copied, in loading order.
/// Throws DatabaseError when the file cannot be opened (locked, damaged, no
/// SQLite database) or a table cannot be read.
std::vector<TableInfo> LoadSqliteFile(const QString& path, sqlite3* target);

/// Reads "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and a fraction
/// ("T" instead of the blank too), into a day count since 30.12.1899.
bool ParseIsoDate(const char* text, int bytes, double& serial);

} // namespace engine
