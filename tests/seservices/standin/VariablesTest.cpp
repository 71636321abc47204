// Tests of a stand-in document's variable table: the query by name pattern
// over variables and dimensions, adding, linking a dimension to a variable
// (the dimension follows it), items by name, iteration, formulas naming other
// variables, and the dimensions' markers, kinds and names.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;

namespace {

// Four dimensions come first and then three variables, and the tests depend on this order: queries
// return it, and indexes count along it. MaterialThickness_ takes its value from Blechdicke
// through its formula.
const QByteArray kPart = R"({
  "documents": [{
    "name": "Rohr.par", "type": "part",
    "variables": [
      {"name": "V101", "dimension": true, "marker": "Durchmesser", "kind": 1, "value": 0.03},
      {"name": "V102", "dimension": true, "marker": "Wanddicke", "kind": 1, "value": 0.002},
      {"name": "V103", "dimension": true, "marker": "Winkel", "kind": 3, "value": 1.5},
      {"name": "V104", "dimension": true, "marker": "Länge", "kind": 1, "value": 1.0},
      {"name": "Blechdicke", "value": 0.002},
      {"name": "MaterialThickness_", "formula": "Blechdicke", "value": 0.002},
      {"name": "PhysicalProperties_Density", "units": 16, "value": 7850}]
  }]
})";

class StandinVariables : public ::testing::Test {
protected:
    // Must stay declared before `variables`: members are initialized in order of declaration, and
    // the table is taken from this session.
    SessionScope session{kPart};
    ObjectPtr variables = GetObject(session.document("Rohr.par"), "Variables");

    ObjectPtr query(const QString& pattern) {
        return AsObject(Call(variables, seid::Variables::Query, {pattern}));
    }
    // Turns a query result into plain names that can be compared in one step. Indexes run from 1
    // up to and including Count; an empty list gives an empty vector.
    std::vector<QString> names(const ObjectPtr& list) {
        std::vector<QString> result;
        const int32_t n = Get(list, seid::VariableList::Count).toLong();
        for (int16_t i = 1; i <= n; ++i) {
            result.push_back(Get(GetObject(list, seid::VariableList::Item, {i}), "Name").toText());
        }
        return result;
    }
};

TEST_F(StandinVariables, QueryListsVariablesAndDimensionsInTableOrder) {
    EXPECT_EQ(names(query("*")),
              (std::vector<QString>{"V101", "V102", "V103", "V104", "Blechdicke",
                                    "MaterialThickness_", "PhysicalProperties_Density"}));
    // The question mark stands for exactly one character, so V101 to V104 match.
    EXPECT_EQ(names(query("V10?")), (std::vector<QString>{"V101", "V102", "V103", "V104"}));
    EXPECT_EQ(names(query("blechdicke")), std::vector<QString>{}); // names are case-sensitive
    // The fourth argument turns letter case off. The two empty values before it hold the places of
    // arguments that are not given.
    EXPECT_EQ(names(AsObject(Call(variables, seid::Variables::Query,
                                  {"blechdicke", Variant(), Variant(), true}))),
              std::vector<QString>{"Blechdicke"});
    // The first row is V101, so the list has to hand out dimensions as what they are and not as
    // variables.
    const ObjectPtr first = GetObject(query("*"), seid::VariableList::Item, {int16_t(1)});
    EXPECT_EQ(Get(first, "Type").toLong(), secode::ObjectDimension);
}

TEST_F(StandinVariables, DimensionMembers) {
    const ObjectPtr dimension = GetObject(variables, seid::Variables::Item, {"V103"});
    EXPECT_EQ(Get(dimension, seid::Dimension::Marker).toText(), "Winkel");
    EXPECT_EQ(Get(dimension, seid::Dimension::Kind).toLong(), secode::DimensionKindAngular);
    EXPECT_EQ(Get(dimension, seid::Dimension::VariableTableName).toText(), "V103");
    // The value is read once by the dimension's own id and once by name; both have to reach the
    // same number.
    EXPECT_DOUBLE_EQ(Get(dimension, seid::Dimension::Value).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Get(dimension, "Value").toDouble(), 1.5);
    Put(dimension, seid::Dimension::Marker, "");
    EXPECT_EQ(Get(dimension, seid::Dimension::Marker).toText(), "");
}

