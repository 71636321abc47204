// The bend-value write of a sheet-metal part (variables, recompute, property
// pass, table "Blechwerte") and the density write on its three paths.
#include "app/SharedState.h"
#include "catalogue/SEPropColcls.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;

namespace {

const QString kBlech = QStringLiteral("Blech.psm");

class SheetMetalWrite : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function, so
        // without this check the code below would go on with a half-built fixture.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Attach(kBlech));
        LoadSequence();
    }
    /// Choices designating a record of "Blech": material, thickness text, surface.
    void choose(const char* material, const char* thickness, const char* surface) {
        // Key 0 carries the material and key 1 the thickness; the surface comes from the list
        // instead.
        window.choiceTexts = {{0, QString::fromUtf8(material)}, {1, QString::fromUtf8(thickness)}};
        window.listSelected = true;
        window.listText = QString::fromUtf8(surface);
    }
    /// The bend list holding `count` entries with `selected` chosen.
    void bendList(int count, std::optional<int32_t> selected) {
        window.bendCount = count;
        // The selection is the ID of a bend record, not a position: a list of two entries is used
        // with 4 or 5 chosen.
        window.bendSelection = selected;
    }
    // Lengths come back in metres, so a radius of 2 mm reads as 0.002.
    double value(const char* name) const {
        return variable(kBlech, QString::fromUtf8(name))->Value();
    }
    // Counts assignments instead of comparing values, so a needless write of an equal value is
    // noticed too.
    int valueWrites(const char* name) const {
        return variable(kBlech, QString::fromUtf8(name))->PutCount(QStringLiteral("Value"));
    }
    // Looks at the first model only and needs the document to have one.
    int recomputes() const { return document(kBlech)->Models()->items.front()->Recomputes(); }
};

// Bend record 4 equals what the part already holds, so the three variables are skipped and, with
// no change, the recompute as well. The table is written regardless, with both IDs as text.
TEST_F(SheetMetalWrite, SameBendRecordWritesNoVariableButTheTable) {
    choose("DC01", "2", "blank");
    bendList(2, 4);
    EXPECT_TRUE(FEB->SetNewDim()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(valueWrites("Blechdicke") + valueWrites("Radius") + valueWrites("Faktor"), 0);
    EXPECT_EQ(recomputes(), 0);
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("ID")), Variant("403"));
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("4"));
    // The property pass inside the bend write.
    EXPECT_EQ(property(kBlech, QStringLiteral("Custom"), QStringLiteral("Werkstoff")),
              Variant("DC01"));
    // Delayed computing is switched on once and off again, even when no variable differs.
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
}

// Record 5 has the same 2 mm thickness as the part, so only radius and factor are written. The
// radius is converted, 3 mm to 0.003 m, while the factor 0.44 goes in unchanged.
TEST_F(SheetMetalWrite, OtherBendRecordWritesWhatDiffersInMetres) {
    choose("DC01", "2", "blank");
    bendList(2, 5); // R3 groß: 2 mm, radius 3 mm, factor 0.44
    EXPECT_TRUE(FEB->SetNewDim());
    EXPECT_EQ(valueWrites("Blechdicke"), 0);
    EXPECT_DOUBLE_EQ(value("Radius"), 0.003);
    EXPECT_DOUBLE_EQ(value("Faktor"), 0.44);
    EXPECT_DOUBLE_EQ(value("BendRadius_"), 0.003); // the named variable follows
    // Two variables changed, yet the model is recomputed once, after the writes and not per
    // variable.
    EXPECT_EQ(recomputes(), 1);
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("5"));
}

