// Opening catalogue files: formats, passwords, and every way a file can fail.
#include "catalogue/engine/Connection.h"

#include "app/Errors.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/Recordset.h"
#include "tests/catalogue/engine/KatalogFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>

using engine::Connection;

namespace {

// The source text expected in errors about the catalogue file itself; errors of the connection
// object, such as a second Open, carry another.
const QString JetSource = QStringLiteral("Microsoft JET Database Engine");

/// The ids of this process's children, zombies included.
QByteArray childProcesses() {
    QByteArray all;
    // Linux lists a child under the thread that started it, so the lists of all threads are
    // gathered. They are joined without a separator, as callers only compare the result with
    // empty.
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly)) {
            all += children.readAll().trimmed();
        }
    }
    return all;
}

/// The error that opening `path` raises; fails the test when it opens.
DatabaseError openError(const QString& path, const std::optional<QString>& password = {}) {
    Connection connection;
    try {
        enginetest::OpenCatalogue(connection, path, password);
    } catch (const DatabaseError& e) {
        // A failed open must leave the connection closed, and each test that uses this helper
        // checks it along the way.
        EXPECT_EQ(connection.State(), engine::adStateClosed);
        return e;
    }
    ADD_FAILURE() << "opened " << path.toStdString();
    // Something has to be returned after the failure is recorded. An error with empty texts lets
    // the caller's comparisons fail in an ordinary way.
    return DatabaseError(QString(), QString());
}

// Removes an older target first, as QFile::copy does not overwrite, and gives the owner write
// access, since the copy would otherwise keep the permissions of possibly read-only test data.
QString copyOf(const QString& source, const QTemporaryDir& dir, const QString& name) {
    const QString target = dir.filePath(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

TEST(Connection, OpensSqliteAndJetFilesByTheirHeaderNotTheirName) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(sqliteFile, dir);
    REQUIRE_TESTDATA(jetFile, "catalogue/katalog.mdb");
    // The names say the opposite of what the files are.
    const QString sqliteNamedMdb = copyOf(sqliteFile, dir, QStringLiteral("eigentlich.mdb"));
    const QString jetNamedDb = copyOf(jetFile, dir, QStringLiteral("eigentlich.sqlite"));

    for (const auto& [path, format] : {std::pair{sqliteNamedMdb, engine::FileFormat::SQLite},
                                       std::pair{jetNamedDb, engine::FileFormat::Jet4}}) {
        Connection connection;
        enginetest::OpenCatalogue(connection, path);
        EXPECT_EQ(connection.State(), engine::adStateOpen);
        ASSERT_TRUE(connection.database());
        EXPECT_EQ(connection.database()->format(), format);
        // The table is found by a lower-case name in both formats.
        EXPECT_NE(connection.database()->findTable(QStringLiteral("stelvarn")), nullptr);
        connection.Close();
        EXPECT_EQ(connection.State(), engine::adStateClosed);
        // Close lets go of the database as well as changing the state.
        EXPECT_FALSE(connection.database());
    }
}

TEST(Connection, PropertiesMatchWithoutLetterCaseAndStartEmpty) {
    Connection connection;
    // A property never set reads as an empty value; asking for it is no error.
    EXPECT_TRUE(connection.property(QStringLiteral("Data Source")).isEmpty());
    connection.setProperty(QStringLiteral("data source"), Variant("x.mdb"));
    EXPECT_EQ(connection.property(QStringLiteral("DATA SOURCE")), Variant("x.mdb"));
    connection.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(connection.Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
}

TEST(Connection, OpenTwiceFailsAndReopenAfterCloseWorks) {
    REQUIRE_TESTDATA(jetFile, "catalogue/katalog.mdb");
    Connection connection;
    enginetest::OpenCatalogue(connection, jetFile);
    try {
        // The failed second Open must not disturb the first: the state is still open afterwards.
        connection.Open();
        ADD_FAILURE() << "second Open succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), engine::ObjectOpenNumber);
        EXPECT_EQ(e.Source(), QStringLiteral("ADODB.Connection"));
    }
    EXPECT_EQ(connection.State(), engine::adStateOpen);
    connection.Close();
    connection.Close(); // closing a closed connection is harmless
    // Open takes no arguments, so provider, path and any password must outlast Close for this to
    // work.
    connection.Open();
    EXPECT_EQ(connection.State(), engine::adStateOpen);
}

TEST(Connection, UnknownOrMissingProviderIsRefused) {
    REQUIRE_TESTDATA(jetFile, "catalogue/katalog.mdb");
    // No provider and one that is not supported give the same error. The path names a readable
    // catalogue, so the refusal can only come from the provider.
    for (const QString& provider : {QString(), QStringLiteral("SQLOLEDB")}) {
        Connection connection;
        connection.setProvider(provider);
        connection.setProperty(QStringLiteral("Data Source"), Variant(jetFile));
        try {
            connection.Open();
            ADD_FAILURE() << "opened with provider " << provider.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.Description(), QStringLiteral("Der Provider wurde nicht gefunden. Er ist "
                                                      "möglicherweise nicht ordnungsgemäß "
                                                      "installiert."));
            EXPECT_EQ(e.Number(), engine::ProviderNotFoundNumber);
        }
    }
}

// One attempt on the protected catalogue. The optional tells no password at all from an empty one;
// both are tried and both must fail.
struct PasswordCase {
    const char* name;
    std::optional<QString> password;
    bool opens;
};

class ConnectionPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ConnectionPassword, ProtectedCatalogueOpensOnlyWithItsPassword) {
    REQUIRE_TESTDATA(file, "catalogue/katalog-passwort.mdb");
    const PasswordCase& c = GetParam();
    if (c.opens) {
        Connection connection;
        enginetest::OpenCatalogue(connection, file, c.password);
        // Reads the table in full, because a state of open alone would not show that the pages
        // were decrypted correctly.
        const auto result = connection.database()->Query(QStringLiteral("SELECT * FROM STELVARN"));
        EXPECT_EQ(result.rows.size(), 50u);
        return;
    }
    const DatabaseError e = openError(file, c.password);
    EXPECT_EQ(e.Description(),
              QStringLiteral("Kein zulässiges Kennwort für die Datenbank '%1'.").arg(file));
    EXPECT_EQ(e.Source(), JetSource);
    EXPECT_EQ(e.Number(), engine::PasswordErrorNumber);
    // The password tried must not turn up in the error. Empty ones are left out, since each text
    // contains the empty text and the check would fail for no reason.
    if (c.password && !c.password->isEmpty()) {
        EXPECT_FALSE(e.Description().contains(*c.password));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(*c.password));
    }
}

