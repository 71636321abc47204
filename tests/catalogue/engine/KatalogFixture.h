// Test catalogues for the tests of the engine, the catalogue classes and the
// catalogue tool: builds the SQLite form of the shared test catalogue from its
// script (tests/testdata/catalogue/katalog.sql) with the sqlite3 C API.
//
// Header only, so that other test folders can include it by its path
// ("tests/catalogue/engine/KatalogFixture.h").
#pragma once

#include "catalogue/engine/Connection.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <optional>

namespace enginetest {

/// Runs the SQL script `scriptPath`, then `extraSql` (changes a test needs),
/// into a new SQLite file `dbPath`. Returns an empty text on success,
/// otherwise what went wrong.
inline QString CreateSqliteFromScript(const QString& scriptPath, const QString& dbPath,
                                      const QString& extraSql = QString()) {
    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read ") + scriptPath;
    }
    const QByteArray sql = script.readAll() + "\n" + extraSql.toUtf8();
    QFile::remove(dbPath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return error;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    QString error;
    if (rc != SQLITE_OK) {
        error = QString::fromUtf8(message != nullptr ? message : "sqlite3_exec failed");
    }
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

/// Opens `connection` on `path` as the program does (Jet provider, "Data
/// Source", and the password property only when `password` is given).
inline void OpenCatalogue(engine::Connection& connection, const QString& path,
                          const std::optional<QString>& password = std::nullopt) {
    connection.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    connection.setProperty(QStringLiteral("Data Source"), Variant(path));
    if (password) {
        connection.setProperty(QStringLiteral("Jet OLEDB:Database Password"), Variant(*password));
    }
    connection.Open();
}

} // namespace enginetest

/// Declares `var` as the path of katalog.sqlite, built from the shared script
/// inside the QTemporaryDir `dir`; skips the test when the test data is
/// missing.
#define REQUIRE_KATALOG_SQLITE(var, dir)                                                           \
    REQUIRE_TESTDATA(var##Script, "catalogue/katalog.sql");                                        \
    ASSERT_TRUE((dir).isValid());                                                                  \
    const QString var = (dir).filePath(QStringLiteral("katalog.sqlite"));                          \
    ASSERT_EQ(enginetest::CreateSqliteFromScript(var##Script, var), QString())
