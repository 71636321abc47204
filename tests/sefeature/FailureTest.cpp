// Failures of the CAD application, injected into the stand-in: each reaches
// the user as its message, and what was written before it stays written.
#include "app/SharedState.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/sefeature/FeatureFixture.h"

#include <functional>

using featuretest::FeatureTest;
using standin::FaultOn;
using standin::Faults::Always;

namespace {

const QString kRohr = QStringLiteral("Rohr.par");
const QString kRohrAlt = QStringLiteral("RohrAlt.par");
const QString kBlech = QStringLiteral("Blech.psm");

// --- The "do" command -------------------------------------------------------------

struct DoFault {
    // Also becomes the test name, so it must be unique among the rows and consist of ASCII
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* document;
    /// Arms the fault once the target is attached and the choices are made.
    std::function<void(FeatureTest&, const standin::ApplicationPtr&)> arm;
    const char* message;
    /// Variables (name, value) that must hold the value written before the failure.
    std::vector<std::pair<const char*, double>> kept;
    bool commandRun;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of a byte dump.
void PrintTo(const DoFault& f, std::ostream* os) {
    *os << f.name;
}

class DoFailure : public FeatureTest, public ::testing::WithParamInterface<DoFault> {
public:
    // Decodes both names as UTF-8, which "Länge" needs. The test dereferences the result, so each
    // name in `kept` must exist in the row's document.
    standin::VariableItemPtr var(const char* doc, const char* name) const {
        return variable(QString::fromUtf8(doc), QString::fromUtf8(name));
    }
};

TEST_P(DoFailure, ShowsItsMessageAndKeepsEarlierWrites) {
    const DoFault& f = GetParam();
    const QString doc = QString::fromUtf8(f.document);
    ASSERT_TRUE(Attach(doc));
    LoadSequence();
    if (doc == kBlech) {
        window.choiceTexts = {{0, QStringLiteral("DC01")}, {1, QStringLiteral("2")}};
        window.listText = QStringLiteral("blank");
        window.bendCount = 2;
        window.bendSelection = 5; // radius 3 mm, factor 0.44
    } else {
        window.choiceTexts = {{0, QStringLiteral("DIN EN 10220")}, {1, QStringLiteral("P235TR1")}};
        window.listText = QStringLiteral("48,3 x 2,9");
        window.lengthText = QStringLiteral("1250");
    }
    window.listSelected = true;
    f.arm(*this, session->app());

    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QString::fromUtf8(f.message));
    // New values read back in metres: "48,3 x 2,9" with length "1250" gives 0.0483, 0.0029 and
    // 1.25. An old value shows that the failure came before that write.
    for (const auto& [name, value] : f.kept) {
        EXPECT_DOUBLE_EQ(var(f.document, name)->Value(), value) << name;
    }
    // Batch mode must be off after each failure, or the application would go on holding back its
    // recomputation.
    EXPECT_FALSE(session->app()->DelayCompute());
    EXPECT_EQ(session->app()->StartedCommands().empty(), !f.commandRun);
}

const char* const kDimensions = "Fehler beim Schreiben der Dimensionen";
const char* const kBend = "Fehler beim Schreiben der Biegewerte";

INSTANTIATE_TEST_SUITE_P(
    Faults, DoFailure,
    ::testing::Values(
        DoFault{"LengthVariableRefuses",
                "RohrAlt.par",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    // Refuses the write alone; reading still works. Diameter and wall thickness
                    // are written first and keep their new values, while the length stays at 1.2.
                    standin::Faults::Arm(app->FindDocument(kRohrAlt)->Vars()->Find("Länge"),
                                         "Value", {.on = FaultOn::Put});
                },
                kDimensions,
                {{"Durchmesser", 0.0483}, {"Wanddicke", 0.0029}, {"Länge", 1.2}},
                false},
        DoFault{"VariableQueryFails",
                "RohrAlt.par",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    // With `Always` a repeated query cannot succeed either, so no variable is
                    // reached and the diameter keeps the session's 42.4.
                    standin::Faults::Arm(app->FindDocument(kRohrAlt)->Vars(),
                                         seid::Variables::Query, {.times = Always});
                },
                kDimensions,
                {{"Durchmesser", 42.4}},
                false},
        DoFault{"CommandAfterWritesFails",
                "RohrAlt.par",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    // The command comes after the values, so diameter and length are already new
                    // when it fails.
                    standin::Faults::Arm(app, seid::Application::StartCommand);
                },
                kDimensions,
                {{"Durchmesser", 0.0483}, {"Länge", 1.25}},
                false},
        DoFault{"BatchFlagRefused",
                "RohrAlt.par",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    standin::Faults::Arm(app, seid::Application::DelayCompute,
                                         {.on = FaultOn::Put});
                },
                kDimensions,
                {{"Durchmesser", 42.4}},
                false},
        DoFault{"FactorVariableRefuses",
                "Blech.psm",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    // The radius goes first, 3 mm as 0.003; the refused factor stays at 0.42
                    // instead of the chosen 0.44.
                    standin::Faults::Arm(app->FindDocument(kBlech)->Vars()->Find("Faktor"), "Value",
                                         {.on = FaultOn::Put});
                },
                kBend,
                {{"Radius", 0.003}, {"Faktor", 0.42}},
                false},
        DoFault{"RecomputeFails",
                "Blech.psm",
                [](FeatureTest&, const standin::ApplicationPtr& app) {
                    standin::Faults::Arm(app->FindDocument(kBlech)->Models()->items.front(),
                                         seid::Model::Recompute);
                },
                kBend,
                {{"Radius", 0.003}, {"Faktor", 0.44}},
                false}),
    [](const ::testing::TestParamInfo<DoFault>& info) { return std::string(info.param.name); });

