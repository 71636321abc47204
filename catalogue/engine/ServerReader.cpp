/*
 * Reads a catalogue from a PostgreSQL server through libpq and loads its tables into an SQLite
 * database by way of TableLoader. A ServerSession owns one connection from constructor to
 * destructor; LoadTables copies the current schema out of a single snapshot, ReadState fetches
 * just the change marker, and Execute and CopyIn send statements and bulk data. Each command reads
 * its results up to the null that ends them, since libpq takes no new command before that.
 * Failures leave through failQuery or waitReadable, which keep a server that does not answer
 * (ServerUnreachableError) apart from one that reports an error.
 */
#include "catalogue/engine/ServerReader.h"

#include "app/ServerUri.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/LibPq.h"
#include "catalogue/engine/SqliteFileReader.h"

#include <QStringList>

#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// The libpq functions are called through this table instead of by their global names; PQclear and
// the like appear directly just to name a type in decltype.
const LibPq& pq() {
    return LibPq::Get();
}

} // namespace

// Owns one PGresult. The deleter is the pointer taken from pq(), so a result that is dropped or
// moved through a vector is cleared exactly once.
struct ServerSession::Result {
    std::unique_ptr<PGresult, decltype(&PQclear)> res{nullptr, pq().PQclear};
};

namespace {

/// libpq's message on one line, without its trailing line break.
QString oneLine(const char* message) {
    // Trimming comes first, so a closing line break leaves no "; " behind. "\r\n" is replaced
    // before "\n", else a stray "\r" would remain: "a\r\nb\n" gives "a; b".
    QString text = QString::fromUtf8(message).trimmed();
    text.replace(QLatin1String("\r\n"), QLatin1String("; "));
    text.replace(QLatin1Char('\n'), QLatin1String("; "));
    return text;
}

/// A refusal by a server that answered (authentication, no such database,
/// no permission), as opposed to one that is not there or not ready: only
/// the former must not be covered by a start from the cache.
bool refusedByServer(const QString& message) {
    // The server marks a rejected connection with the severity FATAL; a failure to reach it at
    // all, such as a refused socket, comes from libpq without that word.
    if (!message.contains(QLatin1String("FATAL"))) {
        return false;
    }
    // A server starting up, shutting down or full is as good as unreachable.
    for (const char* busy : {"57P03", "the database system is", "Datenbanksystem",
                             "connection slots", "too many clients", "zu viele"}) {
        // The texts are matched in English and German, as the server words them in its own
        // language. 'FATAL: the database system is starting up' gives false, 'FATAL: database "x"
        // does not exist' gives true.
        if (message.contains(QLatin1String(busy), Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

// Maps a PostgreSQL type to the catalogue's column type. `formatted` is the output of format_type
// with its modifiers, `typeName` the bare pg_type name. The result decides both how
// selectExpression reads the column and how loadRows converts its text.
ColumnType serverType(const QString& formatted, const QString& typeName) {
    // Tested by the bare name, because format_type may put a schema in front of a user-defined
    // type.
    if (typeName == QLatin1String("stelvarn_byte")) {
        return ColumnType::Byte;
    }
    if (formatted == QLatin1String("boolean")) {
        return ColumnType::Boolean;
    }
    if (formatted == QLatin1String("smallint")) {
        return ColumnType::Integer;
    }
    if (formatted == QLatin1String("integer")) {
        return ColumnType::Long;
    }
    // A bigint does not fit the 32 bits of a Long, so it shares the double, which holds whole
    // numbers exactly up to 2^53.
    if (formatted == QLatin1String("bigint") || formatted == QLatin1String("double precision")) {
        return ColumnType::Double;
    }
    if (formatted == QLatin1String("real")) {
        return ColumnType::Single;
    }
    // Must come before the prefix test below, which would take it for a Decimal: numeric(19,4) is
    // Currency, numeric(10,2) is Decimal.
    if (formatted == QLatin1String("numeric(19,4)")) {
        return ColumnType::Currency;
    }
    if (formatted.startsWith(QLatin1String("numeric"))) {
        return ColumnType::Decimal;
    }
    // The prefix covers timestamps with and without time zone and with a precision, such as
    // "timestamp(3) without time zone".
    if (formatted == QLatin1String("date") || formatted.startsWith(QLatin1String("timestamp"))) {
        return ColumnType::Date;
    }
    if (formatted == QLatin1String("text") || typeName == QLatin1String("citext")) {
        return ColumnType::Memo;
    }
    if (formatted == QLatin1String("uuid")) {
        return ColumnType::Guid;
    }
    if (formatted == QLatin1String("bytea")) {
        return ColumnType::Binary;
    }
    // Whatever is not named above, varchar included, is carried over as the text the server
    // writes.
    return ColumnType::Text;
}

/// The expression that reads a column: dates as ISO text in the session's
/// time zone (read back into day counts), everything else as the server
/// writes it.
QString selectExpression(const ColumnInfo& column) {
    const QString c = QuoteIdentifier(column.name);
    if (column.type == ColumnType::Date) {
        // The explicit pattern makes the text independent of the server's DateStyle setting, so
        // ParseIsoDate meets one layout.
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US')").arg(c);
    }
    return c;
}

// A table whose columns are known and whose rows are still to come. The order in the vector is the
// order of the SELECTs in the batch and so pairs each result with its table.
struct PendingTable {
    QString name;
    std::vector<ColumnInfo> columns;
};

} // namespace

int64_t ChangedNs(const ServerState& state) {
    // Milliseconds times 1000000: 1500 ms give 1500000000 ns. An unknown time of change gives 0.
    return state.changed.isValid() ? state.changed.toMSecsSinceEpoch() * 1000000 : 0;
}

// Connects, or throws one of three kinds of error: a password problem (PasswordErrorNumber), a
// refusal by the server, or a server that is unreachable. Messages use shown_, which holds the URI
// without its password.
ServerSession::ServerSession(const QString& uri, const std::optional<QString>& password)
    : shown_(ServerUri::WithoutPassword(uri)) {
    // keys and values hold bare pointers, so these byte arrays must live until PQconnectdbParams
    // has returned.
    const QByteArray timeout = QByteArray::number(ConnectTimeoutSeconds);
    const QByteArray options =
        "-c statement_timeout=" + QByteArray::number(StatementTimeoutSeconds * 1000);
    const QByteArray dbname = uri.trimmed().toUtf8();
    const QByteArray secret = password ? password->toUtf8() : QByteArray();
    // Keywords before dbname are defaults the URI may change; those after it
    // hold whatever the URI says.
    std::vector<const char*> keys{"connect_timeout", "options", "application_name", "dbname",
                                  "client_encoding"};
    std::vector<const char*> values{timeout.constData(), options.constData(), "stelvarn",
                                    dbname.constData(), "UTF8"};
    // Placed after dbname, so a password given separately replaces one inside the URI.
    if (password) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    // libpq finds the end of both arrays by the null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 makes libpq expand dbname as a connection URI instead of taking it for a plain
    // database name.
    conn_ = pq().PQconnectdbParams(keys.data(), values.data(), 1);
    if (conn_ == nullptr) {
        throw ServerUnreachableError(
            QStringLiteral("Der Datenbankserver '%1' ist nicht erreichbar (kein Speicher).")
                .arg(shown_),
            EngineSource(), EngineErrorNumber);
    }
    if (pq().PQstatus(conn_) == CONNECTION_OK) {
        // The server's notices ("already exists, skipping") are no business
        // of the user's terminal.
        pq().PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        return;
    }
    // The message and both password flags belong to the connection and must be read before
    // PQfinish. The connection has to be ended here, because a constructor that throws does not
    // run the destructor.
    const QString message = oneLine(pq().PQerrorMessage(conn_));
    const bool noPassword = pq().PQconnectionNeedsPassword(conn_) != 0;
    const bool usedPassword = pq().PQconnectionUsedPassword(conn_) != 0;
    pq().PQfinish(conn_);
    conn_ = nullptr;
    if (noPassword) {
        throw EngineError(QStringLiteral("Für die Datenbank '%1' ist kein Kennwort angegeben; "
                                         "der Server verlangt eines (%2).")
                              .arg(shown_, message),
                          PasswordErrorNumber);
    }
    // libpq offers just the text for a failed connection, so the wrong password is recognised by
    // its wording in English or German, and only if a password was in fact sent.
    if (usedPassword && (message.contains(QLatin1String("password authentication failed")) ||
                         message.contains(QLatin1String("Passwort-Authentifizierung")))) {
        throw EngineError(QStringLiteral("Kein zulässiges Kennwort für die Datenbank '%1' (%2).")
                              .arg(shown_, message),
                          PasswordErrorNumber);
    }
    if (refusedByServer(message)) {
        throw EngineError(QStringLiteral("Der Datenbankserver '%1' lehnt die Verbindung ab (%2).")
                              .arg(shown_, message));
    }
    throw ServerUnreachableError(
        QStringLiteral("Der Datenbankserver '%1' ist nicht erreichbar (%2).").arg(shown_, message),
        EngineSource(), EngineErrorNumber);
}

ServerSession::~ServerSession() {
    if (conn_ != nullptr) {
        pq().PQfinish(conn_);
    }
}

// Throws on every path; callers rely on that and have no return after it. `sqlState` may be null
// when libpq itself failed, in which case the connection status decides.
void ServerSession::failQuery(const QString& detail, const char* sqlState) {
    const QByteArray state = sqlState != nullptr ? QByteArray(sqlState) : QByteArray();
    // A statement cut off by the timeout, or a connection that broke off.
    if (state == "57014" || state.startsWith("08") || pq().PQstatus(conn_) != CONNECTION_OK) {
        throw ServerUnreachableError(
            QStringLiteral("Der Datenbankserver '%1' antwortet nicht (%2).").arg(shown_, detail),
            EngineSource(), EngineErrorNumber);
    }
    // The server is alive and rejected the statement, for example with state 42P01 for a missing
    // table.
    throw EngineError(
        QStringLiteral("Der Datenbankserver '%1' meldet einen Fehler: %2").arg(shown_, detail));
}

// Waits until the socket has something to read. Callers follow up with PQconsumeInput, which also
// brings out a closed connection, since poll reports that as an event too.
void ServerSession::waitReadable() {
    // The server ends a statement after the statement timeout; a server that
    // sends nothing for longer than that does not answer at all.
    const int limitMs = (StatementTimeoutSeconds + 5) * 1000;
    pollfd fd{pq().PQsocket(conn_), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&fd, 1, limitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0) {
        return;
    }
    // Asks the server to give up the statement nobody will read any more. Whether that works does
    // not matter, as the session is reported unreachable either way.
    if (PGcancel* cancel = pq().PQgetCancel(conn_)) {
        char ignored[256];
        pq().PQcancel(cancel, ignored, sizeof ignored);
        pq().PQfreeCancel(cancel);
    }
    throw ServerUnreachableError(
        QStringLiteral("Der Datenbankserver '%1' antwortet nicht (keine Antwort in %2 s).")
            .arg(shown_)
            .arg(StatementTimeoutSeconds + 5),
        EngineSource(), EngineErrorNumber);
}

// Sends one or more statements and returns the successful results in statement order. The first
// error is kept and thrown after the last result has been read; the results gathered so far are
// then discarded.
std::vector<ServerSession::Result> ServerSession::run(const QByteArray& sql) {
    if (pq().PQsendQuery(conn_, sql.constData()) == 0) {
        failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
    }
    std::vector<Result> results;
    QString error;
    QByteArray errorState;
    for (;;) {
        // PQgetResult would block without a limit while a result is incomplete, so the waiting is
        // done here, where waitReadable bounds it.
        while (pq().PQisBusy(conn_) != 0) {
            waitReadable();
            if (pq().PQconsumeInput(conn_) == 0) {
                failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
            }
        }
        PGresult* raw = pq().PQgetResult(conn_);
        if (raw == nullptr) {
            break;
        }
        Result result;
        // Taken over at once, so a result that is not pushed below is cleared at the end of the
        // iteration.
        result.res.reset(raw);
        const ExecStatusType status = pq().PQresultStatus(raw);
        if (status == PGRES_FATAL_ERROR && error.isEmpty()) {
            error = oneLine(pq().PQresultErrorMessage(raw));
            errorState = pq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        }
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            results.push_back(std::move(result));
        }
    }
    if (!error.isEmpty()) {
        failQuery(error, errorState.constData());
    }
    return results;
}

// Fetches the system identifier together with the marker's count and time. The aggregates yield
// one row even from an empty marker table; its count is then null and there is no state.
std::optional<ServerState> ServerSession::ReadState() {
    const QByteArray sql =
        QByteArray("SELECT s.system_identifier, m.stand, extract(epoch FROM m.geaendert)::float8 "
                   "FROM pg_control_system() s CROSS JOIN (SELECT max(stand) AS stand, "
                   "max(geaendert) AS geaendert FROM ") +
        ChangeMarkerTable + ") m";
    std::vector<Result> results;
    try {
        results = run(sql);
    } catch (const ServerUnreachableError&) {
        throw;
    } catch (const DatabaseError&) {
        // No change marker (a catalogue not made by the export): no state.
        return std::nullopt;
    }
    if (results.empty() || pq().PQntuples(results.back().res.get()) != 1 ||
        pq().PQgetisnull(results.back().res.get(), 0, 1)) {
        return std::nullopt;
    }
    // Borrowed from `results`, which keeps it alive to the end of the method.
    PGresult* r = results.back().res.get();
    ServerState state;
    state.systemIdentifier = std::strtoull(pq().PQgetvalue(r, 0, 0), nullptr, 10);
    state.changeCount = std::strtoll(pq().PQgetvalue(r, 0, 1), nullptr, 10);
    if (!pq().PQgetisnull(r, 0, 2)) {
        double seconds = 0;
        const char* text = pq().PQgetvalue(r, 0, 2);
        // from_chars reads the decimal point whatever the locale is. Seconds are rounded to
        // milliseconds: 12.3456 becomes 12346 ms.
        std::from_chars(text, text + std::strlen(text), seconds);
        state.changed = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(std::llround(seconds * 1000)), Qt::UTC);
    }
    return state;
}

namespace {

// Feeds each row of one result to the loader, which must be between beginTable and endTable. The
// index c means the same column in the result, in `columns` and in the loader, because the SELECT
// was built from `columns` in this order.
void loadRows(TableLoader& loader, PGresult* r, const std::vector<ColumnInfo>& columns) {
    const int rows = pq().PQntuples(r);
    const int count = static_cast<int>(columns.size());
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < count; ++c) {
            // Asked first, as PQgetvalue returns an empty string for a null and could not tell it
            // from empty text.
            if (pq().PQgetisnull(r, row, c)) {
                loader.setNull(c);
                continue;
            }
            const char* value = pq().PQgetvalue(r, row, c);
            const int length = pq().PQgetlength(r, row, c);
            switch (columns[static_cast<size_t>(c)].type) {
            case ColumnType::Boolean:
                // The server writes "t" or "f"; true is stored as -1, the Jet value for Yes.
                loader.setInteger(c, value[0] == 't' ? -1 : 0);
                break;
            case ColumnType::Byte:
            case ColumnType::Integer:
            case ColumnType::Long: {
                int64_t number = 0;
                std::from_chars(value, value + length, number);
                loader.setInteger(c, number);
                break;
            }
            case ColumnType::Single: {
                // As a file's Single: the float's 7 digits, not its binary
                // tail (0.1 stays 0.1).
                float number = 0;
                // "0.1" read as a float is about 0.10000000149; written with 7 digits it is "0.1"
                // again, and that text gives the double 0.1.
                const auto [end, ec] = std::from_chars(value, value + length, number);
                loader.setDouble(c, ec == std::errc() && end == value + length
                                        ? QString::number(number, 'g', 7).toDouble()
                                        : QByteArray(value, length).toDouble());
                break;
            }
            case ColumnType::Currency:
            case ColumnType::Double:
            case ColumnType::Decimal: {
                double number = 0;
                const auto [end, ec] = std::from_chars(value, value + length, number);
                if (ec == std::errc() && end == value + length) {
                    loader.setDouble(c, number);
                } else {
                    // "Infinity", "NaN" and numbers beyond a double.
                    loader.setDouble(c, QByteArray(value, length).toDouble());
                }
                break;
            }
            case ColumnType::Date: {
                double serial = 0;
                // A date that cannot be turned into a day count keeps its text instead of becoming
                // null.
                if (ParseIsoDate(value, length, serial)) {
                    loader.setDouble(c, serial);
                } else {
                    // The pointer leads into the PGresult. LoadTables keeps that result until
                    // after endTable, which the variant without a copy depends on.
                    loader.setTextNoCopy(c, value, length);
                }
                break;
            }
            case ColumnType::Guid: {
                // Brings the server's lower-case form into the Jet notation: "ab12..." becomes
                // "{AB12...}". The array is gone at the end of this case, hence setText and not
                // setTextNoCopy.
                const QByteArray guid = "{" + QByteArray(value, length).toUpper() + "}";
                loader.setText(c, guid.constData(), static_cast<int>(guid.size()));
                break;
            }
            case ColumnType::Binary: {
                size_t bytes = 0;
                // Turns the escaped text back into bytes, e.g. "\x4142" into two. The buffer is
                // allocated by libpq and must go back through PQfreemem; null means there was no
                // memory for it.
                unsigned char* data =
                    pq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &bytes);
                if (data == nullptr) {
                    loader.setNull(c);
                } else {
                    loader.setBlob(c, data, static_cast<int>(bytes));
                    pq().PQfreemem(data);
                }
                break;
            }
            default:
                loader.setTextNoCopy(c, value, length);
                break;
            }
        }
        loader.endRow();
    }
}

} // namespace

