/*
 * Runs the command line of the catalogue tool and turns each outcome into an exit status.
 * RunKatalog checks the arguments, gathers path, settings table and password in a Source, and
 * hands it to one run function per command. Apart from the cache command, these open their own
 * connection first and stop with ExitCannotOpen when that fails. Results go to the output stream,
 * while messages and summaries go to the error stream, so that a script can read the results
 * alone. Query cells pass through PlainText, which writes numbers and times independently of the
 * locale, before FormatCell or CsvField makes them fit their format.
 */
#include "tools/katalog/KatalogTool.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/INIcls.h"
#include "app/ProgramVersion.h"
#include "app/ServerUri.h"
#include "app/Variant.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "tools/katalog/KatalogCheck.h"
#include "tools/katalog/KatalogSchema.h"
#include "tools/katalog/ServerExport.h"
#include "tools/katalog/SqliteExport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <charconv>
#include <optional>

namespace katalog {

namespace {

// Stands in front of the messages started by message() and in the version line.
const QString ProgramName = QStringLiteral("stelvarn-katalog");

/// Every command of the tool, in the order the help names them.
const QStringList Commands = {QStringLiteral("query"),  QStringLiteral("check"),
                              QStringLiteral("tables"), QStringLiteral("schema"),
                              QStringLiteral("export"), QStringLiteral("cache")};

/// The options that take a value: "--name value" or "--name=value".
const QStringList ValueOptions = {QStringLiteral("--ini"), QStringLiteral("--info"),
                                  QStringLiteral("--format")};

// Goes to the output stream for --help, but to the error stream when usageError appends it to a
// message.
const QString Usage = QStringLiteral(
    "Aufruf:\n"
    "  stelvarn-katalog query DATEI \"SQL\" [--format tsv|csv|json]\n"
    "  stelvarn-katalog query --ini EINSTELLUNGSDATEI \"SQL\" [--format tsv|csv|json]\n"
    "  stelvarn-katalog check DATEI [--info EINSTELLUNGSTABELLE]\n"
    "  stelvarn-katalog check --ini EINSTELLUNGSDATEI\n"
    "  stelvarn-katalog tables DATEI\n"
    "  stelvarn-katalog schema DATEI [TABELLE] [--sql]\n"
    "  stelvarn-katalog export DATEI ZIEL.sqlite\n"
    "  stelvarn-katalog export DATEI ZIEL.sql --sql      (ZIEL - für die Standardausgabe)\n"
    "  stelvarn-katalog export DATEI postgresql://SERVER/DATENBANK\n"
    "  stelvarn-katalog cache [--clear]\n"
    "  stelvarn-katalog --version | --help\n"
    "\n"
    "query führt eine SQL-Anweisung aus und gibt die Zeilen durch Tabulatoren getrennt aus,\n"
    "mit einer Kopfzeile; Null bleibt leer. --format csv schreibt CSV nach RFC 4180,\n"
    "--format json ein JSON-Objekt mit \"columns\" und \"rows\". Die Ausgabe ist auf jedem\n"
    "Rechner gleich: Zahlen mit Dezimalpunkt, Datumswerte nach ISO 8601, Ja/Nein als 1/0.\n"
    "check prüft, ob der Katalog enthält, was Stelvarn braucht, und nennt jeden Befund in\n"
    "einer Zeile; ein Hinweis (etwa ein Maß DIMn ab 1, wohl in mm statt in m) ändert den\n"
    "Rückgabewert nicht.\n"
    "tables nennt die Tabellen des Katalogs, schema die Spalten einer oder jeder Tabelle mit\n"
    "dem Typ, als den Stelvarn sie liest (--sql: als CREATE TABLE für SQLite).\n"
    "export schreibt den Katalog als SQLite-Datei in der Form, die Stelvarn liest (Tabellen,\n"
    "Textspalten ohne Unterschied der Groß- und Kleinschreibung, Indizes); --sql schreibt\n"
    "dasselbe als SQL-Text. Eine vorhandene Zieldatei wird nicht überschrieben.\n"
    "Mit einem Server als Ziel legt export den Katalog in einer Transaktion auf dem Server an:\n"
    "Tabellen, Zeilen, Indizes und den Änderungszähler, an dem die Arbeitsplätze einen neuen\n"
    "Stand erkennen; eine Tabelle, die es dort schon gibt, bricht den Export ab.\n"
    "Statt DATEI nehmen query, check, tables, schema und export auch einen Katalog auf einem\n"
    "PostgreSQL-Server (postgresql://...); das Kennwort kommt aus DbPassword (mit --ini),\n"
    "~/.pgpass oder PGPASSWORD.\n"
    "cache zeigt den Ordner der zwischengespeicherten Katalogabbilder und ihre Größe;\n"
    "--clear löscht sie.\n"
    "Mit --ini werden MDB, Info und DbPassword aus der Einstellungsdatei (Abschnitt Global)\n"
    "gelesen; ein relativer MDB-Pfad gilt vom Ordner der Einstellungsdatei aus, wie im\n"
    "Programm. Ein Kennwort wird nie auf der Befehlszeile angegeben.\n"
    "Optionen mit Wert gehen als --option WERT oder --option=WERT.\n"
    "Rückgabewert: 0 in Ordnung, 1 Befunde oder Abfrage gescheitert, 2 Katalog nicht zu\n"
    "öffnen oder falscher Aufruf.\n");

// Chosen by --format, which query alone accepts; Tabs applies when the option is absent.
enum class OutputFormat { Tabs, Csv, Json };

/// Where the catalogue comes from.
struct Source {
    // A file path or a server address; both are passed on to the connection unchanged.
    QString path;
    // Read by check alone. It may be empty when the catalogue is named directly, and
    // CheckCatalogue then looks for the table itself.
    QString settingsTable;
    // Set only from a non-empty DbPassword in the settings file, so a source named on the command
    // line never carries one.
    std::optional<QString> password;
};

/// Starts a message on standard error: every one names the tool first, so
/// that it can be told apart in a script's output.
QTextStream& message(QTextStream& err) {
    err << ProgramName << ": ";
    return err;
}

/// "query, check oder cache": the commands, for the messages.
QString commandList() {
    // takeLast removes the entry, hence the copy; the list must not be empty.
    QStringList all = Commands;
    const QString last = all.takeLast();
    return all.join(QStringLiteral(", ")) + QStringLiteral(" oder ") + last;
}

// Returns the exit status as well, so that a caller can report a wrong call and leave in one
// statement. The text comes without a line end, since the blank line before the help is added
// here.
int usageError(QTextStream& err, const QString& text) {
    message(err) << text << "\n\n" << Usage;
    err.flush();
    return ExitCannotOpen;
}

// Matches beginnings, so that "--password", "--Passwort=x" and "--pw=x" are all caught, with or
// without a value attached. The short "-p" has to match exactly.
bool looksLikePasswordOption(const QString& argument) {
    const QString a = argument.toLower();
    return a.startsWith(QLatin1String("--pass")) || a.startsWith(QLatin1String("--kennwort")) ||
           a.startsWith(QLatin1String("--pw")) || a == QLatin1String("-p");
}

/// Reads MDB, Info and DbPassword from the settings file; empty text on
/// success, else the message.
QString readSettings(const QString& iniPath, Source& source) {
    if (!QFileInfo::exists(iniPath)) {
        return QStringLiteral("Die Einstellungsdatei '%1' wurde nicht gefunden.").arg(iniPath);
    }
    INIcls ini;
    const QString global = QStringLiteral("Global");
    // A relative MDB entry is resolved against the folder of the settings file, not the working
    // directory, so the tool can be started from anywhere.
    source.path =
        Additional::PathBesideFile(ini.GetVal(iniPath, global, QStringLiteral("MDB")), iniPath);
    if (source.path.isEmpty()) {
        return QStringLiteral("Fehlender Datenbankname");
    }
    source.settingsTable = ini.GetVal(iniPath, global, QStringLiteral("Info"));
    // Info is required for every command that uses --ini, even one that does not read the settings
    // table, and also when --info replaces the value afterwards.
    if (source.settingsTable.isEmpty()) {
        return QStringLiteral("Eintrag Info im Inifile überprüfen");
    }
    // An empty entry leaves the password unset instead of setting an empty one. open() tells the
    // two apart, both when it sets the property and when it decides whether to mention --ini.
    const QString password = ini.GetVal(iniPath, global, QStringLiteral("DbPassword"));
    if (!password.isEmpty()) {
        source.password = password;
    }
    return QString();
}

// Opens the caller's connection, which must outlive the returned pointer. The callers only test
// whether there is a value: on failure the message has already been written, and they just return
// ExitCannotOpen.
std::optional<engine::Connection*> open(engine::Connection& connection, const Source& source,
                                        QTextStream& err) {
    try {
        // The same provider name and property are set for every source, a server address included;
        // the path alone tells them apart here.
        connection.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        connection.setProperty(QStringLiteral("Data Source"), Variant(source.path));
        if (source.password) {
            connection.setProperty(QStringLiteral("Jet OLEDB:Database Password"),
                                   Variant(*source.password));
        }
        connection.Open();
        return &connection;
    } catch (const AppError& e) {
        // The engine's source line ("Microsoft JET Database Engine") belongs
        // to the window's message box; the tool names itself instead.
        message(err) << e.Description() << "\n";
        // The advice follows only for this error number and only when no password was handed over.
        // A source that already had one gets the description alone, as pointing to DbPassword
        // would not help there.
        if (e.Number() == -2147217843 && !source.password) {
            message(err)
                << "Für einen Katalog mit Kennwort die Einstellungsdatei mit --ini angeben "
                   "(Schlüssel DbPassword).\n";
        }
        err.flush();
        return std::nullopt;
    }
}

// Keeps the JSON type where there is one, so Null becomes null and stays distinct from an empty
// text, and Yes/No becomes true or false instead of the 1 or 0 of PlainText. Dates, binary data
// and the rest become strings through PlainText.
QJsonValue jsonValue(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Variant::Type::Boolean:
        return QJsonValue(value.toBool());
    case Variant::Type::Integer:
    case Variant::Type::Long:
        return QJsonValue(static_cast<qint64>(value.toLong()));
    case Variant::Type::Double:
        return QJsonValue(value.toDouble());
    default:
        return QJsonValue(PlainText(value));
    }
}

/// The header line and a line per row, the cells made by `cell` and
/// divided by `separator`.
void writeDelimited(const engine::QueryResult& result, QTextStream& out, QChar separator,
                    const char* lineEnd, QString (*cell)(const Variant&)) {
    // Column names go through the same cell function as the values, so a name holding the
    // separator is escaped or quoted too. A result without rows still gives the header line.
    QStringList header;
    for (const QString& name : result.names) {
        header << cell(Variant(name));
    }
    out << header.join(separator) << lineEnd;
    for (const auto& row : result.rows) {
        QStringList cells;
        for (const Variant& value : row) {
            cells << cell(value);
        }
        out << cells.join(separator) << lineEnd;
    }
}

/// {"columns": [names], "rows": [[values]]}: an object per row would lose
/// the column order and two columns of the same name.
void writeJson(const engine::QueryResult& result, QTextStream& out) {
    QJsonArray rows;
    for (const auto& row : result.rows) {
        QJsonArray values;
        for (const Variant& value : row) {
            values.append(jsonValue(value));
        }
        rows.append(values);
    }
    // Compact output holds no line breaks, so the whole result is one line. Columns a and b with
    // the single row 1, Null give {"columns":["a","b"],"rows":[[1,null]]}.
    const QJsonObject document{
        {QStringLiteral("columns"), QJsonArray::fromStringList(result.names)},
        {QStringLiteral("rows"), rows}};
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)) << "\n";
}

