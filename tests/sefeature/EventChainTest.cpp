// The event chain from the CAD application up to the controller's AppEnd,
// and the window refresh after an assembly selection change, in its order.
#include "app/SharedState.h"
#include "seservices/SEPhysPropcls.h"
#include "tests/sefeature/FeatureFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using featuretest::FeatureTest;

namespace {

// Attaching to it returns false as long as nothing is selected in it; the tests expect this and
// select afterwards.
const QString kAssembly = QStringLiteral("Baugruppe.asm");

class EventChain : public FeatureTest {
protected:
    /// Handles the controller's AppEnd as the window does: release and stop.
    void handleAppEnd() {
        // The message is copied before the release, so tests see it as it was when the event
        // arrived. The controller pointer is given up from inside its own event, so nothing in
        // this handler may use `FEB` after the reset.
        FEB->AppEnd.Connect([this]() {
            ++appEnds;
            messageAtEnd = modApp::LastMessage;
            FEB->ClearSE();
            FEB.reset();
        });
    }
    /// Selects occurrences of the assembly, raising SelectSetChanged.
    void select(std::initializer_list<const char*> names) {
        // The refresh runs inside `Select`, so its calls can be examined as soon as this returns.
        // The names must be occurrences of the assembly.
        const auto assembly = document(kAssembly);
        std::vector<standin::StandinPtr> objects;
        for (const char* name : names) {
            objects.push_back(assembly->Occurrences()->Find(QString::fromUtf8(name)));
        }
        // The records are emptied just before the selection, so they hold the calls of this
        // refresh and none from an earlier one.
        window.calls.clear();
        window.refreshing.clear();
        assembly->Select(objects);
    }

