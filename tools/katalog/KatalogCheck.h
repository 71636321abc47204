// KatalogCheck: checks that a catalogue holds what the program needs, for
// the keepers of the catalogue (stelvarn-katalog check).
//
// Each finding names the table, the row (the stock type's key, a record's ID,
// a property's name, a bend record's BlechID or a setting's name) and the
// column concerned, and says in German what is wrong. What is checked:
// required tables and columns; per stock type AWCount 1 to 5, the AW, Dim and
// Default columns it needs, the default record, each level's T or Z column
// used the same way by all the type's records, the values the program reads
// as numbers present, SORT naming existing columns; the property definitions
// with STELVARN = TRUE (data type, unique name, a column of that name in
// STELVARN); BlechID unique; this program's settings "Abmass" and
// "Blechstärke", the latter naming a drop-down level of the type "Blech".
// A hint, which does not count as a finding: a length dimension (DIM n) of
// 1 or more, since lengths are written in metres and such a value is most
// likely in millimetres.
// Table and column names come from catalogue/CatalogueLayout.h, the same
// description the program's loaders read by.
#pragma once

#include <QString>

#include <vector>

namespace engine {
class Database;
}

namespace katalog {

struct Finding {
    QString table;
    QString row;    ///< e.g. "Schlüssel ROHR", "ID 207"; empty for the whole table
    QString column; ///< empty when no single column is concerned
    QString text;
    /// A hint: something that looks wrong without stopping the program
    /// (a dimension in millimetres, say); it does not count as a finding
    /// for the exit status.
    bool hint = false;

    /// "TABLE, row, Spalte COLUMN: text"; a hint is its text alone.
    QString line() const;
};

/// True when dimension `name` (a type's Dim column) is an angle, held in
/// radians: its name holds "Winkel" (letter case free). Every other
/// dimension is a length, held in metres.
bool IsAngleDimension(const QString& name);

/// All findings for the opened catalogue, hints after them. `settingsTable` is the settings
/// table's name (key Info); empty to look for the one table that has the
/// settings columns MAKRO and BEZEICHNUNG.
std::vector<Finding> CheckCatalogue(const engine::Database& db, const QString& settingsTable);

} // namespace katalog
