/*
 * Copies an opened catalogue into a target. A layout of tables, columns and indexes is derived
 * from the database first; then the tables pass through the target one by one with their rows, and
 * the indexes and the closing call follow. Exceptions aren't caught here, so a failing read or
 * target ends the export at once.
 */
#include "tools/katalog/CatalogueExport.h"

#include "catalogue/engine/Database.h"

#include <QHash>

namespace katalog {

bool IsTextType(engine::ColumnType type) {
    using engine::ColumnType;
    return type == ColumnType::Text || type == ColumnType::Memo || type == ColumnType::Guid ||
           type == ColumnType::Any;
}

ExportLayout DescribeExport(const engine::Database& db) {
    ExportLayout layout;
    for (const engine::TableInfo& table : db.tables()) {
        ExportTable exported{table.name, {}};
        for (const engine::ColumnInfo& column : table.columns) {
            exported.columns.push_back(ExportColumn{column.name, column.type});
        }
        layout.tables.push_back(std::move(exported));
    }
    QHash<QString, int> perTable;
    for (const engine::IndexInfo& index : db.indexes()) {
        // A table's counter starts at 0 and is raised before use, so the indexes of a table T
        // become stelvarn_T_1, stelvarn_T_2.
        const int n = ++perTable[index.table];
        layout.indexes.push_back(ExportIndex{
            QStringLiteral("stelvarn_%1_%2").arg(index.table).arg(n), index.table, index.columns});
    }
    return layout;
}

long long ExportCatalogue(const engine::Database& db, ExportTarget& target) {
    const ExportLayout layout = DescribeExport(db);
    long long rows = 0;
    for (size_t i = 0; i < layout.tables.size(); ++i) {
        // DescribeExport keeps the order of db.tables(), so index i means the same table in both
        // lists.
        const ExportTable& table = layout.tables[i];
        // One table's rows at a time, so that a large catalogue is never
        // held twice.
        const engine::QueryResult result = db.ReadTable(db.tables()[i]);
        target.CreateTable(table);
        for (const std::vector<Variant>& row : result.rows) {
            target.InsertRow(table, row);
            ++rows;
        }
        target.EndTable(table);
    }
    for (const ExportIndex& index : layout.indexes) {
        target.CreateIndex(index);
    }
    target.Finish();
    return rows;
}

} // namespace katalog
