// Every member the program calls on the CAD application, by the name or the
// dispatch id it calls it by, checked on the stand-in object that answers it:
// one row per object and member, grouped by the code that calls it.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/FileProperties.h"
#include "seservices/standin/Session.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace automation;
using namespace standin;

namespace {

// Provides an instance of the objects that the rows below ask about, from the application down to
// a single sketch element. For each row a new fixture loads this session, SetUp stores the objects
// in a map under short keys, and the test looks up the row's key and asks that object whether it
// knows the member. Names and positions in this JSON are used in the paths of SetUp, so renaming
// or reordering an entry here means changing the paths there. A row for a new kind of object needs
// an entry in that map, and often one here too.
const QByteArray kSession = R"({
  "activeDocument": "Gestell.asm",
  "documents": [
    {"name": "Rohr.par", "type": "part",
     "properties": [{"name": "Custom", "properties": [{"name": "WST", "value": "S235JR"}]}],
     "propertyTables": [{"name": "Blechwerte", "properties": [{"name": "ID", "type": 2, "value": "403"}]}],
     "variables": [{"name": "Länge", "value": 1.0},
                   {"name": "V101", "dimension": true, "marker": "Durchmesser", "kind": 1, "value": 0.03}],
     "refPlanes": [{"name": "Skizzenebene", "global": false, "rootPoint": [0.02, 0, 0.05]}],
     "models": [{"volume": 0.000254, "features": [{"name": "Rohr",
       "attributeSets": [{"name": "Stelvarn", "attributes": [{"name": "Typ", "type": 8, "value": "ROHR"}]}],
       "profiles": [{"name": "Skizze 1", "elements": [{"name": "Linie 1", "construction": true,
         "attributeSets": [{"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 100}]}]}]}]}]}]},
    {"name": "Gestell.asm", "type": "assembly",
     "occurrences": [{"name": "Rohr.par:1", "document": "Rohr.par"}],
     "selection": [{"occurrence": "Rohr.par:1"}, {"reference": "Rohr.par:1"},
                   {"name": "Fläche", "type": 7}]}],
  "environments": [{"name": "Assembly", "commandBars": [{"name": "VOLX", "controls": [{"macro": "C:\\Tools\\Stelvarn"}]}]}]
})";

/// One member: by name when `name` is set, else by dispatch id.
struct MemberRow {
    // Key into the map that SetUp fills, such as "feature" or "selectSet". It is not a class name,
    // and a key that is not in the map fails the test.
    const char* object;
    // Null for a row that goes by dispatch id. The test and rowName both choose between name and
    // id by this pointer alone.
    const char* name;
    // Not read when name is set; byName then fills it with DISPID_UNKNOWN.
    DispId id;
};

// For members that the program looks up by their text. A member used in both ways needs two rows,
// as with the variable's value, which is listed by name and by id.
MemberRow byName(const char* object, const char* name) {
    return {object, name, DISPID_UNKNOWN};
}
// For members called by number. The id may be negative, in which case rowName spells out the sign.
MemberRow byId(const char* object, DispId id) {
    return {object, nullptr, id};
}

// Builds the whole set of objects anew for each row, as the test framework creates one fixture per
// parameter. Rows therefore cannot influence each other, but an error in SetUp fails every row and
// not just those of the object concerned.
class StandinMemberTable : public ::testing::TestWithParam<MemberRow> {
protected:
    void SetUp() override {
        // A file on disk for the file-properties component, separate from the open document of the
        // same name in the session. It has only the Custom set with WST, which is what the three
        // file objects at the end of SetUp need.
        seams.writeFile("Rohr.par", R"({"name": "Rohr.par", "type": "part",
            "properties": [{"name": "Custom", "properties": [{"name": "WST", "value": "S235JR"}]}]})");
        const QString part = QStringLiteral("doc:Rohr.par");
        // A path starts at the application or at a document, and each further step calls a member
        // on the object before it. A step is a member name or # with a dispatch id, and an
        // argument may follow in parentheses. This one goes from Rohr.par to its first model and
        // on to the first feature, named Rohr in the session.
        const QString feature = part + QStringLiteral("/Models(1)/Features(1)");
        const QString assembly = QStringLiteral("doc:Gestell.asm");
        // Maps each row key to the path of its object. Numbers in parentheses are positions
        // counted from 1 and follow the order in the session: the selection lists an occurrence, a
        // reference and another object, so Item(1), Item(2) and Item(3) of the selection set give
        // exactly these three. Texts in parentheses are names, so Item(Typ) picks the attribute
        // named Typ.
        const std::map<std::string, QString> paths{
            {"app", QStringLiteral("app")},
            {"part", part},
            {"assembly", assembly},
            {"models", part + "/Models"},
            {"model", part + "/Models(1)"},
            {"features", part + "/Models(1)/Features"},
            {"feature", feature},
            {"attributeSets", feature + "/#65529"},
            {"attributeSet", feature + "/#65529/Item(Stelvarn)"},
            {"attribute", feature + "/#65529/Item(Stelvarn)/Item(Typ)"},
            {"refPlanes", part + "/RefPlanes"},
            {"refPlane", part + "/RefPlanes(1)"},
            {"variables", part + "/Variables"},
            {"variable", part + "/Variables/Item(Länge)"},
            {"dimension", part + "/Variables/Item(V101)"},
            {"propertySets", part + "/Properties"},
            {"propertySet", part + "/Properties(Custom)"},
            {"property", part + "/Properties(Custom)/Item(WST)"},
            {"tables", part + "/PropertyTableDefinitions"},
            {"table", part + "/PropertyTableDefinitions(1)"},
            {"tableProperties", part + "/PropertyTableDefinitions(1)/#6"},
            {"tableProperty", part + "/PropertyTableDefinitions(1)/#6/Item(1)"},
            {"selectSet", assembly + "/#39"},
            {"occurrence", assembly + "/#39/Item(1)"},
            {"reference", assembly + "/#39/Item(2)"},
            {"otherSelected", assembly + "/#39/Item(3)"},
            {"occurrences", assembly + "/#16390"},
            {"environments", QStringLiteral("app/#23")},
            {"environment", QStringLiteral("app/#23/Item(Assembly)")},
            {"commandBars", QStringLiteral("app/#23/Item(Assembly)/#8")},
            {"commandBar", QStringLiteral("app/#23/Item(Assembly)/#8/Item(VOLX)")},
            {"controls", QStringLiteral("app/#23/Item(Assembly)/#8/Item(VOLX)/#3")},
            {"button", QStringLiteral("app/#23/Item(Assembly)/#8/Item(VOLX)/#3/Item(1)")}};
        for (const auto& [key, path] : paths) {
            // Resolved while the session is alive, since the paths refer to its application and
            // documents.
            objects[key] = Session::Resolve(path);
        }
        // Reached only through by-reference slots or method results.
        const auto stock = std::dynamic_pointer_cast<Feature>(objects["feature"]);
        // The cast gives null if the path led to something other than a feature. Stopping here
        // avoids using a null pointer in the next line, and the test framework does not run the
        // test body after a fatal failure in SetUp.
        ASSERT_TRUE(stock);
        // Position 0 is the feature's first profile, Skizze 1. These calls go to the C++ classes
        // directly and count from 0, while the paths above count from 1.
        const ProfilePtr profile = stock->Profiles().at(0);
        objects["profile"] = profile;
        objects["elements"] = profile->Elements();
        // Linie 1, the only element of the sketch in the session. It carries its own attribute
        // set, Marke.
        objects["element"] = profile->Elements()->items.at(0);
        objects["relations"] = profile->Relations();
        objects["variableList"] = std::dynamic_pointer_cast<StandinObject>(
            AsObject(Call(objects["variables"], seid::Variables::Query, {"*"})));
        const ObjectPtr component = RunningObjects::CreateObject(seid::FileProperties::ProgId);
        // Open has to come before Item: a component without a file has no sets to look up.
        Call(component, seid::FileProperties::Open, {seams.file("Rohr.par")});
        const ObjectPtr fileSet = GetObject(component, seid::FileProperties::Item, {"Custom"});
        // Three levels of the component are stored: the sets, the Custom set and the property WST.
        // If a cast fails it leaves a null entry, which the test reports under the row's key.
        objects["fileSets"] = std::dynamic_pointer_cast<StandinObject>(component);
        objects["fileSet"] = std::dynamic_pointer_cast<StandinObject>(fileSet);
        objects["fileProperty"] = std::dynamic_pointer_cast<StandinObject>(
            GetObject(fileSet, seid::FilePropertySet::Item, {"WST"}));
    }

    // Declared before session and objects, so it is destroyed last, after the objects that were
    // read from its files.
    testsupport::SeamRecorder seams;
    SessionScope session{kSession};
    // Declared last and thus destroyed first: the map releases its objects before the session
    // ends.
    std::map<std::string, StandinPtr> objects;
};

TEST_P(StandinMemberTable, AnswersTheMember) {
    const MemberRow& row = GetParam();
    // Uses find, because operator[] would add an empty entry for a mistyped key and hide the
    // difference between an unknown key and an object that could not be cast.
    const auto it = objects.find(row.object);
    ASSERT_NE(it, objects.end()) << "no object " << row.object;
    // Catches a key that exists but has no object behind it, before the pointer is used below.
    ASSERT_TRUE(it->second) << row.object;
    // Chooses the form the row was built with: byName rows ask by text, byId rows by number. Both
    // forms have to be known separately, so a member that answers to its name can still fail under
    // its id.
    const Member member = row.name ? Member(row.name) : Member(row.id);
    // Asks only whether the member exists and does not call it. Results, arguments and errors are
    // not covered by the table, and passing rows say nothing about them. On failure the message
    // gives the object's class and the member.
    EXPECT_TRUE(it->second->HasMember(member))
        << it->second->ClassName().toStdString() << " " << member.text().toStdString();
}

// Builds the readable part of the test's name from key and member. The framework accepts only
// letters, digits and underscores here and requires each name to be unique within its suite, so
// the same row must not be listed twice in one group. Member names used in byName rows have to
// keep to these characters too.
std::string rowName(const ::testing::TestParamInfo<MemberRow>& info) {
    std::string name = info.param.object;
    name += '_';
    // A minus sign is not allowed in a test name, so it is written as a word: id 23 on app gives
    // app_23, while id -4 on variables would give variables_minus4.
    name += info.param.name ? std::string(info.param.name)
                            : (info.param.id < 0 ? "minus" + std::to_string(-info.param.id)
                                                 : std::to_string(info.param.id));
    return name;
}

// Attaching, events and the model count.
INSTANTIATE_TEST_SUITE_P(Connection, StandinMemberTable,
                         ::testing::Values(byId("app", seid::Application::ActiveDocumentType),
                                           byId("app", seid::Application::ApplicationEvents),
                                           byId("app", seid::Application::ActiveDocument),
                                           byId("assembly", seid::Document::DocumentEvents),
                                           byName("part", seid::Document::Models),
                                           byName("models", seid::Collection::Count)),
                         rowName);

// Identifying the selection and the stock item, checking the features.
INSTANTIATE_TEST_SUITE_P(
    Identification, StandinMemberTable,
    ::testing::Values(
        byId("assembly", seid::Document::SelectSet), byId("selectSet", seid::SelectSet::Count),
        byId("selectSet", seid::SelectSet::Item), byName("occurrence", seid::SelectedObject::Type),
        byName("occurrence", seid::SelectedObject::Name),
        byName("reference", seid::SelectedObject::Type),
        byName("reference", seid::SelectedObject::Name),
        byName("otherSelected", seid::SelectedObject::Type),
        byName("otherSelected", seid::SelectedObject::Name),
        byId("assembly", seid::Document::Occurrences), byId("occurrences", seid::Occurrences::Item),
        byId("reference", seid::Reference::Object),
        byId("occurrence", seid::Occurrence::OccurrenceDocument),
        byName("part", seid::Document::Type), byId("models", seid::Default),
        byName("model", seid::Model::Features), byId("features", seid::Default),
        byId("feature", seid::Feature::AttributeSets),
        byId("attributeSets", seid::AttributeSets::Item),
        byId("attributeSet", seid::AttributeSet::Count),
        byId("attributeSet", seid::AttributeSet::Item), byId("attribute", seid::Attribute::Value),
        byName("feature", seid::Feature::Status)),
    rowName);

// The stock attribute set and fixing the sketch.
INSTANTIATE_TEST_SUITE_P(
    Fixing, StandinMemberTable,
    ::testing::Values(
        byId("feature", seid::Feature::IsAttributeSetPresent),
        byName("attributeSets", seid::AttributeSets::Add), byId("attribute", seid::Attribute::Type),
        byId("feature", seid::Feature::GetProfiles), byId("profile", seid::Profile::Relations2d),
        byName("relations", seid::Relations2d::AddFix), byId("profile", seid::Profile::Elements2d),
        byId("elements", seid::Elements2d::Count), byId("elements", seid::Elements2d::Item),
        byId("profile", seid::Profile::IsConstructionElement), byId("profile", seid::Profile::End),
        byId("element", seid::Element2d::AttributeSets),
        byName("attributeSets", seid::Collection::Item),
        byName("attributeSet", seid::Collection::Item), byName("attribute", seid::Attribute::Name),
        byName("attribute", seid::Attribute::ValueByName), byId("element", seid::Element2d::Place),
        byId("element", seid::Element2d::Length), byName("model", seid::Model::Recompute),
        byName("part", seid::Document::RefPlanes), byName("refPlanes", seid::Collection::Count),
        byId("refPlanes", seid::Default), byName("refPlane", seid::RefPlane::Global),
        byName("refPlane", seid::RefPlane::GetRootPoint)),
    rowName);

// Dimensions, length, density and the sheet-metal variables.
INSTANTIATE_TEST_SUITE_P(
    Variables, StandinMemberTable,
    ::testing::Values(
        byId("app", seid::Application::DelayCompute), byId("app", seid::Application::StartCommand),
        byName("part", seid::Document::Variables), byId("variables", seid::Variables::Query),
        byId("variableList", seid::VariableList::Count),
        byId("variableList", seid::VariableList::Item), byId("variables", seid::Variables::Add),
        byId("variables", seid::Variables::Edit), byId("variables", seid::Variables::Item),
        byId("variables", seid::NewEnum), byName("variables", seid::Collection::Count),
        byName("variable", seid::Variable::TypeByName),
        byName("variable", seid::Variable::ValueByName),
        byName("variable", seid::Variable::Formula), byId("variable", seid::Variable::Value),
        byId("variable", seid::Variable::Type), byId("variable", seid::Variable::UnitsType),
        byName("dimension", seid::Dimension::TypeByName),
        byName("dimension", seid::Dimension::ValueByName),
        byId("dimension", seid::Dimension::Marker), byId("dimension", seid::Dimension::Kind),
        byId("dimension", seid::Dimension::VariableTableName),
        byId("dimension", seid::Dimension::Value)),
    rowName);

// Document properties of an open document.
INSTANTIATE_TEST_SUITE_P(DocumentProperties, StandinMemberTable,
                         ::testing::Values(byName("part", seid::Document::Properties),
                                           byId("propertySets", seid::PropertySets::Item),
                                           byId("propertySets", seid::PropertySets::Count),
                                           byId("propertySet", seid::PropertySet::Item),
                                           byId("propertySet", seid::PropertySet::Count),
                                           byId("propertySet", seid::PropertySet::Add),
                                           byId("propertySet", seid::PropertySet::Save),
                                           byId("propertySet", seid::PropertySet::Name),
                                           byId("property", seid::Property::Value),
                                           byId("property", seid::Property::Delete),
                                           byId("property", seid::Property::Name),
                                           byId("property", seid::Property::TypeName)),
                         rowName);

// The file-properties component: methods by their place, three members by name.
INSTANTIATE_TEST_SUITE_P(FileProperties, StandinMemberTable,
                         ::testing::Values(byId("fileSets", seid::FileProperties::Open),
                                           byId("fileSets", seid::FileProperties::Count),
                                           byId("fileSets", seid::FileProperties::Item),
                                           byId("fileSets", seid::FileProperties::Save),
                                           byId("fileSet", seid::FilePropertySet::Item),
                                           byId("fileSet", seid::FilePropertySet::Save),
                                           byId("fileSet", seid::FilePropertySet::Add),
                                           byName("fileSet", seid::Collection::Count),
                                           byName("fileSet", seid::Collection::Item),
                                           byName("fileSet", "Name"),
                                           byId("fileProperty", seid::FileProperty::Name),
                                           byId("fileProperty", seid::FileProperty::Value),
                                           byId("fileProperty", seid::FileProperty::SetValue),
                                           byId("fileProperty", seid::FileProperty::Delete),
                                           byId("fileProperty", seid::FileProperty::Id)),
                         rowName);

// Property tables.
INSTANTIATE_TEST_SUITE_P(PropertyTables, StandinMemberTable,
                         ::testing::Values(byName("part", seid::Document::PropertyTableDefinitions),
                                           byName("tables", seid::PropertyTableDefinitions::Count),
                                           byName("tables", seid::PropertyTableDefinitions::Add),
                                           byName("table",
                                                  seid::PropertyTableDefinition::NameByName),
                                           byId("table", seid::PropertyTableDefinition::Name),
                                           byId("table", seid::PropertyTableDefinition::Properties),
                                           byId("tableProperties", seid::TableProperties::Count),
                                           byId("tableProperties", seid::TableProperties::Item),
                                           byId("tableProperties", seid::TableProperties::Add),
                                           byId("tableProperty", seid::TableProperty::Name),
                                           byId("tableProperty", seid::TableProperty::Type),
                                           byId("tableProperty", seid::TableProperty::Value)),
                         rowName);

// Physical properties.
INSTANTIATE_TEST_SUITE_P(PhysicalProperties, StandinMemberTable,
                         ::testing::Values(byName("model", seid::Model::ComputePhysicalProperties),
                                           byName("model", seid::Model::GetPhysicalProperties),
                                           byName("part",
                                                  seid::Document::GetUserPhysicalProperties)),
                         rowName);

// Installing the program's button.
INSTANTIATE_TEST_SUITE_P(
    ButtonInstallation, StandinMemberTable,
    ::testing::Values(
        byId("app", seid::Application::ActiveEnvironment),
        byId("app", seid::Application::Environments),
        byId("environments", seid::Environments::Item),
        byId("environment", seid::Environment::CommandBars),
        byId("commandBars", seid::CommandBars::Item), byId("commandBars", seid::CommandBars::Add),
        byId("commandBar", seid::CommandBar::Controls), byId("controls", seid::Controls::Count),
        byId("controls", seid::Controls::Item), byId("controls", seid::Controls::Add),
        byId("button", seid::Button::MacroText), byId("button", seid::Button::LoadPicture),
        byId("button", seid::Button::FirstText), byId("button", seid::Button::SecondText),
        byId("button", seid::Button::Switch1), byId("button", seid::Button::Switch2)),
    rowName);

// Checks the lookup that the program itself starts with, which the table does not cover because
// its objects come from the session directly. Both lookups depend on a living session.
TEST(StandinMemberTableRegistration, ApplicationAttachesAndComponentIsCreated) {
    {
        // The inner block limits the session's lifetime: the lookups succeed inside it and must
        // fail once it has ended.
        SessionScope session(kSession);
        // The lookup returns the session's own application object, so what a test changes through
        // session.app() is seen by code that attaches by ProgId.
        EXPECT_EQ(RunningObjects::GetActiveObject(seid::Application::ProgId), session.app());
        EXPECT_TRUE(std::dynamic_pointer_cast<FilePropertySets>(
            RunningObjects::CreateObject(seid::FileProperties::ProgId)));
    }
    // With the session gone its application is no longer registered, and the lookup throws instead
    // of returning null or the old object.
    EXPECT_THROW(RunningObjects::GetActiveObject(seid::Application::ProgId), AutomationError);
    // The component's registration ends with the session as well, although creating a component
    // does not attach to a running application.
    EXPECT_THROW(RunningObjects::CreateObject(seid::FileProperties::ProgId), AutomationError);
}

} // namespace
