// The choice frame: the cascade after a user's choice, the remark, "Alle
// einblenden", stored values no longer offered, numeric levels under two
// locales, types with one and five levels, hiding the levels a type does not
// have, and the bend-value list.
#include "ui/DimFrame0.h"
#include "app/SharedState.h"
#include "app/modMain.h"
#include "catalogue/ChoiceQueries.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/ui/WindowFixture.h"
#include "ui/DimfrmMain.h"
#include "ui/Twips.h"

#include <QTest>

namespace windowtest {
namespace {

// Drives the choice frame as a user would and compares entries, selection, remark and status line.
// The drop-downs hold the earlier levels of a type and List1 the last one, so a choice in one
// level refills those after it. Some tests also write the shared state in modApp, such as the type
// key or the thickness level, and then call the form's fill methods themselves. A failed start
// ends the test at once through its ASSERT.
class DimFrame0Test : public WindowTest {
protected:
    // Clicks the middle of the row, counted from 0. The event goes to the viewport, because that
    // is the widget of an item view that receives the mouse.
    void clickList(int row) {
        const QRect r = List1()->visualItemRect(List1()->item(row));
        QTest::mouseClick(List1()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // isVisible() is also false while the window itself is hidden, so the count means something
    // only once the window is shown.
    int visibleDropDowns() const {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            n += cmbAW(i)->isVisible() ? 1 : 0;
        }
        return n;
    }
};

TEST_F(DimFrame0Test, TheStoredRecordIsPreselectedOnEveryLevel) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    EXPECT_EQ(cmbAW(0)->Text(), QStringLiteral("DIN EN 10220"));
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("P235TR1"));
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6"));
    EXPECT_EQ(entries(*cmbAW(0)), QStringList({"DIN EN 10216-1", "DIN EN 10220"}));
    // SORT "DIM1, DIM2": the list follows the dimensions, not the text.
    EXPECT_EQ(entries(*List1()),
              QStringList({"21,3 x 2,0", "33,7 x 2,6", "42,4 x 2,6", "48,3 x 2,9", "60,3 x 2,9"}));
    EXPECT_FALSE(chkShowAll()->Value());
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QString()) << "record 102 has no remark";
}

TEST_F(DimFrame0Test, ChoosingOnLevelOneRefillsEveryLaterLevelWithItsFirstEntry) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // Row 3, 48,3 x 2,9, has a remark. With that and the text in the status panel in place, the
    // checks below can show that the new choice clears both.
    clickList(3);
    ASSERT_EQ(txtBemerkungen()->toPlainText(), QStringLiteral("Mindestmenge 6 m"));
    form().StatusPanel(1)->setText(QStringLiteral("alt"));

    choose(*cmbAW(0), QStringLiteral("DIN EN 10216-1"));
    EXPECT_EQ(entries(*cmbAW(1)), QStringList({"P235TR2"}));
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("P235TR2"));
    EXPECT_EQ(entries(*List1()), QStringList({"33,7 x 3,2"}));
    // The drop-downs take their first entry, but the list stays unselected even with a single row,
    // and so there is no remark to show.
    EXPECT_EQ(List1()->ListIndex(), -1);
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QString());
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(DimfrmMain::IsRefreshing);
}

TEST_F(DimFrame0Test, AClickOnTheListShowsTheRemarkAndARowWithoutOneEmptiesTheBox) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    choose(*cmbAW(1), QStringLiteral("1.4301"));
    // Row 0 is 33,7 x 2,0 and has a remark; row 1, 42,4 x 2,0, has none and must not leave the old
    // text standing.
    clickList(0);
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QStringLiteral("Edelstahl, geschliffen"));
    clickList(1);
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QString());
}

TEST_F(DimFrame0Test, AlleEinblendenWithAReleasedStoredRecord) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    choose(*cmbAW(1), QStringLiteral("1.4301"));
    ASSERT_EQ(entries(*List1()), QStringList({"33,7 x 2,0", "42,4 x 2,0"}));

    clickShowAll();
    EXPECT_TRUE(DimFrame0::ShowAll);
    // Every level again shows the stored record.
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("P235TR1"));
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6"));
    // The click undid the earlier choice of 1.4301, so it has to be made again before the two
    // lists can be compared: two rows before, three now.
    choose(*cmbAW(1), QStringLiteral("1.4301"));
    EXPECT_EQ(entries(*List1()), QStringList({"33,7 x 2,0", "42,4 x 2,0", "48,3 x 2,0"}))
        << "the row with status A is offered";

    clickShowAll();
    EXPECT_FALSE(DimFrame0::ShowAll);
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6")) << "released: preselected";
}

