// The engine's database on small SQLite catalogues written for the case: a
// name spelled differently in two tables, columns without a type, ISO date
// texts, TOP, the errors of a query, the statements kept for texts run again.
#include "catalogue/engine/Database.h"

#include "app/Errors.h"
#include "tests/catalogue/engine/KatalogFixture.h"

#include <gtest/gtest.h>

using engine::Database;

namespace {

/// A catalogue file made from `sql` in `dir`; empty with a test failure when
/// the SQL does not run.
QString makeCatalogue(const QTemporaryDir& dir, const char* sql) {
    const QString path = dir.filePath(QStringLiteral("katalog.sqlite"));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return rc == SQLITE_OK ? path : QString();
}

/// Column 0 of every row, as text.
QStringList firstColumn(const Database& db, const QString& sql) {
    QStringList values;
    for (const auto& row : db.Query(sql).rows) {
        values << row.at(0).toText();
    }
    return values;
}

TEST(Database, NameSpelledDifferentlyInTwoTablesMatchesInEveryTable) {
    QTemporaryDir dir;
    const QString path = makeCatalogue(
        dir, "CREATE TABLE STELVARN_EINSTELLUNGEN (\"SCHLÜSSEL\" TEXT, AWCount SMALLINT);"
             "CREATE TABLE STELVARN (ID INTEGER, \"Schlüssel\" TEXT, \"Blechstärke\" DOUBLE);"
             "CREATE TABLE BIEGEWERTE (BlechID INTEGER, \"BLECHSTÄRKE\" DOUBLE);"
             "INSERT INTO STELVARN_EINSTELLUNGEN VALUES ('ROHR', 3);"
             "INSERT INTO STELVARN VALUES (101, 'ROHR', 1.5), (201, 'FLACH', 2);"
             "INSERT INTO BIEGEWERTE VALUES (12, 1.5);");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    for (const char* key : {"SCHLÜSSEL", "Schlüssel", "schlüssel"}) {
        EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT AWCount FROM STELVARN_EINSTELLUNGEN "
                                                  "WHERE %1 = 'ROHR'")
                                       .arg(QString::fromUtf8(key))),
                  QStringList{QStringLiteral("3")})
            << key;
        EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT ID FROM STELVARN WHERE ((ID = 101 ) AND "
                                                  "( %1 = 'rohr'))")
                                       .arg(QString::fromUtf8(key))),
                  QStringList{QStringLiteral("101")})
            << key;
    }
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT BlechID FROM BIEGEWERTE WHERE "
                                              "[Blechstärke] = 1.5")),
              QStringList{QStringLiteral("12")});
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT ID FROM STELVARN WHERE BLECHSTÄRKE = 2")),
              QStringList{QStringLiteral("201")});
    // Both tables answer to one spelling, the one loaded first.
    EXPECT_EQ(db->findTable(QStringLiteral("Stelvarn"))->columns.at(1).name,
              QStringLiteral("SCHLÜSSEL"));
}

TEST(Database, ColumnsWithoutTypeCompareTextAsJet) {
    QTemporaryDir dir;
    const QString path =
        makeCatalogue(dir, "CREATE TABLE EINSTELLUNGEN (MAKRO, BEZEICHNUNG, Wert_Ganzzahl);"
                           "INSERT INTO EINSTELLUNGEN VALUES ('Stelvarn', 'Blechstärke', 2),"
                           "('Stelvarn', 'Abmass', NULL), ('Anderes', 'BLECHSTÄRKE', 9);");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT Wert_Ganzzahl FROM EINSTELLUNGEN WHERE "
                                              "MAKRO = 'STELVARN' AND BEZEICHNUNG = "
                                              "'BLECHSTÄRKE'")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT DISTINCT BEZEICHNUNG FROM EINSTELLUNGEN "
                                              "WHERE BEZEICHNUNG IN ('blechstärke')")),
              QStringList{QStringLiteral("Blechstärke")});
    // Numbers in such a column still compare as numbers.
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT MAKRO FROM EINSTELLUNGEN WHERE "
                                              "Wert_Ganzzahl = 9")),
              QStringList{QStringLiteral("Anderes")});
}

