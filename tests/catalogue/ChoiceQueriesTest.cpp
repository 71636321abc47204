// Tests of the queries behind the window's choice levels, without a window:
// the level query bound to stored values or to the controls, its entries,
// the remark, the sort order and the bend records of a thickness, on every
// form of the test catalogue.
#include "catalogue/ChoiceQueries.h"
#include "app/SharedState.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using cataloguetest::CatalogueTest;
using cataloguetest::FakeChoiceControls;

class ChoiceQueriesTest : public CatalogueTest {
protected:
    // With the German locale numbers are shown and read as "12,5" while SQL needs 12.5, so a
    // missing conversion in either direction shows up in these tests.
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    // Controls without a selection, for queries that take their values from the stored record.
    const FakeChoiceControls none{{}, QString()};
};

TEST_P(ChoiceQueriesTest, TheSortOrderOfTheTypeOrThePreviousOne) {
    LoadType(QStringLiteral("FLACH"), 205);
    // The argument is empty, so Z4 can only come from the type itself. For RUND below, the order
    // passed in comes back.
    EXPECT_EQ(ChoiceQueries::ReadItemSortOrder(QString()), QStringLiteral("Z4"));
    LoadType(QStringLiteral("RUND"), 301);
    EXPECT_EQ(ChoiceQueries::ReadItemSortOrder(QStringLiteral("Z4")), QStringLiteral("Z4"));
}

TEST_P(ChoiceQueriesTest, BuildChoiceQueryBindsEarlierLevelsOnly) {
    LoadType(QStringLiteral("FLACH"), 205);
    const QString sortOrder = QStringLiteral("Z4");
    // Level 1 has no earlier level to bind, which leaves only the type key and the status. The
    // last argument widens the status from 'L' to 'L' and 'A'.
    EXPECT_EQ(ChoiceQueries::BuildChoiceQuery(none, 1, true, sortOrder, false),
              QStringLiteral("SELECT DISTINCT T1 FROM Stelvarn WHERE (SCHLÜSSEL = 'FLACH') AND "
                             "(STATUS = 'L')"));
    EXPECT_TRUE(ChoiceQueries::BuildChoiceQuery(none, 1, true, sortOrder, true)
                    .endsWith(QStringLiteral("(STATUS IN ('L','A'))")));
    // The last level selects its own column and the sort column; both are Z4 here, hence the
    // doubled name.
    const QString last = ChoiceQueries::BuildChoiceQuery(none, 4, true, sortOrder, false);
    EXPECT_TRUE(last.startsWith(QStringLiteral("SELECT DISTINCT Z4, Z4 FROM")))
        << last.toStdString();
    // Stored record 205 supplies the three earlier levels. The number 40 is bound as a range
    // starting just below it, not as an equality, so a small rounding difference in a stored
    // floating-point value still matches.
    for (const char* piece : {"T1 = 'DIN EN 10058'", "T2 = 'S235JR'", "Z3 BETWEEN 39.9"}) {
        EXPECT_TRUE(last.contains(QLatin1String(piece))) << piece;
    }
    // Bound to the controls, the levels take the selections, numbers with a point.
    const FakeChoiceControls chosen(
        {QStringLiteral("DIN EN 10058"), QStringLiteral("S355J2"), QStringLiteral("50")},
        QString());
    // The controls hold S355J2 while the stored record has S235JR, so the result shows which
    // source was used. The selected 50 gives a range from 49.9.
    const QString fromControls =
        ChoiceQueries::BuildChoiceQuery(chosen, 4, false, sortOrder, false);
    EXPECT_TRUE(fromControls.contains(QLatin1String("T2 = 'S355J2'")))
        << fromControls.toStdString();
    EXPECT_TRUE(fromControls.contains(QLatin1String("Z3 BETWEEN 49.9")));
    // A bad sort order never becomes SQL; a numeric level without a number neither.
    EXPECT_EQ(
        ChoiceQueries::BuildChoiceQuery(none, 4, true, QStringLiteral("Z4; DROP TABLE X"), false),
        QString());
    // The query of level 4 binds level 3, so a text there that is no number yields an empty query.
    // This changes the shared choice table and therefore stands after the checks that need the
    // stored 40.
    modApp::ChoiceTable(3).Value = QStringLiteral("vierzig");
    EXPECT_EQ(ChoiceQueries::BuildChoiceQuery(none, 4, true, sortOrder, false), QString());
    EXPECT_EQ(ChoiceQueries::BuildChoiceQuery(none, 5, true, sortOrder, false), QString());
}

