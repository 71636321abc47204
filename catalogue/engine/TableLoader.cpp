#include "catalogue/engine/TableLoader.h"

#include "app/Errors.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetText.h"

#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace engine {

QString QuoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

TableLoader::TableLoader(sqlite3* db, const QString& source) : db_(db), source_(source) {
    Q_ASSERT(db_ != nullptr);
    check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
}

TableLoader::~TableLoader() {
    if (insert_ != nullptr) {
        sqlite3_finalize(insert_);
    }
    if (!finished_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void TableLoader::fail(const QString& what) const {
    const QString table = tables_.empty() ? QString() : tables_.back().name;
    throw DatabaseError(
        QStringLiteral("Die Tabelle '%1' der Datenbank '%2' kann nicht geladen werden: %3")
            .arg(table, source_, what),
        EngineSource());
}

void TableLoader::check(int rc, const char* what) const {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(db_)),
                                           QString::fromUtf8(what)));
    }
}

QString TableLoader::storedSpelling(const QString& name) {
    const bool ascii =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        return name;
    }
    const QString key = name.toCaseFolded();
    const auto it = spellings_.constFind(key);
    if (it != spellings_.constEnd()) {
        return *it;
    }
    spellings_.insert(key, name);
    return name;
}

void TableLoader::create(const QString& tableName, const std::vector<ColumnInfo>& tableColumns,
                         int integerKey) {
    if (open_) {
        endTable();
    }
    const QString name = storedSpelling(tableName);
    std::vector<ColumnInfo> columns = tableColumns;
    for (ColumnInfo& column : columns) {
        column.name = storedSpelling(column.name);
    }
    for (const TableInfo& table : tables_) {
        if (table.name.toCaseFolded() == name.toCaseFolded()) {
            tables_.push_back(TableInfo{name, columns, 0, integerKey});
            fail(QStringLiteral("eine Tabelle dieses Namens gibt es schon"));
        }
    }
    tables_.push_back(TableInfo{name, columns, 0, integerKey});
    keyColumn_ = integerKey;
    keySet_ = false;
    key_ = KeyRange();
    if (name.trimmed().isEmpty()) {
        fail(QStringLiteral("die Tabelle hat keinen Namen"));
    }
    if (columns.empty()) {
        fail(QStringLiteral("sie hat keine Spalten"));
    }
    QSet<QString> seen;
    for (const ColumnInfo& column : columns) {
        if (column.name.trimmed().isEmpty()) {
            fail(QStringLiteral("eine Spalte hat keinen Namen"));
        }
        if (seen.contains(column.name.toCaseFolded())) {
            fail(QStringLiteral("die Spalte '%1' kommt mehrfach vor").arg(column.name));
        }
        seen.insert(column.name.toCaseFolded());
    }
    const QString create = CreateTableSql(name, columns, integerKey);
    check(sqlite3_exec(db_, create.toUtf8().constData(), nullptr, nullptr, nullptr),
          "CREATE TABLE");
}

QString CreateTableSql(const QString& name, const std::vector<ColumnInfo>& columns,
                       int integerKey) {
    QString create = QStringLiteral("CREATE TABLE ") + QuoteIdentifier(name) + QStringLiteral(" (");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            create += QStringLiteral(", ");
        }
        create += QuoteIdentifier(columns[i].name);
        const char* declared = DeclaredName(columns[i].type);
        if (*declared != '\0') {
            create += QLatin1Char(' ') + QLatin1String(declared);
        }
        if (static_cast<int>(i) == integerKey) {
            create += QStringLiteral(" PRIMARY KEY");
        }
        // A column without a type may hold text too (only an SQLite file
        // has such columns); its text compares as Jet's does.
        if (columns[i].type == ColumnType::Text || columns[i].type == ColumnType::Memo ||
            columns[i].type == ColumnType::Guid || columns[i].type == ColumnType::Any) {
            create += QStringLiteral(" COLLATE ") + QLatin1String(JetText::CollationName);
        }
    }
    create += QLatin1Char(')');
    return create;
}

void TableLoader::beginTable(const QString& tableName,
                             const std::vector<ColumnInfo>& tableColumns) {
    beginTable(tableName, tableColumns, -1);
}

