// The planned writes of "do": what the preview reads from the target, that
// it writes nothing, that "do" writes exactly the planned values, and the
// entries of a value that cannot be read.
#include "sefeature/PlannedWrites.h"
#include "app/SharedState.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/Session.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;
using PlannedWrites::Entry;
using PlannedWrites::Kind;

namespace {

// Compares the plan of a "do" with the target before and after the writing. A test attaches to a
// part or a sheet, loads the catalogue sequence and fills the window with choices; PreviewDo then
// turns these into a plan of entries, each with an old and a new value. The shared helpers fetch
// that plan, look up entries by kind and name, and run the two write stages. Choices have to be
// set after Attach and LoadSequence and before the preview, since the plan is built from what the
// window holds at that moment.
const QString kRohrAlt = QStringLiteral("RohrAlt.par");
const QString kBlech = QStringLiteral("Blech.psm");

class PlannedWritesTest : public FeatureTest {
protected:
    /// Record 103 of ROHR at 1250 mm on the linked part.
    void choosePart() {
        // A fatal assertion in a helper leaves the helper and not the test, so after a failed
        // Attach the test body still runs on, with no choices made.
        ASSERT_TRUE(Attach(kRohrAlt));
        LoadSequence();
        window.choiceTexts = {{0, QStringLiteral("DIN EN 10220")}, {1, QStringLiteral("P235TR1")}};
        window.listSelected = true;
        window.listText = QStringLiteral("48,3 x 2,9");
        window.lengthText = QStringLiteral("1250");
    }
    /// Record 403 with bend record 5 (radius 3 mm, factor 0.44).
    void chooseSheet() {
        // Blech.psm already stores record 403 with bend record 4, so choosing 403 with bend 5
        // changes the bend data and leaves the ID and the thickness alone.
        ASSERT_TRUE(Attach(kBlech));
        LoadSequence();
        window.choiceTexts = {{0, QStringLiteral("DC01")}, {1, QStringLiteral("2")}};
        window.listSelected = true;
        window.listText = QStringLiteral("blank");
        window.bendCount = 2;
        window.bendSelection = 5;
    }
    // A missing plan is reported with its problem text and replaced by an empty one, so callers
    // never dereference an empty optional.
    PlannedWrites::Plan preview() {
        const SEFEBcls::Preview p = FEB->PreviewDo();
        EXPECT_TRUE(p.plan.has_value()) << p.problem.toStdString();
        return p.plan.value_or(PlannedWrites::Plan{});
    }
    // Throws because a reference cannot express "not found"; GoogleTest reports the exception as a
    // failure of that test. Callers keep the plan in a local while they use the entry.
    static const Entry& entry(const PlannedWrites::Plan& plan, Kind kind, const char* name) {
        const Entry* e = plan.Find(kind, QString::fromUtf8(name));
        if (!e) {
            throw std::runtime_error(std::string("no entry ") + name);
        }
        return *e;
    }
    /// The plan before "do", then "do": the plan after it reads back every
    /// planned value, so nothing is left to change.
    void expectDoWritesThePlan() {
        const PlannedWrites::Plan plan = preview();
        // Without a pending change the comparison after "do" would succeed even if nothing had
        // been written.
        EXPECT_GT(plan.ChangedCount(), 0);
        ASSERT_TRUE(runDo()) << modApp::LastMessage.toStdString();
        const PlannedWrites::Plan after = preview();
        // Fatal because the loop uses one index for both lists.
        ASSERT_EQ(after.entries.size(), plan.entries.size());
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& e = after.entries[i];
            EXPECT_FALSE(e.changed())
                << e.KindText().toStdString() << " " << e.name.toStdString() << ": "
                << e.OldText().toStdString() << " -> " << e.NewText().toStdString();
            // Ties the document to the first plan: the second plan's changed() compares only its
            // own old and new values, and would miss a new value that differs between the two
            // plans.
            EXPECT_EQ(e.OldText(), plan.entries[i].NewText()) << e.name.toStdString();
        }
    }
    /// Runs "do" as the window does; true when both stages succeeded.
    bool runDo() {
        // A named local, so the command object lives until both stages are done. If SetNewDim
        // fails, SetNewProp is not run.
        const SEFEBcls::DoCommand command(*FEB);
        return FEB->SetNewDim() && FEB->SetNewProp();
    }
};

TEST_F(PlannedWritesTest, PartPlanReadsEveryValueAndWritesNothing) {
    choosePart();
    modApp::LastMessage = QStringLiteral("steht");
    // Takes the whole session as JSON, so a write to any object in it would show, not just one to
    // the planned values. The message set above likewise reveals a preview that touches
    // LastMessage.
    const QJsonObject before = standin::Session::ToJson();
    const PlannedWrites::Plan plan = preview();
    EXPECT_EQ(standin::Session::ToJson(), before);
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("steht"));

    const Entry& diameter = entry(plan, Kind::Dimension, "Durchmesser");
    EXPECT_EQ(diameter.oldValue, Variant(42.4));
    // The list text 48,3 is in millimetres and the planned value in metres: 48.3 / 1000 = 0.0483,
    // which NewText turns back into "48,3 mm".
    EXPECT_EQ(diameter.newValue, Variant(0.0483));
    EXPECT_EQ(diameter.NewText(), QStringLiteral("48,3 mm"));
    EXPECT_TRUE(diameter.changed());
    const Entry& length = entry(plan, Kind::Length, "Länge");
    EXPECT_EQ(length.OldText(), QStringLiteral("1200 mm"));
    EXPECT_EQ(length.NewText(), QStringLiteral("1250 mm"));
    EXPECT_EQ(entry(plan, Kind::Record, "Default").oldValue, Variant(int32_t(102)));
    EXPECT_EQ(entry(plan, Kind::Record, "Default").newValue, Variant(int32_t(103)));
    const Entry& material = entry(plan, Kind::Property, "Werkstoff");
    EXPECT_EQ(material.OldText(), QStringLiteral("alt"));
    EXPECT_EQ(material.NewText(), QStringLiteral("P235TR1"));
    EXPECT_TRUE(material.changed());
    ASSERT_EQ(plan.Of(Kind::Density).size(), 1u);
    EXPECT_EQ(plan.Of(Kind::Density).front().newValue, Variant(7850.0));
    // The order "do" writes in: dimensions, length, record, density, properties.
    std::vector<Kind> kinds;
    // Folds neighbouring entries of one kind into one, so Dimension, Dimension, Length becomes
    // Dimension, Length. A kind that returned later in the plan would be listed twice and fail the
    // comparison.
    for (const Entry& e : plan.entries) {
        if (kinds.empty() || kinds.back() != e.kind) {
            kinds.push_back(e.kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Dimension, Kind::Length, Kind::Record, Kind::Density,
                                        Kind::Property}));
}

