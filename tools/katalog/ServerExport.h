// ServerExport: the PostgreSQL target of an export, for
// `stelvarn-katalog export KATALOG postgresql://...`.
//
// In one transaction on the server, in the connection's current schema: the
// collation stelvarn_text (ICU, "und-u-ks-level2", not deterministic: letter
// case ignored, umlauts and accents kept apart, as the engine compares), one
// table per catalogue table with the program's column types (text columns
// with that collation), the rows by COPY, the indexes of the catalogue
// queries, and the change marker: the one-row table stelvarn_stand that a
// statement trigger on every catalogue table counts up with each write, so
// that a workstation sees with one small query whether its cached image is
// still the catalogue's state. A table that exists already on the server
// ends the export with nothing changed.
#pragma once

#include "tools/katalog/CatalogueExport.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace engine {
class ServerSession;
}

namespace katalog {

/// The server's type for a column of `type` (see the file comment).
QString ServerColumnType(engine::ColumnType type);

/// One value in COPY's text format, appended to `out`: \N for Null,
/// backslash, tab and line ends escaped, bytes as bytea hex.
void AppendCopyValue(QByteArray& out, const Variant& value);

class ServerTarget : public ExportTarget {
public:
    /// Connects to the server of `uri` (`password` as for the program) and
    /// begins the transaction. Throws DatabaseError (the server's message,
    /// never the password).
    ServerTarget(const QString& uri, const std::optional<QString>& password);
    ~ServerTarget() override;
    ServerTarget(const ServerTarget&) = delete;
    ServerTarget& operator=(const ServerTarget&) = delete;

    void CreateTable(const ExportTable& table) override;
    void InsertRow(const ExportTable& table, const std::vector<Variant>& row) override;
    void EndTable(const ExportTable& table) override;
    void CreateIndex(const ExportIndex& index) override;
    void Finish() override;

private:
    std::unique_ptr<engine::ServerSession> session_;
    QByteArray rows_;
    QStringList triggers_;
    bool done_ = false;
};

/// Exports `source` to the server of `uri`; the number of rows copied.
long long ExportToServer(const engine::Database& source, const QString& uri,
                         const std::optional<QString>& password);

} // namespace katalog
