// ServerUri: a catalogue source given as a PostgreSQL connection URI
// ("postgresql://host[:port]/dbname[?...]", as libpq reads it) instead of a
// file, and the form of such a URI that may be shown, logged or used as a
// key: the same URI without its password.
#pragma once

#include <QString>

namespace ServerUri {

/// True when `source` is a PostgreSQL connection URI ("postgresql://" or
/// "postgres://", letter case free), not a file path.
bool IsServerUri(const QString& source);

/// `uri` without a password: the one after the user name ("user:secret@")
/// and every "password" parameter of the query part are removed. Anything
/// else stays as written. A text that is no server URI comes back as it is.
QString WithoutPassword(const QString& uri);

} // namespace ServerUri
