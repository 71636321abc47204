// Tests of SEPropTablecls against the stand-in's property tables: which value
// field a read sets, the trimmed table names of reads and the exact names of
// writes, creating tables and properties, and failures.
#include "seservices/SEPropTablecls.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/seservices/ServicesFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using standin::Fault;
namespace Faults = standin::Faults;

namespace {

// The table name carries trailing blanks, as tables written by other tools may.
const char* const kSheet = R"({
  "name": "Blech.psm", "type": "sheetmetal",
  "propertyTables": [
    {"name": "Blechwerte  ", "properties": [
      {"name": "ID", "type": 2, "value": "4711"},
      {"name": "Dicke", "type": 1, "value": 2.5},
      {"name": "Lage", "type": 3, "value": 7, "valueType": "integer"},
      {"name": "Frei", "type": 9, "value": "frei"}
    ]}
  ]
})";

// Has no property tables, so whatever a test finds here was created by the write under test.
const char* const kBarePart = R"({"name": "Teil.par", "type": "part"})";

// Each test gets fresh documents and a fresh SEPropTablecls, because writes change the former and
// reads leave values behind in the latter.
class SEPropTableclsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sheet = servicestest::MakeDocument(kSheet);
        bare = servicestest::MakeDocument(kBarePart);
        ASSERT_TRUE(sheet && bare);
    }

    // Positions count from one: 1 gives items[0]. Position 0 would wrap to a huge index, and at()
    // would throw instead of reading outside the list.
    standin::PropertyTableDefinitionPtr table(const standin::DocumentPtr& doc, int position) const {
        return doc->PropertyTables()->items.at(static_cast<size_t>(position - 1));
    }

    // Collects message boxes, which lets the failure tests prove that nothing was shown to the
    // user.
    testsupport::SeamRecorder seams;
    // Pins the number format, since values may pass through text on their way into a property and
    // the decimal sign depends on the locale.
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    standin::DocumentPtr sheet;
    standin::DocumentPtr bare;
    // Keeps the result of the last read in its fields, so the order of reads within a test
    // matters.
    SEPropTablecls tables;
};

// Text, double and integer have separate fields, and a read replaces only the one matching the
// property's type. Value() follows the type of the last successful read, so it moves from "4711"
// to 2.5, then 7, then "frei", while the other fields keep older contents.
TEST_F(SEPropTableclsTest, ReadSetsOnlyTheFieldOfThePropertysType) {
    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "ID"));
    EXPECT_EQ(tables.StringValue(), QStringLiteral("4711"));

    EXPECT_EQ(tables.Value(), Variant(QStringLiteral("4711")));

    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "Dicke"));
    EXPECT_DOUBLE_EQ(tables.DoubleValue(), 2.5);
    // The text of the earlier read is still there; the value read is not.
    EXPECT_EQ(tables.StringValue(), QStringLiteral("4711"));
    // Still the initial zero, as no integer property has been read so far.
    EXPECT_EQ(tables.IntegerValue(), 0);
    EXPECT_EQ(tables.Value(), Variant(2.5));

    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "Lage"));
    EXPECT_EQ(tables.IntegerValue(), 7);
    EXPECT_DOUBLE_EQ(tables.DoubleValue(), 2.5);
    // Type code 3 yields a 16-bit integer, and the comparison expects that width.
    EXPECT_EQ(tables.Value(), Variant(int16_t(7)));

    // An unknown type code reads as text.
    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "Frei"));
    EXPECT_EQ(tables.StringValue(), QStringLiteral("frei"));
    EXPECT_EQ(tables.Value(), Variant(QStringLiteral("frei")));

    // A read that finds nothing leaves the value of the one before.
    EXPECT_FALSE(tables.ReadProp(sheet, "Blechwerte", "Fehlt"));
    EXPECT_EQ(tables.Value(), Variant(QStringLiteral("frei")));
}

struct NotFoundCase {
    const char* label;
    const char* table;
    const char* property;
};

// Derives from the fixture to reuse the sheet document and its seeded table.
class SEPropTableclsNotFound : public SEPropTableclsTest,
                               public ::testing::WithParamInterface<NotFoundCase> {};

