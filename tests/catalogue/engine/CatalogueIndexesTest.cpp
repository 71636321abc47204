// The catalogue indexes: the choice cascade's queries are answered from an
// index alone, the record query through the index on ID within a type.
#include "catalogue/engine/Database.h"

#include "tests/catalogue/engine/KatalogFixture.h"

#include <gtest/gtest.h>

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

} // namespace
