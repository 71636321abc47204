// Small shared routines: file existence as the program checks it, paths
// written in the settings file, the
// locale-aware number parse of the length box, and the two text routines of
// the SQL condition builder.
#pragma once

#include <QString>
#include <QStringList>

namespace Additional {

/// True when `path` names an existing file (hidden files count, folders do
/// not). An empty path or one ending in "/" is false without a message. With
/// `showMessage`, a missing file is first reported in a message box.
bool FileExists(const QString& path, bool showMessage);

/// The file that `path`, written in the settings file `settingsFile`, names:
/// a relative path is taken from that file's folder, so that the program and
/// its tools find the same file from any working folder. An absolute path,
/// an empty one and a URI (a text with "://", a catalogue on a server) come
/// back as they are.
QString PathBesideFile(const QString& path, const QString& settingsFile);

/// Reads `text` as a number of the user's locale into `value`. On failure
/// `value` keeps its content and the result is false.
bool TryParseDouble(const QString& text, double& value);

/// `text` without any of `strings` at either end; see the builder's rules.
QString TrimStrings(const QString& text, const QStringList& strings);

/// `text` without leading and trailing blanks; tabs and line breaks stay.
QString TrimBlanks(const QString& text);

/// The first `count` characters, or for a negative count the text without its
/// last -count characters (empty when it is not longer than that).
QString LeftPart(const QString& text, int count);

} // namespace Additional
