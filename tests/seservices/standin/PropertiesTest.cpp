// Tests of the stand-in's document properties and property tables, reached
// through the automation layer as the document services reach them.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"
#include "tests/seservices/standin/StandinTestHelpers.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;
using standintest::codeOf;

namespace {

// Checks two kinds of named values on a document, both reached by member id or name through the
// automation layer. Document properties sit in sets and hold on to the kind of value they were
// created with, refusing another kind. Table properties carry a type code and convert what is
// assigned to them. The fixtures look up the collections once and the tests change them in place;
// the conversion test builds its own table in a fresh session.
const QByteArray kPart = R"({
  "activeDocument": "Teil1.par",
  "documents": [{
    "name": "Teil1.par", "type": "part",
    "properties": [
      {"name": "SummaryInformation", "properties": [{"name": "Title", "value": "Rohr"}]},
      {"name": "Custom", "properties": [
        {"name": "WST", "value": "S235JR"},
        {"name": "GEW", "value": 1.994},
        {"name": "FRD", "type": "date", "value": "2021-03-15T00:00:00"},
        {"name": "ZEUG", "value": true}]}],
    "propertyTables": [
      {"name": "Blechwerte ", "properties": [{"name": "ID", "type": 2, "value": "403"}]}]
  }]
})";

class StandinProperties : public ::testing::Test {
protected:
    // Each member below is looked up through the one before it or through `doc`, so the
    // declaration order must stay as it is.
    SessionScope session{kPart};
    ObjectPtr doc = session.document("Teil1.par");
    ObjectPtr sets = GetObject(doc, seid::Document::Properties);
    ObjectPtr custom = GetObject(sets, seid::PropertySets::Item, {"Custom"});
};

