// Tests of the stand-in application: its events raised from tests, the batch
// flag and numbered commands, and the environments with command bars,
// controls and buttons.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;

namespace {

const QByteArray kSession = R"({
  "activeDocument": "Teil1.par",
  "documents": [{"name": "Teil1.par", "type": "part"}, {"name": "Blech.psm", "type": "sheetmetal"}],
  "environments": [
    {"name": "Part", "commandBars": [{"name": "VOLX", "controls": [{"macro": "C:\\Other\\MyStelvarn"}]}]},
    {"name": "SheetMetal"}]
})";

// Records raised events in two vectors of equal length, so that entry i of names belongs to entry
// i of firstArgs. The handler captures this, so the struct must stay in place and outlive the
// subscription that calls it.
struct Events {
    std::vector<QString> names;
    std::vector<Variant> firstArgs;
    EventHandler handler() {
        return [this](const QString& name, std::vector<Variant>& args) {
            names.push_back(name);
            // An event without arguments stores an empty Variant, which keeps both vectors in
            // step.
            firstArgs.push_back(args.empty() ? Variant() : args[0]);
        };
    }
};

TEST(StandinApplication, ActiveDocumentChangeAndLeavingTheEnvironmentRaiseEvents) {
    SessionScope session(kSession);
    const ObjectPtr app = RunningObjects::GetActiveObject(seid::Application::ProgId);
    Events got;
    // Declared after got, so s is destroyed first, while the object that the handler writes to
    // still exists.
    Subscription s = Subscribe(Get(app, seid::Application::ApplicationEvents), got.handler());

    const DocumentPtr sheet = session.document("Blech.psm");
    session.app()->Activate(sheet);
    ASSERT_EQ(got.names.size(), 1u);
    EXPECT_EQ(got.names[0], seid::ApplicationEvents::AfterActiveDocumentChange);
    // Compares object identity: the event hands over the very document that was activated, not
    // just one of the same name.
    EXPECT_EQ(AsObject(got.firstArgs[0]), sheet);
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), secode::DocumentSheetMetal);

    // Blech.psm is active at this point, so the environment being left, passed as the first
    // argument, is SheetMetal and not the Part environment the session started in.
    session.app()->LeaveEnvironment();
    ASSERT_EQ(got.names.size(), 2u);
    EXPECT_EQ(got.names[1], seid::ApplicationEvents::BeforeEnvironmentDeactivate);
    EXPECT_EQ(Get(AsObject(got.firstArgs[1]), "Name").toText(), "SheetMetal");

    s.Unsubscribe();
    // This activation would add a third name if the handler were still attached; the count has to
    // stay at 2.
    session.app()->Activate(session.document("Teil1.par"));
    EXPECT_EQ(got.names.size(), 2u);
}

