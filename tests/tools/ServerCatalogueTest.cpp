// The catalogue on a private PostgreSQL server: exported from the Jet files
// with stelvarn-katalog's export, read back through the engine as the program
// reads it, cached by the catalogue's state, started from the cache when the
// server cannot be reached, and the failures of a server that refuses or
// does not answer.
#include "app/Errors.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/LibPq.h"
#include "catalogue/engine/ServerReader.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/KatalogRun.h"
#include "tools/katalog/KatalogTool.h"
#include "tools/katalog/ServerExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

using testsupport::PrivateServer;

namespace {

// It is an optional because a test may pass std::nullopt in its place, which leaves the password
// to the URI or to libpq's own sources.
const std::optional<QString> kPassword = QString::fromLatin1(PrivateServer::Password);

// An empty result means that the action threw nothing, so tests compare with QString() to assert
// success. Only AppError is caught; another exception passes through and fails the test. number is
// written only when an AppError was caught, so the caller must initialise it.
QString describe(const std::function<void()>& action, int32_t* number = nullptr) {
    try {
        action();
    } catch (const AppError& e) {
        if (number != nullptr) {
            *number = e.Number();
        }
        return e.Description();
    }
    return QString();
}

/// A value of a query on an opened catalogue.
Variant valueOf(const engine::Database& db, const QString& sql) {
    // Only the first column of the first row counts. A query without rows gives a default Variant
    // and no error, so two such results would compare equal.
    const engine::QueryResult result = db.Query(sql);
    return result.rows.empty() ? Variant() : result.rows.front().front();
}

// One server and its exported databases serve the whole suite, while each test gets its own empty
// cache folder. A test that changes data creates its own database (zaehler, warm), because the
// other tests rely on demo still matching the Jet file.
class ServerCatalogue : public ::testing::Test {
protected:
    // A server that does not start is no failure here: why_ keeps the reason, no database is
    // created, and SetUp skips the tests with that text. server_ is set even then, because SetUp
    // asks it whether it is running.
    static void SetUpTestSuite() {
        server_ = new PrivateServer();
        if (!server_->Start(&why_)) {
            return;
        }
        // The path is relative, so the tests must run from the folder that holds demo/.
        demo_ = QStringLiteral("demo/katalog.mdb");
        test_ = testsupport::TestDataPath(QStringLiteral("catalogue/katalog.mdb"));
        exportTo(QStringLiteral("demo"), demo_);
        // Without the file the database is not created either, so a test must check the path for
        // emptiness before it opens the matching database.
        if (!test_.isEmpty()) {
            exportTo(QStringLiteral("test"), test_);
        }
        // Public Jet files with the column types the catalogues lack
        // (Single, Currency, binary data, dates with times, names with blanks).
        nwind_ = testsupport::TestDataPath(QStringLiteral("jet/nwind.mdb"));
        dates_ = testsupport::TestDataPath(QStringLiteral("jet/DateTestDatabase.mdb"));
        if (!nwind_.isEmpty()) {
            exportTo(QStringLiteral("nwind"), nwind_);
        }
        if (!dates_.isEmpty()) {
            exportTo(QStringLiteral("datum"), dates_);
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    /// A new database `name` holding the catalogue file `file`.
    static void exportTo(const QString& name, const QString& file) {
        // The statement runs in the postgres database because the new one does not exist yet. The
        // name stands unquoted, so PostgreSQL folds it to lower case; it must be a plain
        // lower-case word for the URI built from the same name to find it. A failed ASSERT leaves
        // only exportTo, and SetUpTestSuite carries on with the next file.
        ASSERT_EQ(server_->Execute(QStringLiteral("postgres"),
                                   QStringLiteral("CREATE DATABASE %1").arg(name)),
                  QString());
        const std::shared_ptr<engine::Database> source = engine::Database::Open(file, std::nullopt);
        source->WaitForCacheImage();
        katalog::ExportToServer(*source, server_->Uri(name), kPassword);
    }

    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests themselves need not ask
        // whether there is a server.
        if (!server_->Running()) {
            GTEST_SKIP() << why_.toStdString();
        }
        ASSERT_TRUE(cache_.isValid());
        // The cache goes into this test's own folder, so the first open of a URI in a test finds
        // no image from another test or from the user's account.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    }
    void TearDown() override {
        qunsetenv("XDG_CACHE_HOME");
        // A test may stop the server and return without restarting it, also through a failed
        // ASSERT. Resuming it here lets the following tests find it running.
        if (server_ != nullptr && !server_->Running()) {
            server_->Resume();
        }
    }

    // Tests open server catalogues through this helper so that the image is finished before they
    // go on. Without the wait, a second open could come before the image of the first and read
    // everything again.
    static std::shared_ptr<engine::Database>
    open(const QString& uri, const std::optional<QString>& password = kPassword) {
        std::shared_ptr<engine::Database> db = engine::Database::Open(uri, password);
        db->WaitForCacheImage();
        return db;
    }

    // These members are static because SetUpTestSuite runs once, before the first fixture object
    // exists.
    static PrivateServer* server_;
    static QString why_;
    static QString demo_;
    static QString test_;
    static QString nwind_;
    static QString dates_;
    // Not static: GoogleTest builds a new fixture object for each test, so the folder is new each
    // time and removed with the object.
    QTemporaryDir cache_;
};

PrivateServer* ServerCatalogue::server_ = nullptr;
QString ServerCatalogue::why_;
QString ServerCatalogue::demo_;
QString ServerCatalogue::test_;
QString ServerCatalogue::nwind_;
QString ServerCatalogue::dates_;

// Both sides are read through the same engine interface, and the Jet file supplies the expected
// values, so no catalogue content is written down here.
TEST_F(ServerCatalogue, EveryTableReadsBackAsFromTheJetFileWithItsTypes) {
    for (const auto& [database, file] :
         {std::pair{QStringLiteral("demo"), demo_}, std::pair{QStringLiteral("test"), test_},
          std::pair{QStringLiteral("nwind"), nwind_}, std::pair{QStringLiteral("datum"), dates_}}) {
        if (file.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(database.toStdString());
        const auto fromFile = engine::Database::Open(file, std::nullopt);
        const auto fromServer = open(server_->Uri(database));
        EXPECT_EQ(fromServer->format(), engine::FileFormat::Server);
        // The counts are asserted before the loops because the indices below come from the file's
        // side and would otherwise run past the end of the server's. Tables are looked up by name,
        // so their order is free, but columns are compared by position.
        ASSERT_EQ(fromServer->tables().size(), fromFile->tables().size());
        for (const engine::TableInfo& table : fromFile->tables()) {
            SCOPED_TRACE(table.name.toStdString());
            const engine::TableInfo* other = fromServer->findTable(table.name);
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(other->columns.size(), table.columns.size());
            for (size_t c = 0; c < table.columns.size(); ++c) {
                EXPECT_EQ(other->columns[c].name, table.columns[c].name);
                EXPECT_EQ(other->columns[c].type, table.columns[c].type);
            }
            // The brackets are needed for table names that contain blanks.
            const QString all = QStringLiteral("SELECT * FROM [%1]").arg(table.name);
            const engine::QueryResult expected = fromFile->Query(all);
            const engine::QueryResult actual = fromServer->Query(all);
            EXPECT_EQ(actual.types, expected.types);
            ASSERT_EQ(actual.rows.size(), expected.rows.size());
            // Rows are paired by position although the query has no ORDER BY, so the server's
            // reader must return them in the order of the file.
            for (size_t r = 0; r < expected.rows.size(); ++r) {
                for (size_t c = 0; c < expected.rows[r].size(); ++c) {
                    const Variant& want = expected.rows[r][c];
                    const Variant& got = actual.rows[r][c];
                    // The type is compared as well as the value, so an equal value that comes back
                    // in another type still counts as a difference.
                    EXPECT_TRUE(got.type() == want.type() && got == want)
                        << "Zeile " << r << ", Spalte " << c << ": "
                        << katalog::PlainText(got).toStdString() << " statt "
                        << katalog::PlainText(want).toStdString();
                }
            }
        }
    }
}

TEST_F(ServerCatalogue, TheToolsCommandsOnAUriSayWhatTheyDoOnTheFile) {
    // check reads every type's definition, its levels' columns and its
    // default record; the server's copy must give the same findings, line
    // by line, and the other commands the same output.
    const auto run = [](const QStringList& arguments) {
        // Status, output and error text are compared together, so a command that prints the same
        // but ends with another status fails the test.
        const katalogtest::ToolRun r = katalogtest::RunTool(arguments);
        return std::pair{r.status, r.out + r.err};
    };
    // The commands are given no password as an argument; libpq takes it from this variable. It is
    // unset at the end because it would also serve later opens that are meant to have no password.
    qputenv("PGPASSWORD", PrivateServer::Password);
    const auto file = run({QStringLiteral("check"), demo_});
    const auto server = run({QStringLiteral("check"), server_->Uri(QStringLiteral("demo"))});
    EXPECT_EQ(server, file);
    // The table name is in lower case, a column name has an umlaut, and LIKE uses the asterisk as
    // wildcard with a lower-case pattern. The engine must treat all of this alike for both
    // sources, including the order of the lines printed.
    const QString sql = QStringLiteral("SELECT DISTINCT T1 FROM stelvarn WHERE SCHLÜSSEL = 'rohr' "
                                       "AND T1 LIKE 'din*'");
    EXPECT_EQ(run({QStringLiteral("query"), server_->Uri(QStringLiteral("demo")), sql}),
              run({QStringLiteral("query"), demo_, sql}));
    for (const QString& command : {QStringLiteral("tables"), QStringLiteral("schema")}) {
        EXPECT_EQ(run({command, server_->Uri(QStringLiteral("demo"))}), run({command, demo_}));
    }
    qunsetenv("PGPASSWORD");
}

TEST_F(ServerCatalogue, TextOnTheServerComparesWithoutLetterCaseAndWritesCountTheMarkerUp) {
    ASSERT_EQ(
        server_->Execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE zaehler")),
        QString());
    const auto source = engine::Database::Open(demo_, std::nullopt);
    katalog::ExportToServer(*source, server_->Uri(QStringLiteral("zaehler")), kPassword);
    // PostgreSQL compares names in double quotes exactly, so the statements sent directly to the
    // server need the spelling in which the table was stored.
    const QString rohr = source->storedName(QStringLiteral("STELVARN"));
    // The literal is in lower case and the query goes directly to the server, so it is the
    // server's own comparison that has to ignore letter case.
    EXPECT_NE(server_->Value(QStringLiteral("zaehler"),
                             QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"T1\" = 'din en "
                                            "10220'")
                                 .arg(rohr)),
              QStringLiteral("0"));
    const QString before = server_->Value(QStringLiteral("zaehler"),
                                          QStringLiteral("SELECT stand FROM stelvarn_stand"));
    // Neither statement changes any content: one sets a column to itself, the other deletes no
    // row. The marker must still rise by one per statement, not per row, for example from 5 to 7
    // after both.
    for (const QString& write : {QStringLiteral("UPDATE \"%1\" SET \"T1\" = \"T1\"").arg(rohr),
                                 QStringLiteral("DELETE FROM \"%1\" WHERE false").arg(rohr)}) {
        ASSERT_EQ(server_->Execute(QStringLiteral("zaehler"), write), QString());
    }
    EXPECT_EQ(server_->Value(QStringLiteral("zaehler"), QStringLiteral("SELECT stand FROM "
                                                                       "stelvarn_stand")),
              QString::number(before.toLongLong() + 2));

    // A second export into the same database changes nothing there.
    const QString again = describe([&] {
        // The database already holds an export, so this call must throw. The marker, still at two
        // above its first value, shows that the failed attempt wrote nothing that counts.
        katalog::ExportToServer(*source, server_->Uri(QStringLiteral("zaehler")), kPassword);
    });
    EXPECT_FALSE(again.isEmpty());
    EXPECT_EQ(server_->Value(QStringLiteral("zaehler"), QStringLiteral("SELECT stand FROM "
                                                                       "stelvarn_stand")),
              QString::number(before.toLongLong() + 2));
}

TEST_F(ServerCatalogue, AWarmStartReadsOnlyTheStateAndSeesAChangeOnTheServer) {
    ASSERT_EQ(server_->Execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE warm")),
              QString());
    const auto source = engine::Database::Open(demo_, std::nullopt);
    katalog::ExportToServer(*source, server_->Uri(QStringLiteral("warm")), kPassword);
    const QString uri = server_->Uri(QStringLiteral("warm"));
    int fullReads = 0;
    // The hook is set after the export, so opening the source is not counted. It refers to the
    // local fullReads, so it has to be removed before the test returns.
    engine::Database::SetBeforeFullReadForTests([&](const QString&) { ++fullReads; });
    const QString remark = QStringLiteral("SELECT BEMERKUNG FROM STELVARN WHERE ID = 103");

    const auto cold = open(uri);
    EXPECT_FALSE(cold->fromCache());
    const Variant old = valueOf(*cold, remark);
    // The length of the list before the warm start marks where its statements begin: with 40
    // entries before and 41 after, mid(40) leaves exactly the one that the warm start sent.
    const qsizetype before = server_->Statements(QStringLiteral("stelvarn")).size();
    const auto warm = open(uri);
    EXPECT_TRUE(warm->fromCache());
    EXPECT_EQ(fullReads, 1);
    // The warm start's only work on the server: the one query of the state.
    const QStringList asked = server_->Statements(QStringLiteral("stelvarn")).mid(before);
    ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(asked.front().contains(QLatin1String(engine::ChangeMarkerTable)));
    EXPECT_EQ(valueOf(*warm, remark), old);

    // The update raises the marker, so the image no longer matches the server's state. The next
    // open must read in full a second time, and the image it leaves serves the open after it.
    ASSERT_EQ(server_->Execute(QStringLiteral("warm"),
                               QStringLiteral("UPDATE \"%1\" SET \"%2\" = 'geändert' WHERE "
                                              "\"ID\" = 103")
                                   .arg(source->storedName(QStringLiteral("STELVARN")),
                                        source->storedName(QStringLiteral("BEMERKUNG")))),
              QString());
    const auto changed = open(uri);
    EXPECT_FALSE(changed->fromCache());
    EXPECT_EQ(fullReads, 2);
    EXPECT_EQ(valueOf(*changed, remark).toText(), QStringLiteral("geändert"));
    EXPECT_TRUE(open(uri)->fromCache());
    engine::Database::SetBeforeFullReadForTests({});
}

// The client library is loaded for the first catalogue on a server; without
// it the open fails with the reason, and the next open with it works again.
TEST(ServerCatalogueLibrary, WithoutTheClientLibraryTheOpenFailsWithTheReason) {
    // This test is outside the fixture because it needs no server: the library is missing before
    // any connection is tried. It therefore sets up and unsets its own cache folder.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    engine::LibPq::SetFileNameForTests(QStringLiteral("libstelvarn-fehlt.so.5"));
    const QString message = describe([] {
        engine::Database::OpenServer(QStringLiteral("postgresql://localhost/demo"), std::nullopt);
    });
    // The name is put back before LibPq::Get() below, which must then load the real library. That
    // shows the failed attempt is not remembered.
    engine::LibPq::SetFileNameForTests(QString());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Die Bibliothek libstelvarn-fehlt.so.5 für "
                                                  "Kataloge auf einem PostgreSQL-Server kann "
                                                  "nicht geladen werden")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("libpq5"))) << message.toStdString();
    EXPECT_NE(engine::LibPq::Get().PQconnectdbParams, nullptr);
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(ServerCatalogue, AStoppedServerStartsFromTheCacheAndWithoutItFailsWithTheReason) {
    const QString uri = server_->Uri(QStringLiteral("demo"));
    // Here the password is part of the URI, while the offline open below uses the plain URI with a
    // separate password. Both must lead to the same image, or the offline start would find none.
    const QString withPassword =
        QStringLiteral("postgresql://%1:%2@/demo?host=%3")
            .arg(QLatin1String(PrivateServer::User), QLatin1String(PrivateServer::Password),
                 server_->Folder());
    const auto online = open(withPassword, std::nullopt);
    EXPECT_FALSE(online->offlineSince().isValid());
    const Variant expected = valueOf(*online, QStringLiteral("SELECT count(*) FROM STELVARN"));
    // The image is keyed without the password, and holds none.
    for (const QFileInfo& image :
         QDir(cache_.path() + QStringLiteral("/stelvarn")).entryInfoList(QDir::Files)) {
        // The raw bytes are searched, so the password would be found wherever it stood in the
        // image. That an image exists at all is shown by the offline start further down.
        QFile file(image.absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(PrivateServer::Password));
    }

    server_->Stop();
    const auto offline = open(uri);
    EXPECT_TRUE(offline->fromCache());
    EXPECT_TRUE(offline->offlineSince().isValid());
    // The time must not lie in the future; both sides are compared in UTC.
    EXPECT_LE(offline->offlineSince(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(valueOf(*offline, QStringLiteral("SELECT count(*) FROM STELVARN")), expected);

    // With the images gone there is nothing to fall back on, so the same unreachable server now
    // has to give an error. Its message shows the URI with the user but without the password.
    engine::CatalogueCache::Clear();
    const QString message = describe([&] { open(withPassword, std::nullopt); });
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Der Datenbankserver 'postgresql://stelvarn@/demo")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("nicht erreichbar"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String(PrivateServer::Password)));
}

TEST_F(ServerCatalogue, AWrongPasswordIsRefusedEvenWithAnImageAndNeverShown) {
    const QString uri = server_->Uri(QStringLiteral("demo"));
    // This open leaves an image in the cache. A refused password must not be treated like an
    // unreachable server, which would start from that image.
    open(uri);
    int32_t number = 0;
    const QString wrong = describe([&] { open(uri, QStringLiteral("Falsch-123")); }, &number);
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("Kein zulässiges Kennwort für die Datenbank "
                                                "'postgresql://stelvarn@/demo")))
        << wrong.toStdString();
    EXPECT_EQ(number, engine::PasswordErrorNumber);
    EXPECT_FALSE(wrong.contains(QStringLiteral("Falsch-123")));
    // The same wrong password now comes inside the URI, which error messages quote, so it has to
    // be cut out there.
    const QString inUri = describe([&] {
        open(
            QStringLiteral("postgresql://stelvarn:Falsch-123@/demo?host=%1").arg(server_->Folder()),
            std::nullopt);
    });
    EXPECT_FALSE(inUri.isEmpty());
    EXPECT_FALSE(inUri.contains(QStringLiteral("Falsch-123"))) << inUri.toStdString();
    // Without any password: libpq finds none, the server asks for one.
    qunsetenv("PGPASSWORD");
    // Pointing libpq at a file that does not exist keeps a password file in the user's home from
    // supplying the password.
    qputenv("PGPASSFILE", "/nonexistent");
    EXPECT_TRUE(describe([&] { open(uri, std::nullopt); }).contains(QStringLiteral("Kennwort")));

    // libpq's own password file serves when DbPassword is not set.
    QFile pgpass(cache_.filePath(QStringLiteral("pgpass")));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    // The fields are host, port, database, user and password; the asterisks match any host, port
    // and database.
    pgpass.write(QByteArray("*:*:*:stelvarn:") + PrivateServer::Password + '\n');
    pgpass.close();
    // On Unix, libpq ignores a password file that group or others can access, so without this step
    // the open would find no password.
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(pgpass.fileName()));
    EXPECT_EQ(describe([&] { open(uri, std::nullopt); }), QString());
    qunsetenv("PGPASSFILE");
}

