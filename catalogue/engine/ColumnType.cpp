/*
 * Translates between the engine's column types, the SQL type names that carry them through SQLite,
 * and the Variants handed to callers. DeclaredName and TypeFromDeclared form a pair: a name
 * written by the first must come back from the second as the same type, so a change to one needs a
 * check against the other. ReadValue turns one cell of the current row into a Variant, looking
 * first at how SQLite stored the cell and then at the column's type. A stored value that does not
 * suit the type is still delivered, in its own form.
 */
#include "catalogue/engine/ColumnType.h"

#include "app/Errors.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <vector>

namespace engine {

// SQLite derives a column's affinity from words inside these names, so they also decide storage.
// TEXT inside GUIDTEXT gives text affinity and INT inside SMALLINT integer affinity, while
// CURRENCY, DECIMAL and DATETIME get numeric affinity, under which a real such as 5.0 is kept as
// the integer 5.
const char* DeclaredName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return "BOOLEAN";
    case ColumnType::Byte:
        return "TINYINT";
    case ColumnType::Integer:
        return "SMALLINT";
    case ColumnType::Long:
        return "INTEGER";
    case ColumnType::Currency:
        return "CURRENCY";
    case ColumnType::Single:
        return "SINGLE";
    case ColumnType::Double:
        return "DOUBLE";
    case ColumnType::Decimal:
        return "DECIMAL";
    case ColumnType::Date:
        return "DATETIME";
    case ColumnType::Text:
        return "TEXT";
    case ColumnType::Memo:
        return "LONGTEXT"; // TEXT affinity, so digits stay text
    case ColumnType::Guid:
        return "GUIDTEXT";
    case ColumnType::Binary:
        return "BLOB";
    case ColumnType::Any:
        return "";
    }
    return "";
}

// Tests for parts of the name and takes the first hit, so the order of the tests decides the
// result: a longer name must be tried before a shorter one it contains.
ColumnType TypeFromDeclared(const QString& declared) {
    QString t = declared.trimmed().toUpper();
    // Drops a length or precision: "decimal(10,2)" is matched as DECIMAL.
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        t.truncate(paren);
    }
    t = t.trimmed();
    if (t.isEmpty()) {
        return ColumnType::Any;
    }
    const auto has = [&t](const char* part) { return t.contains(QLatin1String(part)); };
    // BIT must be the whole name; the other words may stand anywhere in it.
    if (has("BOOL") || t == QLatin1String("BIT") || has("YESNO") || has("LOGICAL")) {
        return ColumnType::Boolean;
    }
    // Has to precede the text test, because GUIDTEXT contains TEXT.
    if (has("GUID") || has("UNIQUEIDENTIFIER")) {
        return ColumnType::Guid;
    }
    if (has("TINYINT") || has("BYTE")) {
        return ColumnType::Byte;
    }
    if (has("SMALLINT") || has("SHORT") || has("INT2")) {
        return ColumnType::Integer;
    }
    // LONGTEXT also contains TEXT and LONG, so Memo is decided before Text and Long.
    if (has("LONGTEXT") || has("MEMO") || has("CLOB") || has("NTEXT")) {
        return ColumnType::Memo;
    }
    if (has("CHAR") || has("TEXT") || has("STRING")) {
        return ColumnType::Text;
    }
    if (has("BLOB") || has("BINARY") || has("OLE") || has("IMAGE")) {
        return ColumnType::Binary;
    }
    if (has("CURRENCY") || has("MONEY")) {
        return ColumnType::Currency;
    }
    // FLOAT4 is caught here before the plain FLOAT of the next test would make it a Double.
    if (has("SINGLE") || has("FLOAT4")) {
        return ColumnType::Single;
    }
    if (has("DOUBLE") || has("REAL") || has("FLOAT")) {
        return ColumnType::Double;
    }
    if (has("DECIMAL") || has("NUMERIC") || has("NUMBER")) {
        return ColumnType::Decimal;
    }
    if (has("DATE") || has("TIME")) {
        return ColumnType::Date;
    }
    // INT and LONG come last because they occur inside TINYINT, SMALLINT, LONGTEXT and LONGBINARY.
    // BIGINT ends up here as Long; integerValue widens its larger values on reading.
    if (has("INT") || has("LONG") || has("COUNTER") || has("AUTOINCREMENT")) {
        return ColumnType::Long;
    }
    return ColumnType::Text;
}

