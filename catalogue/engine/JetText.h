// Jet's rules for comparing text, as the catalogue queries rely on them:
// letter case never matters (umlauts included: "Blechstärke" equals
// "BLECHSTÄRKE"), sorting puts accented letters beside their base letters,
// and LIKE matches with wildcards without regard to case (without wildcards it
// is a plain comparison).
//
// Used by the engine's SQLite connection (the collation JETTEXT and the LIKE
// function installed by Install) and by the recordset's client-side Sort, so
// that both order text the same way.
#pragma once

#include <QString>

#include <string_view>

struct sqlite3;

namespace engine::JetText {

/// Name of the collation that Install registers.
inline constexpr const char* CollationName = "JETTEXT";

/// Compares two UTF-8 texts by Jet's rules: <0, 0 or >0. Texts are equal
/// exactly when they are equal after case folding; otherwise accented letters
/// sort beside their base letters ("a" < "ä" < "b") and ties are broken by the
/// folded characters, so the order is total. Invalid UTF-8 bytes compare as
/// characters of their own.
int Compare(std::string_view a, std::string_view b);

/// The same comparison for QString.
int Compare(const QString& a, const QString& b);

/// True when `text` matches the LIKE `pattern`, letter case ignored. Wildcards
/// of both dialects are accepted: "%" and "*" any run of characters, "_" and
/// "?" one character, "#" one digit, "[abc]", "[a-z]" one of a set, "[!abc]"
/// one not in it; "[*]" matches a literal "*". With a non-null `escape` the
/// character after it is literal.
bool Like(const QString& pattern, const QString& text, char32_t escape = 0);

/// Registers the collation JETTEXT and replaces LIKE (two and three
/// arguments) on the connection. Returns the SQLite result code.
int Install(sqlite3* db);

} // namespace engine::JetText
