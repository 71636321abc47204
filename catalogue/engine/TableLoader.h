// TableLoader: fills the engine's in-memory SQLite database with the tables of
// a catalogue file. The file readers (Jet through libmdb, SQLite files) hand it
// one table at a time and one row at a time; it creates each table with the
// Jet column types (text columns, and columns without a type, with the
// JETTEXT collation) and inserts the rows in one transaction.
//
// SQLite matches table and column names without regard to case for ASCII
// letters only. So that "SCHLÜSSEL" finds a column stored as "Schlüssel" in
// every table, a name with letters beyond ASCII is stored in the spelling it
// was first loaded with, whatever table it comes from; JetSql then needs only
// one spelling per name.
//
// Values are given in the engine's storage form (see ColumnType.h): integers,
// doubles (dates as day counts), UTF-8 text, blobs. Failures throw
// DatabaseError naming the table.
#pragma once

#include "catalogue/engine/ColumnType.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct ColumnInfo {
    QString name;
    ColumnType type = ColumnType::Text;
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    int64_t rowCount = 0;
    /// The column that is the table's integer primary key (its rowid), or
    /// -1; set by a load only (see TableLoader::beginTable).
    int integerKey = -1;
};

class TableLoader {
public:
    /// Starts a transaction on `db`, which must be an empty writable database
    /// with the Jet text rules installed. `source` is the catalogue file the
    /// tables come from; its errors name it.
    TableLoader(sqlite3* db, const QString& source);
    ~TableLoader();
    TableLoader(const TableLoader&) = delete;
    TableLoader& operator=(const TableLoader&) = delete;

    /// Creates the table. Column names must be unique within it (letter case
    /// free); a table whose name is taken already is refused. A name with
    /// letters beyond ASCII that was loaded before in another spelling is
    /// stored in that first spelling.
    void beginTable(const QString& name, const std::vector<ColumnInfo>& columns);

    /// As beginTable, with column `integerKey` (a whole-number column) as
    /// the table's integer primary key: the table is then kept in the order
    /// of that column, and a row is found by it without an index of its own.
    /// That keeps every value and the rows' order only while the rows come
    /// with whole numbers there, each greater than the one before; keyHeld
    /// tells afterwards, and once it is false the rows are no longer stored
    /// (the caller drops the table and loads it again without the key).
    void beginTable(const QString& name, const std::vector<ColumnInfo>& columns, int integerKey);

    /// The first and last value of the integer key of the table begun last,
    /// and whether it held so far (see beginTable).
    struct KeyRange {
        bool held = true;
        bool any = false;
        int64_t first = 0;
        int64_t last = 0;
    };
    KeyRange keyRange() const { return key_; }
    bool keyHeld() const { return key_.held; }

    /// Removes the table begun last, rows and all, so that it can be begun
    /// again.
    void dropTable();

    // Values of the current row by column position from 0; every column must
    // be set for every row.
    void setNull(int column);
    void setInteger(int column, int64_t value);
    void setDouble(int column, double value);
    void setText(int column, const char* utf8, int bytes);
    /// As setText, without a copy: the bytes must stay as they are until
    /// endRow.
    void setTextNoCopy(int column, const char* utf8, int bytes);
    void setBlob(int column, const void* data, int bytes);

    /// Creates the table as beginTable does (throwing as it does) and fills it
    /// in one statement: "INSERT INTO <table> " + `select`, a SELECT that
    /// yields the columns in their order and storage form (from an attached
    /// database, say). The SQLite result code of that statement.
    int copyTable(const QString& name, const std::vector<ColumnInfo>& columns,
                  const QString& select);

    /// Appends to the table begun last the rows of the table of the same name
    /// in the SQLite database at `uri` (a memdb database of this process),
    /// which another TableLoader filled with the same columns. The rows are
    /// copied as stored, without being decoded again; they keep their order
    /// after the rows already there.
    void appendRowsFrom(const QByteArray& uri);
    /// The same for a table with an integer key, whose rows in `uri` had the
    /// key values `range`: they are appended only while the key holds.
    void appendRowsFrom(const QByteArray& uri, const KeyRange& range);

    /// Inserts the current row and starts the next.
    void endRow();
    void endTable();

    /// Commits the transaction; the tables loaded, in loading order.
    std::vector<TableInfo> finish();

private:
    void create(const QString& name, const std::vector<ColumnInfo>& columns, int integerKey = -1);
    [[noreturn]] void fail(const QString& what) const;
    void check(int rc, const char* what) const;
    QString storedSpelling(const QString& name);

    sqlite3* db_;
    QString source_;
    sqlite3_stmt* insert_ = nullptr;
    std::vector<TableInfo> tables_;
    QHash<QString, QString> spellings_; // case-folded name -> first spelling
    bool open_ = false;
    bool finished_ = false;
    int keyColumn_ = -1;   // the current table's integer key, or -1
    bool keySet_ = false;  // the current row has a whole number there
    int64_t keyValue_ = 0; // ... and this one
    KeyRange key_;
};

/// An SQL identifier in double quotes.
QString QuoteIdentifier(const QString& name);

/// The CREATE TABLE statement the loader runs for a table (`integerKey` the
/// column that is the row's integer key, or -1); also what an adopted cache
/// image must hold.
QString CreateTableSql(const QString& name, const std::vector<ColumnInfo>& columns, int integerKey);

/// Creates the indexes that the catalogue queries need on the loaded tables,
/// and the statistics (sqlite_stat1) that let a DISTINCT over an index skip
/// from one value to the next. The sort runs on helper threads with its
/// temporary files in a memory-backed folder (see MemoryTempFolder); the
/// connection's temporary storage is in memory again afterwards. Throws
/// EngineError.
void CreateCatalogueIndexes(sqlite3* db, const std::vector<TableInfo>& tables);

/// The memory-backed (tmpfs) folder that SQLite's temporary files go to,
/// chosen on the first call from $XDG_RUNTIME_DIR, /run/user/<uid> and
/// /dev/shm; null when there is none, and the index sort then stays in
/// memory on one thread. Sets sqlite3_temp_directory, so the first call
/// comes before the process opens its first connection.
const char* MemoryTempFolder();

/// The tables of a database loaded by a TableLoader, read back from its
/// schema (names, declared Jet types, row counts), in loading order; SQLite's
/// own tables (the statistics) are left out.
std::vector<TableInfo> ReadTableInfo(sqlite3* db);

} // namespace engine
