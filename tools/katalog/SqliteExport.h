// The SQLite targets of an export: an SQLite file, and the same as SQL text
// (for `sqlite3 FILE < katalog.sql`).
//
// The file has the form an SQLite catalogue of the program has: each column
// declared with the type name the program reads back as the same type
// (BOOLEAN, SMALLINT, INTEGER, DOUBLE, DATETIME, TEXT, LONGTEXT, ...), text
// columns with COLLATE NOCASE, so that a keeper's queries in the sqlite3
// shell or any SQLite editor ignore letter case as the program does (SQLite's
// NOCASE folds only the letters A to Z; the program itself compares umlauts
// without regard to case too), Yes/No as 1 and 0, dates as ISO texts
// ("2021-03-15 00:00:00"), and the indexes of the catalogue queries.
#pragma once

#include "tools/katalog/CatalogueExport.h"

#include <QString>
#include <QTextStream>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace katalog {

/// "CREATE TABLE ..." of a table in SQLite's dialect, without the semicolon.
QString SqliteCreateTable(const ExportTable& table);

/// "CREATE INDEX ..." of an index in SQLite's dialect, without the semicolon.
QString SqliteCreateIndex(const ExportIndex& index);

/// A value as an SQLite literal: NULL, 1/0 for Yes/No, a number that reads
/// back as the same double, 'text' with quotes doubled, an ISO date text,
/// X'..' for bytes.
QString SqliteLiteral(const Variant& value);

/// Writes the export as SQL text into `out`: one transaction with the
/// tables, their rows as INSERT statements, and the indexes.
class SqlTextTarget : public ExportTarget {
public:
    explicit SqlTextTarget(QTextStream& out);
    void CreateTable(const ExportTable& table) override;
    void InsertRow(const ExportTable& table, const std::vector<Variant>& row) override;
    void EndTable(const ExportTable& table) override;
    void CreateIndex(const ExportIndex& index) override;
    void Finish() override;

private:
    QTextStream& out_;
    QString insertHead_;
};

/// Writes the export into a new SQLite file at `path`. The file is built
/// under a temporary name beside it and takes its name only when it is
/// complete, so a failed export leaves nothing behind; an existing file is
/// never overwritten (the constructor throws).
class SqliteFileTarget : public ExportTarget {
public:
    explicit SqliteFileTarget(const QString& path);
    ~SqliteFileTarget() override;
    SqliteFileTarget(const SqliteFileTarget&) = delete;
    SqliteFileTarget& operator=(const SqliteFileTarget&) = delete;

    void CreateTable(const ExportTable& table) override;
    void InsertRow(const ExportTable& table, const std::vector<Variant>& row) override;
    void EndTable(const ExportTable& table) override;
    void CreateIndex(const ExportIndex& index) override;
    void Finish() override;

private:
    void exec(const QString& sql);
    [[noreturn]] void fail(const QString& what) const;

    QString path_;
    QString temporary_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool done_ = false;
};

} // namespace katalog
