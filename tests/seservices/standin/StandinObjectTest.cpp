// Tests of the stand-in's object framework: members by name and dispatch id,
// the codes of failed calls, fault injection by object, path and kind, call
// counts, and the session's registration as the running CAD application.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/Session.h"
#include "tests/seservices/standin/StandinTestHelpers.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;
using standintest::codeOf;

namespace {

// The session most tests here start from. The tests rely on its names and positions: the property
// WST in Custom with the value S235JR, the variable Länge, and one model with one feature,
// reachable both as item 1 and as 'Rohr'. A change here has to be matched in their paths and
// expected values.
const QByteArray kPart = R"({
  "activeDocument": "Teil1.par",
  "documents": [{
    "name": "Teil1.par", "type": "part",
    "properties": [{"name": "Custom", "properties": [{"name": "WST", "value": "S235JR"}]}],
    "variables": [{"name": "Länge", "value": 0.5}],
    "models": [{"volume": 0.001, "features": [{"name": "Rohr"}]}]
  }]
})";

TEST(StandinSession, RegistersTheApplicationUntilStopped) {
    {
        // The inner block ends the session, so the checks after it see the state without one.
        SessionScope session(kPart);
        const ObjectPtr app = RunningObjects::GetActiveObject("SolidEdge.Application");
        EXPECT_EQ(app, session.app());
        EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), secode::DocumentPart);
        const ObjectPtr doc = GetObject(app, seid::Application::ActiveDocument);
        EXPECT_EQ(Get(doc, "name").toText(), "Teil1.par"); // names are letter case free
        // File properties come as a separate object that is created by its program id. That works
        // only while a session runs, as the second check after the block shows.
        EXPECT_NE(RunningObjects::CreateObject(seid::FileProperties::ProgId), nullptr);
    }
    // With no session the lookup of a running application fails with the code COM uses for an
    // object that is not running, so callers can tell this from other failures.
    EXPECT_EQ(codeOf([] { RunningObjects::GetActiveObject("SolidEdge.Application"); }),
              MK_E_UNAVAILABLE);
    EXPECT_EQ(codeOf([] { RunningObjects::CreateObject(seid::FileProperties::ProgId); }),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Session::Current(), nullptr);
}

TEST(StandinSession, EmptySessionHasNoActiveDocument) {
    SessionScope session;
    const ObjectPtr app = session.app();
    // Without a document the type is answered with 0, while asking for the document itself fails.
    // A caller can thus test the type first and avoid the error.
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), 0);
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocument); }), E_FAIL);
}

TEST(StandinObject, UnknownMembersFailWithTheirCodes) {
    SessionScope session(kPart);
    const DocumentPtr doc = session.document("Teil1.par");
    // The code depends on the way of calling: an unknown name already fails when it is turned into
    // an id, whereas an unknown id gets past that step and fails at the call.
    EXPECT_EQ(codeOf([&] { Get(doc, "Nichts"); }), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(codeOf([&] { Get(doc, 4711); }), DISP_E_MEMBERNOTFOUND);
    // A read-only property refuses a put; a missing argument is a wrong count.
    EXPECT_EQ(codeOf([&] { Put(doc, "Type", 3); }), DISP_E_MEMBERNOTFOUND);
    const ObjectPtr sets = GetObject(doc, "Properties");
    EXPECT_EQ(codeOf([&] { Get(sets, seid::PropertySets::Item); }), DISP_E_BADPARAMCOUNT);
    // An argument that does not convert is a type mismatch.
    const ObjectPtr variable =
        GetObject(GetObject(doc, "Variables"), seid::Variables::Item, {QStringLiteral("Länge")});
    EXPECT_EQ(codeOf([&] { Put(variable, "Value", "abc"); }), DISP_E_TYPEMISMATCH);
}

TEST(StandinFaults, OnceFailsOneCallWithTheChosenCode) {
    SessionScope session(kPart);
    const DocumentPtr doc = session.document("Teil1.par");
    // Without a count the fault applies to one call. The first read takes it, the second succeeds,
    // and nothing stays pending.
    Faults::Arm(doc, "Models", {.code = E_INVALIDARG});
    EXPECT_EQ(codeOf([&] { Get(doc, "Models"); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { Get(doc, "Models"); }), S_OK);
    EXPECT_EQ(Faults::Pending(), 0);
}

TEST(StandinFaults, AlwaysAndCountedFaults) {
    SessionScope session(kPart);
    const ObjectPtr app = session.app();
    // No code is given, so the calls fail with E_FAIL, the default.
    Faults::Arm(app, seid::Application::ActiveDocumentType, {.times = Faults::Always});
    Faults::Arm(app, "ActiveDocument", {.code = E_POINTER, .times = 2});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }), E_FAIL);
    }
    // The fault was armed by name for two calls. One call by id and one by a name in other letter
    // case use it up together, so the third succeeds.
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocument); }), E_POINTER);
    EXPECT_EQ(codeOf([&] { Get(app, "activedocument"); }), E_POINTER); // same member by name
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocument); }), S_OK);
    // The fault armed with Always never runs out by itself and has to be cleared before the member
    // answers again.
    Faults::Clear();
    EXPECT_EQ(codeOf([&] { Get(app, seid::Application::ActiveDocumentType); }), S_OK);
}

