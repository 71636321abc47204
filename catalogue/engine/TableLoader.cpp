#include "catalogue/engine/TableLoader.h"

#include "app/Errors.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetText.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace engine {

QString QuoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

TableLoader::TableLoader(sqlite3* db) : db_(db) {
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
        QStringLiteral("Die Tabelle '%1' kann nicht geladen werden: %2").arg(table, what),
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

void TableLoader::beginTable(const QString& tableName,
                             const std::vector<ColumnInfo>& tableColumns) {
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
            tables_.push_back(TableInfo{name, columns, 0});
            fail(QStringLiteral("eine Tabelle dieses Namens gibt es schon"));
        }
    }
    tables_.push_back(TableInfo{name, columns, 0});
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
    QString create = QStringLiteral("CREATE TABLE ") + QuoteIdentifier(name) + QStringLiteral(" (");
    QString insert =
        QStringLiteral("INSERT INTO ") + QuoteIdentifier(name) + QStringLiteral(" VALUES (");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            create += QStringLiteral(", ");
            insert += QStringLiteral(", ");
        }
        create += QuoteIdentifier(columns[i].name);
        const char* declared = DeclaredName(columns[i].type);
        if (*declared != '\0') {
            create += QLatin1Char(' ') + QLatin1String(declared);
        }
        // A column without a type may hold text too (only an SQLite file
        // has such columns); its text compares as Jet's does.
        if (columns[i].type == ColumnType::Text || columns[i].type == ColumnType::Memo ||
            columns[i].type == ColumnType::Guid || columns[i].type == ColumnType::Any) {
            create += QStringLiteral(" COLLATE ") + QLatin1String(JetText::CollationName);
        }
        insert += QLatin1Char('?');
    }
    create += QLatin1Char(')');
    insert += QLatin1Char(')');
    check(sqlite3_exec(db_, create.toUtf8().constData(), nullptr, nullptr, nullptr),
          "CREATE TABLE");
    check(sqlite3_prepare_v2(db_, insert.toUtf8().constData(), -1, &insert_, nullptr), "INSERT");
    open_ = true;
}

void TableLoader::setNull(int column) {
    sqlite3_bind_null(insert_, column + 1);
}

void TableLoader::setInteger(int column, int64_t value) {
    sqlite3_bind_int64(insert_, column + 1, value);
}

void TableLoader::setDouble(int column, double value) {
    sqlite3_bind_double(insert_, column + 1, value);
}

void TableLoader::setText(int column, const char* utf8, int bytes) {
    sqlite3_bind_text(insert_, column + 1, utf8, bytes, SQLITE_TRANSIENT);
}

void TableLoader::setTextNoCopy(int column, const char* utf8, int bytes) {
    sqlite3_bind_text(insert_, column + 1, utf8, bytes, SQLITE_STATIC);
}

void TableLoader::setBlob(int column, const void* data, int bytes) {
    sqlite3_bind_blob(insert_, column + 1, data, bytes, SQLITE_TRANSIENT);
}

void TableLoader::endRow() {
    check(sqlite3_step(insert_), "INSERT");
    sqlite3_reset(insert_);
    ++tables_.back().rowCount;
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

void CreateCatalogueIndexes(sqlite3* db, const std::vector<TableInfo>& tables) {
    // Every catalogue query filters on the type key. The record queries add
    // the ID, the choice queries the status and, from the second level on,
    // the first level's text column: one index on key, level 1, status and ID
    // serves both (SQLite checks the later columns inside the index).
    const QStringList wanted = {QStringLiteral("SCHLÜSSEL"), QStringLiteral("T1"),
                                QStringLiteral("STATUS"), QStringLiteral("ID")};
    int n = 0;
    for (const TableInfo& table : tables) {
        QStringList columns;
        for (const QString& name : wanted) {
            for (const ColumnInfo& column : table.columns) {
                if (column.name.toCaseFolded() == name.toCaseFolded()) {
                    columns << QuoteIdentifier(column.name);
                    break;
                }
            }
            if (columns.isEmpty()) {
                break; // no key column: no index
            }
        }
        if (columns.isEmpty() || table.rowCount < 2) {
            continue;
        }
        const QString sql =
            QStringLiteral("CREATE INDEX \"stelvarn_index_%1\" ON %2 (%3)")
                .arg(++n)
                .arg(QuoteIdentifier(table.name), columns.join(QStringLiteral(", ")));
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw EngineError(QStringLiteral("Der Index der Tabelle '%1' kann nicht angelegt "
                                             "werden (%2).")
                                  .arg(table.name, QString::fromUtf8(sqlite3_errmsg(db))));
        }
    }
}

std::vector<TableInfo> ReadTableInfo(sqlite3* db) {
    std::vector<TableInfo> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1,
                       &list, nullptr);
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
