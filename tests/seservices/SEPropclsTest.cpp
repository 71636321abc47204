// Tests of SEPropcls on open documents: reading, writing with the type codes
// and the recovery after E_FAIL, removing with trimmed names, and the walk
// over all properties, against the stand-in's property sets.
#include "seservices/SEPropcls.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/seservices/ServicesFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using servicestest::FindProperty;
using servicestest::FindSet;
using standin::Fault;
using standin::FaultOn;
namespace Faults = standin::Faults;

namespace {

/// A fault with the given code (every call kind unless `on` says otherwise).
Fault refusal(int32_t code, FaultOn on = FaultOn::Any) {
    Fault fault;
    fault.code = code;
    fault.on = on;
    return fault;
}

const char* const kDocument = R"({
  "name": "Winkel.par", "type": "part",
  "properties": [
    {"name": "SummaryInformation", "properties": [{"name": "Title", "value": "Winkel"}]},
    {"name": "Custom", "properties": [
      {"name": "Werkstoff", "value": "S235"},
      {"name": "Gewicht", "value": 2.5},
      {"name": "Geprüft", "value": true}
    ]}
  ]
})";

class SEPropclsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What WriteProp notes goes into the run log of the temporary folder.
        modMain::AppPath = seams.folder() + QStringLiteral("/");
        doc = servicestest::MakeDocument(kDocument);
        ASSERT_TRUE(doc);
    }

    Variant stored(const char* set, const char* name) const {
        const auto property = FindProperty(doc, QString::fromUtf8(set), QString::fromUtf8(name));
        return property ? property->Value() : Variant();
    }
    int commits(const char* set) const { return FindSet(doc, QString::fromUtf8(set))->Commits(); }

    testsupport::SeamRecorder seams;
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    standin::DocumentPtr doc;
    SEPropcls props;
};

TEST_F(SEPropclsTest, ReadPropReturnsTheValueWithItsType) {
    EXPECT_EQ(props.ReadProp(doc, "Custom", "Werkstoff"), Variant("S235"));
    EXPECT_EQ(props.ReadProp(doc, "Custom", "Gewicht"), Variant(2.5));
    EXPECT_EQ(props.ReadProp(doc, "SummaryInformation", "Title"), Variant("Winkel"));
    EXPECT_TRUE(seams.messages.empty());
}

struct MissingCase {
    const char* label;
    const char* set;
    const char* name;
};

class SEPropclsReadMissing : public SEPropclsTest,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SEPropclsReadMissing, GivesEmpty) {
    const MissingCase& c = GetParam();
    EXPECT_TRUE(props.ReadProp(doc, QString::fromUtf8(c.set), QString::fromUtf8(c.name)).isEmpty());
}