void TableLoader::beginTable(const QString& tableName, const std::vector<ColumnInfo>& tableColumns,
                             int integerKey) {
    // Only a whole-number column can be the rowid, and its declared type
    // must be INTEGER for that.
    if (integerKey >= 0 &&
        (integerKey >= static_cast<int>(tableColumns.size()) ||
         QLatin1String(DeclaredName(tableColumns[static_cast<size_t>(integerKey)].type)) !=
             QLatin1String("INTEGER"))) {
        integerKey = -1;
    }
    create(tableName, tableColumns, integerKey);
    QString insert = QStringLiteral("INSERT INTO ") + QuoteIdentifier(tables_.back().name) +
                     QStringLiteral(" VALUES (");
    for (size_t i = 0; i < tableColumns.size(); ++i) {
        insert += i > 0 ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    insert += QLatin1Char(')');
    check(sqlite3_prepare_v2(db_, insert.toUtf8().constData(), -1, &insert_, nullptr), "INSERT");
    open_ = true;
}

int TableLoader::copyTable(const QString& name, const std::vector<ColumnInfo>& columns,
                           const QString& select) {
    create(name, columns);
    const QString insert = QStringLiteral("INSERT INTO ") + QuoteIdentifier(tables_.back().name) +
                           QLatin1Char(' ') + select;
    const int rc = sqlite3_exec(db_, insert.toUtf8().constData(), nullptr, nullptr, nullptr);
    tables_.back().rowCount = rc == SQLITE_OK ? sqlite3_changes64(db_) : 0;
    return rc;
}

void TableLoader::appendRowsFrom(const QByteArray& uri, const KeyRange& range) {
    if (keyColumn_ >= 0) {
        if (!range.held || (range.any && key_.any && range.first <= key_.last)) {
            key_.held = false;
        }
        if (!key_.held) {
            return;
        }
        if (range.any) {
            if (!key_.any) {
                key_.first = range.first;
            }
            key_.any = true;
            key_.last = range.last;
        }
    }
    appendRowsFrom(uri);
}

void TableLoader::dropTable() {
    if (tables_.empty()) {
        return;
    }
    if (insert_ != nullptr) {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
    }
    open_ = false;
    const QString sql = QStringLiteral("DROP TABLE ") + QuoteIdentifier(tables_.back().name);
    check(sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr), "DROP TABLE");
    tables_.pop_back();
    keyColumn_ = -1;
    key_ = KeyRange();
}