QString TypeDisplayName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return QStringLiteral("Ja/Nein");
    case ColumnType::Byte:
        return QStringLiteral("Zahl (Byte)");
    case ColumnType::Integer:
        return QStringLiteral("Zahl (Integer)");
    case ColumnType::Long:
        return QStringLiteral("Zahl (Long)");
    case ColumnType::Currency:
        return QStringLiteral("Währung");
    case ColumnType::Single:
        return QStringLiteral("Zahl (Single)");
    case ColumnType::Double:
        return QStringLiteral("Zahl (Double)");
    case ColumnType::Decimal:
        return QStringLiteral("Zahl (Dezimal)");
    case ColumnType::Date:
        return QStringLiteral("Datum/Uhrzeit");
    case ColumnType::Text:
        return QStringLiteral("Text");
    case ColumnType::Memo:
        return QStringLiteral("Memo");
    case ColumnType::Guid:
        return QStringLiteral("Replikations-ID");
    case ColumnType::Binary:
        return QStringLiteral("Binärdaten");
    case ColumnType::Any:
        return QStringLiteral("ohne Typ");
    }
    return QString();
}

// Yes/No and dates are not counted although they are stored as numbers, and neither is Any, whose
// values may be of any kind.
bool IsNumeric(ColumnType type) {
    switch (type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Decimal:
        return true;
    default:
        return false;
    }
}

namespace {

// The text is fetched before its length: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then gives the length of the UTF-8 result. Passing the length keeps text
// with an embedded NUL whole.
QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Reading through unsigned char keeps byte 0xFF as 255, not -1. For a zero-length blob SQLite
// returns a null pointer, which the loop never touches, and the result is an empty array.
Variant bytesValue(sqlite3_stmt* stmt, int column) {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    std::vector<Variant> bytes;
    bytes.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        bytes.emplace_back(static_cast<int16_t>(data[i]));
    }
    return Variant(std::move(bytes));
}

/// An integer as the smallest of Integer, Long and Double that holds it.
Variant integerValue(sqlite3_int64 v, bool allowInteger) {
    // With allowInteger, 200 becomes a 16-bit value and 40000 a 32-bit one; without it 200 is
    // 32-bit too. 3000000000 fits neither and becomes a double, which is exact only up to 2^53.
    if (allowInteger && v >= std::numeric_limits<int16_t>::min() &&
        v <= std::numeric_limits<int16_t>::max()) {
        return Variant(static_cast<int16_t>(v));
    }
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        return Variant(static_cast<int32_t>(v));
    }
    return Variant(static_cast<double>(v));
}

Variant dateValue(double serial) {
    try {
        return Variant(SerialToDate(serial));
    } catch (const ConversionError&) {
        // A day count outside the dates Jet can hold stays a number.
        return Variant(serial);
    }
}

} // namespace

// Needs a statement that stands on a row.
Variant ReadValue(sqlite3_stmt* stmt, int column, ColumnType type) {
    // Taken before any value is fetched, since SQLite leaves the reported type undefined once a
    // fetch has converted the value.
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL) {
        return Variant::Null();
    }
    // A blob is delivered as bytes whatever the column's type, so the cases below see only numbers
    // and text.
    if (storage == SQLITE_BLOB) {
        return bytesValue(stmt, column);
    }
    const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    switch (type) {
    case ColumnType::Boolean:
        // Any non-zero number is true, so 1 from a foreign SQLite file counts like Jet's -1. Text
        // such as "yes" is not interpreted and reaches the end as text.
        if (number) {
            return Variant(sqlite3_column_double(stmt, column) != 0.0);
        }
        break;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
        if (storage == SQLITE_INTEGER) {
            // Byte and Integer columns may yield 16-bit values; a Long column starts at 32 bits,
            // so its small values keep the Long type.
            return integerValue(sqlite3_column_int64(stmt, column), type != ColumnType::Long);
        }
        if (storage == SQLITE_FLOAT) {
            return Variant(sqlite3_column_double(stmt, column));
        }
        break;
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Decimal:
        // Both storage classes are accepted because numeric affinity may have turned a whole
        // amount into an integer; the caller gets a double either way.
        if (number) {
            return Variant(sqlite3_column_double(stmt, column));
        }
        break;
    case ColumnType::Date:
        if (number) {
            return dateValue(sqlite3_column_double(stmt, column));
        }
        break;
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        // SQLite converts a number found here to text, so 12 comes back as "12".
        return Variant(columnText(stmt, column));
    case ColumnType::Binary:
        break;
    case ColumnType::Any:
        if (storage == SQLITE_INTEGER) {
            return integerValue(sqlite3_column_int64(stmt, column), false);
        }
        if (storage == SQLITE_FLOAT) {
            return Variant(sqlite3_column_double(stmt, column));
        }
        break;
    }
    // A value that does not fit its column's type (only an SQLite file can
    // hold one) comes back as what it is.
    if (storage == SQLITE_INTEGER) {
        return integerValue(sqlite3_column_int64(stmt, column), false);
    }
    if (storage == SQLITE_FLOAT) {
        return Variant(sqlite3_column_double(stmt, column));
    }
    return Variant(columnText(stmt, column));
}

} // namespace engine
