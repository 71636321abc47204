// stelvarn-katalog tables, schema and export: the SQLite file and the SQL
// text of an export read back as the same catalogue, in the form an SQLite
// catalogue of the program has; an existing file is never overwritten.
#include "tools/katalog/KatalogTool.h"

#include "catalogue/engine/Database.h"
#include "tests/catalogue/engine/KatalogFixture.h"
#include "tests/tools/KatalogRun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using katalogtest::RunTool;
using katalogtest::ToolRun;

/// Every table of both catalogues: the same names, column names and types,
/// and rows.
void expectSameCatalogue(const QString& expectedPath, const QString& actualPath) {
    const auto expected = engine::Database::Open(expectedPath, std::nullopt);
    const auto actual = engine::Database::Open(actualPath, std::nullopt);
    // The sizes are asserted because the loops below index both catalogues with the same number; a
    // shorter actual list would be read past its end. A failed ASSERT leaves this helper but not
    // the test that called it, which goes on with its next line.
    ASSERT_EQ(actual->tables().size(), expected->tables().size());
    // Tables and columns are paired by position, so the export must keep their order as well as
    // their names.
    for (size_t t = 0; t < expected->tables().size(); ++t) {
        const engine::TableInfo& e = expected->tables()[t];
        const engine::TableInfo& a = actual->tables()[t];
        EXPECT_EQ(a.name, e.name);
        ASSERT_EQ(a.columns.size(), e.columns.size()) << e.name.toStdString();
        for (size_t c = 0; c < e.columns.size(); ++c) {
            EXPECT_EQ(a.columns[c].name, e.columns[c].name);
            EXPECT_EQ(a.columns[c].type, e.columns[c].type) << e.columns[c].name.toStdString();
        }
        const engine::QueryResult er = expected->ReadTable(e);
        const engine::QueryResult ar = actual->ReadTable(a);
        ASSERT_EQ(ar.rows.size(), er.rows.size()) << e.name.toStdString();
        for (size_t r = 0; r < er.rows.size(); ++r) {
            for (size_t c = 0; c < er.rows[r].size(); ++c) {
                // The cells are compared with their own operator, and the message is built by
                // hand, so that a difference names table, row, column and both texts.
                EXPECT_TRUE(ar.rows[r][c] == er.rows[r][c])
                    << e.name.toStdString() << " row " << r << " column "
                    << e.columns[c].name.toStdString() << ": "
                    << ar.rows[r][c].toText().toStdString() << " instead of "
                    << er.rows[r][c].toText().toStdString();
            }
        }
    }
    // The indexes of the catalogue queries are the same.
    ASSERT_EQ(actual->indexes().size(), expected->indexes().size());
    // Indexes are paired by position too and compared by the columns they cover; their names may
    // differ.
    for (size_t i = 0; i < expected->indexes().size(); ++i) {
        EXPECT_EQ(actual->indexes()[i].columns, expected->indexes()[i].columns);
    }
}

// Returns the first result column as texts, one entry per row, so a count of zero comes back as
// "0" and not as an empty list. When the statement cannot be prepared, stmt stays null, the loop
// is skipped and sqlite3_finalize accepts the null pointer.
QStringList column(sqlite3* db, const char* sql) {
    QStringList values;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return values;
}

TEST(KatalogExport, SqliteFileReadsBackAsTheSameCatalogueWithItsIndexesAndCaseFreeTexts) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("katalog.sqlite"));
    const ToolRun r = RunTool({QStringLiteral("export"), mdb, target});
    ASSERT_EQ(r.status, katalog::ExitOk) << r.err.toStdString();
    // The five tables are those that the schema test below lists by name. The message goes to the
    // error stream, which leaves the output free for the SQL text when the target is "-".
    EXPECT_TRUE(r.err.contains(QStringLiteral("5 Tabellen"))) << r.err.toStdString();
    // Readable by others as any new file is, not only by its writer.
    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::ReadOther);
    expectSameCatalogue(mdb, target);

    // As a keeper sees the file in the sqlite3 shell: the indexes are there,
    // a key in another letter case finds the type, Yes/No is 1/0 and a date
    // is an ISO text.
    sqlite3* db = nullptr;
    // Opened read-only, so that looking at the exported file cannot change it.
    ASSERT_EQ(sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_GE(column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                         "'STELVARN'")
                  .size(),
              1);
    EXPECT_EQ(column(db, "SELECT COUNT(*) FROM STELVARN WHERE SCHLÜSSEL = 'rohr'"),
              column(db, "SELECT COUNT(*) FROM STELVARN WHERE SCHLÜSSEL = 'ROHR'"));
    // Without this line the comparison above would also hold if both spellings found nothing.
    EXPECT_NE(column(db, "SELECT COUNT(*) FROM STELVARN WHERE SCHLÜSSEL = 'rohr'"),
              QStringList{QStringLiteral("0")});
    // Joining the two values with || shows them as SQLite stores them: the Yes/No value as 1 and
    // the date with its time part, whereas the tool's own query prints a date at midnight without
    // the time.
    EXPECT_EQ(column(db, "SELECT Zeugnis || ' ' || Freigabedatum FROM STELVARN WHERE ID = 101"),
              QStringList{QStringLiteral("1 2021-03-15 00:00:00")});
    sqlite3_close(db);
}

