// ImageSchema: whether a database image holds only what the loader builds,
// checked before a cache image is adopted. The image's hash proves only that
// the file is whole, not who wrote it: one with a view in a table's place, a
// trigger, another column or an index over an expression could make every
// query of the catalogue run without end or name another table.
#pragma once

#include <QString>

struct sqlite3;

namespace engine {

/// True when every object of the open database `db` is a table or an index
/// as the loader creates them (CREATE TABLE as CreateTableSql builds it,
/// CREATE INDEX "stelvarn_index_N" over plain columns) or SQLite's statistics
/// table; false for anything else (a view, a trigger, another statement
/// text), with the reason in `why` when given.
bool HasLoaderSchema(sqlite3* db, QString* why = nullptr);

} // namespace engine
