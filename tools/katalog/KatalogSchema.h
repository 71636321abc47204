// The `tables` and `schema` commands of stelvarn-katalog: the tables of a
// catalogue, and a table's columns with the types the program reads them as,
// as mdb-tables and mdb-schema or the sqlite3 shell's .tables and .schema
// show them.
#pragma once

#include <QString>
#include <QTextStream>

namespace engine {
class Database;
}

namespace katalog {

/// One table name a line, in the catalogue's order.
void WriteTables(const engine::Database& db, QTextStream& out);

/// For `table` (every table when empty): its name and row count, then one
/// line a column, "<TAB>name<TAB>type" with the German type name
/// ("Text", "Zahl (Double)", "Ja/Nein", ...). With `sql` the CREATE TABLE
/// statements of the SQLite export instead. False when there is no table of
/// that name.
bool WriteSchema(const engine::Database& db, const QString& table, bool sql, QTextStream& out);

} // namespace katalog