// The near misses have a purpose: "Stahl" shows that letter case counts, and "stahl1" that a
// longer password is not cut down to one that fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionPassword,
    ::testing::Values(PasswordCase{"Right", QStringLiteral("stahl"), true},
                      PasswordCase{"None", std::nullopt, false},
                      PasswordCase{"Empty", QString(), false},
                      PasswordCase{"OtherCase", QStringLiteral("Stahl"), false},
                      PasswordCase{"Longer", QStringLiteral("stahl1"), false},
                      PasswordCase{"Other", QStringLiteral("eisen"), false}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

TEST(ConnectionPassword, PasswordGivenForUnprotectedFileIsIgnored) {
    REQUIRE_TESTDATA(file, "catalogue/katalog.mdb");
    Connection connection;
    enginetest::OpenCatalogue(connection, file, QStringLiteral("stahl"));
    EXPECT_EQ(connection.State(), engine::adStateOpen);
}

TEST(ConnectionPassword, AceFileWithPasswordIsRefusedClearly) {
    REQUIRE_TESTDATA(file, "catalogue/katalog-passwort.mdb");
    QTemporaryDir dir;
    // The header of the protected file, marked as an Access 2007 file.
    const QString ace = copyOf(file, dir, QStringLiteral("ace.accdb"));
    QFile f(ace);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(4);
    // Fifteen characters, as many as in the Jet signature they replace, so the zero byte behind
    // them stays in place.
    f.write("Standard ACE DB", 15);
    f.seek(0x14);
    f.write("\x02", 1);
    f.close();
    // Even the right password does not help, so the message has to name the encryption as the
    // obstacle instead of reporting a wrong password.
    const DatabaseError e = openError(ace, QStringLiteral("stahl"));
    EXPECT_TRUE(e.Description().contains(QStringLiteral("mit einem Kennwort verschlüsselt")))
        << e.Description().toStdString();
    EXPECT_FALSE(e.Description().contains(QStringLiteral("stahl")));
}

struct DamagedCase {
    const char* name;
    const char* file;
    const char* description; // %1 is the path
};

// Runs one test for each damaged file and expects its exact message, not merely some error.
class ConnectionDamagedFiles : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ConnectionDamagedFiles, FailWithAClearDescriptionNeverACrash) {
    const DamagedCase& c = GetParam();
    // The path starts at the current directory, so these tests must be run from the folder that
    // contains "tests".
    const QString path = QDir::current().filePath(
        QStringLiteral("tests/catalogue/engine/regression/") + QString::fromUtf8(c.file));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const DatabaseError e = openError(path);
    // The path is put in for %1 only here, because it depends on where the tests run.
    EXPECT_EQ(e.Description(), QString::fromUtf8(c.description).arg(path));
    EXPECT_EQ(e.Source(), JetSource);
    // Whatever the reader did, it has ended and been reaped.
    EXPECT_EQ(childProcesses(), QByteArray());
}