TEST_F(ServerCatalogue, AServerThatAcceptsAndNeverAnswersEndsWithinTheTimeouts) {
    // A socket that takes connections and never says a word: the connection
    // timeout ends the wait.
    QTemporaryDir silent(QStringLiteral("/tmp/stelvarn-still-XXXXXX"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // libpq takes a host that begins with a slash as a folder and looks there for a socket of this
    // name, which ends in the port; 5432 is the default when the URI names none.
    const QByteArray socketPath =
        QFile::encodeName(silent.filePath(QStringLiteral(".s.PGSQL.5432")));
    // The copy leaves out the terminating zero, which the zeroed structure supplies. The path must
    // be shorter than sun_path, 108 bytes on Linux, which the short folder name under /tmp
    // ensures.
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to a listening socket without an accept call, so the client
    // gets through and then waits for an answer that does not come.
    ASSERT_EQ(::listen(listener, 8), 0);
    QElapsedTimer timer;
    timer.start();
    const QString silentMessage = describe([&] {
        open(QStringLiteral("postgresql://stelvarn@/demo?host=%1&connect_timeout=1")
                 .arg(silent.path()));
    });
    ::close(listener);
    EXPECT_TRUE(silentMessage.contains(QStringLiteral("nicht erreichbar")))
        << silentMessage.toStdString();
    EXPECT_LT(timer.elapsed(), 10000);

    // A server that answers the connection but not the read (a table held
    // locked): the statement timeout ends it, here shortened by the URI.
    const QByteArray conninfo =
        (server_->Uri(QStringLiteral("demo")) + QStringLiteral("&password=") +
         QLatin1String(PrivateServer::Password))
            .toUtf8();
    // The holder closes the connection on every way out of the test, and the server then drops the
    // lock. Appending the password with an ampersand requires that the URI already has a query
    // part.
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(conninfo.constData()),
                                                        &PQfinish);
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK);
    // The open transaction keeps the lock until the ROLLBACK, and ACCESS EXCLUSIVE is the mode
    // that blocks even a plain SELECT. The cache folder is new, so the open below must read this
    // table and cannot start from an image.
    const QString lock = QStringLiteral("BEGIN; LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE")
                             .arg(engine::Database::Open(demo_, std::nullopt)
                                      ->storedName(QStringLiteral("STELVARN")));
    PQclear(PQexec(holder.get(), lock.toUtf8().constData()));
    timer.restart();
    const QString hung = describe([&] {
        // Decoded, the option reads "-c statement_timeout=1000", in milliseconds. The blank and
        // the second equals sign must be encoded to stay within the value of options.
        open(server_->Uri(QStringLiteral("demo"),
                          QStringLiteral("options=-c%20statement_timeout%3D1000")));
    });
    // The wording differs from that of the silent socket above: this server was reached, and only
    // the read got no answer.
    EXPECT_TRUE(hung.contains(QStringLiteral("antwortet nicht"))) << hung.toStdString();
    EXPECT_LT(timer.elapsed(), 10000);
    PQclear(PQexec(holder.get(), "ROLLBACK"));
}

} // namespace