// The first read puts "4711" into the text field, so a failed lookup that cleared the fields would
// be told apart from one that leaves them alone.
TEST_P(SEPropTableclsNotFound, IsFalseAndLeavesTheFieldsAlone) {
    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "ID"));
    const NotFoundCase& c = GetParam();
    EXPECT_FALSE(tables.ReadProp(sheet, QString::fromUtf8(c.table), QString::fromUtf8(c.property)));
    EXPECT_EQ(tables.StringValue(), QStringLiteral("4711"));
    EXPECT_DOUBLE_EQ(tables.DoubleValue(), 0.0);
    EXPECT_EQ(tables.IntegerValue(), 0);
}

// Covers both lookup steps, table and property. Letter case counts in each, and "Blechwerte " with
// one blank fails because the stored name is trimmed to "Blechwerte" while the query is used as
// given.
INSTANTIATE_TEST_SUITE_P(Names, SEPropTableclsNotFound,
                         ::testing::Values(NotFoundCase{"TableOtherCase", "blechwerte", "ID"},
                                           NotFoundCase{"PropertyOtherCase", "Blechwerte", "id"},
                                           NotFoundCase{"NoSuchTable", "Biegung", "ID"},
                                           NotFoundCase{"NoSuchProperty", "Blechwerte", "BlechID"},
                                           // Only the stored name is trimmed.
                                           NotFoundCase{"BlankInQuery", "Blechwerte ", "ID"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SEPropTableclsTest, ReadOfPartWithoutTablesIsFalse) {
    EXPECT_FALSE(tables.ReadProp(bare, "Blechwerte", "ID"));
}

// Fails the read at two depths: first at fetching the value of a property that was found, then at
// fetching the table collection itself.
TEST_F(SEPropTableclsTest, FailedReadLeavesTheFieldsAlone) {
    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "Dicke"));
    const auto dicke = table(sheet, 1)->Properties()->Find("Dicke");
    Faults::Arm(dicke, seid::TableProperty::Value, Fault{});
    EXPECT_FALSE(tables.ReadProp(sheet, "Blechwerte", "Dicke"));
    EXPECT_DOUBLE_EQ(tables.DoubleValue(), 2.5);

    Faults::Arm(sheet, seid::Document::PropertyTableDefinitions, Fault{});
    EXPECT_FALSE(tables.ReadProp(sheet, "Blechwerte", "ID"));
    // The text field was never filled in this test; a read of "ID" that had got through would have
    // left "4711" here.
    EXPECT_TRUE(tables.StringValue().isEmpty());
    EXPECT_TRUE(seams.messages.empty());
}

// The first call has to add table and property, the second finds that table and adds only a
// property. Code 2 stores text, so the integers 4711 and 0 end up as "4711" and "0".
TEST_F(SEPropTableclsTest, WriteCreatesTableAndPropertyAndStoresText) {
    EXPECT_TRUE(tables.WriteProp(bare, "Blechwerte", "ID", 2, Variant(int32_t(4711))));
    EXPECT_TRUE(tables.WriteProp(bare, "Blechwerte", "BlechID", 2, Variant(int16_t(0))));

    // A single table shows that the second write reused the one made by the first.
    ASSERT_EQ(bare->PropertyTables()->items.size(), 1u);
    const auto created = table(bare, 1);
    EXPECT_EQ(created->Name(), QStringLiteral("Blechwerte"));
    ASSERT_EQ(created->Properties()->items.size(), 2u);
    EXPECT_EQ(created->Properties()->items[0]->Type(), 2);
    EXPECT_EQ(created->Properties()->items[0]->Value(), Variant("4711"));
    EXPECT_EQ(created->Properties()->items[1]->Value(), Variant("0"));

    ASSERT_TRUE(tables.ReadProp(bare, "Blechwerte", "ID"));
    EXPECT_EQ(tables.StringValue(), QStringLiteral("4711"));
}

TEST_F(SEPropTableclsTest, WriteComparesNamesExactly) {
    // "Blechwerte  " is not "Blechwerte": a second table of the same trimmed
    // name is added, and reads keep finding the first.
    EXPECT_TRUE(tables.WriteProp(sheet, "Blechwerte", "ID", 2, Variant(int32_t(12))));
    ASSERT_EQ(sheet->PropertyTables()->items.size(), 2u);
    EXPECT_EQ(table(sheet, 2)->Name(), QStringLiteral("Blechwerte"));
    // The value 12 went into the second table, so the read still returns "4711" from the first.
    ASSERT_TRUE(tables.ReadProp(sheet, "Blechwerte", "ID"));
    EXPECT_EQ(tables.StringValue(), QStringLiteral("4711"));

    // Letter case counts for properties too.
    EXPECT_TRUE(tables.WriteProp(sheet, "Blechwerte  ", "id", 2, Variant("13")));
    // Four seeded properties plus the new "id" make five; "ID" is a different property and keeps
    // its value.
    EXPECT_EQ(table(sheet, 1)->Properties()->items.size(), 5u);
    EXPECT_EQ(table(sheet, 1)->Properties()->Find("ID")->Value(), Variant("4711"));
}

