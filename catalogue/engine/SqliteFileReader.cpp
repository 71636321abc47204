#include "catalogue/engine/SqliteFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/TableLoader.h"

#include <QDate>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace engine {

namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

[[noreturn]] void failOpen(const QString& path, sqlite3* db, int rc) {
    const int code = rc & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        throw EngineError(QStringLiteral("Die Datei '%1' ist gesperrt; sie wird von einem anderen "
                                         "Programm verwendet.")
                              .arg(path));
    }
    if (code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_AUTH) {
        throw EngineError(QStringLiteral("Die Datei '%1' kann nicht geöffnet werden; sie ist "
                                         "gesperrt, oder der Zugriff ist nicht erlaubt.")
                              .arg(path));
    }
    if (code == SQLITE_NOTADB) {
        throw EngineError(QStringLiteral("Nicht erkanntes Datenbankformat '%1'.").arg(path));
    }
    const QString detail = db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
    throw EngineError(
        QStringLiteral("Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (%2).")
            .arg(path, detail));
}

StmtPtr prepare(const QString& path, sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        failOpen(path, db, rc);
    }
    return StmtPtr(stmt);
}

int digits(const char* s, int& pos, int bytes, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (pos >= bytes || s[pos] < '0' || s[pos] > '9') {
            return -1;
        }
        v = v * 10 + (s[pos++] - '0');
    }
    return v;
}

void copyValue(sqlite3_stmt* src, int i, ColumnType type, TableLoader& loader) {
    const int storage = sqlite3_column_type(src, i);
    if (storage == SQLITE_NULL) {
        loader.setNull(i);
        return;
    }
    const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    const auto text = [&] {
        loader.setText(i, reinterpret_cast<const char*>(sqlite3_column_text(src, i)),
                       sqlite3_column_bytes(src, i));
    };
    switch (type) {
    case ColumnType::Boolean:
        if (number) {
            loader.setInteger(i, sqlite3_column_double(src, i) != 0.0 ? -1 : 0);
            return;
        }
        break;
    case ColumnType::Date:
        if (number) {
            loader.setDouble(i, sqlite3_column_double(src, i));
            return;
        }
        if (storage == SQLITE_TEXT) {
            double serial = 0;
            if (ParseIsoDate(reinterpret_cast<const char*>(sqlite3_column_text(src, i)),
                             sqlite3_column_bytes(src, i), serial)) {
                loader.setDouble(i, serial);
                return;
            }
        }
        break;
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        if (storage != SQLITE_BLOB) {
            text();
            return;
        }
        break;
    default:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        loader.setInteger(i, sqlite3_column_int64(src, i));
        break;
    case SQLITE_FLOAT:
        loader.setDouble(i, sqlite3_column_double(src, i));
        break;
    case SQLITE_BLOB:
        loader.setBlob(i, sqlite3_column_blob(src, i), sqlite3_column_bytes(src, i));
        break;
    default:
        text();
        break;
    }
}

} // namespace

bool ParseIsoDate(const char* s, int bytes, double& serial) {
    int pos = 0;
    while (pos < bytes && s[pos] == ' ') {
        ++pos;
    }
    const int year = digits(s, pos, bytes, 4);
    if (year < 0 || pos >= bytes || s[pos++] != '-') {
        return false;
    }
    const int month = digits(s, pos, bytes, 2);
    if (month < 0 || pos >= bytes || s[pos++] != '-') {
        return false;
    }
    const int day = digits(s, pos, bytes, 2);
    if (day < 0) {
        return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0;
    if (pos < bytes && (s[pos] == ' ' || s[pos] == 'T')) {
        ++pos;
        hour = digits(s, pos, bytes, 2);
        if (hour < 0 || pos >= bytes || s[pos++] != ':') {
            return false;
        }
        minute = digits(s, pos, bytes, 2);
        if (minute < 0) {
            return false;
        }
        if (pos < bytes && s[pos] == ':') {
            ++pos;
            second = digits(s, pos, bytes, 2);
            if (second < 0) {
                return false;
            }
            if (pos < bytes && s[pos] == '.') {
                ++pos;
                double scale = 0.1;
                while (pos < bytes && s[pos] >= '0' && s[pos] <= '9') {
                    fraction += (s[pos++] - '0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    while (pos < bytes && s[pos] == ' ') {
        ++pos;
    }
    if (pos != bytes || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return false;
    }
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    const double dayFraction = (hour * 3600 + minute * 60 + second + fraction) / 86400.0;
    // Before 30.12.1899 the time of day counts away from zero.
    serial = days >= 0 ? days + dayFraction : days - dayFraction;
    return true;
}

void LoadSqliteFile(const QString& path, TableLoader& loader) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqlitePtr db(raw);
    if (rc != SQLITE_OK) {
        failOpen(path, raw, rc);
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(raw, 1000);
    sqlite3_exec(raw, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);

    std::vector<QString> tables;
    {
        StmtPtr list = prepare(path, raw,
                               "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                               "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
        int step = 0;
        while ((step = sqlite3_step(list.get())) == SQLITE_ROW) {
            tables.push_back(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0))));
        }
        if (step != SQLITE_DONE) {
            failOpen(path, raw, step);
        }
    }

    for (const QString& table : tables) {
        std::vector<ColumnInfo> columns;
        {
            StmtPtr info = prepare(path, raw, "SELECT name, type FROM pragma_table_info(?1)");
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(info.get(), 1, name.constData(), name.size(), SQLITE_TRANSIENT);
            int step = 0;
            while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
                const auto* column =
                    reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
                const auto* declared =
                    reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
                columns.push_back(ColumnInfo{QString::fromUtf8(column),
                                             TypeFromDeclared(QString::fromUtf8(declared))});
            }
            if (step != SQLITE_DONE) {
                failOpen(path, raw, step);
            }
        }
        if (columns.empty()) {
            continue;
        }
        loader.beginTable(table, columns);
        const QByteArray select =
            (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table)).toUtf8();
        StmtPtr rows = prepare(path, raw, select.constData());
        if (sqlite3_column_count(rows.get()) != static_cast<int>(columns.size())) {
            failOpen(path, raw, SQLITE_CORRUPT);
        }
        int step = 0;
        while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
            for (size_t i = 0; i < columns.size(); ++i) {
                copyValue(rows.get(), static_cast<int>(i), columns[i].type, loader);
            }
            loader.endRow();
        }
        if (step != SQLITE_DONE) {
            failOpen(path, raw, step);
        }
        loader.endTable();
    }
}

} // namespace engine
