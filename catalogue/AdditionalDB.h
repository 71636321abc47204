// SQL text building for the catalogue queries: the condition builder that
// every filtering query goes through, and the checks that keep outside text
// from changing what a query does (literals with doubled quotes; names from
// the settings file or the catalogue only when they are plain names).
#pragma once

#include <QString>

namespace AdditionalDB {

/// Adds `condition` to the WHERE clause of `sqlText`, in front of the
/// existing conditions and joined with `joiningOperator`; creates the clause
/// when there is none and keeps an ORDER BY and a trailing ";" at the end.
/// Clauses are found by a case-insensitive text search: the first " Where" or
/// CR LF "Where" anywhere, the first " Order By" or CR LF "Order By" outside
/// quoted literals ('...' and "..."), so a value holding "Order By" stays a
/// value. Returns an empty text when the SQL text or the condition is empty
/// after trimming; never fails.
QString AddSqlCondition(const QString& sqlText, const QString& condition,
                        const QString& joiningOperator);

/// `text` as an SQL string literal: enclosed in single quotes, every single
/// quote inside doubled.
QString SqlString(const QString& text);

/// The condition that binds choice level column `column` to the entry text
/// `value`. A column beginning with "Z" is numeric: the value is read as a
/// number of the user's locale and bound as NumberCondition does; any other
/// column compares with `value` as a string literal ("T1 = 'S235JR'").
/// Throws ConversionError when a numeric value is empty or no number.
QString LevelCondition(const QString& column, const QString& value);

/// The condition that `column` holds a number shown as `number` is shown (at
/// most 15 significant digits, UserLocale::FormatDouble): the range of every
/// such double, its ends written with a decimal point and as many digits as
/// they need ("Z2 BETWEEN 1.9999999999999951 AND 2.000000000000005"); "Z2 = 0"
/// for zero, the one number with no neighbours shown alike.
QString NumberCondition(const QString& column, double number);

/// True when `name` is a plain table or column name: one or more letters
/// (A-Z, a-z, umlauts, ß), digits or underscores, nothing else.
bool IsPlainName(const QString& name);

/// True when `list` is a comma-separated list of plain names, blanks allowed
/// around each; with `allowDirection` each name may be followed by one blank
/// and ASC or DESC (any letter case). An empty list or an empty item is false.
bool IsPlainNameList(const QString& list, bool allowDirection);

} // namespace AdditionalDB