TEST_F(SheetMetalWrite, EmptyBendListWritesOnlyTheThickness) {
    choose("AlMg3", "2,5", "walzblank"); // record 411: no bend records for 2.5 mm
    bendList(0, std::nullopt);
    EXPECT_TRUE(FEB->SetNewDim()) << modApp::LastMessage.toStdString();
    EXPECT_DOUBLE_EQ(value("Blechdicke"), 0.0025);
    EXPECT_EQ(valueWrites("Radius") + valueWrites("Faktor"), 0);
    EXPECT_EQ(recomputes(), 1);
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("ID")), Variant("411"));
    // A BlechID of 0 stands for an item without a bend record.
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("0"));
    // SetNewDim also hands the density of the chosen material to the first model.
    EXPECT_DOUBLE_EQ(document(kBlech)->Models()->items.front()->Density(), 2660.0);
}

struct Threshold {
    const char* name;
    double radius; ///< current value of the radius variable
    bool written;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name; without it a
// failing case would show the raw bytes of the struct.
void PrintTo(const Threshold& t, std::ostream* os) {
    *os << t.name;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class BendThreshold : public SheetMetalWrite, public ::testing::WithParamInterface<Threshold> {};

// The target radius is 0.002 m. A current value of 0.0020009 is off by 0.0000009 and stays;
// 0.0020011 and 0.0019989 are both off by 0.0000011 and are replaced, so the size of the
// difference counts and not its sign.
TEST_P(BendThreshold, WritesOnlyAboveOneMillionth) {
    const Threshold& t = GetParam();
    // Sets the starting value without raising the put counter, which is why the tolerated case can
    // expect zero writes.
    variable(kBlech, QStringLiteral("Radius"))->SetValue(t.radius);
    choose("DC01", "2", "blank");
    bendList(2, 4); // radius 2 mm
    EXPECT_TRUE(FEB->SetNewDim());
    EXPECT_EQ(valueWrites("Radius"), t.written ? 1 : 0);
    EXPECT_DOUBLE_EQ(value("Radius"), t.written ? 0.002 : t.radius);
    // Thickness and factor already match record 4, so the radius alone decides whether a recompute
    // follows.
    EXPECT_EQ(recomputes(), t.written ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Radii, BendThreshold,
                         ::testing::Values(Threshold{"WithinTolerance", 0.0020009, false},
                                           Threshold{"BeyondTolerance", 0.0020011, true},
                                           Threshold{"BelowBeyondTolerance", 0.0019989, true}),
                         [](const ::testing::TestParamInfo<Threshold>& info) {
                             // The name becomes part of the test name, so it must be unique in the
                             // suite and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SheetMetalWrite, MissingTargetVariableFailsAndKeepsEarlierWrites) {
    choose("DC01", "2", "blank");
    bendList(2, 5);
    // Items() hands out a const view; the cast reaches the document's own list, so the variable is
    // really gone for the code under test.
    auto& items =
        const_cast<std::vector<standin::VariableItemPtr>&>(document(kBlech)->Vars()->Items());
    std::erase_if(items, [](const auto& v) { return v->Name() == QStringLiteral("Faktor"); });

    ASSERT_FALSE(FEB->WriteBiegeWerteInSE());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben der Biegeeinstellungen"));
    // The radius is written before the factor is looked up, and the failure does not roll it back.
    EXPECT_DOUBLE_EQ(value("Radius"), 0.003);
    // Delayed computing must be switched off on the failure path too, or the application would
    // stay in that mode.
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    // The table still names the old record 4, because it is written only after the variables
    // succeeded.
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("4"));

    // Cleared so that the next check sees a message from SetNewDim, which reports its own text in
    // place of the one from the inner write.
    modApp::LastMessage.clear();
    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben der Biegewerte"));
}

TEST_F(SheetMetalWrite, FailingPropertyPassFailsTheWriteAfterTheTable) {
    choose("DC01", "2", "blank");
    bendList(2, 5);
    // "Werkstoff" held as a number refuses the text; its recovery cannot delete it.
    const auto custom = document(kBlech)->Properties()->Find(QStringLiteral("Custom"));
    automation::Call(custom, seid::PropertySet::Add, {Variant("Werkstoff"), Variant(5.0)});
    // The fault repeats on each call, so a second attempt at deleting cannot succeed either.
    standin::Faults::Arm(custom->Find(QStringLiteral("Werkstoff")), seid::Property::Delete,
                         {.times = standin::Faults::Always});

    // The chosen item is loaded by hand because this test enters at WriteBiegeWerteInSE and not at
    // SetNewDim.
    ASSERT_TRUE(modApp::LoadChosenItem(window));
    EXPECT_FALSE(FEB->WriteBiegeWerteInSE());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben von Werkstoff"));
    EXPECT_DOUBLE_EQ(value("Radius"), 0.003);
    // The new ID 5 shows that the table is written before the property pass and is kept when that
    // pass fails.
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("5"));
}

// With a bendCount above zero the selection decides; with zero the write depends on the thickness
// choice, so the last two fields of interest are the text and its level.
struct NothingToWrite {
    const char* name;
    int bendCount;
    std::optional<int32_t> selection;
    const char* thickness;
    bool dropBendTable;
    int32_t thicknessLevel;
};

void PrintTo(const NothingToWrite& n, std::ostream* os) {
    *os << n.name;
}

class UndefinedBendChoice : public SheetMetalWrite,
                            public ::testing::WithParamInterface<NothingToWrite> {};

TEST_P(UndefinedBendChoice, ReportsFailureWithoutWriting) {
    const NothingToWrite& n = GetParam();
    window.choiceTexts = {{1, QString::fromUtf8(n.thickness)}};
    bendList(n.bendCount, n.selection);
    if (n.dropBendTable) {
        modApp::BendTable.reset();
    }
    modApp::ThicknessLevel = n.thicknessLevel;
    EXPECT_FALSE(FEB->WriteBiegeWerteInSE());
    // No delay switch at all means the choice is rejected before the application is touched,
    // unlike the missing variable, which fails halfway.
    EXPECT_TRUE(session->app()->DelayComputeWrites().empty());
}

// The first three rows fail on the bend record: none selected, ID 99 unknown, table absent. The
// last two have an empty list and fail on the thickness, once for its empty text and once for
// level 0.
INSTANTIATE_TEST_SUITE_P(
    Choices, UndefinedBendChoice,
    ::testing::Values(NothingToWrite{"EntriesWithoutSelection", 2, std::nullopt, "2", false, 2},
                      NothingToWrite{"SelectionNotInBendTable", 2, 99, "2", false, 2},
                      NothingToWrite{"NoBendTable", 2, 4, "2", true, 2},
                      NothingToWrite{"EmptyThicknessLevel", 0, std::nullopt, "", false, 2},
                      NothingToWrite{"NoThicknessLevel", 0, std::nullopt, "2", false, 0}),
    [](const ::testing::TestParamInfo<NothingToWrite>& info) {
        return std::string(info.param.name);
    });

// Builds on FeatureTest directly, since SheetMetalWrite would already have attached the other
// part.
TEST_F(FeatureTest, SheetMetalWithoutStoredDataGetsTheTableAndIsFoundAgain) {
    const QString doc = QStringLiteral("BlechNeu.psm");
    ASSERT_TRUE(Attach(doc));
    LoadSequence();
    window.choiceTexts = {{0, QStringLiteral("DC01")}, {1, QStringLiteral("2")}};
    window.listSelected = true;
    window.listText = QStringLiteral("blank");
    window.bendCount = 2;
    window.bendSelection = 4; // R2 Standard: 2 mm, radius 2 mm, factor 0.42
    EXPECT_TRUE(FEB->SetNewDim()) << modApp::LastMessage.toStdString();
    EXPECT_DOUBLE_EQ(variable(doc, QStringLiteral("Blechdicke"))->Value(), 0.002);
    EXPECT_DOUBLE_EQ(variable(doc, QStringLiteral("Radius"))->Value(), 0.002);
    EXPECT_DOUBLE_EQ(variable(doc, QStringLiteral("Faktor"))->Value(), 0.42);
    EXPECT_EQ(document(doc)->Models()->items.front()->Recomputes(), 1);
    EXPECT_EQ(sheetTableValue(doc, QStringLiteral("ID")), Variant("403"));
    EXPECT_EQ(sheetTableValue(doc, QStringLiteral("BlechID")), Variant("4"));

    // Reads the stored table back: the texts "403" and "4" must return as the numeric IDs that
    // were chosen.
    ASSERT_TRUE(FEB->GetFEB_Type());
    EXPECT_TRUE(modApp::StoredItemFound);
    EXPECT_EQ(modApp::CurrentItemId, 403);
    EXPECT_EQ(modApp::CurrentBendId, 4);
}

// --- Density ------------------------------------------------------------------------

struct DensityPath {
    const char* name;
    const char* document;
    // Variables that must hold the density afterwards; those in the other list must not have been
    // assigned at all.
    std::vector<const char*> written;
    std::vector<const char*> untouched;
};

void PrintTo(const DensityPath& d, std::ostream* os) {
    *os << d.name;
}

class Density : public FeatureTest, public ::testing::WithParamInterface<DensityPath> {};

TEST_P(Density, GoesWhereTheDocumentKeepsIt) {
    const DensityPath& d = GetParam();
    const QString doc = QString::fromUtf8(d.document);
    Attach(doc);
    // WriteDichte takes no argument and uses this global, so it has to be set before the call.
    modApp::CurrentDensity = 2660.0;
    EXPECT_TRUE(FEB->CadObject()->WriteDichte());
    for (const char* name : d.written) {
        EXPECT_DOUBLE_EQ(variable(doc, QString::fromUtf8(name))->Value(), 2660.0) << name;
    }
    for (const char* name : d.untouched) {
        EXPECT_EQ(variable(doc, QString::fromUtf8(name))->PutCount(QStringLiteral("Value")), 0)
            << name;
    }
}

// In the first document PhysicalProperties_Density takes the value alone and Dichte2 is left out.
// In the second, both Dichte variables receive it, and the unrelated Laenge does not.
INSTANTIATE_TEST_SUITE_P(
    Paths, Density,
    ::testing::Values(
        DensityPath{
            "DensityVariable", "OhneModell.par", {"PhysicalProperties_Density"}, {"Dichte2"}},
        DensityPath{"EveryDensityVariable", "OhneDichte.par", {"Dichte1", "Dichte2"}, {"Laenge"}}),
    [](const ::testing::TestParamInfo<DensityPath>& info) { return std::string(info.param.name); });

// The mass proves that the model was computed and not merely given a number: 0.00005 times 7900
// gives 0.395.
TEST_F(FeatureTest, DensityGoesToTheFirstModelsComputation) {
    ASSERT_TRUE(Attach(kBlech));
    modApp::CurrentDensity = 7900.0;
    EXPECT_TRUE(FEB->CadObject()->WriteDichte());
    const auto model = document(kBlech)->Models()->items.front();
    EXPECT_DOUBLE_EQ(model->Density(), 7900.0);
    EXPECT_DOUBLE_EQ(model->Mass(), 0.00005 * 7900.0);
}

// With no variable left to take the density, the write counts as successful and must not fall back
// on another variable such as Laenge.
TEST_F(FeatureTest, DensityWithoutAnyDensityVariableWritesNothing) {
    Attach(QStringLiteral("OhneDichte.par"));
    auto& items = const_cast<std::vector<standin::VariableItemPtr>&>(
        document(QStringLiteral("OhneDichte.par"))->Vars()->Items());
    std::erase_if(items,
                  [](const auto& v) { return v->Name().startsWith(QLatin1String("Dichte")); });
    EXPECT_TRUE(FEB->CadObject()->WriteDichte());
    EXPECT_EQ(variable(QStringLiteral("OhneDichte.par"), QStringLiteral("Laenge"))
                  ->PutCount(QStringLiteral("Value")),
              0);
}

} // namespace