// The complete result is fetched before the first character is written, so a failing statement
// leaves the output empty and ends with ExitFindings, while a catalogue that does not open gives
// ExitCannotOpen.
int runQuery(const Source& source, const QString& sql, OutputFormat format, QTextStream& out,
             QTextStream& err) {
    engine::Connection connection;
    if (!open(connection, source, err)) {
        return ExitCannotOpen;
    }
    engine::QueryResult result;
    try {
        result = connection.database()->Query(sql);
    } catch (const AppError& e) {
        message(err) << e.Description() << "\n";
        err.flush();
        return ExitFindings;
    }
    switch (format) {
    case OutputFormat::Tabs:
        writeDelimited(result, out, QLatin1Char('\t'), "\n", &FormatCell);
        break;
    // RFC 4180 ends its lines with CR LF, unlike the tab-divided form.
    case OutputFormat::Csv:
        writeDelimited(result, out, QLatin1Char(','), "\r\n", &CsvField);
        break;
    case OutputFormat::Json:
        writeJson(result, out);
        break;
    }
    out.flush();
    return ExitOk;
}

// The findings go to the output stream and the closing count to the error stream. With three
// entries, one of them a hint, the count reads "2 Befunde, 1 Hinweis." and the status is
// ExitFindings.
int runCheck(const Source& source, QTextStream& out, QTextStream& err) {
    engine::Connection connection;
    if (!open(connection, source, err)) {
        return ExitCannotOpen;
    }
    const std::vector<Finding> findings =
        CheckCatalogue(*connection.database(), source.settingsTable);
    size_t hints = 0;
    for (const Finding& finding : findings) {
        out << finding.line() << "\n";
        hints += finding.hint ? 1 : 0;
    }
    out.flush();
    // Cannot wrap around below zero, because the hints were counted from these same findings.
    const size_t faults = findings.size() - hints;
    QString summary = faults == 0   ? QStringLiteral("Keine Befunde")
                      : faults == 1 ? QStringLiteral("1 Befund")
                                    : QStringLiteral("%1 Befunde").arg(faults);
    if (hints > 0) {
        summary +=
            hints == 1 ? QStringLiteral(", 1 Hinweis") : QStringLiteral(", %1 Hinweise").arg(hints);
    }
    message(err) << summary << ".\n";
    err.flush();
    // A hint alone does not change the exit status.
    return faults == 0 ? ExitOk : ExitFindings;
}

