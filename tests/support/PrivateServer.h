// PrivateServer: a PostgreSQL server of a test's own, from Debian's
// postgresql package: initdb into a temporary folder, started with pg_ctl
// listening on a Unix socket in that folder only (no TCP port), with password
// authentication (scram-sha-256) for every connection. The test ends it.
//
// The server refuses to run as root; when the tests run as root (CI), the
// folder is handed to the system user "postgres" that the package creates and
// the server's programs run as that user (runuser).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class PrivateServer {
public:
    static constexpr const char* User = "stelvarn";
    static constexpr const char* Password = "Stahl-2026";

    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    /// Creates and starts the server; false with the reason in `why` when
    /// PostgreSQL is not installed or does not start.
    bool Start(QString* why);
    /// Stops the server (fast shutdown); it can be started again with Resume.
    void Stop();
    bool Resume();
    bool Running() const { return running_; }

    /// The socket folder.
    QString Folder() const;
    /// "postgresql://stelvarn@/<database>?host=<folder>" and `extra`
    /// parameters ("connect_timeout=1&..."), without a password.
    QString Uri(const QString& database, const QString& extra = QString()) const;

    /// Runs `sql` as the owner on `database`; the server's message on
    /// failure, empty on success.
    QString Execute(const QString& database, const QString& sql) const;
    /// The statements the server has run for the application `application`
    /// (libpq's application_name) so far, in their order, from its log.
    QStringList Statements(const QString& application) const;
    /// The first column of the first row of a query, as text.
    QString Value(const QString& database, const QString& sql) const;

private:
    bool run(const QStringList& command, QString* output) const;

    std::unique_ptr<QTemporaryDir> folder_;
    QString bin_;
    bool asPostgres_ = false;
    bool running_ = false;
};

} // namespace testsupport
