// stelvarn-katalog: the command-line tool for the keepers of the catalogue,
// on the program's own engine layer.
//
//   stelvarn-katalog query DATEI "SQL"          runs one SQL text (Jet dialect)
//   stelvarn-katalog query --ini PFAD "SQL"     the catalogue named by a settings file
//   ... query ... --format tsv|csv|json        tab-separated (default), RFC 4180, JSON
//   stelvarn-katalog check DATEI [--info TABELLE]
//   stelvarn-katalog check --ini PFAD           MDB, Info and DbPassword from the file
//   stelvarn-katalog cache [--clear]            the catalogue cache: folder and size, or empty it
//   stelvarn-katalog --version | --help
//
// An option's value follows it as the next argument or after "=" (--ini=PFAD).
// The command is checked before anything else, so an unknown one is named
// as such. Every message on standard error begins with "stelvarn-katalog: ".
//
// A password is never taken on the command line: a catalogue with a password
// is opened through its settings file (key DbPassword), as the program does.
// Exit status: 0 all well, 1 findings (check) or a failed query, 2 the
// catalogue cannot be opened or the call is wrong.
//
// The output of query is the same on every machine, whatever the locale, so
// that scripts can read it: numbers with a decimal point and no grouping,
// dates in ISO 8601, Yes/No as 1 and 0. The messages of check are German.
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

/// One value as text, independent of the locale: Null empty, Yes/No 1 or 0,
/// whole numbers as they are, other numbers with a decimal point and the
/// fewest digits that read back as the same double ("2.0000000000000004",
/// "1e+16"), a date as "2021-03-15" or, with a time of day,
/// "2021-03-15T10:30:00", binary data as a note.
QString PlainText(const Variant& value);

/// One value of the tab-separated output: PlainText with backslash, tab, CR
/// and LF inside written as \\, \t, \r, \n.
QString FormatCell(const Variant& value);

/// One field of the CSV output (RFC 4180): PlainText, enclosed in double
/// quotes with inner quotes doubled when it holds a comma, a quote, CR or LF;
/// an empty text is written "" so that it differs from Null (nothing).
QString CsvField(const Variant& value);

} // namespace katalog
