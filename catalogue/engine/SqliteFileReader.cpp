/*
 * Copies the tables of an SQLite file into the engine's in-memory database by attaching the file
 * read-only to the target connection, so that SQLite itself moves the rows. LoadSqliteFile lists
 * the tables, reads each one's columns, builds a SELECT that converts Yes/No and date values, and
 * hands it to a TableLoader. For date texts that SELECT calls back into isoDateFunction, which
 * uses ParseIsoDate and keeps its last answer in a LastDate living for one load. The order
 * matters: attach, register the function, copy, and finish the statements before the source is
 * detached.
 */
#include "catalogue/engine/SqliteFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/TableLoader.h"

#include <QDate>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// Finalizes a statement when its StmtPtr leaves scope, also when failOpen throws. SQLite refuses
// to detach a database that a statement is still reading, so these scopes must end before
// SourceAttachment's does.
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Turns an SQLite result code into an EngineError and never returns. A code that none of the tests
// below names is reported as a damaged database, with SQLite's own text as the detail.
[[noreturn]] void failOpen(const QString& path, sqlite3* db, int rc) {
    // The low byte is the primary code, so extended codes match too: 261 (SQLITE_BUSY_RECOVERY) &
    // 0xFF is 5, SQLITE_BUSY.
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
    // The connection's message describes its latest failed call, so no other call on `db` may come
    // between the failure and this line.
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

// Reads exactly `count` digits and moves `pos` past them. It returns -1 at the first other
// character or at the end of the text; since a number read here is never negative, callers test
// for < 0.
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

} // namespace

// Accepts YYYY-MM-DD, optionally followed by a space or T and HH:MM, HH:MM:SS or HH:MM:SS.fff.
// Fields have fixed widths, so 2024-1-05 is refused. `serial` is written only on success; after
// false it still holds its earlier value.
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
                // Each digit counts a tenth of the one before: ".25" gives 2 * 0.1 + 5 * 0.01 =
                // 0.25. Any number of digits is taken.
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
    // Text left over, such as a time zone, refuses the whole value, as do 24:00 and a second of
    // 60.
    if (pos != bytes || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    // QDate knows the month lengths and leap years, so 2023-02-29 ends here.
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return false;
    }
    // Day 0 is 30.12.1899. 1899-12-31 12:00 gives 1 + 0.5 = 1.5, while 1899-12-29 06:00 gives -1 -
    // 0.25 = -1.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    const double dayFraction = (hour * 3600 + minute * 60 + second + fraction) / 86400.0;
    // Before 30.12.1899 the time of day counts away from zero.
    serial = days >= 0 ? days + dayFraction : days - dayFraction;
    return true;
}

namespace {

// The name the file is attached under. It is put into SQL without quoting, so it must stay a plain
// identifier.
constexpr const char* SourceSchema = "stelvarn_quelle";

/// The last date text read and what it became: a catalogue's dates repeat
/// (one release date for many records), and reading each again would be a
/// good part of the copy's work.
struct LastDate {
    // The starting values already hold the right answer for an empty text, which is no date.
    std::string text;
    bool parsed = false;
    double serial = 0;
};

/// stelvarn_datum(text): the day count of an ISO date text, else the text.
void isoDateFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* last = static_cast<LastDate*>(sqlite3_user_data(context));
    // The text is fetched before its length, because this call may convert the value and
    // sqlite3_value_bytes then counts the converted form. A null pointer, as for NULL, passes the
    // value through unchanged.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (text == nullptr) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const std::string_view value(text, static_cast<size_t>(sqlite3_value_bytes(argv[0])));
    if (value != last->text) {
        last->text.assign(value);
        last->parsed = ParseIsoDate(text, static_cast<int>(value.size()), last->serial);
    }
    // `serial` is valid only while `parsed` is true; a refused text leaves the number of an
    // earlier date in it.
    if (last->parsed) {
        sqlite3_result_double(context, last->serial);
    } else {
        sqlite3_result_value(context, argv[0]);
    }
}

/// The expression that reads column `name` of the source in the engine's
/// storage form: Yes/No numbers become -1 and 0, dates written as numbers
/// stay numbers and ISO date texts become day counts; everything else is
/// taken as it stands (the target column's affinity turns numbers in text
/// columns into text).
QString sourceExpression(const QString& name, ColumnType type) {
    const QString c = QuoteIdentifier(name);
    switch (type) {
    case ColumnType::Boolean:
        // 1 and 2.5 become -1, and 0 stays 0. NULL and text take the outer ELSE unchanged. The one
        // arg() call fills every %1.
        return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN (CASE WHEN %1 "
                              "<> 0 THEN -1 ELSE 0 END) ELSE %1 END")
            .arg(c);
    case ColumnType::Date:
        // An integer 36526 becomes 36526.0, so that day counts are stored as REAL throughout; real
        // values and NULL take the ELSE.
        return QStringLiteral("CASE typeof(%1) WHEN 'integer' THEN CAST(%1 AS REAL) WHEN 'text' "
                              "THEN stelvarn_datum(%1) ELSE %1 END")
            .arg(c);
    default:
        return c;
    }
}