TEST(StandinFaults, PutOnlyFaultLeavesReadsAlone) {
    SessionScope session(kPart);
    const ObjectPtr property = Session::Resolve("doc:Teil1.par/Properties/Item(Custom)/Item(WST)");
    Faults::Arm(property, seid::Property::Value, {.times = Faults::Always, .on = FaultOn::Put});
    EXPECT_EQ(Get(property, seid::Property::Value).toText(), "S235JR");
    EXPECT_EQ(codeOf([&] { Put(property, seid::Property::Value, "S355"); }), E_FAIL);
    // The failed put must not have changed the value: an injected fault stops the call before it
    // takes effect.
    EXPECT_EQ(Get(property, seid::Property::Value).toText(), "S235JR");
}

TEST(StandinFaults, ByPathAndByKind) {
    SessionScope session(kPart);
    const DocumentPtr doc = session.document("Teil1.par");
    // The fault belongs to the object and not to the spelling of the path. It is armed through one
    // path and met through another that leads to the same feature.
    Faults::Arm("doc:Teil1.par/Models(1)/Features(1)", "Status", {.code = E_ACCESSDENIED});
    const ObjectPtr feature = Session::Resolve("active/Models/Item(1)/Features/Item('Rohr')");
    EXPECT_EQ(codeOf([&] { Get(feature, "Status"); }), E_ACCESSDENIED);

    // Applies to objects of this kind without naming one, here the set found by the next line.
    // Other members of the set, such as Name, still answer.
    Faults::ArmKind("PropertySet", seid::PropertySet::Save, {.times = Faults::Always});
    const ObjectPtr custom = GetObject(GetObject(doc, "Properties"), 0, {"Custom"});
    EXPECT_EQ(codeOf([&] { Call(custom, seid::PropertySet::Save); }), E_FAIL);
    EXPECT_EQ(codeOf([&] { Call(custom, seid::PropertySet::Name); }), S_OK);
}

TEST(StandinFaults, ResolvingAPathTakesNoFaultAndCountsNoCall) {
    SessionScope session(kPart);
    const DocumentPtr doc = session.document("Teil1.par");
    // "Models(1)" takes the item through the collection's default member.
    Faults::Arm(doc->Models(), seid::Default, {.code = E_ACCESSDENIED});
    EXPECT_TRUE(Session::Resolve("doc:Teil1.par/Models(1)/Features(1)"));
    // The fault is still waiting, although the path above went through the very member it is armed
    // on. Tests can therefore look up objects after arming without using a fault up.
    EXPECT_EQ(Faults::Pending(), 1);
    EXPECT_EQ(doc->Models()->CallCount(seid::Default), 0);
    // The fault is left for the program's own call.
    EXPECT_EQ(codeOf([&] { Get(doc, "Models", {1}); }), E_ACCESSDENIED);
    // The call that failed is counted too, so the counts tell how often the program tried and not
    // how often it succeeded.
    EXPECT_EQ(doc->Models()->CallCount(seid::Default), 1);
}

TEST(StandinFaults, FaultsEndWithTheSession) {
    {
        SessionScope session(kPart);
        Faults::Arm(session.app(), "ActiveDocument", {.times = Faults::Always});
    }
    // Started from the same JSON, so only a fault left over from the first session could make the
    // read fail. A fault armed with Always would not have run out by then.
    SessionScope session(kPart);
    EXPECT_EQ(Faults::Pending(), 0);
    EXPECT_EQ(codeOf([&] { Get(session.app(), "ActiveDocument"); }), S_OK);
}