// Needs no flush of its own, since WriteTables flushes the stream.
int runTables(const Source& source, QTextStream& out, QTextStream& err) {
    engine::Connection connection;
    if (!open(connection, source, err)) {
        return ExitCannotOpen;
    }
    WriteTables(*connection.database(), out);
    return ExitOk;
}

// An empty table name means every table. A name the catalogue lacks is reported as ExitFindings,
// not ExitCannotOpen, because the catalogue itself did open.
int runSchema(const Source& source, const QString& table, bool sql, QTextStream& out,
              QTextStream& err) {
    engine::Connection connection;
    if (!open(connection, source, err)) {
        return ExitCannotOpen;
    }
    if (!WriteSchema(*connection.database(), table, sql, out)) {
        message(err) << QStringLiteral("Die Tabelle '%1' gibt es im Katalog nicht.\n").arg(table);
        err.flush();
        return ExitFindings;
    }
    return ExitOk;
}

/// `export`: the catalogue into an SQLite file, or as SQL text into a file or
/// onto standard output ("-").
int runExport(const Source& source, const QString& target, bool sql, QTextStream& out,
              QTextStream& err) {
    engine::Connection connection;
    if (!open(connection, source, err)) {
        return ExitCannotOpen;
    }
    // An AppError from creating a target or from copying ends in the one handler below. The
    // targets are local to their branches, so they are already destroyed when the message is
    // written.
    try {
        long long rows = 0;
        // SQL text can only go to a file or to standard output, so this pair is refused before any
        // target is created.
        if (ServerUri::IsServerUri(target) && sql) {
            message(err) << QStringLiteral("--sql gilt nicht für einen Server als Ziel.\n");
            err.flush();
            return ExitCannotOpen;
        }
        if (ServerUri::IsServerUri(target)) {
            // The server's password comes from libpq's own places (~/.pgpass,
            // PGPASSWORD) or the URI; DbPassword belongs to the source.
            ServerTarget server(target, std::nullopt);
            rows = ExportCatalogue(*connection.database(), server);
        } else if (!sql) {
            // Without --sql, a target that is not a server address is taken as the path of an
            // SQLite file.
            SqliteFileTarget file(target);
            rows = ExportCatalogue(*connection.database(), file);
        } else if (target == QLatin1String("-")) {
            SqlTextTarget text(out);
            rows = ExportCatalogue(*connection.database(), text);
        } else {
            // QSaveFile writes to a temporary file and discards it when destroyed without a
            // commit. An export that throws halfway therefore leaves no partial file under the
            // target name.
            QSaveFile file(target);
            // The explicit test is needed because QSaveFile would replace an existing file on
            // commit. When the file exists, open is not even tried and errorString has nothing to
            // tell, so the message asks again which of the two reasons applies.
            if (QFileInfo::exists(target) || !file.open(QIODevice::WriteOnly)) {
                message(err) << QStringLiteral(
                                    "Die Datei '%1' kann nicht geschrieben werden: %2.\n")
                                    .arg(target,
                                         QFileInfo::exists(target)
                                             ? QStringLiteral("die Datei gibt es schon; sie wird "
                                                              "nicht überschrieben")
                                             : file.errorString());
                err.flush();
                return ExitFindings;
            }
            // The text target writes to the stream and the stream to the file, so they are
            // declared in this order and destroyed in reverse.
            QTextStream stream(&file);
            SqlTextTarget text(stream);
            rows = ExportCatalogue(*connection.database(), text);
            // Only the commit gives the file its final name, so a write error can still surface
            // here and must not be reported as success.
            if (!file.commit()) {
                message(err) << QStringLiteral(
                                    "Die Datei '%1' kann nicht geschrieben werden: %2.\n")
                                    .arg(target, file.errorString());
                err.flush();
                return ExitFindings;
            }
        }
        // With "-" the SQL text is itself the output, and no closing line is written.
        if (target != QLatin1String("-")) {
            err << QStringLiteral("%1 Tabellen mit %2 Zeilen nach '%3' geschrieben.\n")
                       .arg(connection.database()->tables().size())
                       .arg(rows)
                       .arg(ServerUri::WithoutPassword(target));
            err.flush();
        }
    } catch (const AppError& e) {
        message(err) << e.Description() << "\n";
        err.flush();
        return ExitFindings;
    }
    return ExitOk;
}

} // namespace