// Has two places to fill: %1 for the path, known only during the test, and %2 for the detail,
// which damagedText puts in beforehand.
const char* const Damaged = "Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (%2).";

std::string damagedText(const char* detail) {
    // Both places are filled in one call, with %1 replaced by itself so that it survives for the
    // path. Two calls in a row would not do: the second would put the detail into the %1 just
    // restored. The outcome reads "Die Datenbank '%1' ist beschädigt ... (detail)."
    return QString::fromUtf8(Damaged)
        .arg(QStringLiteral("%1"), QString::fromUtf8(detail))
        .toStdString();
}

// These strings are objects of their own because DamagedCase keeps only a pointer to the text.
// They last for the whole run, whereas a temporary's c_str() would point to freed memory by the
// time a test reads it.
const std::string TruncatedPage = damagedText("die Datei endet mitten in einer Seite");
const std::string NoDirectory = damagedText("Tabellenverzeichnis nicht lesbar");
const std::string ReaderStopped = damagedText("das Lesen der Tabellen brach ab");
const std::string NoTable = damagedText("sie enthält keine lesbare Tabelle");
// 5 s and 1 s for every 5 MiB of the file's 1,570,816 bytes.
const std::string ReaderTooLong = damagedText("das Lesen dauerte länger als 5,3 s");

