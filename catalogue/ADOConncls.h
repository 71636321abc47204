// ADOConncls: the one connection to the catalogue (modApp::DbConnection) and
// the runner of every catalogue query. Created by InitApp, released in
// QuitApp; its release closes and releases the shared recordset
// (modApp::DbRecordset) and then the connection.
#pragma once

#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Recordset.h"

#include <QString>

#include <cstdint>
#include <memory>

class ADOConncls {
public:
    ADOConncls();
    /// Closes and releases modApp::DbRecordset, then closes the connection.
    ~ADOConncls();
    ADOConncls(const ADOConncls&) = delete;
    ADOConncls& operator=(const ADOConncls&) = delete;

    /// Opens the catalogue file `sMDB` with the password of key DbPassword in
    /// section "Global" of the settings file (none when that is empty). On
    /// failure LastMessage receives the engine's description, CR LF and its
    /// source, unless it already holds text; the result is then false.
    bool Connect(const QString& sMDB);

    /// Runs `SQLCommand` on `RS` (closing RS first when open): 1 when the
    /// result has rows, 0 when it has none, -1 when anything failed (nothing
    /// is reported). With `bSort` and a non-empty `sortOrder` (the stock
    /// type's SORT) the rows come ordered by it (client cursor, never set
    /// back); a sort order that is not a plain list of column names is refused
    /// with -1. Without `bSort` the recordset's sort order is cleared.
    int32_t GetRecordset(engine::Recordset& RS, const QString& SQLCommand, bool bSort,
                         const QString& sortOrder = QString());
    /// The same on a shared recordset; -1 when there is none.
    int32_t GetRecordset(const std::shared_ptr<engine::Recordset>& RS, const QString& SQLCommand,
                         bool bSort, const QString& sortOrder = QString());

    /// The engine connection, for inspection.
    engine::Connection& connection() { return connection_; }

private:
    /// CatalogueNotice after an open: the note of a catalogue opened from
    /// the cache because its server could not be reached, else empty.
    void noteOfflineStart();

    engine::Connection connection_;
};