// Reading uses the names unchanged: blanks around them find nothing.
INSTANTIATE_TEST_SUITE_P(Names, SEPropclsReadMissing,
                         ::testing::Values(MissingCase{"NoSuchProperty", "Custom", "Farbe"},
                                           MissingCase{"NoSuchSet", "Eigene", "Werkstoff"},
                                           MissingCase{"BlankBeforeSet", " Custom", "Werkstoff"},
                                           MissingCase{"BlankAfterName", "Custom", "Werkstoff "}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SEPropclsTest, ReadPropWithoutPropertySetsGivesEmpty) {
    Faults::Arm(doc, seid::Document::Properties);
    EXPECT_TRUE(props.ReadProp(doc, "Custom", "Werkstoff").isEmpty());
    EXPECT_TRUE(props.ReadProp(nullptr, "Custom", "Werkstoff").isEmpty());
}

TEST_F(SEPropclsTest, AProgrammersErrorInTheCadObjectIsNotTakenForAMissingProperty) {
    // An object that fails with something other than the program's errors.
    struct Broken : automation::Object {
        Variant Invoke(const automation::Member&, automation::InvokeKind,
                       std::vector<Variant>&) override {
            throw std::logic_error("broken");
        }
    };
    EXPECT_THROW(props.ReadProp(std::make_shared<Broken>(), "Custom", "Werkstoff"),
                 std::logic_error);
}

TEST_F(SEPropclsTest, ReadPropKeepsThePropertySetsOnlyUntilTheNextOperation) {
    // Held by the document itself, and by the object after a read.
    ASSERT_EQ(doc->Properties().use_count(), 1);
    props.ReadProp(doc, "Custom", "Werkstoff");
    EXPECT_EQ(doc->Properties().use_count(), 2);

    // A read of another document that cannot take its property sets still
    // lets go of this document's.
    const auto other = servicestest::MakeDocument(R"({"name": "Leer.par", "type": "part"})");
    ASSERT_TRUE(other);
    Faults::Arm(other, seid::Document::Properties);
    EXPECT_TRUE(props.ReadProp(other, "Custom", "Werkstoff").isEmpty());
    EXPECT_EQ(doc->Properties().use_count(), 1);
}

struct ConversionCase {
    const char* label;
    int32_t pType;
    Variant value;
    Variant expected;
};

class SEPropclsWriteNew : public SEPropclsTest,
                          public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(SEPropclsWriteNew, AddsTheConvertedValueAndCommits) {
    const ConversionCase& c = GetParam();
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Neu", c.value, c.pType));
    EXPECT_EQ(stored("Custom", "Neu"), c.expected);
    EXPECT_EQ(commits("Custom"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    TypeCodes, SEPropclsWriteNew,
    ::testing::Values(
        // Text with the German decimal separator.
        ConversionCase{"TextOfNumber", 0, Variant(12.5), Variant("12,5")},
        ConversionCase{"TextOfText", 0, Variant("Stahl"), Variant("Stahl")},
        ConversionCase{"NumberOfText", 1, Variant("7,85"), Variant(7.85)},
        ConversionCase{"NumberOfLong", 1, Variant(int32_t(4711)), Variant(4711.0)},
        ConversionCase{"DateOfText", 3, Variant("05.01.2024"),
                       Variant(QDateTime(QDate(2024, 1, 5), QTime(0, 0)))},
        ConversionCase{"YesNoForCode2", 2, Variant(int32_t(1)), Variant(true)},
        ConversionCase{"YesNoForOtherCode", 17, Variant("False"), Variant(false)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SEPropclsTest, WritePropOfMissingPropertyIsTrueEvenWhenNothingIsAdded) {
    // No such set.
    EXPECT_TRUE(props.WriteProp(doc, "Eigene", "Neu", Variant("x"), 0));
    // A set that refuses new properties.
    EXPECT_TRUE(props.WriteProp(doc, "SummaryInformation", "Neu", Variant("x"), 0));
    EXPECT_FALSE(FindProperty(doc, "SummaryInformation", "Neu"));
    // A value that does not convert.
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Neu", Variant("abc"), 1));
    EXPECT_FALSE(FindProperty(doc, "Custom", "Neu"));
    // No property sets at all.
    Faults::Arm(doc, seid::Document::Properties);
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Neu", Variant("x"), 0));
    EXPECT_FALSE(FindProperty(doc, "Custom", "Neu"));
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsTest, APropertyLeftUnwrittenIsNamedInTheRunLog) {
    const auto log = [this] {
        return QString::fromUtf8(seams.readFile(QStringLiteral("Stelvarn.txt")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // Written: nothing in the log.
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Werkstoff", Variant("S355"), 0));
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Neu", Variant("x"), 0));
    EXPECT_TRUE(log().isEmpty()) << log().join(QLatin1Char('|')).toStdString();

    // A set the document lacks, and one that refuses new properties: the
    // pass goes on, the log names them.
    EXPECT_TRUE(props.WriteProp(doc, "Eigene", "Kostenstelle", Variant("4711"), 0));
    EXPECT_TRUE(props.WriteProp(doc, "SummaryInformation", "Neu", Variant("x"), 0));
    // A value the property does not take.
    const auto property = FindProperty(doc, "Custom", "Gewicht");
    Faults::Arm(property, seid::Property::Value,
                Fault{.code = automation::E_INVALIDARG,
                      .on = FaultOn::Put,
                      .description = QStringLiteral("Wert abgelehnt")});
    EXPECT_FALSE(props.WriteProp(doc, "Custom", "Gewicht", Variant(3.5), 1));
    // An added property whose set does not commit.
    Faults::Arm(FindSet(doc, "Custom"), seid::PropertySet::Save,
                Fault{.code = automation::E_ACCESSDENIED});
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Zeugnis", Variant(true), 2));

    const QStringList lines = log();
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("Eigenschaft Eigene/Kostenstelle nicht geschrieben: ")))
        << lines[0].toStdString();
    EXPECT_GT(lines[0].size(),
              QStringLiteral("Eigenschaft Eigene/Kostenstelle nicht geschrieben: ").size());
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("Eigenschaft SummaryInformation/Neu nicht geschrieben: ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2],
              QStringLiteral("Eigenschaft Custom/Gewicht nicht geschrieben: Wert abgelehnt"));
    EXPECT_TRUE(
        lines[3].startsWith(QStringLiteral("Eigenschaft Custom/Zeugnis nicht geschrieben: ")))
        << lines[3].toStdString();
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsTest, WritePropAssignsToAnExistingPropertyAndCommits) {
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Werkstoff", Variant("S355"), 0));
    EXPECT_EQ(stored("Custom", "Werkstoff"), Variant("S355"));
    EXPECT_EQ(commits("Custom"), 1);
}

TEST_F(SEPropclsTest, WritePropUsesTheNamesUntrimmed) {
    // " Werkstoff" is not the existing property: a second one is added.
    EXPECT_TRUE(props.WriteProp(doc, "Custom", " Werkstoff", Variant("S355"), 0));
    EXPECT_EQ(stored("Custom", "Werkstoff"), Variant("S235"));
    EXPECT_EQ(stored("Custom", " Werkstoff"), Variant("S355"));
}

TEST_F(SEPropclsTest, WritePropOfValueThatDoesNotConvertCommitsUnchangedAndIsFalse) {
    EXPECT_FALSE(props.WriteProp(doc, "Custom", "Gewicht", Variant("abc"), 1));
    EXPECT_EQ(stored("Custom", "Gewicht"), Variant(2.5));
    EXPECT_EQ(commits("Custom"), 1);
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsTest, WritePropRefusedWithOtherCodeIsFalse) {
    const auto property = FindProperty(doc, "Custom", "Werkstoff");
    Faults::Arm(property, seid::Property::Value, refusal(automation::E_INVALIDARG, FaultOn::Put));
    EXPECT_FALSE(props.WriteProp(doc, "Custom", "Werkstoff", Variant("S355"), 0));
    EXPECT_EQ(stored("Custom", "Werkstoff"), Variant("S235"));
    EXPECT_EQ(property->CallCount(seid::Property::Delete), 0);
    EXPECT_EQ(commits("Custom"), 1);
}

TEST_F(SEPropclsTest, WritePropRefusedWithEFailDeletesAndAddsAgain) {
    // The stand-in refuses to change a text property into a number with
    // E_FAIL, as Solid Edge does.
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Werkstoff", Variant("3,5"), 1));
    EXPECT_EQ(stored("Custom", "Werkstoff"), Variant(3.5));
    EXPECT_EQ(FindSet(doc, "Custom")->items.size(), 3u);
    EXPECT_EQ(commits("Custom"), 1);
}

TEST_F(SEPropclsTest, WritePropWhoseCommitFailsWithEFailRecovers) {
    Faults::Arm(FindSet(doc, "Custom"), seid::PropertySet::Save, Fault{});
    EXPECT_TRUE(props.WriteProp(doc, "Custom", "Werkstoff", Variant("S355"), 0));
    EXPECT_EQ(stored("Custom", "Werkstoff"), Variant("S355"));
    // The failed commit, then the recovery's.
    EXPECT_EQ(FindSet(doc, "Custom")->CallCount(seid::PropertySet::Save), 2);
}

TEST_F(SEPropclsTest, WritePropFailureInsideTheRecoveryReachesTheCaller) {
    // SummaryInformation refuses the change of kind (E_FAIL) and then the
    // deletion: the second failure is the caller's.
    try {
        props.WriteProp(doc, "SummaryInformation", "Title", Variant(int32_t(3)), 1);
        FAIL() << "no failure reached the caller";
    } catch (const automation::AutomationError& e) {
        EXPECT_EQ(e.Code(), automation::E_FAIL);
    }
    EXPECT_EQ(stored("SummaryInformation", "Title"), Variant("Winkel"));

    // A refused re-add after the deletion: the property is gone and the
    // caller learns it.
    Faults::Arm(FindSet(doc, "Custom"), seid::PropertySet::Add, refusal(automation::E_INVALIDARG));
    EXPECT_THROW(props.WriteProp(doc, "Custom", "Werkstoff", Variant("3,5"), 1),
                 automation::AutomationError);
    EXPECT_FALSE(FindProperty(doc, "Custom", "Werkstoff"));
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsTest, RemoveCustomPropTrimsBothNamesAndDoesNotCommit) {
    props.RemoveCustomProp(doc, "  Werkstoff ", " Custom  ");
    EXPECT_FALSE(FindProperty(doc, "Custom", "Werkstoff"));
    EXPECT_EQ(FindSet(doc, "Custom")->items.size(), 2u);
    EXPECT_EQ(commits("Custom"), 0);
}

TEST_F(SEPropclsTest, RemoveCustomPropIgnoresEveryFailure) {
    props.RemoveCustomProp(doc, "Farbe", "Custom");
    props.RemoveCustomProp(doc, "Werkstoff", "Eigene");
    EXPECT_EQ(FindSet(doc, "Custom")->items.size(), 3u);

    // Any set is accepted: the deletion is tried in SummaryInformation too
    // (and refused there by Solid Edge).
    const auto title = FindProperty(doc, "SummaryInformation", "Title");
    EXPECT_NO_THROW(props.RemoveCustomProp(doc, "Title", "SummaryInformation"));
    EXPECT_EQ(title->CallCount(seid::Property::Delete), 1);

    Faults::Arm(doc, seid::Document::Properties);
    EXPECT_NO_THROW(props.RemoveCustomProp(doc, "Werkstoff", "Custom"));
    EXPECT_TRUE(FindProperty(doc, "Custom", "Werkstoff"));
}

TEST_F(SEPropclsTest, ReadAllPropsVisitsEveryProperty) {
    props.ReadAllProps(doc);
    for (const auto& set : doc->Properties()->items) {
        for (const auto& property : set->items) {
            EXPECT_EQ(property->CallCount(seid::Property::Name), 1)
                << set->Name().toStdString() << "/" << property->Name().toStdString();
            EXPECT_EQ(property->CallCount(seid::Property::TypeName), 1);
        }
    }
}

TEST_F(SEPropclsTest, ReadAllPropsPassesFailuresOn) {
    Faults::Arm(FindProperty(doc, "Custom", "Gewicht"), seid::Property::TypeName,
                refusal(automation::E_INVALIDARG));
    EXPECT_THROW(props.ReadAllProps(doc), automation::AutomationError);
}

} // namespace