// The cases go from files refused by their first bytes to ones that fail only while tables are
// read or loaded. For the looping file the limit works out as 1,570,816 / 5,242,880, about 0.3 s,
// on top of 5 s, hence 5,3 in its message.
INSTANTIATE_TEST_SUITE_P(
    Regression, ConnectionDamagedFiles,
    ::testing::Values(
        DamagedCase{"Empty", "leer.mdb", "Die Datei '%1' ist leer; sie enthält keine Datenbank."},
        DamagedCase{"TextFile", "textdatei.mdb",
                    "Die Datei '%1' ist eine Textdatei und keine Datenbank."},
        DamagedCase{"RandomBytes", "zufall.bin", "Nicht erkanntes Datenbankformat '%1'."},
        DamagedCase{"CutInPage", "abgeschnitten-mitte.mdb", TruncatedPage.c_str()},
        DamagedCase{"CutAtPage", "abgeschnitten-seite.mdb", NoDirectory.c_str()},
        DamagedCase{"HeaderOnly", "nur-kopf.mdb", NoDirectory.c_str()},
        DamagedCase{"DirectoryUsageMap", "verzeichnis-belegung-kaputt.mdb", ReaderStopped.c_str()},
        DamagedCase{"TableUsageMap", "tabelle-belegung-kaputt.mdb", ReaderStopped.c_str()},
        DamagedCase{"NoReadableTable", "katalog-6-seiten.mdb", NoTable.c_str()},
        DamagedCase{"ReaderLoops", "jet-libmdb-loop-60s.mdb", ReaderTooLong.c_str()},
        DamagedCase{"ColumnName", "spaltenname-kaputt.mdb",
                    "Die Tabelle 'SOLIDEDGE_EIGENSCHAFTEN' der Datenbank '%1' kann nicht geladen "
                    "werden: eine Spalte hat keinen Namen"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// libmdb overruns a heap buffer while converting the text of a damaged
// column property of this file (a mutated DateTestDatabase.mdb). The overrun
// stays inside the reader helper: in a normal build the table arrives with
// all its rows; under AddressSanitizer the bytes beyond the buffer are the
// sanitizer's, libmdb goes on reading in a loop, and the reader's time limit
// ends it with the message of a damaged file.
TEST(ConnectionFiles, LibmdbOverrunStaysInTheReader) {
    const QString path = QDir::current().filePath(
        QStringLiteral("tests/catalogue/engine/regression/jet-libmdb-heap-overflow-child.mdb"));
#if defined(__SANITIZE_ADDRESS__)
    // The time limit depends on the size of the file, so this smaller one gives 5,1 s where the
    // looping case above gives 5,3 s.
    EXPECT_EQ(openError(path).Description(),
              QString::fromUtf8(
                  "Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (das Lesen "
                  "dauerte länger als 5,1 s).")
                  .arg(path));
#else
    Connection connection;
    enginetest::OpenCatalogue(connection, path);
    EXPECT_EQ(connection.State(), engine::adStateOpen);
    engine::Recordset rs;
    rs.Open(QStringLiteral("SELECT COUNT(*) FROM DateTest"), connection);
    // The count is read through a Recordset on the open connection; six rows show that the table
    // arrived complete despite the overrun.
    EXPECT_EQ(rs.Fields(0).Value().toLong(), 6);
#endif
    // Applies to both builds. In the normal one the connection is still open here, so the reader
    // must end with the load and not with the connection.
    EXPECT_EQ(childProcesses(), QByteArray());
}

TEST(ConnectionFiles, MissingFolderAndEmptyPathFail) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("fehlt.mdb"));
    EXPECT_EQ(openError(missing).Description(),
              QStringLiteral("Die Datei '%1' wurde nicht gefunden.").arg(missing));
    // The folder exists, so a mere test for existence would let it through; it needs a message of
    // its own.
    EXPECT_EQ(openError(dir.path()).Description(),
              QStringLiteral("'%1' ist ein Ordner, keine Datenbankdatei.").arg(dir.path()));
    EXPECT_EQ(openError(QString()).Description(),
              QStringLiteral("Es ist keine Datenbankdatei angegeben (Data Source)."));
}

TEST(ConnectionFiles, UnreadableFileFails) {
    // File permissions do not stop root, so the open would succeed there and the test would fail
    // without cause.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    REQUIRE_TESTDATA(jetFile, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    const QString path = copyOf(jetFile, dir, QStringLiteral("gesperrt.mdb"));
    // Takes away all permissions. The temporary folder can still be removed, since deleting a file
    // needs rights on the folder and not on the file.
    QFile::setPermissions(path, QFileDevice::Permissions());
    EXPECT_TRUE(openError(path).Description().contains(QStringLiteral("kann nicht geöffnet")));
}

TEST(ConnectionFiles, JetFileLockedByAnotherProgramFails) {
    REQUIRE_TESTDATA(jetFile, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    const QString path = copyOf(jetFile, dir, QStringLiteral("gesperrt.mdb"));
    QFile holder(path);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    // flock belongs to the open file description, so the lock holds against a second open within
    // the same process, and the test needs no other program. LOCK_NB makes a lock that cannot be
    // had fail at once instead of hanging the test.
    ASSERT_EQ(flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(openError(path).Description(),
              QStringLiteral("Die Datei '%1' ist gesperrt; sie wird von einem anderen Programm "
                             "verwendet.")
                  .arg(path));
    flock(holder.handle(), LOCK_UN);
    // The same file opens once the lock is released, which shows that the lock alone was the
    // reason for the refusal.
    Connection connection;
    enginetest::OpenCatalogue(connection, path);
    EXPECT_EQ(connection.State(), engine::adStateOpen);
}

TEST(ConnectionFiles, SqliteFileLockedByAWriterFails) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &writer), SQLITE_OK);
    // Takes the exclusive lock at once, before anything is written. SQLite keeps track of locks
    // between connections of one process, so a second connection here is refused just as one from
    // another program would be.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(openError(file).Description(),
              QStringLiteral("Die Datei '%1' ist gesperrt; sie wird von einem anderen Programm "
                             "verwendet.")
                  .arg(file));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

TEST(ConnectionFiles, DamagedSqliteFileFails) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(size / 2);
    // Overwrites the second half and leaves the header, so the file is still recognised as SQLite
    // and keeps its size. The damage must therefore be found in the content, and during the open
    // rather than at a later query.
    f.write(QByteArray(static_cast<int>(size / 2), '\xA5'));
    f.close();
    EXPECT_TRUE(openError(file).Description().contains(QStringLiteral("ist beschädigt")));
}

TEST(ConnectionFiles, SqliteFileIsNotChanged) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    {
        // The block closes the connection before the file is read again, so changes made on
        // closing would be caught too.
        Connection connection;
        enginetest::OpenCatalogue(connection, file);
        connection.database()->Query(QStringLiteral("SELECT * FROM STELVARN"));
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // A journal beside the file would mean that a write had been started, even if the bytes of the
    // catalogue came out the same.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
}

} // namespace