// The code passed in chooses the conversion but does not change an existing property. With code 2
// the number 3.5 becomes text, and the property of type 1 turns it back into the double 3.5.
TEST_F(SEPropTableclsTest, WriteToExistingPropertyConvertsByTheCodeGiven) {
    // The stored property stays a double; the value passes as text first.
    EXPECT_TRUE(tables.WriteProp(sheet, "Blechwerte  ", "Dicke", 2, Variant(3.5)));
    const auto dicke = table(sheet, 1)->Properties()->Find("Dicke");
    EXPECT_EQ(dicke->Type(), 1);
    EXPECT_EQ(dicke->Value(), Variant(3.5));

    // Here the code matches the stored type 3, so 2.5 is converted to a 16-bit integer and becomes
    // 2, not 3.
    EXPECT_TRUE(tables.WriteProp(sheet, "Blechwerte  ", "Lage", 3, Variant(2.5)));
    // 16-bit conversion rounds half to even.
    EXPECT_EQ(table(sheet, 1)->Properties()->Find("Lage")->Value(), Variant(int16_t(2)));
}

// Code 7 is none of the codes 1, 2 and 3 that have a conversion. The property is still created
// with that type, and the call reports success although the value "x" is dropped.
TEST_F(SEPropTableclsTest, WriteWithOtherCodeCreatesButAssignsNothing) {
    EXPECT_TRUE(tables.WriteProp(bare, "Blechwerte", "Frei", 7, Variant("x")));
    const auto property = table(bare, 1)->Properties()->Find("Frei");
    ASSERT_TRUE(property);
    EXPECT_EQ(property->Type(), 7);
    EXPECT_TRUE(property->Value().isEmpty());
    // The counter separates a property that was never assigned from one that was assigned an empty
    // value.
    EXPECT_EQ(property->PutCount(seid::TableProperty::Value), 0);
}

struct BadValueCase {
    const char* label;
    int32_t type;
    Variant value;
};

class SEPropTableclsBadValue : public SEPropTableclsTest,
                               public ::testing::WithParamInterface<BadValueCase> {};

// Table and property are added before the value is converted, and a failed conversion does not
// remove them. A caller that gets false can therefore find an empty property in the document.
TEST_P(SEPropTableclsBadValue, IsFalseButKeepsWhatWasAdded) {
    const BadValueCase& c = GetParam();
    EXPECT_FALSE(tables.WriteProp(bare, "Blechwerte", "Wert", c.type, c.value));
    ASSERT_EQ(bare->PropertyTables()->items.size(), 1u);
    const auto property = table(bare, 1)->Properties()->Find("Wert");
    ASSERT_TRUE(property);
    EXPECT_TRUE(property->Value().isEmpty());
    EXPECT_TRUE(seams.messages.empty());
}

// One value per conversion that cannot succeed: "abc" is no number, 70000 exceeds the 16-bit
// maximum of 32767, and Null has no text form.
INSTANTIATE_TEST_SUITE_P(Conversions, SEPropTableclsBadValue,
                         ::testing::Values(BadValueCase{"TextAsDouble", 1, Variant("abc")},
                                           BadValueCase{"Beyond16Bit", 3, Variant(int32_t(70000))},
                                           BadValueCase{"NullAsText", 2, Variant::Null()}),
                         [](const auto& info) { return std::string(info.param.label); });

// The fault sits on the collection's Add, so the write stops before any property is reached and,
// unlike a failed conversion, leaves nothing behind.
TEST_F(SEPropTableclsTest, WriteFailsWhenTheTableCannotBeAdded) {
    Faults::Arm(bare->PropertyTables(), seid::PropertyTableDefinitions::Add, Fault{});
    EXPECT_FALSE(tables.WriteProp(bare, "Blechwerte", "ID", 2, Variant("1")));
    EXPECT_TRUE(bare->PropertyTables()->items.empty());
}

} // namespace
