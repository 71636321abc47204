// Attaching to the CAD application and identifying the target: each kind of
// active document, each kind of assembly selection, and the shared state the
// identification leaves.
#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;

namespace {

// Runs the target identification against prepared documents and compares what it leaves in modApp,
// in the status texts and in the event subscriptions. Table rows pair an input with its expected
// outcome, and a parameterised test fetches its row through GetParam. Order matters: the session
// is started and the document or selection prepared before GetFEB_Type runs on a new SEFEBcls,
// because that call does the identifying. The modApp values are shared from one target to the
// next, so some tests plant stale values or identify several targets in a row to show that nothing
// is carried over.
struct Target {
    const char* name;
    const char* active;
    bool result;
    bool partMode;
    bool sheetMode;
    const char* typeKey;
    bool fixed;
    int32_t itemId;
    bool stored;
    int32_t bendId;
    double length;
    bool appEvents;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Target. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

class ActiveDocument : public FeatureTest, public ::testing::WithParamInterface<Target> {};

TEST_P(ActiveDocument, IdentifiesAndLeavesSharedState) {
    const Target& t = GetParam();
    // Values of an earlier target must not survive the identification.
    modApp::StoredItemFound = true;
    // 999 appears in no row, so a matching id afterwards proves that the identification wrote the
    // value, even where the expected id is 0.
    modApp::CurrentItemId = 999;
    modApp::CurrentBendId = 999;
    modApp::StockFixed = true;

    EXPECT_EQ(Attach(QString::fromUtf8(t.active)), t.result);
    EXPECT_EQ(modApp::IsPartMode, t.partMode);
    EXPECT_EQ(modApp::IsSheetMetalMode, t.sheetMode);
    EXPECT_EQ(modApp::CurrentTypeKey, QString::fromUtf8(t.typeKey));
    // For a failed identification the stock, id, bend and length columns are not compared; the
    // zeros in those rows are fillers. Both modes and the type key are checked above for success
    // and failure alike.
    if (t.result) {
        EXPECT_EQ(modApp::StockFixed, t.fixed);
        EXPECT_EQ(modApp::CurrentItemId, t.itemId);
        EXPECT_EQ(modApp::StoredItemFound, t.stored);
        EXPECT_EQ(modApp::CurrentBendId, t.bendId);
        EXPECT_DOUBLE_EQ(modApp::CurrentLength, t.length);
        EXPECT_TRUE(window.statusTexts().isEmpty());
        EXPECT_EQ(FEB->CadObject()->TargetDocument(), document(QString::fromUtf8(t.active)));
    } else {
        // Every failing row expects this one text, whether the document is a drawing, a part with
        // two models or absent.
        EXPECT_EQ(window.statusTexts(), QStringList{QStringLiteral("Solid Edge öffnen")});
    }
    // The subscription does not follow the result: PartWithTwoModels fails with application events
    // subscribed, while Drawing and NoActiveDocument fail without them.
    EXPECT_EQ(FEB->CadObject()->ApplicationEventsSubscribed(), t.appEvents);
    // No row here activates an assembly; AssemblySelection expects the document events to be
    // subscribed.
    EXPECT_FALSE(FEB->CadObject()->DocumentEventsSubscribed());
}

// The name column becomes the test name suffix, so it must be unique and made of letters, digits
// or underscores. Lengths are in metres: the 1.2 of RohrAlt.par is the 1200 mm that the write plan
// shows for the same part.
INSTANTIATE_TEST_SUITE_P(
    Targets, ActiveDocument,
    ::testing::Values(
        Target{"NewStockPart", "Rohr.par", true, true, false, "ROHR", false, 0, false, 0, 0, true},
        Target{"LinkedStockPart", "RohrAlt.par", true, true, false, "ROHR", true, 102, true, 0, 1.2,
               true},
        Target{"PartWithTwoModels", "Zwei.par", false, false, false, "", false, 0, false, 0, 0,
               true},
        Target{"SheetMetalWithTable", "Blech.psm", true, false, true, "Blech", false, 403, true, 4,
               0, true},
        Target{"SheetMetalWithoutTable", "BlechNeu.psm", true, false, true, "Blech", false, 0,
               false, 0, 0, true},
        Target{"Drawing", "Zeichnung.dft", false, false, false, "", false, 0, false, 0, 0, false},
        Target{"NoActiveDocument", "", false, false, false, "", false, 0, false, 0, 0, false}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

TEST_F(FeatureTest, WithoutRunningCadApplicationAttachFailsWithStatus) {
    // The controller is built without a StartSession call, so there is no application to attach
    // to; the status text is the same as for an unsuitable document.
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_FALSE(FEB->GetFEB_Type());
    EXPECT_EQ(window.statusTexts(), QStringList{QStringLiteral("Solid Edge öffnen")});
    EXPECT_FALSE(FEB->CadObject()->ApplicationEventsSubscribed());
}

TEST_F(FeatureTest, PartWhoseSetHoldsOnlyTheTypeIsRecognisedWithoutStoredData) {
    StartSession(QStringLiteral("Rohr.par"));
    // Walks to the first set of the first feature in the first model, which holds the stock data.
    // It is cut down before the controller exists, so the identification meets the shortened set.
    const auto set = document(QStringLiteral("Rohr.par"))
                         ->Models()
                         ->items.front()
                         ->Features()
                         ->items.front()
                         ->Sets()
                         ->items.front();
    set->items.resize(1); // only "Typ"
    // A marker that is neither 0 nor a stored length, so both a reset and a read would show up in
    // the last check.
    modApp::CurrentLength = 0.75;
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_TRUE(FEB->GetFEB_Type());
    EXPECT_TRUE(modApp::IsPartMode);
    EXPECT_EQ(modApp::CurrentTypeKey, QStringLiteral("ROHR"));
    EXPECT_FALSE(modApp::StoredItemFound);
    EXPECT_DOUBLE_EQ(modApp::CurrentLength, 0.75); // the length is not read
}

TEST_F(FeatureTest, PartWithoutStockSetIsNotRecognised) {
    StartSession(QStringLiteral("Rohr.par"));
    const auto feature =
        document(QStringLiteral("Rohr.par"))->Models()->items.front()->Features()->items.front();
    // Unlike the test above, the type entry goes too, and without it the part is not recognised at
    // all.
    feature->Sets()->items.clear();
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_FALSE(FEB->GetFEB_Type());
    EXPECT_FALSE(modApp::IsPartMode);
}

// The sheet mode and the type key survive the failure over the ID, so a caller cannot take
// IsSheetMetalMode as a sign of success; the result of GetFEB_Type has to be checked.
TEST_F(FeatureTest, SheetMetalWithNonNumericIdIsNotRecognisedButKeepsSheetMode) {
    StartSession(QStringLiteral("Blech.psm"));
    document(QStringLiteral("Blech.psm"))
        ->PropertyTables()
        ->Find(QStringLiteral("Blechwerte"))
        ->Properties()
        ->Find(QStringLiteral("ID"))
        ->SetValue(Variant("vierhundert"));
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_FALSE(FEB->GetFEB_Type());
    EXPECT_TRUE(modApp::IsSheetMetalMode);
    EXPECT_EQ(modApp::CurrentTypeKey, QStringLiteral("Blech"));
    EXPECT_FALSE(modApp::StoredItemFound);
}

/// "Blechwerte" tables written by other tools, with the bend record's ID
/// stored as a number (type 1 or 3) instead of as text.
class SheetMetalTableTypes : public FeatureTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SheetMetalTableTypes, BendIdStoredAsANumberIsReadAsThatNumber) {
    StartSession(QStringLiteral("Blech.psm"));
    const auto properties = document(QStringLiteral("Blech.psm"))
                                ->PropertyTables()
                                ->Find(QStringLiteral("Blechwerte"))
                                ->Properties();
    // The type is given when a property is created, so the text property is removed and added
    // again under the same name; setting a new value alone would not exercise the numeric types.
    properties->Remove(properties->Find(QStringLiteral("BlechID")));
    properties->AddNew(QStringLiteral("BlechID"), GetParam())->SetValue(Variant(int32_t(4)));
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_TRUE(FEB->GetFEB_Type());
    // The ID property was left as it was, so this shows that a numeric BlechID beside it does not
    // disturb the item id.
    EXPECT_EQ(modApp::CurrentItemId, 403);
    EXPECT_EQ(modApp::CurrentBendId, 4);
}

INSTANTIATE_TEST_SUITE_P(Types, SheetMetalTableTypes, ::testing::Values(1, 3),
                         [](const auto& info) {
                             // Any value other than 1 is named Integer, so a third type in the
                             // list needs its own name here, or two tests would share one.
                             return info.param == 1 ? std::string("Double")
                                                    : std::string("Integer");
                         });

// --- Assembly selections --------------------------------------------------------

enum class Pick { None, Occurrence, Reference, Foreign, Two };

// The occurrence name matters for Occurrence and Reference; the other picks ignore it. With an
// empty targetDocument the test skips the comparison of target and occurrence.
struct Selection {
    const char* name;
    Pick pick;
    const char* occurrence;
    bool result;
    bool partMode;
    bool sheetMode;
    const char* targetDocument; ///< empty: none expected
};

void PrintTo(const Selection& s, std::ostream* os) {
    *os << s.name;
}

class AssemblySelection : public FeatureTest, public ::testing::WithParamInterface<Selection> {
protected:
    /// Puts the row's selection into the assembly without raising the event.
    void select(const Selection& s) {
        const auto assembly = document(QStringLiteral("Baugruppe.asm"));
        const QString occurrence = QString::fromUtf8(s.occurrence);
        std::vector<standin::StandinPtr> objects;
        switch (s.pick) {
        case Pick::None:
            break;
        case Pick::Occurrence:
            objects.push_back(assembly->Occurrences()->Find(occurrence));
            break;
        case Pick::Reference:
            objects.push_back(assembly->ReferenceTo(occurrence));
            break;
        case Pick::Foreign:
            // An object that is neither an occurrence nor a reference. Its row expects success
            // with both modes off, so a true result does not imply a recognised part or sheet.
            objects.push_back(
                std::make_shared<standin::SelectedObject>(QStringLiteral("Fläche"), 5));
            break;
        case Pick::Two:
            objects.push_back(assembly->Occurrences()->Find(QStringLiteral("Rohr:1")));
            objects.push_back(assembly->Occurrences()->Find(QStringLiteral("Blech:1")));
            break;
        }
        assembly->Select(objects, false);
    }
};

// Both subscriptions and the assembly document are expected for every row, including those where
// nothing usable is selected, so a later selection can still be followed.
TEST_P(AssemblySelection, IdentifiesTheSelectedTarget) {
    const Selection& s = GetParam();
    StartSession(QStringLiteral("Baugruppe.asm"));
    select(s);
    FEB = std::make_unique<SEFEBcls>(window);
    EXPECT_EQ(FEB->GetFEB_Type(), s.result);
    EXPECT_EQ(modApp::IsPartMode, s.partMode);
    EXPECT_EQ(modApp::IsSheetMetalMode, s.sheetMode);
    SEGetFeatcls* SE = FEB->CadObject();
    EXPECT_TRUE(SE->ApplicationEventsSubscribed());
    EXPECT_TRUE(SE->DocumentEventsSubscribed());
    EXPECT_EQ(SE->AssemblyDocument(), document(QStringLiteral("Baugruppe.asm")));
    const QString target = QString::fromUtf8(s.targetDocument);
    // This depends on the row's document and not on its result: SubAssembly fails, yet Unter.asm
    // must still be recorded as the target.
    if (!target.isEmpty()) {
        EXPECT_EQ(SE->TargetDocument(), document(target));
        const auto occurrence = document(QStringLiteral("Baugruppe.asm"))
                                    ->Occurrences()
                                    ->Find(QString::fromUtf8(s.occurrence));
        // Holds for the reference row as well: picking a reference to Blech:1 must lead back to
        // the occurrence Blech:1 itself.
        EXPECT_EQ(SE->SelectedOccurrence(), occurrence);
    }
    // Compared in both directions, so a reference left set for any other kind of pick fails too.
    EXPECT_EQ(SE->SelectedReference() != nullptr, s.pick == Pick::Reference);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, AssemblySelection,
    ::testing::Values(
        Selection{"Nothing", Pick::None, "", false, false, false, ""},
        Selection{"TwoObjects", Pick::Two, "", false, false, false, ""},
        Selection{"PartOccurrence", Pick::Occurrence, "Rohr:1", true, true, false, "Rohr.par"},
        Selection{"SheetMetalReference", Pick::Reference, "Blech:1", true, false, true,
                  "Blech.psm"},
        Selection{"SubAssembly", Pick::Occurrence, "Unter:1", false, false, false, "Unter.asm"},
        Selection{"ForeignObject", Pick::Foreign, "", true, false, false, ""}),
    [](const ::testing::TestParamInfo<Selection>& info) { return std::string(info.param.name); });

// Goes through RohrAlt, Rohr, Blech and BlechNeu with one controller. Each target with a stored
// record is followed by one of the same kind without, which is where old values could linger. The
// assertions on the first of each pair make sure there is something to inherit.
TEST_F(FeatureTest, NewSelectionDoesNotInheritThePreviousTargetsRecord) {
    StartSession(QStringLiteral("Baugruppe.asm"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    assembly->Select({assembly->Occurrences()->Find(QStringLiteral("RohrAlt:1"))}, false);
    FEB = std::make_unique<SEFEBcls>(window);
    ASSERT_TRUE(FEB->GetFEB_Type());
    ASSERT_TRUE(modApp::StoredItemFound);
    ASSERT_TRUE(modApp::StockFixed);

    assembly->Select({assembly->Occurrences()->Find(QStringLiteral("Rohr:1"))}, false);
    // GetSelSet is called directly because the selection was changed without raising the event.
    EXPECT_TRUE(FEB->CadObject()->GetSelSet());
    EXPECT_FALSE(modApp::StoredItemFound);
    EXPECT_EQ(modApp::CurrentItemId, 0);
    EXPECT_FALSE(modApp::StockFixed);

    assembly->Select({assembly->Occurrences()->Find(QStringLiteral("Blech:1"))}, false);
    ASSERT_TRUE(FEB->CadObject()->GetSelSet());
    // Bend record 4 has to be in place here, or the expected 0 after BlechNeu would prove nothing.
    ASSERT_EQ(modApp::CurrentBendId, 4);
    assembly->Select({assembly->Occurrences()->Find(QStringLiteral("BlechNeu:1"))}, false);
    EXPECT_TRUE(FEB->CadObject()->GetSelSet());
    EXPECT_EQ(modApp::CurrentBendId, 0);
    EXPECT_FALSE(modApp::StoredItemFound);
}

// --- Feature check ------------------------------------------------------------------

TEST_F(FeatureTest, FeatureCheckFailsForOneFeatureOutOfOrder) {
    ASSERT_TRUE(Attach(QStringLiteral("RohrAlt.par")));
    // Passing first ties the later failure to the changed status and not to the document as
    // loaded.
    EXPECT_TRUE(FEB->CheckSEFeatures());
    document(QStringLiteral("RohrAlt.par"))
        ->Models()
        ->items.front()
        ->Features()
        ->items.back()
        ->SetStatus(12345);
    // There is no new Attach in between, so the check must read the feature status at the time of
    // the call.
    EXPECT_FALSE(FEB->CheckSEFeatures());
}

// The check does not depend on a successful identification: with no models there is no feature
// that could fail it.
TEST_F(FeatureTest, FeatureCheckPassesWithoutModels) {
    EXPECT_FALSE(Attach(QStringLiteral("OhneModell.par")));
    EXPECT_TRUE(FEB->CheckSEFeatures());
}

} // namespace