TEST_F(PlannedWritesTest, DoWritesThePartsPlanAndLeavesNothingToChange) {
    choosePart();
    expectDoWritesThePlan();
}

TEST_F(PlannedWritesTest, DoWritesTheSheetsPlanAndLeavesNothingToChange) {
    chooseSheet();
    expectDoWritesThePlan();
}

TEST_F(PlannedWritesTest, SheetPlanNamesTheHoldingVariablesAndTheTableRows) {
    chooseSheet();
    const PlannedWrites::Plan plan = preview();
    EXPECT_TRUE(plan.sheetMetal);
    // The sheet's values are planned under BendValue and SheetTable, so a lookup by Dimension
    // finds nothing here.
    EXPECT_TRUE(plan.Of(Kind::Dimension).empty());
    EXPECT_FALSE(entry(plan, Kind::BendValue, "Blechdicke").changed());
    EXPECT_EQ(entry(plan, Kind::BendValue, "Radius").OldText(), QStringLiteral("2 mm"));
    EXPECT_EQ(entry(plan, Kind::BendValue, "Radius").NewText(), QStringLiteral("3 mm"));
    EXPECT_EQ(entry(plan, Kind::BendValue, "Faktor").NewText(), QStringLiteral("0,44"));
    EXPECT_FALSE(entry(plan, Kind::SheetTable, "ID").changed());
    EXPECT_EQ(entry(plan, Kind::SheetTable, "BlechID").OldText(), QStringLiteral("4"));
    EXPECT_EQ(entry(plan, Kind::SheetTable, "BlechID").NewText(), QStringLiteral("5"));
}

TEST_F(PlannedWritesTest, UnreadableValueIsUnknownAndThePlanGoesOn) {
    choosePart();
    // Armed after choosePart, so attaching is undisturbed, and limited to reads, which fail on
    // each attempt.
    standin::Faults::Arm(document(kRohrAlt)->Vars()->Find(QStringLiteral("Durchmesser")), "Value",
                         {.times = standin::Faults::Always, .on = standin::FaultOn::Read});
    const PlannedWrites::Plan plan = preview();
    const Entry& diameter = entry(plan, Kind::Dimension, "Durchmesser");
    EXPECT_FALSE(diameter.known());
    EXPECT_EQ(diameter.OldText(), QStringLiteral("?"));
    // An unknown old value counts as changed, because it cannot be shown to equal the new one.
    EXPECT_TRUE(diameter.changed());
    EXPECT_TRUE(entry(plan, Kind::Length, "Länge").known());
    EXPECT_TRUE(entry(plan, Kind::Property, "Werkstoff").known());
}

TEST_F(PlannedWritesTest, KeptLengthIsWrittenBackUnchanged) {
    choosePart();
    // The drift check's request: the stored record, the part's own length.
    const auto item = modApp::ReadChosenItem(window);
    ASSERT_TRUE(item.has_value());
    // Goes to the CAD object directly instead of through PreviewDo, and passes no length. The 1250
    // in the window therefore has no effect, and the part's own 1.2 m is planned again.
    const PlannedWrites::Plan plan = FEB->CadObject()->PlanWrites(PlannedWrites::RequestFor(
        *item, modApp::PropertyDefinitions.get(), false, std::nullopt, std::nullopt));
    const Entry& length = entry(plan, Kind::Length, "Länge");
    EXPECT_FALSE(length.changed());
    EXPECT_EQ(length.newValue, Variant(1.2));
    // The chosen record still differs from the stored one, so keeping the length does not keep the
    // dimensions.
    EXPECT_TRUE(entry(plan, Kind::Dimension, "Durchmesser").changed());
}

TEST_F(PlannedWritesTest, NoPlanWithoutANumberOrARecord) {
    choosePart();
    window.lengthText = QStringLiteral("zwölf");
    EXPECT_EQ(FEB->PreviewDo().problem, QStringLiteral("Ungültige Eingabe für Länge"));
    // The valid length is restored so that the missing list selection is the one remaining
    // problem.
    window.lengthText = QStringLiteral("1250");
    window.listSelected = false;
    const SEFEBcls::Preview p = FEB->PreviewDo();
    EXPECT_FALSE(p.plan.has_value());
    EXPECT_EQ(p.problem, QStringLiteral("Listenfeld auswählen"));
    // Problems come back in the Preview result, and the shared message stays empty.
    EXPECT_EQ(modApp::LastMessage, QString());
}

} // namespace