// A date column of an SQLite file holds ISO texts, numbers or anything: the
// texts that are dates become day counts, each as itself however the texts
// before it read, and the rest stays as it is.
TEST(Database, IsoDateTextsOfAnSqliteFileBecomeDayCountsEachAsItself) {
    QTemporaryDir dir;
    const QString path = makeCatalogue(
        dir, "CREATE TABLE T (D DATETIME);"
             "INSERT INTO T VALUES ('2021-03-15'), ('2021-03-15'), ('2021-03-16 10:30:00'), "
             "('kein Datum'), ('kein Datum'), ('2021-03-15'), (45000), (NULL), ('2021-03-16');");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    // Stored with the column's numeric affinity: whole day counts as integers.
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT typeof(D) || ' ' || coalesce(D, '') FROM "
                                              "T ORDER BY rowid")),
              (QStringList{QStringLiteral("integer 44270"), QStringLiteral("integer 44270"),
                           QStringLiteral("real 44271.4375"), QStringLiteral("text kein Datum"),
                           QStringLiteral("text kein Datum"), QStringLiteral("integer 44270"),
                           QStringLiteral("integer 45000"), QStringLiteral("null "),
                           QStringLiteral("integer 44271")}));
}

TEST(Database, TopTakesTheFirstRowsAndADistinctOnesAfterSorting) {
    QTemporaryDir dir;
    const QString path = makeCatalogue(dir, "CREATE TABLE T (A TEXT, N INTEGER);"
                                            "INSERT INTO T VALUES ('c', 3), ('a', 1), ('b', 2), "
                                            "('a', 4), ('d', 5);");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT TOP 2 A FROM T ORDER BY N DESC")),
              (QStringList{QStringLiteral("d"), QStringLiteral("a")}));
    // Jet sorts distinct rows, then takes the first.
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT DISTINCT TOP 2 A FROM T")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT A FROM T WHERE N IN (SELECT TOP 1 N FROM "
                                              "T ORDER BY N)")),
              QStringList{QStringLiteral("a")});
}

// The statements of recent texts are kept prepared: a text run again gives
// its rows again from the first (also after a run stopped by the time limit),
// a text that fails is not kept, and only the last few texts are.
TEST(Database, ATextRunAgainFromItsKeptStatementGivesItsRowsAgain) {
    QTemporaryDir dir;
    const QString path = makeCatalogue(dir, "CREATE TABLE T (A TEXT, N INTEGER);"
                                            "INSERT INTO T VALUES ('c', 3), ('a', 1), ('B', 2), "
                                            "('A', 4), ('d', 5);");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    const QString distinct = QStringLiteral("SELECT DISTINCT A FROM T WHERE N < 5");
    const QStringList sorted{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")};
    EXPECT_EQ(firstColumn(*db, distinct), sorted);
    EXPECT_EQ(firstColumn(*db, distinct), sorted);
    EXPECT_EQ(db->preparedQueryCount(), 1U);

    EXPECT_THROW(db->Query(QStringLiteral("SELECT A FROMM T")), DatabaseError);
    EXPECT_EQ(db->preparedQueryCount(), 1U);

    const QString counting = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < 200000) SELECT COUNT(*) "
                                            "FROM n");
    Database::SetQueryTimeLimitMsForTests(1);
    EXPECT_THROW(db->Query(counting), DatabaseError);
    Database::SetQueryTimeLimitMsForTests(0);
    EXPECT_EQ(firstColumn(*db, counting), QStringList{QStringLiteral("200000")});

    for (size_t n = 0; n < Database::PreparedQueryLimit + 5; ++n) {
        EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT N FROM T WHERE N = %1").arg(n % 5 + 1)),
                  QStringList{QString::number(n % 5 + 1)});
        EXPECT_EQ(firstColumn(*db, QStringLiteral("SELECT %1 FROM T WHERE N = 1").arg(n)),
                  QStringList{QString::number(n)});
    }
    EXPECT_EQ(db->preparedQueryCount(), Database::PreparedQueryLimit);
    EXPECT_EQ(firstColumn(*db, distinct), sorted);
}

TEST(Database, ASyntaxErrorNamesWhereTheQueryWentWrongInGerman) {
    QTemporaryDir dir;
    const QString path = makeCatalogue(dir, "CREATE TABLE T (A TEXT);");
    ASSERT_FALSE(path.isEmpty());
    const auto db = Database::Open(path, std::nullopt);
    const auto message = [&db](const char* sql) {
        try {
            db->Query(QString::fromUtf8(sql));
        } catch (const DatabaseError& e) {
            return e.Description();
        }
        return QString();
    };
    EXPECT_EQ(message("SELECT A FROMM T"),
              QStringLiteral("Fehler in der Abfrage bei 'T': near \"T\": syntax error"));
    EXPECT_EQ(message("SELECT A FROM T WHERE"),
              QStringLiteral("Fehler in der Abfrage bei dem Ende der Anweisung: incomplete input"));
    EXPECT_EQ(message("SELECT TOP 10 PERCENT A FROM T"),
              QStringLiteral("Fehler in der Abfrage bei '10': near \"10\": syntax error"));
}

} // namespace
