// What the fuzz targets of catalogue files share: the open as the program
// opens a catalogue, and the property that every table of an opened
// catalogue reads to its end. Header only, beside FuzzSupport.h.
#pragma once

#include "catalogue/engine/Database.h"
#include "catalogue/engine/TableLoader.h"

#include "fuzz/FuzzSupport.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace fuzzsupport {

/// Opens the catalogue at `path` (no password) and reads every table; a table
/// that gives other than its row count ends the run. Throws DatabaseError as
/// the open does.
inline std::shared_ptr<engine::Database> OpenAndReadEveryTable(const QString& path) {
    auto db = engine::Database::Open(path, std::nullopt);
    for (const engine::TableInfo& table : db->tables()) {
        const auto result =
            db->Query(QStringLiteral("SELECT * FROM ") + engine::QuoteIdentifier(table.name));
        if (static_cast<int64_t>(result.rows.size()) != table.rowCount) {
            Broken("jede Tabelle liest sich mit ihrer Zeilenzahl", table.name);
        }
    }
    return db;
}

} // namespace fuzzsupport
