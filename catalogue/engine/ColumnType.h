// The column types of a catalogue as the Jet engine knows them, and how each
// is kept in the engine's SQLite database and delivered as a Variant.
//
// The in-memory database declares every column with the type name of
// DeclaredName, so a query's result column carries its Jet type back through
// SQLite's declared type; values are stored as SQLite integers (Yes/No as -1
// and 0, as Jet does), reals (numbers; dates as the day count since
// 30.12.1899), text or blobs. Jet's Byte, Currency, Single and Decimal have no
// Variant counterpart here: Byte comes back as a 16-bit integer, the others as
// a double.
#pragma once

#include "app/Variant.h"

#include <QString>

struct sqlite3_stmt;

namespace engine {

enum class ColumnType {
    Boolean,  ///< Yes/No
    Byte,     ///< 8-bit unsigned, delivered as 16-bit Integer
    Integer,  ///< 16-bit
    Long,     ///< 32-bit
    Currency, ///< delivered as Double
    Single,   ///< delivered as Double
    Double,
    Decimal, ///< delivered as Double
    Date,
    Text,
    Memo,
    Guid,   ///< replication id, delivered as text
    Binary, ///< binary and OLE objects, delivered as an array of bytes
    Any,    ///< no declared type (expressions): by the stored value
};

/// The type name used in the in-memory database's CREATE TABLE.
const char* DeclaredName(ColumnType type);

/// The type of a declared SQL type name (SQLite files, or our own names):
/// BOOLEAN/BIT/YESNO, TINYINT/BYTE, SMALLINT, INTEGER/INT/LONG, CURRENCY/MONEY,
/// SINGLE/FLOAT4, DOUBLE/REAL/FLOAT, NUMERIC/DECIMAL, DATETIME/DATE/TIME,
/// BLOB/BINARY/OLE, GUID; anything else is text, an empty name is Any.
ColumnType TypeFromDeclared(const QString& declared);

/// A German name of the type for messages ("Text", "Zahl (Long)", ...).
QString TypeDisplayName(ColumnType type);

/// True for the types delivered as numbers (Integer, Long, Double and the
/// kinds delivered as those).
bool IsNumeric(ColumnType type);

/// The value of result column `column` of the current row of `stmt`, as the
/// Jet engine delivers a column of `type`.
Variant ReadValue(sqlite3_stmt* stmt, int column, ColumnType type);

} // namespace engine