TEST(StandinApplication, BatchFlagAndNumberedCommandsAreRecorded) {
    SessionScope session(kSession);
    const ObjectPtr app = session.app();
    Put(app, seid::Application::DelayCompute, true);
    EXPECT_TRUE(Get(app, seid::Application::DelayCompute).toBool());
    Put(app, seid::Application::DelayCompute, false);
    Call(app, seid::Application::StartCommand, {secode::CommandAfterVariableWrites});
    // The writes are kept in order. The flag's final value, false, would not show that it had been
    // switched on in between.
    EXPECT_EQ(session.app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    EXPECT_EQ(session.app()->StartedCommands(), (std::vector<int32_t>{32821}));
}

class StandinCommandBars : public ::testing::Test {
protected:
    SessionScope session{kSession};
    ObjectPtr app = session.app();
    // Looks the environment up by the name the application reports, here Part. This happens once,
    // when the fixture is built, so environment and bars stay those of Part even after a test
    // activates Blech.psm.
    ObjectPtr environment =
        GetObject(GetObject(app, seid::Application::Environments), seid::Environments::Item,
                  {Get(app, seid::Application::ActiveEnvironment)});
    ObjectPtr bars = GetObject(environment, seid::Environment::CommandBars);
};

TEST_F(StandinCommandBars, CurrentEnvironmentFollowsTheActiveDocument) {
    EXPECT_EQ(Get(app, seid::Application::ActiveEnvironment).toText(), "Part");
    EXPECT_EQ(Get(environment, "Name").toText(), "Part");
    session.app()->Activate(session.document("Blech.psm"), false);
    // The active environment's name is derived from the active document on each read, so it
    // changes although no environment was set.
    EXPECT_EQ(Get(app, seid::Application::ActiveEnvironment).toText(), "SheetMetal");
}

TEST_F(StandinCommandBars, ExistingBarWithItsControls) {
    const ObjectPtr bar = GetObject(bars, seid::CommandBars::Item, {"VOLX"});
    const ObjectPtr controls = GetObject(bar, seid::CommandBar::Controls);
    EXPECT_EQ(Get(controls, seid::Controls::Count).toLong(), 1);
    // Controls are counted from 1: with a count of 1, the one control is item 1.
    const ObjectPtr first = GetObject(controls, seid::Controls::Item, {int32_t(1)});
    EXPECT_EQ(Get(first, seid::Button::MacroText).toText(), "C:\\Other\\MyStelvarn");
}

TEST_F(StandinCommandBars, MissingBarFailsAndCanBeAdded) {
    session.app()->Activate(session.document("Blech.psm"), false);
    // Each path step names a member by its dispatch id after #, with an argument in parentheses:
    // 23 yields the environments, 0 picks SheetMetal and 8 yields its command bars. The fixture's
    // bars cannot be used, as they belong to Part.
    const ObjectPtr sheetBars = Session::Resolve("app/#23/#0(SheetMetal)/#8");
    // A missing bar is reported by an exception, not by a null object, so callers have to catch it
    // before adding the bar.
    EXPECT_THROW(GetObject(sheetBars, seid::CommandBars::Item, {"VOLX"}), AutomationError);
    const ObjectPtr bar =
        AsObject(Call(sheetBars, seid::CommandBars::Add, {"VOLX", secode::CommandBarPosition}));
    EXPECT_EQ(GetObject(sheetBars, seid::CommandBars::Item, {"VOLX"}), bar);
    EXPECT_THROW(Call(sheetBars, seid::CommandBars::Add, {"VOLX", 5}), AutomationError);
}

TEST_F(StandinCommandBars, ButtonTakesTextsSwitchesAndAnExistingPicture) {
    testsupport::SeamRecorder seams;
    const ObjectPtr controls =
        GetObject(GetObject(bars, seid::CommandBars::Item, {"VOLX"}), seid::CommandBar::Controls);
    const ObjectPtr button = AsObject(Call(controls, seid::Controls::Add, {secode::ControlButton}));
    // VOLX already holds one control from the session, so the added button makes two.
    EXPECT_EQ(Get(controls, seid::Controls::Count).toLong(), 2);
    Put(button, seid::Button::MacroText, "C:\\Tools\\Stelvarn");
    Put(button, seid::Button::FirstText, "Formelemente aus Bibliothek bearbeiten");
    Put(button, seid::Button::SecondText, "Formelement-Bibliothek");
    Put(button, seid::Button::Switch1, true);
    Put(button, seid::Button::Switch2, true);

    std::vector<Variant> missing{seams.file("fehlt.bmp")};
    // The file was never written, so loading fails. The same button accepts a picture afterwards.
    EXPECT_THROW(CallRef(button, seid::Button::LoadPicture, missing), AutomationError);
    seams.writeFile("Stelvarn.bmp", "BM");
    std::vector<Variant> picture{seams.file("Stelvarn.bmp")};
    CallRef(button, seid::Button::LoadPicture, picture);

    // Reads the values from the control object itself, so the check does not go through the same
    // dispatch ids that wrote them.
    const auto control = std::dynamic_pointer_cast<Control>(button);
    EXPECT_EQ(control->MacroText(), "C:\\Tools\\Stelvarn");
    EXPECT_EQ(control->FirstText(), "Formelemente aus Bibliothek bearbeiten");
    EXPECT_EQ(control->SecondText(), "Formelement-Bibliothek");
    EXPECT_TRUE(control->Switch1() && control->Switch2());
    EXPECT_EQ(control->Picture(), seams.file("Stelvarn.bmp"));
}

} // namespace
