// ServerReader: a catalogue kept on a PostgreSQL server, read with libpq into
// the engine's in-memory database, so that every query and text rule works as
// on a catalogue file.
//
// The connection takes the URI as libpq reads it (TLS as its sslmode asks, a
// password from the URI, ~/.pgpass or the environment); a password given by
// the caller (DbPassword of the settings file) comes first. It waits
// ConnectTimeoutSeconds for the server unless the URI sets connect_timeout,
// each statement ends on the server after StatementTimeoutSeconds, and the
// client gives up when the server sends nothing for that long and a little
// more. Messages name the server by the URI without its password.
//
// The catalogue is every table of the connection's current schema except
// the change marker: a one-row table (ChangeMarkerTable) that triggers on
// every catalogue table count up with every write. The marker and the
// database's system identifier tell one state of the catalogue from another,
// which keys its image in the catalogue cache.
//
// The server's column types map to the Jet types: boolean Yes/No, smallint
// Integer, the domain stelvarn_byte Byte, integer Long, bigint and double
// precision Double, real Single, numeric(19,4) Currency, other numeric
// Decimal, date and timestamps Date, character varying and character Text,
// text Memo, uuid Guid ("{...}" in capitals), bytea Binary; anything else is
// read as text.
#pragma once

#include "app/Errors.h"
#include "catalogue/engine/TableLoader.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace engine {

inline constexpr int ConnectTimeoutSeconds = 5;
inline constexpr int StatementTimeoutSeconds = 15;
/// The one-row table of the change marker: columns stand (bigint, counted up
/// by every write) and geaendert (timestamptz of the last write).
inline constexpr const char* ChangeMarkerTable = "stelvarn_stand";

/// One state of a catalogue on a server.
struct ServerState {
    uint64_t systemIdentifier = 0; ///< pg_control_system(): tells one cluster from another
    int64_t changeCount = 0;       ///< the change marker
    QDateTime changed;             ///< the catalogue's last change (UTC)
};

/// The server cannot be reached: no connection within the timeout, no answer
/// within the statement timeout, or the connection broke off. A server that
/// answers and refuses (a wrong password, no such database) raises a plain
/// DatabaseError instead.
class ServerUnreachableError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

class ServerSession {
public:
    /// Connects to the server of `uri`. `password`, when given, is used
    /// instead of any other. Throws ServerUnreachableError or DatabaseError
    /// (a wrong password with the engine's password error number).
    ServerSession(const QString& uri, const std::optional<QString>& password);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    /// The URI without its password, for messages and keys.
    const QString& shownUri() const { return shown_; }

    /// The one query of a warm start: the system identifier and the change
    /// marker. Empty when the catalogue has no change marker. Throws as the
    /// constructor does.
    std::optional<ServerState> ReadState();

    /// Reads every catalogue table into `target` (an empty writable database
    /// with the Jet text rules) inside one read-only REPEATABLE READ
    /// transaction, so that a catalogue changed meanwhile is read as one
    /// state; `state` is the state that was read (empty without a change
    /// marker). The tables loaded, in the server's order of creation.
    std::vector<TableInfo> LoadTables(sqlite3* target, std::optional<ServerState>& state);

    /// Runs `sql` (one or more statements, no parameters) and returns nothing;
    /// for the export. Throws as the constructor does.
    void Execute(const QByteArray& sql);
    /// Sends the rows of one COPY ... FROM STDIN statement (text format,
    /// `data` complete) and waits for its end. Throws as the constructor does.
    void CopyIn(const QByteArray& statement, const QByteArray& data);

    pg_conn* handle() const { return conn_; }

private:
    struct Result;
    std::vector<Result> run(const QByteArray& sql);
    void waitReadable();
    [[noreturn]] void failQuery(const QString& detail, const char* sqlState);

    pg_conn* conn_ = nullptr;
    QString shown_;
};

/// The state's marker as the cache key keeps it: nanoseconds since 1970.
int64_t ChangedNs(const ServerState& state);

} // namespace engine