void TableLoader::appendRowsFrom(const QByteArray& uri) {
    // A database can be attached outside a transaction only; the load's
    // transaction is there for speed alone, so it is split here.
    check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
    sqlite3_stmt* attach = nullptr;
    check(sqlite3_prepare_v2(db_, "ATTACH ?1 AS stelvarn_teil", -1, &attach, nullptr), "ATTACH");
    sqlite3_bind_text(attach, 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
    const int attached = sqlite3_step(attach);
    sqlite3_finalize(attach);
    check(attached, "ATTACH");
    // "SELECT *" from a table of the same columns lets SQLite copy the
    // stored records as they are.
    const QString table = QuoteIdentifier(tables_.back().name);
    const QString insert = QStringLiteral("INSERT INTO main.") + table +
                           QStringLiteral(" SELECT * FROM stelvarn_teil.") + table;
    const int copied = sqlite3_exec(db_, insert.toUtf8().constData(), nullptr, nullptr, nullptr);
    const int64_t rows = sqlite3_changes64(db_);
    const QString error = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_exec(db_, "DETACH stelvarn_teil", nullptr, nullptr, nullptr);
    check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    if (copied != SQLITE_OK) {
        fail(QStringLiteral("%1 (INSERT)").arg(error));
    }
    tables_.back().rowCount += rows;
}

namespace {

/// The parameter of the insert `insert` that takes column `column` (from 0)
/// of the table begun last.
int parameterOf(sqlite3_stmt* insert, int column) {
    Q_ASSERT(insert != nullptr);
    Q_ASSERT(column >= 0 && column < sqlite3_bind_parameter_count(insert));
    return column + 1;
}

} // namespace

void TableLoader::setNull(int column) {
    sqlite3_bind_null(insert_, parameterOf(insert_, column));
}

void TableLoader::setInteger(int column, int64_t value) {
    if (column == keyColumn_) {
        keySet_ = true;
        keyValue_ = value;
    }
    sqlite3_bind_int64(insert_, parameterOf(insert_, column), value);
}

void TableLoader::setDouble(int column, double value) {
    sqlite3_bind_double(insert_, parameterOf(insert_, column), value);
}

void TableLoader::setText(int column, const char* utf8, int bytes) {
    sqlite3_bind_text(insert_, parameterOf(insert_, column), utf8, bytes, SQLITE_TRANSIENT);
}

void TableLoader::setTextNoCopy(int column, const char* utf8, int bytes) {
    sqlite3_bind_text(insert_, parameterOf(insert_, column), utf8, bytes, SQLITE_STATIC);
}

void TableLoader::setBlob(int column, const void* data, int bytes) {
    sqlite3_bind_blob(insert_, parameterOf(insert_, column), data, bytes, SQLITE_TRANSIENT);
}

void TableLoader::endRow() {
    ++tables_.back().rowCount;
    if (keyColumn_ >= 0) {
        // A missing, repeated or smaller key would change a value or the
        // rows' order: from here on the table is only counted.
        if (!keySet_ || (key_.any && keyValue_ <= key_.last)) {
            key_.held = false;
        }
        keySet_ = false;
        if (!key_.held) {
            sqlite3_reset(insert_);
            return;
        }
        if (!key_.any) {
            key_.first = keyValue_;
        }
        key_.any = true;
        key_.last = keyValue_;
    }
    check(sqlite3_step(insert_), "INSERT");
    sqlite3_reset(insert_);
}

void TableLoader::endTable() {
    if (insert_ != nullptr) {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
    }
    open_ = false;
}

std::vector<TableInfo> TableLoader::finish() {
    endTable();
    check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
    finished_ = true;
    return tables_;
}

namespace {

/// The stored spelling of column `name` in `table` (letter case free), or
/// empty.
QString columnOf(const TableInfo& table, const QString& name) {
    for (const ColumnInfo& column : table.columns) {
        if (column.name.compare(name, Qt::CaseInsensitive) == 0 ||
            column.name.toCaseFolded() == name.toCaseFolded()) {
            return column.name;
        }
    }
    return QString();
}

/// The column names that the stock types' SORT values name (a column or a
/// comma-separated list), as loaded in the type table.
QStringList sortColumns(sqlite3* db, const std::vector<TableInfo>& tables) {
    QStringList names;
    for (const TableInfo& table : tables) {
        if (table.name.toCaseFolded() != QStringLiteral("stelvarn_einstellungen")) {
            continue;
        }
        const QString sort = columnOf(table, QStringLiteral("SORT"));
        if (sort.isEmpty()) {
            break;
        }
        const QByteArray sql = (QStringLiteral("SELECT DISTINCT CAST(") + QuoteIdentifier(sort) +
                                QStringLiteral(" AS TEXT) FROM ") + QuoteIdentifier(table.name))
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                if (text == nullptr) {
                    continue;
                }
                for (const QString& part : QString::fromUtf8(text).split(QLatin1Char(','))) {
                    if (!part.trimmed().isEmpty()) {
                        names << part.trimmed();
                    }
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    return names;
}

void createIndex(sqlite3* db, const TableInfo& table, int number, const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns) {
        quoted << QuoteIdentifier(column);
    }
    const QString sql = QStringLiteral("CREATE INDEX \"stelvarn_index_%1\" ON %2 (%3)")
                            .arg(number)
                            .arg(QuoteIdentifier(table.name), quoted.join(QStringLiteral(", ")));
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw EngineError(QStringLiteral("Der Index der Tabelle '%1' kann nicht angelegt werden "
                                         "(%2).")
                              .arg(table.name, QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

/// Lets SQLite's sorter use helper threads for one index build; afterwards
/// temporary storage is in memory again, as the queries expect it. Threads
/// pay off for a wide index of texts; an index led by a whole number sorts
/// faster on one thread.
class IndexBuildSetup {
public:
    explicit IndexBuildSetup(sqlite3* db) : db_(db) {
        // The sorter runs threads only when its runs may go to temporary
        // files; with those in a memory-backed folder nothing reaches a disk.
        if (MemoryTempFolder() == nullptr) {
            return;
        }
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        const QByteArray threads = "PRAGMA threads = " + QByteArray::number(std::min(12U, cores));
        sqlite3_exec(db_, "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, threads.constData(), nullptr, nullptr, nullptr);
        // The sorter hands a run to a thread each time it holds about the
        // page cache's size; smaller runs keep more threads busy.
        sqlite3_stmt* cache = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &cache, nullptr) == SQLITE_OK &&
            sqlite3_step(cache) == SQLITE_ROW) {
            cacheSize_ =
                "PRAGMA cache_size = " + QByteArray::number(sqlite3_column_int64(cache, 0));
        }
        sqlite3_finalize(cache);
        sqlite3_exec(db_, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    }
    ~IndexBuildSetup() {
        if (!cacheSize_.isEmpty()) {
            sqlite3_exec(db_, cacheSize_.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db_, "PRAGMA threads = 0", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    }
    IndexBuildSetup(const IndexBuildSetup&) = delete;
    IndexBuildSetup& operator=(const IndexBuildSetup&) = delete;

private:
    sqlite3* db_;
    QByteArray cacheSize_; // the statement that sets the cache size back
};

} // namespace

const char* MemoryTempFolder() {
    static const char* const folder = []() -> const char* {
        QList<QByteArray> candidates;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty()) {
            candidates << runtime;
        }
        candidates << "/run/user/" + QByteArray::number(::getuid()) << "/dev/shm";
        for (const QByteArray& candidate : candidates) {
            struct statfs fs {};
            if (::statfs(candidate.constData(), &fs) == 0 &&
                static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC &&
                ::access(candidate.constData(), W_OK | X_OK) == 0) {
                sqlite3_temp_directory = sqlite3_mprintf("%s", candidate.constData());
                return sqlite3_temp_directory;
            }
        }
        return nullptr;
    }();
    return folder;
}

namespace {

/// The level columns of `table` in the order the choice queries bind them.
/// The choice cascade takes a level's text column (T1 ... T5) when the
/// type's record has a text there, else its number column (Z1 ... Z5); the
/// types' default records show which. For each level the column that more
/// types use comes first, so that a query binding the levels before its own
/// seeks on all of them: a column between them that the type leaves empty
/// would end the seek there. The columns that fewer types use follow; those
/// that no type uses are left out. Without types or default records every
/// level column is taken, the text levels first.
QStringList levelColumns(sqlite3* db, const std::vector<TableInfo>& tables, const TableInfo& table,
                         const QString& id, const QString& key) {
    QString texts[5];
    QString numbers[5];
    for (int level = 1; level <= 5; ++level) {
        texts[level - 1] = columnOf(table, QStringLiteral("T%1").arg(level));
        numbers[level - 1] = columnOf(table, QStringLiteral("Z%1").arg(level));
    }
    int textVotes[5] = {};
    int numberVotes[5] = {};
    const TableInfo* types = nullptr;
    for (const TableInfo& candidate : tables) {
        if (candidate.name.toCaseFolded() == QStringLiteral("stelvarn_einstellungen")) {
            types = &candidate;
        }
    }
    const QString typeKey =
        types != nullptr ? columnOf(*types, QStringLiteral("SCHLÜSSEL")) : QString();
    const QString typeDefault =
        types != nullptr ? columnOf(*types, QStringLiteral("Default")) : QString();
    // A type's levels beyond its level count are empty and cast no vote.
    const QString typeLevels =
        types != nullptr ? columnOf(*types, QStringLiteral("AWCount")) : QString();
    if (!id.isEmpty() && !typeKey.isEmpty() && !typeDefault.isEmpty()) {
        QStringList hasText;
        for (const QString& text : texts) {
            hasText << (text.isEmpty() ? QStringLiteral("0")
                                       : QStringLiteral("r.") + QuoteIdentifier(text) +
                                             QStringLiteral(" IS NOT NULL"));
        }
        hasText << (typeLevels.isEmpty() ? QStringLiteral("5")
                                         : QStringLiteral("t.") + QuoteIdentifier(typeLevels));
        const QByteArray sql =
            (QStringLiteral("SELECT ") + hasText.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM ") + QuoteIdentifier(types->name) +
             QStringLiteral(" AS t JOIN ") + QuoteIdentifier(table.name) +
             QStringLiteral(" AS r ON r.") + QuoteIdentifier(id) + QStringLiteral(" = t.") +
             QuoteIdentifier(typeDefault) + QStringLiteral(" AND r.") + QuoteIdentifier(key) +
             QStringLiteral(" = t.") + QuoteIdentifier(typeKey))
                .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const int count = sqlite3_column_type(stmt, 5) == SQLITE_NULL
                                      ? 5
                                      : std::clamp(sqlite3_column_int(stmt, 5), 0, 5);
                for (int level = 0; level < count; ++level) {
                    if (sqlite3_column_int(stmt, level) != 0) {
                        ++textVotes[level];
                    } else if (!numbers[level].isEmpty()) {
                        ++numberVotes[level];
                    }
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    // Without a single vote every level column is kept; otherwise a column
    // that no type uses is left out: a narrower index sorts and stores
    // faster, and a query naming such a column still finds its rows.
    bool voted = false;
    for (int level = 0; level < 5; ++level) {
        voted = voted || textVotes[level] > 0 || numberVotes[level] > 0;
    }
    QStringList bound;
    QStringList rest;
    for (int level = 0; level < 5; ++level) {
        const bool numberFirst = numberVotes[level] > textVotes[level];
        const QString& first = numberFirst ? numbers[level] : texts[level];
        const QString& second = numberFirst ? texts[level] : numbers[level];
        const bool firstUsed = !voted || (numberFirst ? numberVotes : textVotes)[level] > 0;
        const bool secondUsed = !voted || (numberFirst ? textVotes : numberVotes)[level] > 0;
        if (first.isEmpty() || !firstUsed) {
            if (!second.isEmpty() && secondUsed) {
                bound << second;
            }
            continue;
        }
        bound << first;
        if (!second.isEmpty() && secondUsed) {
            rest << second;
        }
    }
    return bound + rest;
}

} // namespace

void CreateCatalogueIndexes(sqlite3* db, const std::vector<TableInfo>& tables) {
    // Every catalogue query filters on the type key. The record query adds
    // the ID: one index on ID and key finds a record at once (the ID first,
    // since whole numbers sort far faster than texts by Jet's rules). The choice
    // queries add the status and the values of the earlier levels and read a
    // level's column and the type's sort columns: an index holding key,
    // status, every level column and every sort column answers them from the
    // index alone, without a look into the table. The level columns come in
    // the order the types bind them (see levelColumns), so that each bound
    // level next to the ones before narrows the index range.
    const QStringList sorts = sortColumns(db, tables);
    int n = 0;
    for (const TableInfo& table : tables) {
        const QString key = columnOf(table, QStringLiteral("SCHLÜSSEL"));
        if (key.isEmpty() || table.rowCount < 2) {
            continue;
        }
        const QString id = columnOf(table, QStringLiteral("ID"));
        // An ID that is the table's integer key finds its record without an
        // index.
        const bool idIsKey = !id.isEmpty() && table.integerKey >= 0 &&
                             table.columns[static_cast<size_t>(table.integerKey)].name == id;
        if (!idIsKey) {
            createIndex(db, table, ++n, id.isEmpty() ? QStringList{key} : QStringList{id, key});
        }

        const QString status = columnOf(table, QStringLiteral("STATUS"));
        const QStringList levels = levelColumns(db, tables, table, id, key);
        if (status.isEmpty() || levels.isEmpty()) {
            continue;
        }
        QStringList covering = QStringList{key, status} + levels;
        for (const QString& sort : sorts) {
            const QString column = columnOf(table, sort);
            if (!column.isEmpty() && !covering.contains(column)) {
                covering << column;
            }
        }
        const IndexBuildSetup setup(db);
        createIndex(db, table, ++n, covering);
    }
    if (n > 0) {
        // The statistics tell the planner that a type has many rows per
        // level value, so a DISTINCT on the index column after the bound
        // ones seeks to the next value instead of reading every entry. A
        // sample of each index is enough for that.
        sqlite3_exec(db, "PRAGMA analysis_limit = 1000", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw EngineError(QStringLiteral("Die Statistik der Indizes kann nicht angelegt werden "
                                             "(%1).")
                                  .arg(QString::fromUtf8(sqlite3_errmsg(db))));
        }
    }
}

std::vector<TableInfo> ReadTableInfo(sqlite3* db) {
    std::vector<TableInfo> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) "
                       "<> 'sqlite_' ORDER BY rowid",
                       -1, &list, nullptr);
    while (list != nullptr && sqlite3_step(list) == SQLITE_ROW) {
        TableInfo table;
        table.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        tables.push_back(table);
    }
    sqlite3_finalize(list);
    for (TableInfo& table : tables) {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &info, nullptr);
        const QByteArray name = table.name.toUtf8();
        sqlite3_bind_text(info, 1, name.constData(), static_cast<int>(name.size()),
                          SQLITE_TRANSIENT);
        while (info != nullptr && sqlite3_step(info) == SQLITE_ROW) {
            table.columns.push_back(ColumnInfo{
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0))),
                TypeFromDeclared(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(info, 1))))});
        }
        sqlite3_finalize(info);
        sqlite3_stmt* count = nullptr;
        const QByteArray sql = ("SELECT COUNT(*) FROM " + QuoteIdentifier(table.name)).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr);
        if (count != nullptr && sqlite3_step(count) == SQLITE_ROW) {
            table.rowCount = sqlite3_column_int64(count, 0);
        }
        sqlite3_finalize(count);
    }
    return tables;
}

} // namespace engine
