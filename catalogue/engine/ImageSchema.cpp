/*
 * Compares a database's schema with what the loader would have written. Each table's statement is
 * rebuilt from the columns SQLite reports and must equal the stored text; index statements are
 * matched against a pattern. The first object that fits neither ends the check and supplies the
 * reason.
 */
#include "catalogue/engine/ImageSchema.h"

#include "catalogue/engine/ColumnType.h"
#include "catalogue/engine/TableLoader.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <vector>

namespace engine {
namespace {

QString text(sqlite3_stmt* stmt, int column) {
    const auto* value = sqlite3_column_text(stmt, column);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

bool refuse(QString* why, const QString& reason) {
    if (why) {
        *why = reason;
    }
    return false;
}

/// The statement the loader would have run for table `name` as the image
/// describes its columns; empty when a column's declared type is none the
/// loader writes.
QString expectedTable(sqlite3* db, const QString& name) {
    // If the prepare fails, info stays null: the loop is skipped, columns stays empty and the
    // result is an empty string, which no stored CREATE TABLE text equals.
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid", -1,
                       &info, nullptr);
    const QByteArray bytes = name.toUtf8();
    sqlite3_bind_text(info, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    std::vector<ColumnInfo> columns;
    int integerKey = -1;
    bool known = true;
    while (info != nullptr && sqlite3_step(info) == SQLITE_ROW) {
        const QString declared = text(info, 1);
        const ColumnType type = TypeFromDeclared(declared);
        // The declared type must survive the trip to ColumnType and back unchanged, so another
        // spelling that maps to the same type is still refused.
        known = known && declared == QLatin1String(DeclaredName(type));
        if (sqlite3_column_int(info, 2) != 0) {
            integerKey = static_cast<int>(columns.size());
        }
        columns.push_back(ColumnInfo{text(info, 0), type});
    }
    sqlite3_finalize(info);
    if (!known || columns.empty()) {
        return QString();
    }
    return CreateTableSql(name, columns, integerKey);
}

} // namespace

bool HasLoaderSchema(sqlite3* db, QString* why) {
    // Only quoted names separated by ", " fit, a quote inside a name being doubled: ("a", "b")
    // passes, while an expression such as (lower("a")), a DESC or a WHERE clause does not.
    static const QRegularExpression loaderIndex(QStringLiteral(
        R"(^CREATE INDEX "stelvarn_index_\d+" ON "(?:[^"]|"")+" \("(?:[^"]|"")+"(?:, "(?:[^"]|"")+")*\)$)"));
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &list,
                           nullptr) != SQLITE_OK) {
        return refuse(why, QStringLiteral("kein lesbares Schema"));
    }
    bool sound = true;
    int tables = 0;
    while (sound && sqlite3_step(list) == SQLITE_ROW) {
        const QString type = text(list, 0);
        const QString name = text(list, 1);
        const QString sql = text(list, 3);
        // The statistics table is skipped before counting, so an image holding nothing else is
        // still refused below as having no table.
        if (type == QLatin1String("table") && name == QLatin1String("sqlite_stat1")) {
            continue;
        }
        if (type == QLatin1String("table")) {
            ++tables;
            sound = !name.startsWith(QLatin1String("sqlite_")) && sql == expectedTable(db, name);
        } else if (type == QLatin1String("index")) {
            // An index SQLite makes itself for a UNIQUE or PRIMARY KEY constraint has NULL as its
            // sql; text() turns that into an empty string, which the pattern refuses.
            sound = loaderIndex.match(sql).hasMatch();
        } else {
            sound = false;
        }
        if (!sound) {
            refuse(why,
                   QStringLiteral("%1 '%2' ist keine, wie der Lader sie anlegt").arg(type, name));
        }
    }
    sqlite3_finalize(list);
    if (sound && tables == 0) {
        return refuse(why, QStringLiteral("keine Tabelle"));
    }
    return sound;
}

} // namespace engine