TEST_F(DimFrame0Test, AlleEinblendenWithAnUnreleasedStoredRecord) {
    ASSERT_TRUE(Start("RohrA.par"));
    // The stored record, 48,3 x 2,0, is offered only with the box checked, so the start checks it
    // without a click; otherwise the record could not be preselected.
    EXPECT_TRUE(chkShowAll()->Value());
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("1.4301"));
    EXPECT_EQ(List1()->Text(), QStringLiteral("48,3 x 2,0"));
    EXPECT_EQ(status(), QString());

    // Unchecking takes the stored record out of the offer, which leaves nothing to preselect.
    clickShowAll();
    EXPECT_FALSE(chkShowAll()->Value());
    EXPECT_EQ(cmbAW(0)->ListIndex(), 0) << "every level at its first entry";
    EXPECT_EQ(cmbAW(1)->ListIndex(), 0);
    EXPECT_EQ(List1()->ListIndex(), -1);
    EXPECT_FALSE(entries(*List1()).contains(QStringLiteral("48,3 x 2,0")));
}

TEST_F(DimFrame0Test, AStoredValueNoLongerOfferedEmptiesTheLevels) {
    ASSERT_TRUE(Start("RohrX.par"));
    // The failure shows in the status line alone, without a message, and the levels lose their
    // entries and not just their selection.
    EXPECT_EQ(status(), QStringLiteral("Datensatz nicht gefunden"));
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
    EXPECT_EQ(cmbAW(0)->ListCount(), 0);
    EXPECT_EQ(cmbAW(1)->ListCount(), 0);
    EXPECT_EQ(List1()->ListCount(), 0);
}

class NumericLevelTest : public DimFrame0Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(NumericLevelTest, NumbersFollowTheLocaleAndQueriesUseADecimalPoint) {
    // Ends the fixture's scope before the next one is made. A plain assignment would construct the
    // new scope first and destroy the old one after it, so the old one's clean-up would come last.
    locale.reset();
    locale = std::make_unique<testsupport::LocaleScope>(QString::fromLatin1(GetParam()));
    const bool german = QString::fromLatin1(GetParam()).startsWith(QLatin1String("de"));
    ASSERT_TRUE(Start("Flach.par"));
    EXPECT_EQ(cmbAW(2)->Text(), QStringLiteral("40"));
    EXPECT_EQ(List1()->Text(), german ? QStringLiteral("12,5") : QStringLiteral("12.5"));
    // Level 4 is the list. Its query narrows by the 40 of the third level, using a range whose
    // lower bound begins with 39.9, written with a point under both locales.
    const QString sql = ChoiceQueries::BuildChoiceQuery(form(), 4, false, DimFrame0::ItemSortOrder,
                                                        DimFrame0::ShowAll);
    EXPECT_TRUE(sql.contains(QStringLiteral("Z3 BETWEEN 39.9"))) << sql.toStdString();
    // Preselecting the list showed the remark; its query binds the list's
    // "12,5" as a number with a point. A user's click shows it again.
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QStringLiteral("Zwischengröße"));
    // Takes away the preselection so that clicking row 0 is a change, and empties the remark so
    // that the text checked afterwards must come from that click.
    List1()->SetListIndex(-1);
    txtBemerkungen()->clear();
    clickList(0);
    EXPECT_EQ(txtBemerkungen()->toPlainText(), QStringLiteral("Zwischengröße"));
}

