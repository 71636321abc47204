// Reads the tables of an SQLite catalogue file into the engine's in-memory
// database. The file is opened read-only (SQLITE_OPEN_READONLY, query_only)
// and closed again when its tables are copied; the copy keeps each column's
// declared type as its Jet type (see ColumnType.h), stores Yes/No values as
// -1 and 0 and dates as day counts since 30.12.1899 (a date written as text,
// "2021-03-15 00:00:00", is converted; a text that is no date stays text).
// Views and indexes of the file are not copied; the engine makes its own.
#pragma once

#include <QString>

namespace engine {

class TableLoader;

/// Copies every table of the SQLite file at `path` through `loader`. Throws
/// DatabaseError when the file cannot be opened (locked, damaged, no SQLite
/// database) or a table cannot be read.
void LoadSqliteFile(const QString& path, TableLoader& loader);

/// Reads "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and a fraction
/// ("T" instead of the blank too), into a day count since 30.12.1899.
bool ParseIsoDate(const char* text, int bytes, double& serial);

} // namespace engine