/// Detaches the source and removes the conversion function when the copy
/// ends, however it ends.
class SourceAttachment {
public:
    // Create it only after ATTACH has succeeded, since the destructor detaches unconditionally.
    explicit SourceAttachment(sqlite3* db) : db_(db) {}
    ~SourceAttachment() {
        // Null callbacks delete the function registered under this name, argument count and
        // encoding. Otherwise the connection would keep a pointer to the LastDate of a finished
        // load.
        sqlite3_create_function_v2(db_, "stelvarn_datum", 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
        const QByteArray detach = QByteArray("DETACH DATABASE ") + SourceSchema;
        sqlite3_exec(db_, detach.constData(), nullptr, nullptr, nullptr);
    }
    SourceAttachment(const SourceAttachment&) = delete;
    SourceAttachment& operator=(const SourceAttachment&) = delete;

private:
    sqlite3* db_;
};

} // namespace

// Returns what the loader's finish() reports. Any failure throws before finish() is reached, and
// the attachment is undone on that way out too.
std::vector<TableInfo> LoadSqliteFile(const QString& path, sqlite3* target) {
    // The file is attached read-only to the target connection (which has no
    // mutex), and each table is copied with one INSERT ... SELECT.
    // The target is an in-memory (memdb) database, whose VFS an attached file
    // would inherit; the file is read through the system's own.
    const sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    // Encoding keeps a ?, # or % in the path from being read as URI syntax: /a?b.db becomes
    // file:/a%3Fb.db?mode=ro. The target connection must have URI file names enabled, or SQLite
    // takes the whole text as a file name.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro" +
                           (system != nullptr ? "&vfs=" + QByteArray(system->zName) : QByteArray());
    {
        const QByteArray sql = QByteArray("ATTACH DATABASE ?1 AS ") + SourceSchema;
        StmtPtr attach = prepare(path, target, sql.constData());
        sqlite3_bind_text(attach.get(), 1, uri.constData(), static_cast<int>(uri.size()),
                          SQLITE_TRANSIENT);
        const int rc = sqlite3_step(attach.get());
        if (rc != SQLITE_DONE) {
            failOpen(path, target, sqlite3_extended_errcode(target));
        }
    }
    // Outlives the function, which the attachment removes.
    LastDate lastDate;
    SourceAttachment attachment(target);
    // A read that meets a lock is retried for up to a second before SQLITE_BUSY reaches failOpen.
    sqlite3_busy_timeout(target, 1000);
    // DETERMINISTIC holds despite the shared LastDate, because that only saves work and never
    // changes the answer. DIRECTONLY keeps views and triggers from calling the function.
    sqlite3_create_function_v2(target, "stelvarn_datum", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, &lastDate,
                               isoDateFunction, nullptr, nullptr, nullptr);

    std::vector<QString> tables;
    {
        // Comparing the first seven characters leaves out SQLite's own tables, such as
        // sqlite_sequence, but keeps one named sqliteDaten; in a LIKE pattern the underscore would
        // match any character.
        const QByteArray sql = QByteArray("SELECT name FROM ") + SourceSchema +
                               ".sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> "
                               "'sqlite_' ORDER BY rowid";
        StmtPtr list = prepare(path, target, sql.constData());
        int step = 0;
        while ((step = sqlite3_step(list.get())) == SQLITE_ROW) {
            tables.push_back(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0))));
        }
        if (step != SQLITE_DONE) {
            failOpen(path, target, step);
        }
    }

    std::vector<TableInfo> loaded;
    {
        TableLoader loader(target, path);
        for (const QString& table : tables) {
            std::vector<ColumnInfo> columns;
            QStringList expressions;
            {
                const QByteArray sql =
                    QByteArray("SELECT name, type FROM pragma_table_info(?1, '") + SourceSchema +
                    "')";
                StmtPtr info = prepare(path, target, sql.constData());
                const QByteArray name = table.toUtf8();
                sqlite3_bind_text(info.get(), 1, name.constData(), static_cast<int>(name.size()),
                                  SQLITE_TRANSIENT);
                int step = 0;
                while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
                    const QString column = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
                    const ColumnType type = TypeFromDeclared(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1))));
                    // Both lists grow together: the expression at a position fills the column at
                    // the same position.
                    columns.push_back(ColumnInfo{column, type});
                    expressions << sourceExpression(column, type);
                }
                if (step != SQLITE_DONE) {
                    failOpen(path, target, step);
                }
            }
            // Without columns the SELECT list would be empty, which is a syntax error.
            if (columns.empty()) {
                continue;
            }
            const QString select = QStringLiteral("SELECT ") +
                                   expressions.join(QStringLiteral(", ")) +
                                   QStringLiteral(" FROM ") + QLatin1String(SourceSchema) +
                                   QLatin1Char('.') + QuoteIdentifier(table);
            const int rc = loader.copyTable(table, columns, select);
            if (rc != SQLITE_OK) {
                failOpen(path, target, sqlite3_extended_errcode(target));
            }
        }
        // Called once, after the last table, while the source is still attached.
        loaded = loader.finish();
    }
    return loaded;
}

} // namespace engine