TEST_F(StandinProperties, SetsAndPropertiesByNameOrPositionFromOne) {
    EXPECT_EQ(Get(sets, seid::PropertySets::Count).toLong(), 2);
    // Member id 0 is the default member and does the same as Item; it accepts a position or a
    // name.
    EXPECT_EQ(Get(GetObject(sets, 0, {int16_t(2)}), seid::PropertySet::Name).toText(), "Custom");
    EXPECT_EQ(Get(custom, seid::PropertySet::Count).toLong(), 4);
    const ObjectPtr first = GetObject(custom, 0, {int16_t(1)});
    EXPECT_EQ(Get(first, seid::Property::Name).toText(), "WST");
    EXPECT_EQ(Get(first, seid::Property::TypeName).toText(), "Text");
    // The "date" type in the JSON turns the text into a real date value; without it the entry
    // would look like any other text.
    EXPECT_EQ(Get(GetObject(custom, 0, {"FRD"}), seid::Property::Value).toDate(),
              QDateTime(QDate(2021, 3, 15), QTime(0, 0)));
    // Names are used as given: a blank is part of the name.
    EXPECT_EQ(codeOf([&] { GetObject(sets, 0, {" Custom"}); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { GetObject(custom, 0, {"Fehlt"}); }), E_INVALIDARG);
    // The set holds four properties, so 5 is the first position past the end. It gives the same
    // code as an unknown name.
    EXPECT_EQ(codeOf([&] { GetObject(custom, 0, {int16_t(5)}); }), E_INVALIDARG);
}

TEST_F(StandinProperties, ValueKeepsItsKindAndRefusesAnotherWithEFail) {
    const ObjectPtr weight = GetObject(custom, 0, {"GEW"});
    // The stored value was 1.994; whole numbers and fractions count as the same kind.
    Put(weight, seid::Property::Value, int32_t(2)); // a number stays a number
    EXPECT_EQ(Get(weight, seid::Property::Value).toLong(), 2);
    // Refused although "2,5" could be read as a number: document properties do not convert text,
    // unlike the table properties further down.
    EXPECT_EQ(codeOf([&] { Put(weight, seid::Property::Value, "2,5"); }), E_FAIL);
    // Deleting and adding again changes the kind.
    Call(weight, seid::Property::Delete);
    const ObjectPtr added = AsObject(Call(custom, seid::PropertySet::Add, {"GEW", "2,5"}));
    // Looking the name up again gives the same object that Add returned.
    EXPECT_EQ(GetObject(custom, 0, {"GEW"}), added);
    EXPECT_EQ(Get(added, seid::Property::Value).toText(), "2,5");
    // One deleted and one added leaves the count at four.
    EXPECT_EQ(Get(custom, seid::PropertySet::Count).toLong(), 4);
    // The deleted one is gone for good.
    EXPECT_EQ(codeOf([&] { Put(weight, seid::Property::Value, 3.0); }), E_FAIL);
}

TEST_F(StandinProperties, OnlyCustomTakesNewPropertiesAndDeletions) {
    const ObjectPtr summary = GetObject(sets, 0, {"SummaryInformation"});
    // The name is new and the value valid, so the refusal is due to the set itself.
    EXPECT_EQ(codeOf([&] { Call(summary, seid::PropertySet::Add, {"Neu", "x"}); }), E_FAIL);
    EXPECT_EQ(codeOf([&] { Call(GetObject(summary, 0, {"Title"}), seid::Property::Delete); }),
              E_FAIL);
    // "WST" already exists, and Add does not overwrite; changing a value takes a Put on the
    // property.
    EXPECT_EQ(codeOf([&] { Call(custom, seid::PropertySet::Add, {"WST", "x"}); }), E_FAIL);
    // An empty value has no kind that the new property could keep, hence a type mismatch instead
    // of the general failure.
    EXPECT_EQ(codeOf([&] {
                  Call(custom, seid::PropertySet::Add, {"Leer", Variant()});
              }),
              DISP_E_TYPEMISMATCH);
    Call(custom, seid::PropertySet::Add, {"NORM", "DIN EN 10220"});
    // Found as "norm" though added as "NORM": lookup ignores case, while blanks do count.
    EXPECT_EQ(Get(GetObject(custom, 0, {"norm"}), seid::Property::Value).toText(), "DIN EN 10220");
}

TEST_F(StandinProperties, CommitIsCountedAndChangesAreVisibleAtOnce) {
    Put(GetObject(custom, 0, {"WST"}), seid::Property::Value, "S355J2");
    auto set = std::dynamic_pointer_cast<PropertySet>(custom);
    // Putting a value does not commit by itself; the counter moves when Save is called.
    EXPECT_EQ(set->Commits(), 0);
    Call(custom, seid::PropertySet::Save);
    EXPECT_EQ(set->Commits(), 1);
    const QJsonObject saved = Session::ToJson();
    EXPECT_TRUE(QString::fromUtf8(QJsonDocument(saved).toJson()).contains("S355J2"));
}

TEST_F(StandinProperties, NewDocumentHasTheStandardSets) {
    const ApplicationPtr app = session.app();
    // Adds a document built in code instead of loaded from JSON, so its sets come from the
    // defaults and not from a file.
    app->AddDocument(std::make_shared<Document>(QStringLiteral("Neu.par"), secode::DocumentPart));
    const ObjectPtr neu = GetObject(GetObject(app, "Documents"), 0, {"Neu.par"});
    const ObjectPtr newSets = GetObject(neu, seid::Document::Properties);
    // Six sets exist from the start, whereas the loaded part above has just the two its JSON
    // lists. "Custom" is among them but empty.
    EXPECT_EQ(Get(newSets, seid::PropertySets::Count).toLong(), 6);
    EXPECT_EQ(Get(GetObject(newSets, 0, {"Custom"}), seid::PropertySet::Count).toLong(), 0);
}

// --- Property tables ---------------------------------------------------------------

class StandinPropertyTables : public StandinProperties {
protected:
    // The base fixture is initialised first, so `doc` is ready when this runs.
    ObjectPtr tables = GetObject(doc, seid::Document::PropertyTableDefinitions);
};

TEST_F(StandinPropertyTables, TablesByPositionWithExactNames) {
    EXPECT_EQ(Get(tables, seid::PropertyTableDefinitions::Count).toLong(), 1);
    // The index goes straight to the document's member, which then returns the table instead of
    // the collection.
    const ObjectPtr table = GetObject(doc, seid::Document::PropertyTableDefinitions, {int16_t(1)});
    // The blank at the end belongs to the name and must survive loading and reading.
    EXPECT_EQ(Get(table, seid::PropertyTableDefinition::Name).toText(), "Blechwerte ");
    EXPECT_EQ(Get(table, "Name").toText(), "Blechwerte ");
    const ObjectPtr props = GetObject(table, seid::PropertyTableDefinition::Properties);
    EXPECT_EQ(Get(props, seid::TableProperties::Count).toLong(), 1);
    const ObjectPtr id = GetObject(props, seid::TableProperties::Item, {int16_t(1)});
    EXPECT_EQ(Get(id, seid::TableProperty::Name).toText(), "ID");
    // Type 2 in the JSON is the text type, so "403" stays text although it looks like a number.
    EXPECT_EQ(Get(id, seid::TableProperty::Type).toLong(), secode::TablePropertyText);
    EXPECT_EQ(Get(id, seid::TableProperty::Value).toText(), "403");

    // The trimmed name is another table; the exact one cannot be added twice.
    const ObjectPtr second = AsObject(Call(tables, "Add", {"Blechwerte"}));
    // The new table is appended after the loaded one, and position 2 returns the same object as
    // Add.
    EXPECT_EQ(GetObject(tables, 0, {int16_t(2)}), second);
    EXPECT_EQ(codeOf([&] { Call(tables, "Add", {"Blechwerte"}); }), E_FAIL);
}

// One row of the table conversion: `assigned` goes into a property of type code `type` and should
// read back as `stored`. The name ends up in the test name, so it has to be unique and made of
// letters, digits or underscores.
struct TableValueCase {
    const char* name;
    int32_t type;
    Variant assigned;
    Variant stored; ///< Empty: the assignment fails
};

class StandinTablePropertyValue : public ::testing::TestWithParam<TableValueCase> {};

TEST_P(StandinTablePropertyValue, ConvertsToItsType) {
    // Makes the comma the decimal sign in both directions: 2.5 becomes "2,5" as text, and the text
    // "2,5" is read as 2.5.
    testsupport::LocaleScope german("de_DE");
    SessionScope session(R"({"documents": [{"name": "B.psm", "type": "sheetmetal"}]})");
    const ObjectPtr tables = GetObject(session.document("B.psm"), "PropertyTableDefinitions");
    const ObjectPtr table = AsObject(Call(tables, "Add", {"Blechwerte"}));
    const ObjectPtr props = GetObject(table, seid::PropertyTableDefinition::Properties);
    std::vector<Variant> add{"P", GetParam().type};
    const ObjectPtr property = AsObject(CallRef(props, seid::TableProperties::Add, add));
    if (GetParam().stored.isEmpty()) {
        EXPECT_THROW(Put(property, seid::TableProperty::Value, GetParam().assigned),
                     AutomationError);
        // The new property had no value, and a refused assignment leaves it that way instead of
        // storing a partial or default result.
        EXPECT_TRUE(Get(property, seid::TableProperty::Value).isEmpty());
    } else {
        Put(property, seid::TableProperty::Value, GetParam().assigned);
        EXPECT_EQ(Get(property, seid::TableProperty::Value), GetParam().stored);
    }
}

// Type 3 holds 16 bits: 2.5 is rounded to 2, while 40000 exceeds the maximum of 32767 and is
// refused rather than wrapped. Type 7 has no conversion here, so true comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Types, StandinTablePropertyValue,
    ::testing::Values(TableValueCase{"TextFromLong", 2, int32_t(4711), QStringLiteral("4711")},
                      TableValueCase{"TextFromDouble", 2, 2.5, QStringLiteral("2,5")},
                      TableValueCase{"DoubleFromText", 1, QStringLiteral("2,5"), 2.5},
                      TableValueCase{"DoubleRefusesWords", 1, QStringLiteral("abc"), Variant()},
                      TableValueCase{"IntegerRounds", 3, 2.5, int16_t(2)},
                      TableValueCase{"IntegerOverflow", 3, int32_t(40000), Variant()},
                      TableValueCase{"OtherTypeKeepsValue", 7, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
