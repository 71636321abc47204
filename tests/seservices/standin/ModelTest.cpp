// Tests of a stand-in part's model: features with status and attribute sets,
// attributes converting to their type codes, the profile listing by
// reference, 2-D elements with the element test, placement, size and fix
// relations, recomputing, and the reference planes.
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;

namespace {

// Drives a part model through the automation calls (Get, Put, Call, CallRef, GetObject) and casts
// to the concrete classes to read counts and coordinates afterwards. The fixture loads this JSON
// into a session and walks from document to model to feature, and its tests start from those
// pointers. Results given by reference come back in the argument vector, so the tests keep that
// vector in a variable and read it after the call. The value conversion test opens a session of
// its own with one bare feature for each case.
const QByteArray kPart = R"({
  "activeDocument": "Rohr.par",
  "documents": [{
    "name": "Rohr.par", "type": "part",
    "refPlanes": [{"name": "Oben", "global": true},
                  {"name": "Skizzenebene", "global": false, "rootPoint": [0.02, 0, 0.05]}],
    "models": [{"features": [
      {"name": "Rohr", "attributeSets": [{"name": "Stelvarn", "attributes": [
         {"name": "Typ", "type": 8, "value": "ROHR"},
         {"name": "IsFixed", "type": 11, "value": false},
         {"name": "Default", "type": 3, "value": 0}]}],
       "profiles": [{"name": "Skizze", "elements": [
         {"name": "Kreis", "attributeSets": [{"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 100}]}]},
         {"name": "Achse", "construction": true,
          "attributeSets": [{"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 250}]}]}]}]},
      {"name": "Bohrung", "status": 1}]}]
  }]
})";

class StandinModel : public ::testing::Test {
protected:
    // Has to stay the first member: members are initialised in declaration order, and the pointers
    // below are looked up in this session.
    SessionScope session{kPart};
    ObjectPtr doc = session.document("Rohr.par");
    // Positions count from 1, so Item(1) is the single entry of "models".
    ObjectPtr model = GetObject(GetObject(doc, "Models"), "Item", {int16_t(1)});
    // An index passed to Features itself yields the feature at once; without arguments the same
    // member yields the collection.
    ObjectPtr feature = GetObject(model, "Features", {int16_t(1)});
};

TEST_F(StandinModel, FeaturesInOrderWithTheirStatus) {
    const ObjectPtr all = GetObject(model, "Features");
    EXPECT_EQ(Get(all, "Count").toLong(), 2);
    // "Rohr" has no "status" in the JSON, so this checks the default; "Bohrung" below states 1
    // explicitly.
    EXPECT_EQ(Get(GetObject(all, "Item", {int16_t(1)}), "Status").toLong(),
              secode::FeatureStatusOk);
    EXPECT_EQ(Get(GetObject(all, "Item", {int16_t(2)}), "Status").toLong(), 1);
    EXPECT_EQ(Get(all, seid::NewEnum).array().size(), 2u);
}

TEST_F(StandinModel, AttributeSetsWithPresenceTestItemsAndAdd) {
    std::vector<Variant> name{"Stelvarn"};
    EXPECT_TRUE(CallRef(feature, seid::Feature::IsAttributeSetPresent, name).toBool());
    std::vector<Variant> other{"Andere"};
    EXPECT_FALSE(CallRef(feature, seid::Feature::IsAttributeSetPresent, other).toBool());

    const ObjectPtr sets = GetObject(feature, seid::Feature::AttributeSets);
    const ObjectPtr set = GetObject(sets, seid::AttributeSets::Item, {"Stelvarn"});
    EXPECT_EQ(Get(set, seid::AttributeSet::Count).toLong(), 3);
    const ObjectPtr typ = GetObject(set, seid::AttributeSet::Item, {"Typ"});
    EXPECT_EQ(Get(typ, seid::Attribute::Value).toText(), "ROHR");
    EXPECT_EQ(Get(typ, seid::Attribute::Type).toLong(), secode::AttributeText);
    EXPECT_THROW(GetObject(set, seid::AttributeSet::Item, {"Fehlt"}), AutomationError);

    // Add hands back the new set, which starts without attributes.
    const ObjectPtr added = AsObject(Call(sets, seid::AttributeSets::Add, {"Andere"}));
    EXPECT_EQ(Get(added, seid::AttributeSet::Count).toLong(), 0);
    // The query that was false above is now true, so the feature and the collection obtained
    // earlier share the same sets. A second Add of that name is then refused.
    EXPECT_TRUE(CallRef(feature, seid::Feature::IsAttributeSetPresent, other).toBool());
    EXPECT_THROW(Call(sets, seid::AttributeSets::Add, {"Andere"}), AutomationError);
}

// One row of the conversion table: `assigned` is put into an attribute of type code `type` and has
// to read back as `stored`. The name becomes part of the test name, so it must be unique and free
// of blanks and punctuation.
struct AttributeCase {
    const char* name;
    int32_t type;
    Variant assigned;
    Variant stored; ///< Empty: refused
};

class StandinAttributeValue : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(StandinAttributeValue, ConvertsToTheTypeCode) {
    // Needed for the text cases: with the German decimal comma, 12.5 becomes "12,5" and not
    // "12.5".
    testsupport::LocaleScope german("de_DE");
    SessionScope session(R"({"documents": [{"name": "T.par", "type": "part",
      "models": [{"features": [{"name": "F"}]}]}]})");
    // The last step of the path gives the member by number instead of by name and leads to the
    // feature's attribute sets.
    const ObjectPtr sets = Session::Resolve("doc:T.par/Models(1)/Features(1)/#65529");
    const ObjectPtr set = AsObject(Call(sets, seid::AttributeSets::Add, {"Stelvarn"}));
    // The type code is fixed when the attribute is added, before a value exists; the later Put
    // converts to it.
    const ObjectPtr attribute = AsObject(Call(set, "Add", {"A", GetParam().type}));
    if (GetParam().stored.isEmpty()) {
        // A try block instead of EXPECT_THROW because the error code matters too. FAIL leaves the
        // test body, so a value accepted by mistake is reported here.
        try {
            Put(attribute, seid::Attribute::Value, GetParam().assigned);
            FAIL() << "stored";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.Code(), DISP_E_TYPEMISMATCH);
        }
        return;
    }
    Put(attribute, seid::Attribute::Value, GetParam().assigned);
    EXPECT_EQ(Get(attribute, seid::Attribute::Value), GetParam().stored);
}

// The rounding case uses 2.5 because half to even gives 2 where rounding half up would give 3.
// True becomes -1.0 as a double, since automation represents true as -1.
INSTANTIATE_TEST_SUITE_P(
    Codes, StandinAttributeValue,
    ::testing::Values(AttributeCase{"LongRoundsHalfToEven", 3, 2.5, int32_t(2)},
                      AttributeCase{"LongFromText", 3, QStringLiteral("204"), int32_t(204)},
                      AttributeCase{"DoubleFromTrue", 5, true, -1.0},
                      AttributeCase{"DoubleRefusesWords", 5, QStringLiteral("abc"), Variant()},
                      AttributeCase{"TextFromDouble", 8, 12.5, QStringLiteral("12,5")},
                      AttributeCase{"BooleanFromText", 11, QStringLiteral("true"), true},
                      AttributeCase{"BooleanFromNumber", 11, int32_t(0), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandinModel, ProfileListingFillsCountAndSlotsByReference) {
    // The caller supplies the room: a count to be overwritten and an array of ten empty slots for
    // the profiles.
    std::vector<Variant> args{int32_t(0), Variant(std::vector<Variant>(10))};
    CallRef(feature, seid::Feature::GetProfiles, args);
    EXPECT_EQ(args[0].toLong(), 1);
    // The array keeps its ten slots although one profile is listed, so callers must go by the
    // count and not by the array size.
    ASSERT_EQ(args[1].array().size(), 10u);
    EXPECT_EQ(Get(AsObject(args[1].array()[0]), "Name").toText(), "Skizze");
    EXPECT_TRUE(args[1].array()[1].isEmpty());

    const ObjectPtr second = GetObject(model, "Features", {int16_t(2)});
    // Starting at 7 proves that the call writes a zero for a feature without profiles, rather than
    // leaving the count alone.
    std::vector<Variant> none{int32_t(7), Variant(std::vector<Variant>(10))};
    CallRef(second, seid::Feature::GetProfiles, none);
    EXPECT_EQ(none[0].toLong(), 0);
}

TEST_F(StandinModel, ElementsTestPlaceSizeCompleteAndFix) {
    std::vector<Variant> args{int32_t(0), Variant(std::vector<Variant>(10))};
    CallRef(feature, seid::Feature::GetProfiles, args);
    const ObjectPtr profile = AsObject(args[1].array()[0]);
    const ObjectPtr elements = GetObject(profile, seid::Profile::Elements2d);
    ASSERT_EQ(Get(elements, seid::Elements2d::Count).toLong(), 2);
    const ObjectPtr circle = GetObject(elements, seid::Elements2d::Item, {int16_t(1)});
    const ObjectPtr axis = GetObject(elements, seid::Elements2d::Item, {int16_t(2)});
    // "Kreis" has no "construction" entry in the JSON and counts as an ordinary element; "Achse"
    // sets it to true.
    EXPECT_FALSE(Call(profile, seid::Profile::IsConstructionElement, {ToVariant(circle)}).toBool());
    EXPECT_TRUE(Call(profile, seid::Profile::IsConstructionElement, {ToVariant(axis)}).toBool());
    // An element of another profile is not one of this profile's.
    EXPECT_FALSE(Call(profile, seid::Profile::IsConstructionElement, {ToVariant(doc)}).toBool());

    // The marker: first attribute of the first attribute set.
    const ObjectPtr marker =
        GetObject(GetObject(GetObject(axis, seid::Element2d::AttributeSets), 0, {int16_t(1)}),
                  "Item", {int16_t(1)});
    // Member id 0 is the default member, here equivalent to Item. The value 250 tells the marker
    // of the axis from that of the circle, which has the same name but holds 100.
    EXPECT_EQ(Get(marker, "Name").toText(), "Fix");
    EXPECT_DOUBLE_EQ(Get(marker, "Value").toDouble(), 250.0);

    std::vector<Variant> offsets{-0.02, -0.05};
    CallRef(axis, seid::Element2d::Place, offsets);
    Put(axis, seid::Element2d::Length, 0.25);
    Call(profile, seid::Profile::End, {secode::ProfileEndClosed});
    Call(model, seid::Model::Recompute);
    const ObjectPtr relations = GetObject(profile, seid::Profile::Relations2d);
    std::vector<Variant> element{ToVariant(axis)};
    CallRef(relations, seid::Relations2d::AddFix, element);
    // The document is no element, and AddFix throws for it where IsConstructionElement merely
    // answered false. The single relation counted below shows that the refused call added nothing.
    EXPECT_THROW(Call(relations, seid::Relations2d::AddFix, {ToVariant(doc)}), AutomationError);

    const auto placed = std::dynamic_pointer_cast<Element2d>(axis);
    EXPECT_DOUBLE_EQ(placed->X(), -0.02);
    EXPECT_DOUBLE_EQ(placed->Y(), -0.05);
    EXPECT_DOUBLE_EQ(placed->Length(), 0.25);
    const auto p = std::dynamic_pointer_cast<Profile>(profile);
    // Counts the one End call; Recomputes below does the same for Recompute on the model.
    EXPECT_EQ(p->Completions(), 1);
    ASSERT_EQ(p->Relations()->items.size(), 1u);
    // Compares pointers: the relation refers to the very element passed in, not to a copy.
    EXPECT_EQ(p->Relations()->items[0]->Element(), placed);
    EXPECT_EQ(std::dynamic_pointer_cast<Model>(model)->Recomputes(), 1);
    EXPECT_THROW(Put(axis, seid::Element2d::Length, -1.0), AutomationError);
}

TEST_F(StandinModel, ReferencePlanesGlobalAndRootPoint) {
    const ObjectPtr planes = GetObject(doc, "RefPlanes");
    ASSERT_EQ(Get(planes, "Count").toLong(), 2);
    EXPECT_TRUE(Get(GetObject(planes, "Item", {int16_t(1)}), "Global").toBool());
    const ObjectPtr sketchPlane = GetObject(planes, "Item", {int16_t(2)});
    EXPECT_FALSE(Get(sketchPlane, "Global").toBool());
    // The single argument is itself an array of three numbers, which the call overwrites with the
    // root point. The zeros differ from the expected 0.02 and 0.05, so an untouched array would
    // fail.
    std::vector<Variant> point{Variant(std::vector<Variant>(3, Variant(0.0)))};
    CallRef(sketchPlane, "GetRootPoint", point);
    ASSERT_EQ(point[0].array().size(), 3u);
    EXPECT_DOUBLE_EQ(point[0].array()[0].toDouble(), 0.02);
    EXPECT_DOUBLE_EQ(point[0].array()[2].toDouble(), 0.05);

    // A document without planes in its file has the three global base planes.
    SessionScope other(R"({"documents": [{"name": "N.par", "type": "part"}]})");
    // Looked up through the inner session, because the fixture's session with "Rohr.par" is still
    // open beside it.
    const ObjectPtr base = GetObject(other.document("N.par"), "RefPlanes");
    EXPECT_EQ(Get(base, "Count").toLong(), 3);
    EXPECT_TRUE(Get(GetObject(base, "Item", {int16_t(3)}), "Global").toBool());
}

} // namespace