TEST_F(FeatureTest, FailedBendWriteBeforeTheTableLeavesTheTableAlone) {
    ASSERT_TRUE(Attach(kBlech));
    LoadSequence();
    window.choiceTexts = {{0, QStringLiteral("DC01")}, {1, QStringLiteral("2")}};
    window.listText = QStringLiteral("blank");
    window.listSelected = true;
    window.bendCount = 2;
    window.bendSelection = 5;
    // The recompute follows the variable writes and precedes the table write, so a failure here
    // ends the run before the table. Bend 5 is selected while the table holds "4", which would
    // make an unwanted write visible.
    standin::Faults::Arm(document(kBlech)->Models()->items.front(), seid::Model::Recompute);
    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(sheetTableValue(kBlech, QStringLiteral("BlechID")), Variant("4"));
}

// --- Attaching and identifying ------------------------------------------------------

TEST_F(FeatureTest, FailingDocumentTypeReadShowsOpenSolidEdge) {
    StartSession(kRohr);
    // Armed between session start and controller creation; Attach does both in one call and leaves
    // no room for this.
    standin::Faults::Arm(session->app(), seid::Application::ActiveDocumentType);
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_FALSE(FEB->GetFEB_Type());
    EXPECT_EQ(window.statusTexts(), QStringList{QStringLiteral("Solid Edge öffnen")});
}

TEST_F(FeatureTest, FailingIdentificationKeepsTheApplicationEvents) {
    StartSession(kRohr);
    // Identification reaches the model and fails on its feature list. The CAD object must stay
    // subscribed all the same, or the controller would hear of no later change in the application.
    standin::Faults::Arm(document(kRohr)->Models()->items.front(), seid::Model::Features);
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_FALSE(FEB->GetFEB_Type());
    EXPECT_FALSE(modApp::IsPartMode);
    EXPECT_TRUE(FEB->CadObject()->ApplicationEventsSubscribed());
}

TEST_F(FeatureTest, FailingSelectionReadRefreshesAsUnrecognised) {
    ASSERT_FALSE(Attach(QStringLiteral("Baugruppe.asm")));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    standin::Faults::Arm(assembly, seid::Document::SelectSet);
    // Selecting makes the controller read the selection again. Rohr:1 places a stock part, so the
    // rejection comes from the failed read and not from the choice.
    assembly->Select({assembly->Occurrences()->Find(QStringLiteral("Rohr:1"))});
    EXPECT_EQ(window.statusTexts().last(), QStringLiteral("Blech oder Bibliotheksteil wählen"));
    EXPECT_FALSE(modApp::IsPartMode);
}