// Names each case after its locale instead of the default index, so a failure tells which locale
// it belongs to.
INSTANTIATE_TEST_SUITE_P(Locales, NumericLevelTest, ::testing::Values("de_DE", "en_US"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DimFrame0Test, QuotesInTextValuesAreMatched) {
    Prepare("Rohr.par");
    ASSERT_FALSE(Ends([] { modMain::Main(); }));
    // WINKEL's first level holds a single quote.
    modApp::CurrentTypeKey = QStringLiteral("WINKEL");
    modApp::StoredItemFound = true;
    ASSERT_TRUE(modApp::LoadTypeDefinition());
    form().LayoutChoiceFrame();
    form().LoadItemSortOrder();
    // Level 0 goes first, because the list, which is level 1 of this type, is narrowed by its
    // text; the quotes in that text have to match as plain characters.
    ASSERT_TRUE(form().FillChoice(0, true));
    ASSERT_TRUE(form().FillChoice(1, true));
    EXPECT_EQ(cmbAW(0)->Text(), QStringLiteral("DIN EN 10056-1 'gleichschenklig'"));
    EXPECT_EQ(entries(*List1()), QStringList({"L 20x3", "L 30x3", "L 40x4"}));
}

TEST_F(DimFrame0Test, ATypeWithOneLevelShowsOnlyTheList) {
    ASSERT_TRUE(Start("Sonder.par"));
    // The last level goes into the list, so a type with n levels shows n - 1 drop-downs: none
    // here, four for five levels.
    EXPECT_EQ(visibleDropDowns(), 0);
    EXPECT_EQ(entries(*List1()), QStringList({"Sonderprofil A", "Sonderprofil B"}));
    EXPECT_EQ(List1()->Text(), QStringLiteral("Sonderprofil B"));
    EXPECT_EQ(lblList()->text(), QStringLiteral("Artikel"));
    EXPECT_TRUE(txtLänge()->isVisible());
    EXPECT_TRUE(chkShowAll()->isVisible());
}

TEST_F(DimFrame0Test, ATypeWithFiveLevelsShowsFourDropDownsAtTheirTops) {
    ASSERT_TRUE(Start("Traeger.par"));
    ASSERT_EQ(visibleDropDowns(), 4);
    // In twips. Labels start at 200 and follow every 620, and each drop-down sits 270 below its
    // label: the third label is at 200 + 620 * 2 = 1440, its drop-down at 1710.
    const int tops[] = {470, 1090, 1710, 2330};
    const char* const captions[] = {"Norm", "Reihe", "Werkstoff", "Güte"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Twips::Geometry(*cmbAW(i)).top(), tops[i]);
        EXPECT_EQ(Twips::Geometry(*lblAW(i)).top(), 200 + 620 * i);
        EXPECT_EQ(lblAW(i)->text(), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(cmbAW(3)->Text(), QStringLiteral("JR"));
    EXPECT_EQ(List1()->Text(), QStringLiteral("IPE 120"));
}

TEST_F(DimFrame0Test, AChangeToATypeWithFewerLevelsHidesTheOthers) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    // Selecting another part in the assembly switches the open window to that part's type, without
    // a new start.
    assembly->Select({assembly->ReferenceTo(QStringLiteral("Traeger.par:1"))}, true);
    ASSERT_EQ(visibleDropDowns(), 4);
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    EXPECT_EQ(visibleDropDowns(), 2);
    EXPECT_FALSE(lblAW(2)->isVisible());
    EXPECT_FALSE(lblAW(3)->isVisible());
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6"));
}

TEST_F(DimFrame0Test, TheBendListOffersTheChosenThicknessWithThePartsRecord) {
    ASSERT_TRUE(Start("Blech.psm"));
    EXPECT_EQ(lblLänge()->text(), QStringLiteral("Biegeeinstellung"));
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("2"));
    EXPECT_EQ(entries(*cmbBiegewerte()), QStringList({"R2 Standard", "R3 groß"}));
    EXPECT_EQ(cmbBiegewerte()->Text(), QStringLiteral("R3 groß")) << "the part's own record";
    // This is the number stored with the entry and not its position: R3 groß stands at index 1 but
    // carries 5.
    EXPECT_EQ(form().SelectedBendItemData(), 5);

    // Another thickness: its default record, by the same rules.
    choose(*cmbAW(1), QStringLiteral("1,5"));
    EXPECT_EQ(entries(*cmbBiegewerte()), QStringList({"R1,5 Standard", "R1,5 eng"}));
    EXPECT_EQ(cmbBiegewerte()->Text(), QStringLiteral("R1,5 Standard"));
    // A thickness without a default: nothing selected.
    choose(*cmbAW(0), QStringLiteral("DC01"));
    choose(*cmbAW(1), QStringLiteral("3"));
    EXPECT_EQ(entries(*cmbBiegewerte()), QStringList({"R4 Standard", "R5 weich"}));
    // Unlike in the drop-down levels, the first entry is no fallback here.
    EXPECT_EQ(cmbBiegewerte()->ListIndex(), -1);
}

TEST_F(DimFrame0Test, TheBendListStaysEmptyWhenNoComparisonCanBeMade) {
    ASSERT_TRUE(Start("Blech.psm"));
    // Clearing runs no click, so the bend list has to be refilled by an explicit call.
    cmbAW(1)->Clear();
    form().FillBendChoices();
    EXPECT_EQ(form().BendChoiceCount(), 0) << "no thickness selected";
    // Fills the bend list again through the cascade, so that the zero counts below are not left
    // over from the step before.
    choose(*cmbAW(0), QStringLiteral("1.4301"));
    ASSERT_GT(form().BendChoiceCount(), 0);
    // Levels count from 1, and the sheet's thickness is level 2, cmbAW(1). 0 lies before the first
    // level, while 3 and 9 name no drop-down this type uses.
    for (const int level : {0, 3, 9}) {
        modApp::ThicknessLevel = level;
        form().FillBendChoices();
        EXPECT_EQ(form().BendChoiceCount(), 0) << "no such drop-down level " << level;
    }
    // Puts the valid level back, so that only the missing table can be what empties the list.
    modApp::ThicknessLevel = 2;
    modApp::BendTable.reset();
    form().FillBendChoices();
    EXPECT_EQ(form().BendChoiceCount(), 0);
    EXPECT_EQ(form().SelectedBendItemData(), std::nullopt);
}

TEST_F(DimFrame0Test, ClearChoicesEmptiesTheLevelsButNotTheBendList) {
    ASSERT_TRUE(Start("Blech.psm"));
    form().ClearChoices();
    EXPECT_EQ(cmbAW(0)->ListCount(), 0);
    EXPECT_EQ(cmbAW(1)->ListCount(), 0);
    EXPECT_EQ(List1()->ListCount(), 0);
    // The two entries for thickness 2 stay, although the level they were chosen by is now empty.
    EXPECT_EQ(form().BendChoiceCount(), 2);
}

} // namespace
} // namespace windowtest
