// engine::Connection: the ADO-shaped connection to one catalogue file.
//
// A catalogue file is an SQLite database or a Jet/ACE (Access) file; the
// file's header decides which. A "Data Source" that is a PostgreSQL URI
// names a catalogue on a server, read into the same in-memory database
// (ServerReader.h); the database password is then the server's. An SQLite file is opened read-only;
// a Jet file is read through libmdb into an in-memory SQLite database that keeps each column's Jet
// type. Either way the SQL runs on SQLite with the Jet text rules installed (letter case ignored in
// comparisons, LIKE, IN, DISTINCT, sorting and in table and column names), one statement per call,
// no extensions.
//
// Failures throw DatabaseError with a German description and the engine's
// source; the database password never appears in any text.
#pragma once

#include "app/Variant.h"

#include <QString>

#include <map>
#include <memory>

namespace engine {

/// ADO's object states.
enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };

class Database;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setProvider(const QString& provider);
    QString Provider() const;

    /// Sets a dynamic property by name: "Data Source" (the file) and
    /// "Jet OLEDB:Database Password". Names match without regard to case.
    void setProperty(const QString& name, const Variant& value);
    /// The property's value; Empty when it was never set.
    Variant property(const QString& name) const;

    /// Opens the file named by "Data Source"; the arguments are those of ADO
    /// and must be empty (options -1). Throws DatabaseError.
    void Open(const QString& connectionString = QString(), const QString& user = QString(),
              const QString& password = QString(), int options = -1);

    /// adStateOpen or adStateClosed.
    int State() const;
    void Close();

    /// The open database, for recordsets; null while closed.
    std::shared_ptr<Database> database() const;

private:
    QString provider_;
    std::map<QString, Variant> properties_; // keys in lower case
    std::shared_ptr<Database> database_;
};

} // namespace engine