TEST_P(ChoiceQueriesTest, EntriesOfALevelOnlyReleasedRowsUnlessAllAreShown) {
    LoadType(QStringLiteral("FLACH"), 205);
    const FakeChoiceControls chosen({QStringLiteral("DIN EN 10058"), QStringLiteral("S355J2")},
                                    QString());
    // The entries of a level depend on the selections before it: two are set here, and level 3 is
    // asked for.
    const auto released = ChoiceQueries::ReadChoiceEntries(
        ChoiceQueries::BuildChoiceQuery(chosen, 3, false, QString(), false), false, QString());
    ASSERT_TRUE(released.has_value());
    EXPECT_EQ(*released, QStringList({"40", "50", "60"}));
    const FakeChoiceControls atFifty(
        {QStringLiteral("DIN EN 10058"), QStringLiteral("S355J2"), QStringLiteral("50")},
        QString());
    const auto lastReleased = ChoiceQueries::ReadChoiceEntries(
        ChoiceQueries::BuildChoiceQuery(atFifty, 4, false, QStringLiteral("Z4"), false), true,
        QStringLiteral("Z4"));
    ASSERT_TRUE(lastReleased.has_value());
    EXPECT_EQ(*lastReleased, QStringList({"12,5"}));
    // The same selection with status 'A' admitted also offers 10. It comes before 12,5, and the
    // entry is written with a decimal comma.
    const auto lastAll = ChoiceQueries::ReadChoiceEntries(
        ChoiceQueries::BuildChoiceQuery(atFifty, 4, false, QStringLiteral("Z4"), true), true,
        QStringLiteral("Z4"));
    ASSERT_TRUE(lastAll.has_value());
    EXPECT_EQ(*lastAll, QStringList({"10", "12,5"}));

    const FakeChoiceControls nothingThere({QStringLiteral("gibt es nicht")}, QString());
    // No matching row gives no value at all, not an empty list. An empty query gives the same, so
    // the result of BuildChoiceQuery can be passed on without a check.
    EXPECT_FALSE(ChoiceQueries::ReadChoiceEntries(
        ChoiceQueries::BuildChoiceQuery(nothingThere, 2, false, QString(), false), false,
        QString()));
    EXPECT_FALSE(ChoiceQueries::ReadChoiceEntries(QString(), false, QString()));
}

TEST_P(ChoiceQueriesTest, TheRemarkOfTheDesignatedRow) {
    LoadType(QStringLiteral("FLACH"), 205);
    const QStringList levels{QStringLiteral("DIN EN 10058"), QStringLiteral("S235JR"),
                             QStringLiteral("40")};
    // The first three levels come from the choice controls and the fourth from the list. Its text
    // "12,5" has to be read as 12.5 to find the row.
    EXPECT_EQ(
        ChoiceQueries::ReadItemRemark(FakeChoiceControls(levels, QStringLiteral("12,5")), false),
        QStringLiteral("Zwischengröße"));
    // An empty remark and a missing row are different results: an existing row yields an empty
    // string, an unknown one std::nullopt.
    EXPECT_EQ(ChoiceQueries::ReadItemRemark(
                  FakeChoiceControls({QStringLiteral("DIN EN 10058"), QStringLiteral("S235JR"),
                                      QStringLiteral("20")},
                                     QStringLiteral("5")),
                  false),
              QString())
        << "a row without a remark";
    EXPECT_EQ(
        ChoiceQueries::ReadItemRemark(FakeChoiceControls(levels, QStringLiteral("99")), false),
        std::nullopt)
        << "no such row";
    EXPECT_EQ(
        ChoiceQueries::ReadItemRemark(FakeChoiceControls(levels, QStringLiteral("dick")), false),
        std::nullopt)
        << "no number on a numeric level";
}

TEST_P(ChoiceQueriesTest, BendRecordsOfAThicknessWithThePartsRecordElseTheDefault) {
    modApp::BendTable = std::make_shared<SEBlechcls>();
    // The third value is the thickness and the sixth marks the default. Records 1 and 2 share
    // thickness 2.0, with 2 as the default; record 3 belongs to 3.0.
    modApp::BendTable->Add(1, QStringLiteral("eng"), 2.0, 1.0, 0.3, false, QStringLiteral("1"));
    modApp::BendTable->Add(2, QStringLiteral("normal"), 2.0, 2.0, 0.4, true, QStringLiteral("2"));
    modApp::BendTable->Add(3, QStringLiteral("dick"), 3.0, 3.0, 0.4, true, QStringLiteral("3"));
    modApp::CurrentBendId = 1;
    ChoiceQueries::BendChoices choices = ChoiceQueries::BendChoicesFor(2.0);
    ASSERT_EQ(choices.Entries.size(), 2);
    EXPECT_EQ(choices.Entries.at(0).Bezeichnung, QStringLiteral("eng"));
    EXPECT_EQ(choices.Entries.at(1).ID, 2);
    // Selected is a position in Entries, not an ID: record 1 stands at position 0.
    EXPECT_EQ(choices.Selected, 0) << "the part's record";
    // Record 3 is not among the entries for 2.0, so the choice falls back to the default, record 2
    // at position 1.
    modApp::CurrentBendId = 3;
    EXPECT_EQ(ChoiceQueries::BendChoicesFor(2.0).Selected, 1) << "the thickness's default";
    EXPECT_TRUE(ChoiceQueries::BendChoicesFor(4.0).Entries.isEmpty());
    // Without a bend table the result is empty as well, just as for a thickness that has no
    // record.
    modApp::BendTable.reset();
    EXPECT_TRUE(ChoiceQueries::BendChoicesFor(2.0).Entries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ChoiceQueriesTest, CATALOGUE_FORMS);

} // namespace