TEST(KatalogExport, SqlTextLoadedBySqliteIsTheSameCatalogue) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(source, dir);
    // The target "-" sends the SQL text to the output instead of a file, where the test picks it
    // up from r.out.
    const ToolRun r =
        RunTool({QStringLiteral("export"), source, QStringLiteral("-"), QStringLiteral("--sql")});
    ASSERT_EQ(r.status, katalog::ExitOk) << r.err.toStdString();
    // The text opens with an SQL comment, which SQLite skips, so the whole output can be executed
    // as it stands.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("-- "))) << r.out.left(200).toStdString();

    const QString target = dir.filePath(QStringLiteral("aus-text.sqlite"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(target.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, r.out.toUtf8().constData(), nullptr, nullptr, &message);
    // The message is copied before it is freed, and the database is closed before the assertion
    // and before expectSameCatalogue opens the file again.
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
    expectSameCatalogue(source, target);
}

TEST(KatalogExport, AnExistingTargetIsNeverOverwritten) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(source, dir);
    // Runs once for the SQLite form and once for the SQL text, since both write to a target file
    // and both must refuse one that exists.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--sql")}}) {
        const QString target = dir.filePath(QStringLiteral("vorhanden"));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bleibt");
        file.close();
        const ToolRun r = RunTool(QStringList{QStringLiteral("export"), source, target} + extra);
        EXPECT_EQ(r.status, katalog::ExitFindings);
        EXPECT_TRUE(r.err.contains(QStringLiteral("nicht überschrieben"))) << r.err.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("bleibt"));
        file.close();
        // Removing the file lets the next round create its own, and lets the listing at the end
        // expect the source catalogue alone.
        QFile::remove(target);
    }
    // Nothing half-written stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("katalog.sqlite")});
}

TEST(KatalogSchema, TablesAndColumnsWithTheTypesTheProgramReads) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    const ToolRun tables = RunTool({QStringLiteral("tables"), mdb});
    EXPECT_EQ(tables.status, katalog::ExitOk);
    EXPECT_EQ(tables.out, QStringLiteral("EINSTELLUNGEN\nSTELVARN_EINSTELLUNGEN\nSTELVARN\n"
                                         "SOLIDEDGE_EIGENSCHAFTEN\nBIEGEWERTE\n"));

    // The name is given in small letters and printed as the catalogue spells it: tables are found
    // without regard to letter case.
    const ToolRun bends = RunTool({QStringLiteral("schema"), mdb, QStringLiteral("biegewerte")});
    EXPECT_EQ(bends.status, katalog::ExitOk) << bends.err.toStdString();
    EXPECT_EQ(bends.out, QStringLiteral("BIEGEWERTE\t8 Zeilen\n"
                                        "\tBlechID\tZahl (Long)\n"
                                        "\tTyp\tText\n"
                                        "\tBlechstärke\tZahl (Double)\n"
                                        "\tBiegeradius\tZahl (Double)\n"
                                        "\tNeutralfaktor\tZahl (Double)\n"
                                        "\tDefault\tJa/Nein\n"));

    const ToolRun sql = RunTool(
        {QStringLiteral("schema"), mdb, QStringLiteral("BIEGEWERTE"), QStringLiteral("--sql")});
    // Text columns carry COLLATE NOCASE, with which SQLite compares ASCII letters without regard
    // to case. Names are quoted because one of them, Default, is an SQL keyword.
    EXPECT_EQ(sql.out, QStringLiteral("CREATE TABLE \"BIEGEWERTE\" (\"BlechID\" INTEGER, \"Typ\" "
                                      "TEXT COLLATE NOCASE, \"Blechstärke\" DOUBLE, "
                                      "\"Biegeradius\" DOUBLE, \"Neutralfaktor\" DOUBLE, "
                                      "\"Default\" BOOLEAN);\n"));

    const ToolRun missing = RunTool({QStringLiteral("schema"), mdb, QStringLiteral("GIBTSNICHT")});
    // The catalogue itself opens here, so a table that is not in it gives ExitFindings and not
    // ExitCannotOpen.
    EXPECT_EQ(missing.status, katalog::ExitFindings);
    EXPECT_EQ(
        missing.err,
        QStringLiteral("stelvarn-katalog: Die Tabelle 'GIBTSNICHT' gibt es im Katalog nicht.\n"));
}

} // namespace