    int appEnds = 0;
    QString messageAtEnd;
};

// Another document becoming active ends the program's work once, and a message still pending is
// handed on unchanged.
TEST_F(EventChain, ActiveDocumentChangeReachesAppEndWithTheMessage) {
    ASSERT_TRUE(Attach(QStringLiteral("Rohr.par")));
    handleAppEnd();
    modApp::LastMessage = QStringLiteral("Fehler beim Schreiben der Dimensionen");
    session->app()->Activate(document(QStringLiteral("Blech.psm")));
    EXPECT_EQ(appEnds, 1);
    EXPECT_EQ(messageAtEnd, QStringLiteral("Fehler beim Schreiben der Dimensionen"));
    EXPECT_EQ(FEB, nullptr);
    // Released: no further event reaches the program.
    session->app()->Activate(document(QStringLiteral("Rohr.par")));
    EXPECT_EQ(appEnds, 1);
}

// Unlike a change of document, leaving the environment clears the message before the event is
// raised, so the handler finds it empty.
TEST_F(EventChain, LeavingTheEnvironmentEmptiesTheMessage) {
    ASSERT_TRUE(Attach(QStringLiteral("Blech.psm")));
    handleAppEnd();
    modApp::LastMessage = QStringLiteral("Listenfeld auswählen");
    session->app()->LeaveEnvironment();
    EXPECT_EQ(appEnds, 1);
    EXPECT_EQ(messageAtEnd, QString());
}

// The connection to the application does not depend on recognising the part: a failed `Attach`
// still leads to the event when the document changes.
TEST_F(EventChain, FailedIdentificationStillFollowsTheApplication) {
    ASSERT_FALSE(Attach(QStringLiteral("Zwei.par")));
    handleAppEnd();
    session->app()->Activate(document(QStringLiteral("Rohr.par")));
    EXPECT_EQ(appEnds, 1);
}

// Two ways of being silent: a drawing is not followed from the start, and a controller is no
// longer followed after `ClearSE`, even though a handler is connected.
TEST_F(EventChain, OtherDocumentTypesAndClearedControllersHearNothing) {
    ASSERT_FALSE(Attach(QStringLiteral("Zeichnung.dft")));
    handleAppEnd();
    session->app()->Activate(document(QStringLiteral("Rohr.par")));
    EXPECT_EQ(appEnds, 0);

    ASSERT_TRUE(Attach(QStringLiteral("Rohr.par")));
    handleAppEnd();
    FEB->ClearSE();
    session->app()->Activate(document(QStringLiteral("Blech.psm")));
    session->app()->LeaveEnvironment();
    EXPECT_EQ(appEnds, 0);
}

TEST_F(EventChain, SelectingANewStockPartRunsTheRefreshInOrder) {
    ASSERT_FALSE(Attach(kAssembly)); // nothing selected yet
    select({"Rohr:1"});
    // The old contents are cleared and the frame laid out before the three levels are filled from
    // 0 to 2, with a status after each. The length of 0.5 m is shown as 500.
    EXPECT_EQ(window.calls,
              (QStringList{"ClearChoices", "ClearItemRemark", "LayoutChoiceFrame",
                           "LoadItemSortOrder", "FillChoice(0,true)", "ShowStatus(1:)",
                           "FillChoice(1,true)", "ShowStatus(1:)", "FillChoice(2,true)",
                           "ShowStatus(1:)", "SetLengthBoxText(500)", "ShowItemRemark"}));
    // One flag was recorded with each window call. All being true means that the refreshing state
    // covered the whole sequence, and the next line shows that it ended.
    EXPECT_EQ(window.refreshing, std::vector<bool>(window.calls.size(), true));
    EXPECT_FALSE(window.isRefreshing);
    EXPECT_FALSE(window.showAll);
    // Fixed, loaded and linked before the window was filled.
    EXPECT_EQ(stockAttribute(QStringLiteral("Rohr.par"), QStringLiteral("IsFixed")), Variant(true));
    EXPECT_EQ(modApp::CurrentItemId, 101);
    EXPECT_EQ(stockAttribute(QStringLiteral("Rohr.par"), QStringLiteral("Default")),
              Variant(int32_t(101)));
    // One line for fixing the part and one for the first write of its dimensions.
    EXPECT_EQ(logLines().size(), 2);
}

TEST_F(EventChain, StoredRecordNotReleasedShowsEveryRow) {
    ASSERT_FALSE(Attach(kAssembly));
    // The stored id is changed in the part itself before it is selected, so the refresh meets a
    // record that is no longer released.
    const auto feature =
        document(QStringLiteral("RohrAlt.par"))->Models()->items.front()->Features()->items.front();
    feature->Sets()
        ->Find(QStringLiteral("Stelvarn"))
        ->Find(QStringLiteral("Default"))
        ->SetValue(Variant(int32_t(107))); // status "A"
    select({"RohrAlt:1"});
    // The chosen row would not appear in a list limited to released records, so the window is
    // switched to showing all of them.
    EXPECT_TRUE(window.showAll);
    EXPECT_TRUE(window.calls.contains(QStringLiteral("SetLengthBoxText(1200)")));
}

// The sequence matches that of a library part up to the last level. Then the bend list is filled
// where a library part would have its length shown.
TEST_F(EventChain, SheetMetalSelectionFillsTheBendList) {
    ASSERT_FALSE(Attach(kAssembly));
    select({"Blech:1"});
    EXPECT_EQ(
        window.calls,
        (QStringList{"ClearChoices", "ClearItemRemark", "LayoutChoiceFrame", "LoadItemSortOrder",
                     "FillChoice(0,true)", "ShowStatus(1:)", "FillChoice(1,true)", "ShowStatus(1:)",
                     "FillChoice(2,true)", "ShowStatus(1:)", "FillBendChoices", "ShowItemRemark"}));
}

TEST_F(EventChain, UnrecognisedSelectionAsksForASheetOrLibraryPart) {
    ASSERT_FALSE(Attach(kAssembly));
    // Both parts would be recognised alone; selecting them together is what leaves no target.
    select({"Rohr:1", "Blech:1"});
    EXPECT_EQ(window.calls,
              (QStringList{"LayoutChoiceFrame", "ShowStatus(1:Blech oder Bibliotheksteil wählen)",
                           "ShowItemRemark"}));
    EXPECT_FALSE(modApp::IsPartMode);
    EXPECT_FALSE(modApp::IsSheetMetalMode);
    // A sub-assembly is no stock part either and leads to the same request.
    select({"Unter:1"});
    EXPECT_EQ(window.statusTexts(), QStringList{"Blech oder Bibliotheksteil wählen"});
}

TEST_F(EventChain, ForeignObjectRefreshesWithAnEmptyFrame) {
    ASSERT_FALSE(Attach(kAssembly));
    // `select` is not used here, since the object is no occurrence, so the earlier calls have to
    // be cleared by hand.
    window.calls.clear();
    const auto assembly = document(kAssembly);
    assembly->Select({std::make_shared<standin::SelectedObject>(QStringLiteral("Fläche"), 5)});
    // Recognised, but neither mode: no type is loaded and no level is filled.
    EXPECT_EQ(window.calls, (QStringList{"ClearChoices", "ClearItemRemark", "LayoutChoiceFrame",
                                         "LoadItemSortOrder", "ShowItemRemark"}));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(EventChain, LevelThatCannotBeFilledEmptiesAllAndShowsItsMessageOnce) {
    ASSERT_FALSE(Attach(kAssembly));
    // Makes the fill of level 0 fail. Levels 1 and 2 are then not tried, the choices are cleared a
    // second time, and the length is still shown.
    window.fillResults = {{0, false}};
    select({"RohrAlt:1"});
    EXPECT_EQ(window.calls, (QStringList{"ClearChoices", "ClearItemRemark", "LayoutChoiceFrame",
                                         "LoadItemSortOrder", "FillChoice(0,true)", "ClearChoices",
                                         "ShowStatus(1:Keine Datensätze gefunden)",
                                         "SetLengthBoxText(1200)", "ShowItemRemark"}));
    // The message is emptied once it has been shown, so a later refresh does not repeat it.
    EXPECT_EQ(modApp::LastMessage, QString());
}

/// A stock type the catalogue has no settings row for, and one whose
/// default record the catalogue lacks.
class RefreshOfATypeThatCannotBeLoaded : public EventChain,
                                         public ::testing::WithParamInterface<const char*> {};

// A failed load must not let the values of the part selected before flow into the new one. That is
// why a tube is loaded first and the type of the second is changed afterwards.
TEST_P(RefreshOfATypeThatCannotBeLoaded, LeavesThePartAsItIsAndShowsTheMessage) {
    ASSERT_FALSE(Attach(kAssembly));
    // The tube selected before loads ROHR and its dimension values.
    select({"RohrAlt:1"});
    ASSERT_EQ(modApp::CurrentTypeKey, QStringLiteral("ROHR"));
    const QString rohr = QStringLiteral("Rohr.par");
    const auto feature = document(rohr)->Models()->items.front()->Features()->items.front();
    feature->Sets()
        ->Find(QStringLiteral("Stelvarn"))
        ->Find(QStringLiteral("Typ"))
        ->SetValue(Variant(QString::fromUtf8(GetParam())));
    // Writes out the document as text, so a change in any of its serialised contents shows in one
    // comparison. An unknown name gives an empty string, which is ruled out before use.
    const auto rohrJson = [&rohr] {
        for (const QJsonValue& d :
             standin::Session::ToJson()[QStringLiteral("documents")].toArray()) {
            if (d[QStringLiteral("name")].toString() == rohr) {
                return QJsonDocument(d.toObject()).toJson().toStdString();
            }
        }
        return std::string();
    };
    const std::string before = rohrJson();
    ASSERT_FALSE(before.empty());
    // The comparison is with this count and not with zero, so lines logged by the first selection
    // do not matter.
    const int logged = logLines().size();

    select({"Rohr:1"});
    EXPECT_EQ(rohrJson(), before);
    EXPECT_EQ(stockAttribute(rohr, QStringLiteral("IsFixed")), Variant(false));
    EXPECT_EQ(logLines().size(), logged);
    // The entries are read by position below, so a wrong count has to end the test here.
    ASSERT_EQ(window.calls.size(), 4u) << window.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window.calls.mid(0, 2), (QStringList{"ClearChoices", "ClearItemRemark"}));
    // The two cases fail at different points of loading and so begin their messages differently;
    // either beginning is accepted.
    EXPECT_TRUE(window.calls[2].startsWith(QStringLiteral("ShowStatus(1:Tabelle")) ||
                window.calls[2].startsWith(QStringLiteral("ShowStatus(1:Eintragung ID")))
        << window.calls[2].toStdString();
    EXPECT_EQ(window.calls[3], QStringLiteral("ShowItemRemark"));
    EXPECT_EQ(modApp::LastMessage, QString());
    EXPECT_FALSE(window.isRefreshing);
}

INSTANTIATE_TEST_SUITE_P(Types, RefreshOfATypeThatCannotBeLoaded,
                         ::testing::Values("UNBEKANNT", "LEER"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(EventChain, DoWritesIntoTheTargetItBeganWithWhenTheSelectionMovesMeanwhile) {
    ASSERT_FALSE(Attach(kAssembly));
    select({"RohrAlt:1"});
    // Record 103; the density step lets pending events run, and there the
    // user has selected the other tube.
    window.choiceTexts = {{0, QStringLiteral("DIN EN 10220")}, {1, QStringLiteral("P235TR1")}};
    window.listSelected = true;
    window.listText = QStringLiteral("48,3 x 2,9");
    window.lengthText = QStringLiteral("1200");
    // Set before the selection is made, so a further call of the pump, even one from within the
    // refresh, does not select again.
    bool selected = false;
    SEPhysPropcls::SetEventPump([&] {
        if (!selected) {
            selected = true;
            select({"Rohr:1"});
        }
    });
    {
        // The object spans the three steps of the command. Its target has to stay RohrAlt.par
        // until the closing brace, although the selection changes during the first step.
        const SEFEBcls::DoCommand command(*FEB);
        EXPECT_TRUE(FEB->SetNewDim()) << modApp::LastMessage.toStdString();
        EXPECT_TRUE(FEB->SetNewProp()) << modApp::LastMessage.toStdString();
        EXPECT_TRUE(FEB->CheckSEFeatures());
    }
    // The pump is set through a static function and would outlast this test, while the lambda
    // refers to local variables. It is therefore removed before they go.
    SEPhysPropcls::SetEventPump({});
    // Without a change of selection during the command, the expectations below would prove
    // nothing.
    ASSERT_TRUE(selected);
    const QString old = QStringLiteral("RohrAlt.par");
    // The steps after the change still reach the first tube: the id comes from the dimension step,
    // the properties from the step after it.
    EXPECT_EQ(stockAttribute(old, QStringLiteral("Default")), Variant(int32_t(103)));
    EXPECT_EQ(property(old, QStringLiteral("Custom"), QStringLiteral("Werkstoff")),
              Variant(QStringLiteral("P235TR1")));
    EXPECT_EQ(property(old, QStringLiteral("Custom"), QStringLiteral("Halbzeug")),
              Variant(QStringLiteral("Rohr 48,3x2,9 DIN EN 10220 P235TR1")));
    // The newly selected tube has what its refresh wrote, nothing of "do".
    EXPECT_EQ(stockAttribute(QStringLiteral("Rohr.par"), QStringLiteral("Default")),
              Variant(int32_t(101)));
    // An empty property shows that `SetNewProp` did not write into the tube that was selected when
    // it ran.
    EXPECT_TRUE(
        property(QStringLiteral("Rohr.par"), QStringLiteral("Custom"), QStringLiteral("Werkstoff"))
            .isEmpty());
}

} // namespace