TEST_F(FeatureTest, FailingStatusReadFailsTheFeatureCheck) {
    ASSERT_TRUE(Attach(kRohrAlt));
    standin::Faults::ArmKind(QStringLiteral("Feature"), seid::Feature::Status);
    EXPECT_FALSE(FEB->CheckSEFeatures());
}

// --- Fixing and the first write ----------------------------------------------------------

TEST_F(FeatureTest, FailedFixingKeepsFixedProfilesAndRetriesLater) {
    ASSERT_TRUE(Attach(kRohr));
    const auto feature = document(kRohr)->Models()->items.front()->Features()->items.front();
    // Profile 0 is fixed before this one fails. The fault fires once, which lets the second
    // attempt below succeed.
    standin::Faults::Arm(feature->Profiles().at(1), seid::Profile::End);
    // FixPart returns true even when the fixing fails; the failure shows in IsFixed staying false
    // and in the missing log line.
    EXPECT_TRUE(FEB->FixPart());
    EXPECT_EQ(feature->Profiles().at(0)->Relations()->items.size(), 1u);
    EXPECT_TRUE(feature->Profiles().at(1)->Relations()->items.empty());
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("IsFixed")), Variant(false));
    EXPECT_TRUE(logLines().isEmpty());

    // The next identification tries again.
    ASSERT_TRUE(FEB->GetFEB_Type());
    EXPECT_TRUE(FEB->FixPart());
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("IsFixed")), Variant(true));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("ROHR fixiert.")});
}

TEST_F(FeatureTest, FailingMarkerReadStopsTheFixingInsteadOfSkippingTheElement) {
    ASSERT_TRUE(Attach(kRohr));
    const auto profile =
        document(kRohr)->Models()->items.front()->Features()->items.front()->Profiles().at(0);
    standin::Faults::Arm(profile->Elements()->Find(QStringLiteral("Achse")),
                         seid::Element2d::AttributeSets);
    // Called directly, because FixPart would return true and hide the failure.
    EXPECT_FALSE(FEB->FixFeature());
    // The second marked element must not be fixed in place of the first.
    EXPECT_DOUBLE_EQ(profile->Elements()->Find(QStringLiteral("Achse2"))->Length(), 0.0);
    EXPECT_TRUE(profile->Relations()->items.empty());
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("IsFixed")), Variant(false));
}

TEST_F(FeatureTest, FeatureWithoutProfilesOrListingIsNotFixed) {
    ASSERT_TRUE(Attach(kRohr));
    const auto feature = document(kRohr)->Models()->items.front()->Features()->items.front();
    // First the listing itself fails, then it works but holds nothing; both must return false and
    // leave IsFixed unset.
    standin::Faults::Arm(feature, seid::Feature::GetProfiles);
    EXPECT_FALSE(FEB->FixFeature());
    const_cast<std::vector<standin::ProfilePtr>&>(feature->Profiles()).clear();
    EXPECT_FALSE(FEB->FixFeature());
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("IsFixed")), Variant(false));
}

TEST_F(FeatureTest, FailedFirstWriteLeavesDefaultUnsetAndLogsNothing) {
    ASSERT_TRUE(Attach(kRohr));
    ASSERT_TRUE(modApp::LoadTypeDefinition());
    // LoadSequence is not used here: it would write before the fault is armed, and its FixPart
    // would add "ROHR fixiert." to the log that must stay empty.
    standin::Faults::Arm(document(kRohr)->Vars(), seid::Variables::Add, {.times = Always});
    EXPECT_TRUE(FEB->WritePartDim());
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("Default")), Variant(int32_t(0)));
    EXPECT_FALSE(session->app()->DelayCompute());
    EXPECT_TRUE(logLines().isEmpty());
}

} // namespace