TEST(StandinObject, CountsCallsByKind) {
    SessionScope session(kPart);
    const ObjectPtr variable = Session::Resolve("doc:Teil1.par/Variables/Item(Länge)");
    auto counted = std::dynamic_pointer_cast<StandinObject>(variable);
    Get(variable, "Value");
    Put(variable, seid::Variable::Value, 0.75);
    Put(variable, "Value", 0.8);
    // Calls by name and by id count for the same member, and reads are counted apart from puts:
    // one read and two puts. The read in the last line has to stay below this check, or the count
    // would be 2.
    EXPECT_EQ(counted->CallCount("Value"), 1);
    EXPECT_EQ(counted->PutCount(seid::Variable::Value), 2);
    EXPECT_DOUBLE_EQ(Get(variable, "Value").toDouble(), 0.8);
}

// `name` becomes the test's suffix and so may hold only letters, digits and underscores; `path` is
// UTF-8 text.
struct BadPath {
    const char* name;
    const char* path;
};

class StandinResolveFails : public ::testing::TestWithParam<BadPath> {};

TEST_P(StandinResolveFails, NamesTheProblem) {
    SessionScope session(kPart);
    try {
        Session::Resolve(QString::fromUtf8(GetParam().path));
        FAIL() << "resolved";
    } catch (const AppError& e) {
        // The message must repeat the whole path and not just the failing step, so that the call
        // can be found from the message alone.
        EXPECT_TRUE(e.Description().contains(QString::fromUtf8(GetParam().path)))
            << e.Description().toStdString();
    }
}

// Each path breaks at another step: the root, the document, the member, a member that exists but
// gives a number instead of an object, the item, and the closing parenthesis.
INSTANTIATE_TEST_SUITE_P(Paths, StandinResolveFails,
                         ::testing::Values(BadPath{"UnknownRoot", "Teil1.par/Variables"},
                                           BadPath{"UnknownDocument", "doc:Fehlt.par"},
                                           BadPath{"UnknownMember", "doc:Teil1.par/Nichts"},
                                           BadPath{"NotAnObject", "doc:Teil1.par/Type"},
                                           BadPath{"MissingItem",
                                                   "doc:Teil1.par/Properties/Item(Keins)"},
                                           BadPath{"OpenParenthesis", "doc:Teil1.par/Models(1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StandinSessionFile, BadFilesNameThePlace) {
    struct Case {
        QByteArray json;
        QString where;
    };
    // Each text has one mistake, and `where` is the part of the message that names its place. In
    // the case with A.par and a.par the names differ only in letter case and count as equal, so
    // the second is reported. An occurrence of a document that is not in the list is reported at
    // the occurrence.
    const std::vector<Case> cases = {
        {"[1]", "JSON-Objekt"},
        {R"({"documents": [{"name": "A.par", "type": "teil"}]})", "documents[0].type"},
        {R"({"documents": [{"name": "A.par", "type": 1, "models": [{"volume": "x"}]}]})",
         "documents[0].models[0].volume"},
        {R"({"documents": [{"name": "A.par", "type": 1}, {"name": "a.par", "type": 1}]})",
         "documents[1].name"},
        {R"({"activeDocument": "B.par", "documents": [{"name": "A.par", "type": 1}]})",
         "activeDocument"},
        {R"({"documents": [{"name": "B.asm", "type": 3, "occurrences": [{"name": "A:1", "document": "A.par"}]}]})",
         "documents[0].occurrences[0].document"},
        {R"({"documents": [{"name": "A.par", "type": 1, "models": [{"features": [{"name": "F", "attributeSets": [{"name": "Stelvarn", "attributes": [{"name": "Default", "type": 3, "value": "abc"}]}]}]}]}]})",
         "attributes[0].value"},
    };
    for (const Case& c : cases) {
        try {
            Session::StartFromText(c.json);
            ADD_FAILURE() << "loaded: " << c.json.toStdString();
        } catch (const SessionError& e) {
            // Only the place is compared, so the rest of the message can be reworded without
            // touching this test.
            EXPECT_TRUE(e.Description().contains(c.where)) << e.Description().toStdString();
        }
    }
    // Matters when a case loads against expectation: the test goes on after recording the failure,
    // and that session would otherwise stay current for the next test.
    Session::Stop();
}

} // namespace