TEST_F(StandinVariables, AddedVariableAndLinkedDimensionFollowIt) {
    const ObjectPtr added = AsObject(
        Call(variables, seid::Variables::Add, {"Durchmesser", "100", secode::UnitsDistance}));
    // The text given to Add is read as the number 100. The put below replaces it, while the unit
    // from Add stays.
    EXPECT_DOUBLE_EQ(Get(added, "Value").toDouble(), 100.0);
    Put(added, seid::Variable::Value, 0.0337);
    EXPECT_EQ(Get(added, seid::Variable::UnitsType).toLong(), secode::UnitsDistance);
    EXPECT_EQ(Get(added, seid::Variable::Type).toLong(), secode::ObjectVariable);

    const ObjectPtr dimension = GetObject(variables, seid::Variables::Item, {"V101"});
    // The first argument names the entry to change, the second the variable it shall follow. The
    // dimension drops its 0.03 at once and gives 0.0337, without a recompute.
    Call(variables, seid::Variables::Edit,
         {Get(dimension, seid::Dimension::VariableTableName), "Durchmesser"});
    EXPECT_DOUBLE_EQ(Get(dimension, seid::Dimension::Value).toDouble(), 0.0337);
    Put(added, "Value", 0.0424);
    EXPECT_DOUBLE_EQ(Get(dimension, seid::Dimension::Value).toDouble(), 0.0424);

    // A name already in the table is refused, and so is an edit of an entry that does not exist.
    // Neither quietly creates or replaces anything.
    EXPECT_THROW(Call(variables, seid::Variables::Add, {"Durchmesser", "1", 1}), AutomationError);
    EXPECT_THROW(Call(variables, seid::Variables::Edit, {"Fehlt", "Durchmesser"}), AutomationError);
}

TEST_F(StandinVariables, RenamedLengthDimensionIsFoundUnderItsNewName) {
    const ObjectPtr length = GetObject(variables, seid::Variables::Item, {"V104"});
    Put(length, seid::Dimension::VariableTableName, "Länge");
    EXPECT_EQ(names(query("Länge")), std::vector<QString>{"Länge"});
    // The put goes through a fresh query result and the check through the pointer from before the
    // rename, which shows that both lead to the same dimension.
    Put(GetObject(query("Länge"), seid::VariableList::Item, {int16_t(1)}), "Value", 1.25);
    EXPECT_DOUBLE_EQ(Get(length, seid::Dimension::Value).toDouble(), 1.25);
    // A name in use cannot be taken.
    EXPECT_THROW(Put(length, seid::Dimension::VariableTableName, "Blechdicke"), AutomationError);
}

TEST_F(StandinVariables, FormulaNamingAVariableFollowsIt) {
    const ObjectPtr thickness = GetObject(variables, seid::Variables::Item, {"MaterialThickness_"});
    const QString target = Get(thickness, "Formula").toText();
    EXPECT_EQ(target, "Blechdicke");
    // Only Blechdicke is changed. MaterialThickness_ works out its value when it is read and so
    // gives 0.003 instead of the 0.002 from the JSON.
    Put(GetObject(variables, seid::Variables::Item, {target}), "Value", 0.003);
    EXPECT_DOUBLE_EQ(Get(thickness, "Value").toDouble(), 0.003);
    // A circular formula fails instead of looping.
    Put(GetObject(variables, seid::Variables::Item, {"Blechdicke"}), "Formula",
        "MaterialThickness_");
    // The put that closes the circle is accepted; the error comes only when a value is asked for.
    EXPECT_THROW(Get(thickness, "Value"), AutomationError);
}

TEST_F(StandinVariables, IterationCoversTheUserVariables) {
    // The table has seven rows, but the four dimensions are left out here, unlike in a query with
    // "*".
    EXPECT_EQ(Get(variables, "Count").toLong(), 3);
    const std::vector<Variant> all = Get(variables, seid::NewEnum).array();
    ASSERT_EQ(all.size(), 3u);
    for (const Variant& v : all) {
        EXPECT_EQ(Get(AsObject(v), seid::Variable::Type).toLong(), secode::ObjectVariable);
    }
    // The index counts the variables only: 3 is PhysicalProperties_Density, the seventh row of the
    // table. For the same reason 4 is already past the end.
    const ObjectPtr third = GetObject(variables, seid::Variables::Item, {int16_t(3)});
    EXPECT_EQ(Get(third, seid::Variable::UnitsType).toLong(), secode::UnitsDensity);
    EXPECT_THROW(GetObject(variables, seid::Variables::Item, {int16_t(4)}), AutomationError);
}

} // namespace
