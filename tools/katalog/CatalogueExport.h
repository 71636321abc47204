// The export of a catalogue into another database: what is exported, told
// once and independently of the target, and the writer of each target.
//
// An export is the catalogue as the program reads it: every table the engine
// loaded, with its columns and the column types the program reads them as,
// the rows in the file's order, and the indexes the engine builds for the
// catalogue queries. A target (an SQLite file, SQL text, a database server)
// gets the tables one after the other (create, rows, end), then the
// indexes, then Finish; each target turns the column types and values into
// its own forms. So a new target is one class of ExportTarget, and what is
// exported stays the same for all of them.
#pragma once

#include "app/Variant.h"
#include "catalogue/engine/ColumnType.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace engine {
class Database;
}

namespace katalog {

struct ExportColumn {
    QString name;
    engine::ColumnType type = engine::ColumnType::Text;
};

struct ExportTable {
    QString name;
    std::vector<ExportColumn> columns;
};

struct ExportIndex {
    QString name;
    QString table;
    QStringList columns;
};

/// What an export writes, without the rows: the tables in loading order and
/// the indexes.
struct ExportLayout {
    std::vector<ExportTable> tables;
    std::vector<ExportIndex> indexes;
};

/// True for the column types that hold text and compare without regard to
/// letter case (Text, Memo, Guid, and a column without a type).
bool IsTextType(engine::ColumnType type);

/// The layout of the opened catalogue. Index names are the target's own
/// ("stelvarn_<table>_<n>"), so that they stay unique and readable.
ExportLayout DescribeExport(const engine::Database& db);

/// Receives one export. The calls come in this order: for each table
/// CreateTable, InsertRow for each of its rows, EndTable; then CreateIndex
/// for each index; then Finish. A failure throws AppError with a German
/// description; a target that throws leaves nothing half-written where the
/// user asked for the export.
class ExportTarget {
public:
    virtual ~ExportTarget() = default;
    virtual void CreateTable(const ExportTable& table) = 0;
    /// One row, its values as the engine delivers them (Null, Boolean,
    /// Integer/Long/Double, Date, String, an array of bytes).
    virtual void InsertRow(const ExportTable& table, const std::vector<Variant>& row) = 0;
    virtual void EndTable(const ExportTable& table) = 0;
    virtual void CreateIndex(const ExportIndex& index) = 0;
    virtual void Finish() = 0;
};

/// Writes the opened catalogue into `target`; the number of rows written.
/// Throws what the target throws, or DatabaseError when a table cannot be
/// read.
long long ExportCatalogue(const engine::Database& db, ExportTarget& target);

} // namespace katalog
