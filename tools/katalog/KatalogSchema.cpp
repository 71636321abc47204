/*
 * Lists a catalogue's tables and writes their columns, either as tab-divided text or as the CREATE
 * statements of the SQLite export. The opened database supplies names and row counts,
 * DescribeExport the columns and indexes, so both forms match what an export would create.
 */
#include "tools/katalog/KatalogSchema.h"

#include "catalogue/engine/Database.h"
#include "tools/katalog/CatalogueExport.h"
#include "tools/katalog/SqliteExport.h"

namespace katalog {

void WriteTables(const engine::Database& db, QTextStream& out) {
    for (const engine::TableInfo& table : db.tables()) {
        out << table.name << "\n";
    }
    out.flush();
}

bool WriteSchema(const engine::Database& db, const QString& table, bool sql, QTextStream& out) {
    // An unknown name returns false before anything is written, which leaves the message to the
    // caller.
    const engine::TableInfo* only = table.isEmpty() ? nullptr : db.findTable(table);
    if (!table.isEmpty() && only == nullptr) {
        return false;
    }
    const ExportLayout layout = DescribeExport(db);
    for (size_t i = 0; i < layout.tables.size(); ++i) {
        // The two lists are paired by position, so the layout must keep the order of db.tables().
        const engine::TableInfo& info = db.tables()[i];
        // Compares addresses, so findTable must point into the list that tables() returns.
        if (only != nullptr && only != &info) {
            continue;
        }
        const ExportTable& exported = layout.tables[i];
        if (sql) {
            out << SqliteCreateTable(exported) << ";\n";
            for (const ExportIndex& index : layout.indexes) {
                if (index.table == exported.name) {
                    out << SqliteCreateIndex(index) << ";\n";
                }
            }
            continue;
        }
        out << exported.name << "\t"
            << (info.rowCount == 1 ? QStringLiteral("1 Zeile")
                                   : QStringLiteral("%1 Zeilen").arg(info.rowCount))
            << "\n";
        for (const ExportColumn& column : exported.columns) {
            out << "\t" << column.name << "\t" << engine::TypeDisplayName(column.type) << "\n";
        }
    }
    out.flush();
    return true;
}

} // namespace katalog