// Works in two round trips: the first opens the transaction and lists the columns, the second
// fetches the marker and all tables and commits. `state` is filled only if the marker could be
// read and the load ran through to the last table.
std::vector<TableInfo> ServerSession::LoadTables(sqlite3* target,
                                                 std::optional<ServerState>& state) {
    state.reset();
    // The snapshot is taken by the first statement after BEGIN; every later
    // statement of the transaction sees the same state.
    const QByteArray first =
        QByteArray("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                   "SELECT s.system_identifier, to_regclass(quote_ident(current_schema()) || '.") +
        ChangeMarkerTable +
        "') IS NOT NULL FROM pg_control_system() s; "
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), t.typname "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
        "AND c.relkind IN ('r', 'p') AND NOT c.relispartition AND a.attnum > 0 "
        "AND NOT a.attisdropped AND c.relname <> '" +
        ChangeMarkerTable + "' ORDER BY c.oid, a.attnum";
    // Three results are due: BEGIN, the identifier with the marker test, and the column list.
    // to_regclass gives null for a missing marker table, where a direct SELECT would fail and
    // abort the transaction. Partitions are left out because their parent table already delivers
    // their rows.
    std::vector<Result> head = run(first);
    if (head.size() != 3) {
        failQuery(QStringLiteral("unerwartete Antwort"), nullptr);
    }
    const bool hasMarker = pq().PQntuples(head[1].res.get()) == 1 &&
                           QByteArray(pq().PQgetvalue(head[1].res.get(), 0, 1)) == "t";
    const QByteArray systemIdentifier = pq().PQgetvalue(head[1].res.get(), 0, 0);

    std::vector<PendingTable> tables;
    PGresult* columns = head[2].res.get();
    for (int i = 0; i < pq().PQntuples(columns); ++i) {
        const QString table = QString::fromUtf8(pq().PQgetvalue(columns, i, 0));
        // The list is ordered by table and then by column number, so a table's columns stand
        // together and a change of name starts the next table.
        if (tables.empty() || tables.back().name != table) {
            tables.push_back(PendingTable{table, {}});
        }
        tables.back().columns.push_back(
            ColumnInfo{QString::fromUtf8(pq().PQgetvalue(columns, i, 1)),
                       serverType(QString::fromUtf8(pq().PQgetvalue(columns, i, 2)),
                                  QString::fromUtf8(pq().PQgetvalue(columns, i, 3)))});
    }

    // Every table in one round trip; the results are loaded one by one as
    // they arrive.
    QByteArray batch;
    // The marker goes first in the batch; the reading loop counts on that position. Read in the
    // same snapshot, it describes exactly the rows that are loaded.
    if (hasMarker) {
        batch += QByteArray("SELECT max(stand), extract(epoch FROM max(geaendert))::float8 FROM ") +
                 ChangeMarkerTable + "; ";
    }
    for (const PendingTable& table : tables) {
        QStringList expressions;
        for (const ColumnInfo& column : table.columns) {
            expressions << selectExpression(column);
        }
        batch += (QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + QuoteIdentifier(table.name) + QStringLiteral("; "))
                     .toUtf8();
    }
    batch += "COMMIT";
    // Not sent through run(), which would collect all tables in memory; here each result is freed
    // as soon as it is loaded.
    if (pq().PQsendQuery(conn_, batch.constData()) == 0) {
        failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
    }

    TableLoader loader(target, shown_);
    size_t next = 0;
    // Without a marker table the first row result already belongs to tables[0].
    bool markerRead = !hasMarker;
    QString error;
    QByteArray errorState;
    for (;;) {
        while (pq().PQisBusy(conn_) != 0) {
            waitReadable();
            if (pq().PQconsumeInput(conn_) == 0) {
                failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
            }
        }
        std::unique_ptr<PGresult, decltype(&PQclear)> r(pq().PQgetResult(conn_), pq().PQclear);
        if (!r) {
            break;
        }
        const ExecStatusType status = pq().PQresultStatus(r.get());
        if (status == PGRES_FATAL_ERROR) {
            if (error.isEmpty()) {
                error = oneLine(pq().PQresultErrorMessage(r.get()));
                errorState = pq().PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            }
            // The loop goes on after an error, so that the remaining results are drained.
            continue;
        }
        // Passes over the COMMIT, which carries no rows, and whatever follows an error.
        if (status != PGRES_TUPLES_OK || !error.isEmpty()) {
            continue;
        }
        if (!markerRead) {
            markerRead = true;
            // An empty marker table gives a null maximum; `state` then stays empty, but the tables
            // are loaded all the same.
            if (pq().PQntuples(r.get()) == 1 && !pq().PQgetisnull(r.get(), 0, 0)) {
                ServerState read;
                read.systemIdentifier = std::strtoull(systemIdentifier.constData(), nullptr, 10);
                read.changeCount = std::strtoll(pq().PQgetvalue(r.get(), 0, 0), nullptr, 10);
                if (!pq().PQgetisnull(r.get(), 0, 1)) {
                    double seconds = 0;
                    const char* text = pq().PQgetvalue(r.get(), 0, 1);
                    std::from_chars(text, text + std::strlen(text), seconds);
                    read.changed = QDateTime::fromMSecsSinceEpoch(
                        static_cast<qint64>(std::llround(seconds * 1000)), Qt::UTC);
                }
                state = read;
            }
            continue;
        }
        if (next >= tables.size()) {
            continue;
        }
        // Results come in statement order. With a marker and two tables they are the marker,
        // tables[0], tables[1] and the COMMIT.
        const PendingTable& table = tables[next++];
        loader.beginTable(table.name, table.columns);
        loadRows(loader, r.get(), table.columns);
        loader.endTable();
    }
    if (!error.isEmpty()) {
        // The marker was read before the tables, so `state` may already be set; it must not vouch
        // for a load that broke off.
        state.reset();
        failQuery(error, errorState.constData());
    }
    // Catches a batch that ended without an error message but with fewer row results than tables.
    if (next != tables.size()) {
        state.reset();
        failQuery(QStringLiteral("nicht alle Tabellen wurden geliefert"), nullptr);
    }
    return loader.finish();
}

// For statements whose rows are of no interest; the results are dropped, while an error still
// throws.
void ServerSession::Execute(const QByteArray& sql) {
    run(sql);
}

// Sends `data` as the input of a COPY ... FROM STDIN statement. The bytes go out unchanged, so
// they must already have the format the statement names.
void ServerSession::CopyIn(const QByteArray& statement, const QByteArray& data) {
    if (pq().PQsendQuery(conn_, statement.constData()) == 0) {
        failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> started(pq().PQgetResult(conn_), pq().PQclear);
    if (!started || pq().PQresultStatus(started.get()) != PGRES_COPY_IN) {
        // The texts and the state are copied before the remaining results are drained, and
        // failQuery comes last because it throws.
        const QString detail = started ? oneLine(pq().PQresultErrorMessage(started.get()))
                                       : oneLine(pq().PQerrorMessage(conn_));
        const QByteArray sqlState =
            started ? QByteArray(pq().PQresultErrorField(started.get(), PG_DIAG_SQLSTATE))
                    : QByteArray();
        while (PGresult* rest = pq().PQgetResult(conn_)) {
            pq().PQclear(rest);
        }
        failQuery(detail, sqlState.isEmpty() ? nullptr : sqlState.constData());
    }
    // PQputCopyData takes its length as an int, so the data goes out in pieces of 1 MiB: 2.5 MiB
    // make three calls. A piece may end in the middle of a row, as the server sees one continuous
    // stream.
    constexpr qsizetype Chunk = 1 << 20;
    for (qsizetype offset = 0; offset < data.size(); offset += Chunk) {
        const int bytes = static_cast<int>(std::min(Chunk, data.size() - offset));
        if (pq().PQputCopyData(conn_, data.constData() + offset, bytes) != 1) {
            failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
        }
    }
    // The null message ends the copy normally; a text here would make the server fail it.
    if (pq().PQputCopyEnd(conn_, nullptr) != 1) {
        failQuery(oneLine(pq().PQerrorMessage(conn_)), nullptr);
    }
    QString error;
    QByteArray errorState;
    // Rows the server rejects, for instance over a constraint, show up only in these final
    // results, so the copy has succeeded only once they are read without an error.
    while (PGresult* r = pq().PQgetResult(conn_)) {
        if (pq().PQresultStatus(r) == PGRES_FATAL_ERROR && error.isEmpty()) {
            error = oneLine(pq().PQresultErrorMessage(r));
            errorState = pq().PQresultErrorField(r, PG_DIAG_SQLSTATE);
        }
        pq().PQclear(r);
    }
    if (!error.isEmpty()) {
        failQuery(error, errorState.constData());
    }
}

} // namespace engine
