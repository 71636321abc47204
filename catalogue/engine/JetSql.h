// Translation of an SQL text in the Jet dialect, as the program and the
// catalogue's keepers write it, into SQLite's dialect. Only what differs is
// touched; string literals and comments pass unchanged:
//
// - table and column names in any letter case, umlauts included: SQLite
//   matches names only ASCII-insensitively, so a name whose stored spelling
//   differs is replaced by the stored spelling (quoted);
// - TRUE and FALSE become -1 and 0, Jet's Yes/No values;
// - "text" in double quotes is a text literal unless it names a column;
// - #date# literals become the day count the engine stores dates as;
// - SELECT DISTINCT without ORDER BY is reported, because Jet delivers its
//   distinct rows sorted and the engine sorts them the same way;
// - SELECT [DISTINCT] TOP n becomes a LIMIT n at the end of that SELECT (a
//   subquery's too); on a top-level DISTINCT without ORDER BY the limit is
//   left to the caller, who takes the first n rows after sorting. Unlike
//   Jet, rows that tie with the last one are not added, and in a UNION the
//   TOP of the first SELECT limits the whole result. TOP n PERCENT is left
//   as it stands, and SQLite reports it.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace engine::JetSql {

/// Looks up a name: the stored spelling of the table or column it names
/// (letter case free), or an empty text when there is none or more than one.
using NameLookup = std::function<QString(const QString& name)>;

struct Translation {
    QString sql;
    /// A top-level SELECT DISTINCT without ORDER BY or LIMIT.
    bool distinctWithoutOrder = false;
    /// The TOP n of such a SELECT DISTINCT, to apply after sorting.
    std::optional<qint64> top;
};

/// Translates one SQL text. Never fails; what SQLite cannot read it reports
/// when the text is prepared.
Translation ToSqlite(const QString& sql, const NameLookup& lookup);

/// Reads a Jet date literal's contents ("2021-03-15", "3/15/2021 10:30:00",
/// "2021-03-15 10:30") into a day count since 30.12.1899; false when it is no
/// date.
bool ParseDateLiteral(const QString& text, double& serial);

} // namespace engine::JetSql
