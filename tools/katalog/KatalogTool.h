// stelvarn-katalog: the command-line tool for the keepers of the catalogue,
// on the program's own engine layer.
//
//   stelvarn-katalog query DATEI "SQL"          runs one SQL text (Jet dialect)
//   stelvarn-katalog query --ini PFAD "SQL"     the catalogue named by a settings file
//   stelvarn-katalog check DATEI [--info TABELLE]
//   stelvarn-katalog check --ini PFAD           MDB, Info and DbPassword from the file
//
// A password is never taken on the command line: a catalogue with a password
// is opened through its settings file (key DbPassword), as the program does.
// Exit status: 0 all well, 1 findings (check) or a failed query, 2 the
// catalogue cannot be opened or the call is wrong.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class Variant;

namespace katalog {

enum ExitStatus : int { ExitOk = 0, ExitFindings = 1, ExitCannotOpen = 2 };

/// Runs the tool with the arguments after the program name; output goes to
/// `out`, messages to `err`.
int RunKatalog(const QStringList& arguments, QTextStream& out, QTextStream& err);

/// One value as the query command prints it: Null empty, Yes/No as
/// "Wahr"/"Falsch", numbers and dates in the user's locale, binary data as a
/// note; backslash, tab, CR and LF inside text written as \\, \t, \r, \n.
QString FormatCell(const Variant& value);

} // namespace katalog
