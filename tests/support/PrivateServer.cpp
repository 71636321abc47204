/*
 * Runs PostgreSQL's own programs as child processes to create, start and stop a server, and talks
 * to it through libpq. Start() has to come first: it finds the programs, makes the folder, decides
 * in asPostgres_ which user runs them, runs initdb and ends in Resume(). Stop() and Resume() can
 * then alternate on the same data, since folder_ stays. Execute() and Value() open a connection
 * per call, while Statements() reads the log file and needs no connection.
 */
#include "tests/support/PrivateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

/// The newest installed server's program folder.
QString serverPrograms() {
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would come before "16" here; a name that is no number
    // counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
            return bin;
        }
    }
    return QString();
}

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};

} // namespace

PrivateServer::PrivateServer() = default;

PrivateServer::~PrivateServer() {
    Stop();
}

QString PrivateServer::Folder() const {
    return folder_ ? folder_->path() : QString();
}

QString PrivateServer::Uri(const QString& database, const QString& extra) const {
    QString uri =
        QStringLiteral("postgresql://%1@/%2?host=%3").arg(QLatin1String(User), database, Folder());
    if (!extra.isEmpty()) {
        uri += QLatin1Char('&') + extra;
    }
    return uri;
}

bool PrivateServer::run(const QStringList& command, QString* output) const {
    QProcess process;
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    // With asPostgres_ the command initdb -D x becomes runuser -u postgres -- initdb -D x; the --
    // keeps runuser from taking -D as its own option.
    if (asPostgres_) {
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), program} +
                    arguments;
        program = QStringLiteral("runuser");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's own environment: no settings of the tests' user.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Two minutes leave room for the 60 seconds pg_ctl itself may wait in Resume().
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        if (output != nullptr) {
            *output = QStringLiteral("%1 endet nicht").arg(program);
        }
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivateServer::Start(QString* why) {
    bin_ = serverPrograms();
    if (bin_.isEmpty()) {
        *why = QStringLiteral("PostgreSQL ist nicht installiert (scripts/setup)");
        return false;
    }
    // A short path: the socket's full name must fit in 107 bytes.
    folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/stelvarn-pg-XXXXXX"));
    if (!folder_->isValid()) {
        *why = QStringLiteral("kein temporärer Ordner");
        return false;
    }
    const QString passwordFile = folder_->filePath(QStringLiteral("kennwort"));
    {
        // The inner block closes the file, and so flushes it, before initdb reads it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("Kennwortdatei nicht schreibbar");
            return false;
        }
        file.write(QByteArray(Password) + '\n');
    }
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (postgres == nullptr) {
            *why = QStringLiteral("als root fehlt der Benutzer postgres (Paket postgresql)");
            return false;
        }
        asPostgres_ = true;
        // QTemporaryDir gives access to its owner only, so as postgres initdb could not even enter
        // the folder while it belongs to root.
        for (const QString& path : {folder_->path(), passwordFile}) {
            if (::chown(QFile::encodeName(path).constData(), postgres->pw_uid, postgres->pw_gid) !=
                0) {
                *why = QStringLiteral("chown %1 gescheitert").arg(path);
                return false;
            }
        }
    }
    QString output;
    if (!run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"),
              folder_->filePath(QStringLiteral("data")), QStringLiteral("-U"), QLatin1String(User),
              QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")},
             &output)) {
        *why = QStringLiteral("initdb: ") + output;
        return false;
    }
    if (!Resume()) {
        *why = QStringLiteral("pg_ctl start gescheitert");
        return false;
    }
    return true;
}

// Needs bin_ and folder_ from Start(). Other methods depend on the options: the socket directory
// is the host in Uri(), and log_statement=all with the [%a] prefix writes the lines that
// Statements() looks for. With -w, pg_ctl waits until the server is up or 60 seconds have passed,
// so running_ tells whether it can be used.
bool PrivateServer::Resume() {
    const QString options =
        QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c fsync=off "
                       "-c max_connections=120 -c shared_buffers=16MB -c log_statement=all "
                       "-c log_line_prefix='[%a] '")
            .arg(folder_->path());
    QString output;
    running_ = run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                    folder_->filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
                    QStringLiteral("-l"), folder_->filePath(QStringLiteral("server.log")),
                    QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                    QStringLiteral("start")},
                   &output);
    return running_;
}

// The destructor's body calls this before folder_ is destroyed, so the server is stopped before
// its data is removed; a second call finds running_ false and does nothing.
void PrivateServer::Stop() {
    if (!running_) {
        return;
    }
    run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
         folder_->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        nullptr);
    running_ = false;
}

QStringList PrivateServer::Statements(const QString& application) const {
    QFile log(folder_->filePath(QStringLiteral("server.log")));
    QStringList statements;
    if (!log.open(QIODevice::ReadOnly)) {
        return statements;
    }
    // For the application bench, the line "[bench] LOG:  statement: SELECT 1" gives "SELECT 1".
    // The two spaces after LOG: are the server's own format. A statement over several lines gives
    // just its first, as the others lack the prefix.
    const QByteArray prefix = "[" + application.toUtf8() + "] LOG:  statement: ";
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            statements << QString::fromUtf8(line.mid(prefix.size()));
        }
    }
    return statements;
}

QString PrivateServer::Execute(const QString& database, const QString& sql) const {
    const QByteArray conninfo =
        (Uri(database) + QStringLiteral("&password=") + QLatin1String(Password)).toUtf8();
    // The closer runs on each return, also after a failed connection, which libpq wants finished
    // as well; the error text is copied into a QString before that.
    std::unique_ptr<PGconn, ConnCloser> conn(PQconnectdb(conninfo.constData()));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        return QString::fromUtf8(PQerrorMessage(conn.get()));
    }
    PGresult* result = PQexec(conn.get(), sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    QString message;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        message = QString::fromUtf8(PQresultErrorMessage(result));
        // An empty return means success, so a failure without text, such as an empty sql, needs a
        // word of its own.
        if (message.isEmpty()) {
            message = QStringLiteral("Fehler");
        }
    }
    PQclear(result);
    return message;
}

QString PrivateServer::Value(const QString& database, const QString& sql) const {
    const QByteArray conninfo =
        (Uri(database) + QStringLiteral("&password=") + QLatin1String(Password)).toUtf8();
    std::unique_ptr<PGconn, ConnCloser> conn(PQconnectdb(conninfo.constData()));
    // A failed connection needs no branch of its own: PQexec then gives no tuples and the value
    // stays empty, just as for no rows or an SQL NULL.
    PGresult* result = PQexec(conn.get(), sql.toUtf8().constData());
    QString value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
        value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    }
    PQclear(result);
    return value;
}

} // namespace testsupport
