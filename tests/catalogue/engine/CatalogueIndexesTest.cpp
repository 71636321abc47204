// The catalogue indexes: the choice cascade's queries are answered from an
// index alone, the record query through the index on ID within a type.
#include "catalogue/engine/Database.h"

#include "tests/catalogue/engine/KatalogFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

struct PlanCase {
    const char* name;
    const char* sql;   // as the cascade and the record lookup build them
    const char* index; // the plan's SEARCH must read this index form
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueIndexes : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CatalogueIndexes, QueriesSearchTheirIndexAndNeverScanTheTable) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    REQUIRE_TESTDATA(jet, "catalogue/katalog.mdb");
    for (const QString& file : {sqlite, jet}) {
        const auto db = engine::Database::Open(file, std::nullopt);
        const QStringList plan = db->QueryPlan(QString::fromUtf8(GetParam().sql));
        bool searched = false;
        for (const QString& step : plan) {
            // No step walks the table itself.
            EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN"))) << step.toStdString();
            if (step.startsWith(QStringLiteral("SEARCH STELVARN USING "), Qt::CaseInsensitive) &&
                step.contains(QString::fromUtf8(GetParam().index))) {
                searched = true;
            }
        }
        EXPECT_TRUE(searched) << file.toStdString() << ": "
                              << plan.join(QStringLiteral(" | ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueIndexes,
    ::testing::Values(
        PlanCase{"FirstLevel",
                 "SELECT DISTINCT T1 FROM Stelvarn WHERE (SCHLÜSSEL = 'ROHR') AND (STATUS = 'L')",
                 "COVERING INDEX"},
        PlanCase{"FirstLevelShowAll",
                 "SELECT DISTINCT T1 FROM Stelvarn WHERE (SCHLÜSSEL = 'ROHR') AND (STATUS IN "
                 "('L','A'))",
                 "COVERING INDEX"},
        PlanCase{"TextLevelBound",
                 "SELECT DISTINCT T2 FROM Stelvarn Where (T1 = 'DIN EN 10220') AND ( "
                 "(SCHLÜSSEL = 'ROHR') AND (STATUS = 'L'))",
                 "COVERING INDEX"},
        PlanCase{"LastLevelWithSortColumns",
                 "SELECT DISTINCT T3, DIM1, DIM2 FROM Stelvarn Where (T2 = 'P235TR1') AND ( "
                 "(T1 = 'DIN EN 10220') AND ( (SCHLÜSSEL = 'ROHR') AND (STATUS = 'L')))",
                 "COVERING INDEX"},
        PlanCase{"NumericLevelsAndSortColumn",
                 "SELECT DISTINCT Z4, Z4 FROM Stelvarn Where (Z3 = 20) AND ( (T2 = 'S235JR') "
                 "AND ( (T1 = 'EN 10058') AND ( (SCHLÜSSEL = 'FLACH') AND (STATUS IN "
                 "('L','A')))))",
                 "COVERING INDEX"},
        PlanCase{"Remark",
                 "SELECT BEMERKUNG FROM Stelvarn Where (T3 = '33,7 x 2,6') AND ( (T2 = "
                 "'P235TR1') AND ( (T1 = 'DIN EN 10220') AND ( (SCHLÜSSEL = 'ROHR') AND "
                 "(STATUS = 'L'))))",
                 "INDEX"},
        PlanCase{"RecordById",
                 "SELECT * FROM STELVARN WHERE ((ID = 101 ) AND ( SCHLÜSSEL = 'ROHR'))",
                 "(ID=? AND SCHLÜSSEL=?)"}),
    [](const auto& info) { return std::string(info.param.name); });

/// A catalogue whose types choose a number on their second level and a text
/// on their third (T1, Z2, T3), the other level columns empty.
QString writeNumberSecondCatalogue(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("zahl-zweite.sqlite"));
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const char* sql = R"(
        CREATE TABLE STELVARN_EINSTELLUNGEN (SCHLÜSSEL TEXT, AWCount SMALLINT, "Default" INTEGER,
            SORT TEXT);
        INSERT INTO STELVARN_EINSTELLUNGEN VALUES ('BAND', 3, 1, NULL), ('LEISTE', 3, 100, NULL);
        CREATE TABLE STELVARN (ID INTEGER, SCHLÜSSEL TEXT, STATUS TEXT, T1 TEXT, T2 TEXT, T3 TEXT,
            T4 TEXT, T5 TEXT, Z1 DOUBLE, Z2 DOUBLE, Z3 DOUBLE, Z4 DOUBLE, Z5 DOUBLE);
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
        INSERT INTO STELVARN SELECT i, CASE WHEN i < 100 THEN 'BAND' ELSE 'LEISTE' END, 'L',
            'Norm ' || (i % 3), NULL, 'Ausführung ' || (i % 7), NULL, NULL, NULL, i % 5, NULL,
            NULL, NULL FROM n;)";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return path;
}

TEST(CatalogueIndexOrder, EveryLevelSeeksOnAllItsBoundLevels) {
    QTemporaryDir dir;
    const auto db = engine::Database::Open(writeNumberSecondCatalogue(dir), std::nullopt);
    // The third level binds the first (a text) and the second (a number):
    // the index must hold Z2 right after T1, or the seek ends at T1.
    const QStringList plan = db->QueryPlan(QStringLiteral(
        "SELECT DISTINCT T3 FROM Stelvarn Where (Z2 = 2) AND ( (T1 = 'Norm 1') AND ( (SCHLÜSSEL "
        "= 'BAND') AND (STATUS = 'L')))"));
    const QString steps = plan.join(QStringLiteral(" | "));
    EXPECT_TRUE(steps.contains(QStringLiteral("COVERING INDEX")) &&
                steps.contains(QStringLiteral("T1=? AND Z2=?")))
        << steps.toStdString();
    // The order changes the speed only: the rows are those of the level.
    const auto rows = db->Query(QStringLiteral(
        "SELECT DISTINCT T3 FROM Stelvarn Where (Z2 = 2) AND ( (T1 = 'Norm 1') AND ( (SCHLÜSSEL "
        "= 'BAND') AND (STATUS = 'L')))"));
    QStringList values;
    for (const auto& row : rows.rows) {
        values << row.at(0).toText();
    }
    // i < 100 with i % 3 == 1 and i % 5 == 2: 7, 22, 37, 52, 67, 82 and 97.
    EXPECT_EQ(values, (QStringList{QStringLiteral("Ausführung 0"), QStringLiteral("Ausführung 1"),
                                   QStringLiteral("Ausführung 2"), QStringLiteral("Ausführung 3"),
                                   QStringLiteral("Ausführung 4"), QStringLiteral("Ausführung 5"),
                                   QStringLiteral("Ausführung 6")}));
}

} // namespace