// Gives the text that both delimited forms and the JSON strings start from. Null and an empty text
// both come out empty, so a caller that must tell them apart has to look at the value's type, as
// CsvField does.
QString PlainText(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return QString();
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Variant::Type::Integer:
    case Variant::Type::Long:
        return QString::number(value.toLong());
    case Variant::Type::Double: {
        // std::to_chars writes the C format whatever the process's locale.
        char buffer[64];
        // Without a format argument to_chars writes the shortest digits that read back as the same
        // double, so 0.1 stays "0.1". That fits well within 64 characters. No terminating zero is
        // written, hence the explicit length below.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble());
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case Variant::Type::Date: {
        const QDateTime date = value.toDate();
        const QTime time = date.time();
        QString text = date.date().toString(Qt::ISODate);
        // A time of midnight is left out and the date stands alone. Otherwise 14:30 adds
        // "T14:30:00", and milliseconds appear only when they are not zero, as in "T14:30:00.250".
        if (time != QTime(0, 0)) {
            text += QLatin1Char('T') +
                    time.toString(time.msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
        }
        return text;
    }
    case Variant::Type::Array:
        // Binary content is replaced by its size, as it has no readable text form.
        return QStringLiteral("<Binärdaten, %1 Bytes>").arg(value.array().size());
    case Variant::Type::Object:
        return QStringLiteral("<Objekt>");
    case Variant::Type::String:
        break;
    }
    // A value that cannot be converted becomes a marker in its own cell, so that it does not stop
    // the output of the other rows.
    try {
        return value.toText();
    } catch (const ConversionError&) {
        return QStringLiteral("<?>");
    }
}

// Afterwards a cell holds no raw tab or line break, so each row stays on one line and can be split
// at the tabs. The backslash is doubled to keep this reversible: a real tab becomes \t, while a
// backslash followed by the letter t becomes \\t.
QString FormatCell(const Variant& value) {
    const QString text = PlainText(value);
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString CsvField(const Variant& value) {
    QString text = PlainText(value);
    if (text.isEmpty()) {
        // An empty text is written as a pair of quotes and Null as nothing, which keeps the two
        // apart in the CSV.
        return value.type() == Variant::Type::String ? QStringLiteral("\"\"") : QString();
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        // The inner quotes must be doubled before the outer ones are added, or those would be
        // doubled too. The text 3/4", lang becomes "3/4"", lang".
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

namespace {

/// The arguments with every "--name=value" of an option that takes a value
/// written as "--name", "value".
QStringList splitOptionValues(const QStringList& arguments) {
    QStringList split;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only the first equals sign divides, so "--info=A=B" gives "--info" and "A=B". Names
        // outside ValueOptions are left whole: "--sql=1" is later refused as an unknown option,
        // and an SQL statement containing an equals sign is not torn apart.
        if (argument.startsWith(QLatin1String("--")) && equals > 2 &&
            ValueOptions.contains(argument.left(equals))) {
            split << argument.left(equals) << argument.mid(equals + 1);
        } else {
            split << argument;
        }
    }
    return split;
}

/// `cache`: where the catalogue images are and how large; `--clear` removes
/// them.
int runCache(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // Compares the whole list, so --clear counts only as the sole argument; given twice it is
    // refused.
    const bool clear = arguments == QStringList{QStringLiteral("--clear")};
    if (!clear && !arguments.isEmpty()) {
        return usageError(err, QStringLiteral("cache kennt nur die Option --clear."));
    }
    if (clear) {
        const int removed = engine::CatalogueCache::Clear();
        // A negative count means failure, whereas zero is a normal result for a cache that holds
        // no images.
        if (removed < 0) {
            message(err) << QStringLiteral("Der Ordner '%1' kann nicht geleert werden.\n")
                                .arg(engine::CatalogueCache::Folder());
            err.flush();
            return ExitCannotOpen;
        }
        out << QStringLiteral("Gelöschte Abbilder: %1\n").arg(removed);
        out.flush();
        return ExitOk;
    }
    const engine::CatalogueCache::Summary summary = engine::CatalogueCache::Describe();
    out << QStringLiteral("Ordner: %1\nAbbilder: %2\nGröße: %3 Bytes\n")
               .arg(summary.folder)
               .arg(summary.images)
               .arg(summary.bytes);
    out.flush();
    return ExitOk;
}

} // namespace

// Checks run from the cheapest to the most costly: the arguments first, then the settings file,
// and the catalogue last, inside the run functions. A wrong call is thus reported without opening
// anything.
int RunKatalog(const QStringList& given, QTextStream& out, QTextStream& err) {
    if (given.isEmpty()) {
        return usageError(err, QStringLiteral("Es fehlt der Befehl (%1).").arg(commandList()));
    }
    const QString command = given.front();
    // Help and version are recognised only as the first argument; further back they count as
    // unknown options.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out << Usage;
        out.flush();
        return ExitOk;
    }
    if (command == QLatin1String("--version")) {
        out << ProgramVersion::Line(ProgramName) << "\n";
        out.flush();
        return ExitOk;
    }
    // Runs over the arguments as given, before the command is checked, so it applies to unknown
    // commands as well. The message does not repeat the argument, which might contain the
    // password.
    for (const QString& argument : given) {
        if (looksLikePasswordOption(argument)) {
            return usageError(err, QStringLiteral("Ein Kennwort wird nicht auf der Befehlszeile "
                                                  "angenommen; es steht in der "
                                                  "Einstellungsdatei (DbPassword, mit --ini)."));
        }
    }
    // The command is known before any file is looked at.
    if (!Commands.contains(command)) {
        return usageError(err, QStringLiteral("Unbekannter Befehl %1").arg(command));
    }
    const QStringList arguments = splitOptionValues(given);
    // The cache command needs no catalogue and leaves before the common options are read; runCache
    // refuses everything except --clear.
    if (command == QLatin1String("cache")) {
        return runCache(arguments.mid(1), out, err);
    }
    QStringList rest = arguments.mid(1);
    Source source;
    QString iniPath;
    QString info;
    QString formatName;
    bool sqlText = false;
    QStringList positional;
    // Counts by index because an option also consumes the argument after it. That value is taken
    // as it stands, even if it begins with two dashes, and a repeated option keeps its last value.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& a = rest[i];
        if (a == QLatin1String("--ini") || a == QLatin1String("--info") ||
            a == QLatin1String("--format")) {
            if (i + 1 >= rest.size()) {
                return usageError(err, QStringLiteral("Nach %1 fehlt der Wert.").arg(a));
            }
            (a == QLatin1String("--ini")    ? iniPath
             : a == QLatin1String("--info") ? info
                                            : formatName) = rest[++i];
        } else if (a == QLatin1String("--sql")) {
            sqlText = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(err, QStringLiteral("Unbekannte Option %1.").arg(a));
        } else {
            // A single "-" does not begin with two dashes and so arrives here, which lets export
            // accept it as standard output.
            positional << a;
        }
    }
    // "tsv" and a missing option both keep this default. The names are compared with letter case,
    // so "CSV" is refused.
    OutputFormat format = OutputFormat::Tabs;
    if (formatName == QLatin1String("csv")) {
        format = OutputFormat::Csv;
    } else if (formatName == QLatin1String("json")) {
        format = OutputFormat::Json;
    } else if (!formatName.isEmpty() && formatName != QLatin1String("tsv")) {
        return usageError(err, QStringLiteral("Unbekanntes Format '%1'; möglich sind tsv, csv "
                                              "und json.")
                                   .arg(formatName));
    }
    if (!formatName.isEmpty() && command != QLatin1String("query")) {
        return usageError(err, QStringLiteral("--format gilt nur für query."));
    }
    if (sqlText && command != QLatin1String("schema") && command != QLatin1String("export")) {
        return usageError(err, QStringLiteral("--sql gilt nur für schema und export."));
    }
    // With --ini the catalogue comes from the settings file and all positional arguments belong to
    // the command. Without it the first one is the catalogue, so query needs one argument in the
    // first case and two in the second.
    if (!iniPath.isEmpty()) {
        const QString problem = readSettings(iniPath, source);
        if (!problem.isEmpty()) {
            message(err) << problem << "\n";
            err.flush();
            return ExitCannotOpen;
        }
        // An explicit --info takes precedence over the entry in the settings file.
        if (!info.isEmpty()) {
            source.settingsTable = info;
        }
    } else {
        if (positional.isEmpty()) {
            return usageError(err, QStringLiteral("Es fehlt die Katalogdatei."));
        }
        source.path = positional.takeFirst();
        source.settingsTable = info;
    }

    // Each branch checks the number of remaining arguments before its run function opens the
    // catalogue, so a surplus or forgotten one is reported first.
    if (command == QLatin1String("query")) {
        if (positional.size() != 1) {
            return usageError(err, QStringLiteral("query erwartet genau eine SQL-Anweisung."));
        }
        return runQuery(source, positional.front(), format, out, err);
    }
    if (command == QLatin1String("check")) {
        if (!positional.isEmpty()) {
            return usageError(err,
                              QStringLiteral("Unerwartete Angabe '%1'.").arg(positional.front()));
        }
        return runCheck(source, out, err);
    }
    if (command == QLatin1String("tables")) {
        if (!positional.isEmpty()) {
            return usageError(err,
                              QStringLiteral("Unerwartete Angabe '%1'.").arg(positional.front()));
        }
        return runTables(source, out, err);
    }
    if (command == QLatin1String("schema")) {
        if (positional.size() > 1) {
            return usageError(err, QStringLiteral("Unerwartete Angabe '%1'.").arg(positional[1]));
        }
        // value(0) gives an empty string when no table was named, which WriteSchema takes as every
        // table.
        return runSchema(source, positional.value(0), sqlText, out, err);
    }
    if (command == QLatin1String("export")) {
        if (positional.size() != 1) {
            return usageError(err, QStringLiteral("export erwartet genau ein Ziel (eine "
                                                  "SQLite-Datei, mit --sql eine SQL-Datei oder "
                                                  "-)."));
        }
        return runExport(source, positional.front(), sqlText, out, err);
    }
    // Commands and the branches above must be kept in step: a name added only to the list would
    // pass the earlier check and end here.
    return usageError(err, QStringLiteral("Unbekannter Befehl %1").arg(command));
}

} // namespace katalog
