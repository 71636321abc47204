// Tests of SEPhysPropcls against the stand-in's physical-property
// calculation: the by-reference fields in their order for each member, the
// one round of pending events, failures, and the value formatting.
#include "seservices/SEPhysPropcls.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/seservices/ServicesFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

/// Reaches the private formatting function.
struct SEPhysPropclsProbe {
    static QString Format(double x) { return SEPhysPropcls::FormatPhysValue(x); }
};

namespace {

using standin::Fault;
namespace Faults = standin::Faults;

// A block of one litre with the density of aluminium stored.
const char* const kPart = R"({
  "name": "Block.par", "type": "part",
  "models": [{"name": "Modell", "volume": 0.001, "area": 0.06, "density": 2700}]
})";

class SEPhysPropclsTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = servicestest::MakeDocument(kPart);
        ASSERT_TRUE(doc);
        model = doc->Models()->items.at(0);
        SEPhysPropcls::SetEventPump([this] {
            ++pumped;
            massWhenPumped = pumpedFor ? pumpedFor->Masse() : -1.0;
        });
    }

    testsupport::SeamRecorder seams;
    standin::DocumentPtr doc;
    standin::ModelPtr model;
    int pumped = 0;
    double massWhenPumped = 0;
    const SEPhysPropcls* pumpedFor = nullptr;
};

TEST_F(SEPhysPropclsTest, ComputeHandsTheDensityOverAndFillsMassAndStatus) {
    SEPhysPropcls phys;
    pumpedFor = &phys;
    phys.Density(7850.0);
    ASSERT_TRUE(phys.ComputePhysProp(model));
    EXPECT_DOUBLE_EQ(model->Density(), 7850.0);
    EXPECT_DOUBLE_EQ(phys.Masse(), 7.85);
    EXPECT_EQ(phys.Status(), 0);
    // Events run once, after Solid Edge filled the fields.
    EXPECT_EQ(pumped, 1);
    EXPECT_DOUBLE_EQ(massWhenPumped, 7.85);
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPhysPropclsTest, ComputeWithoutDensityWrittenUsesZero) {
    SEPhysPropcls phys;
    ASSERT_TRUE(phys.ComputePhysProp(model));
    EXPECT_DOUBLE_EQ(model->Density(), 0.0);
    EXPECT_DOUBLE_EQ(phys.Masse(), 0.0);
}

TEST_F(SEPhysPropclsTest, GetReadsTheStoredValuesWithStatusFirst) {
    SEPhysPropcls reader;
    ASSERT_TRUE(reader.GetPhysProp(model));
    // Not computed yet: the stand-in's status 1, the mass of the stored density.
    EXPECT_EQ(reader.Status(), 1);
    EXPECT_DOUBLE_EQ(reader.Masse(), 2.7);

    SEPhysPropcls writer;
    writer.Density(7850.0);
    ASSERT_TRUE(writer.ComputePhysProp(model));
    ASSERT_TRUE(reader.GetPhysProp(model));
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_DOUBLE_EQ(reader.Masse(), 7.85);
    // The density read back is the one the next computation of this object uses.
    ASSERT_TRUE(reader.ComputePhysProp(model));
    EXPECT_DOUBLE_EQ(model->Density(), 7850.0);
    EXPECT_EQ(pumped, 4);
}

TEST_F(SEPhysPropclsTest, GetUserReadsTheMassOfThePart) {
    SEPhysPropcls phys;
    ASSERT_TRUE(phys.GetUserPhysProp(doc));
    EXPECT_DOUBLE_EQ(phys.Masse(), 2.7);
    EXPECT_EQ(pumped, 1);
}

TEST_F(SEPhysPropclsTest, FailuresGiveFalseAndNothingElse) {
    SEPhysPropcls phys;
    phys.Density(7850.0);
    ASSERT_TRUE(phys.ComputePhysProp(model));
    pumped = 0;

    // Objects without the member.
    EXPECT_FALSE(phys.ComputePhysProp(doc));
    EXPECT_FALSE(phys.GetPhysProp(doc));
    EXPECT_FALSE(phys.GetUserPhysProp(model));
    EXPECT_FALSE(phys.ComputePhysProp(nullptr));

    // Solid Edge refuses.
    Faults::Arm(model, seid::Model::ComputePhysicalProperties, Fault{});
    EXPECT_FALSE(phys.ComputePhysProp(model));
    Faults::Arm(doc, seid::Document::GetUserPhysicalProperties, Fault{});
    EXPECT_FALSE(phys.GetUserPhysProp(doc));

    EXPECT_EQ(pumped, 0);
    EXPECT_DOUBLE_EQ(phys.Masse(), 7.85);
    EXPECT_TRUE(seams.messages.empty());
}

/// Records the slots each call receives and fills slot i with base + i, so
/// that the next call shows which field came back from which place.
class SlotRecorder : public automation::Object {
public:
    double base = 100.0;
    std::vector<QString> members;
    std::vector<std::vector<Variant>> received;
    Variant Invoke(const automation::Member& member, automation::InvokeKind,
                   std::vector<Variant>& args) override {
        members.push_back(member.name);
        received.push_back(args);
        for (size_t i = 0; i < args.size(); ++i) {
            args[i] = base + static_cast<double>(i);
        }
        base += 100.0;
        return {};
    }
};

std::vector<double> numbers(const std::vector<Variant>& slots) {
    std::vector<double> result;
    for (const Variant& slot : slots) {
        result.push_back(slot.toDouble());
    }
    return result;
}

TEST_F(SEPhysPropclsTest, FieldsGoByReferenceInTheOrderOfEachMember) {
    const auto recorder = std::make_shared<SlotRecorder>();
    SEPhysPropcls phys;
    phys.Density(7.5);

    // Density, second input, A, B, Masse, six arrays, C, Status.
    ASSERT_TRUE(phys.ComputePhysProp(recorder));
    ASSERT_EQ(recorder->received.at(0).size(), 13u);
    const std::vector<Variant>& first = recorder->received[0];
    EXPECT_EQ(first[0], Variant(7.5));
    for (size_t i : {1u, 2u, 3u, 4u, 11u}) {
        EXPECT_EQ(first[i], Variant(0.0)) << "slot " << i + 1;
    }
    for (size_t i = 5; i <= 10; ++i) {
        EXPECT_EQ(first[i], Variant(std::vector<Variant>{})) << "slot " << i + 1;
    }
    EXPECT_EQ(first[12], Variant(int32_t(0)));
    EXPECT_DOUBLE_EQ(phys.Masse(), 104.0);
    EXPECT_EQ(phys.Status(), 112);

    // Status first, then Density, second input, A, B, Masse, arrays, C.
    ASSERT_TRUE(phys.GetPhysProp(recorder));
    EXPECT_EQ(
        numbers(recorder->received.at(1)),
        (std::vector<double>{112, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    EXPECT_DOUBLE_EQ(phys.Masse(), 205.0);
    EXPECT_EQ(phys.Status(), 200);

    // A, B, Masse and the six arrays.
    ASSERT_TRUE(phys.GetUserPhysProp(recorder));
    EXPECT_EQ(numbers(recorder->received.at(2)),
              (std::vector<double>{203, 204, 205, 206, 207, 208, 209, 210, 211}));
    EXPECT_DOUBLE_EQ(phys.Masse(), 302.0);

    // What each call filled is what the next computation hands over.
    ASSERT_TRUE(phys.ComputePhysProp(recorder));
    EXPECT_EQ(
        numbers(recorder->received.at(3)),
        (std::vector<double>{201, 202, 300, 301, 302, 303, 304, 305, 306, 307, 308, 212, 200}));
    EXPECT_EQ(recorder->members,
              (std::vector<QString>{"ComputePhysicalProperties", "GetPhysicalProperties",
                                    "GetUserPhysicalProperties", "ComputePhysicalProperties"}));
    EXPECT_EQ(pumped, 4);
}

TEST_F(SEPhysPropclsTest, DefaultPumpRunsPendingEvents) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    SEPhysPropcls::SetEventPump({});
    QObject context;
    bool ran = false;
    QMetaObject::invokeMethod(
        &context, [&ran] { ran = true; }, Qt::QueuedConnection);
    SEPhysPropcls phys;
    ASSERT_TRUE(phys.ComputePhysProp(model));
    EXPECT_TRUE(ran);
}

struct FormatCase {
    const char* label;
    const char* locale;
    double value;
    const char* expected;
};

class SEPhysPropclsFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SEPhysPropclsFormat, PicksThePatternBySize) {
    const FormatCase& c = GetParam();
    testsupport::LocaleScope locale{QString::fromLatin1(c.locale)};
    EXPECT_EQ(SEPhysPropclsProbe::Format(c.value), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Values, SEPhysPropclsFormat,
                         ::testing::Values(FormatCase{"Half", "de_DE", 0.5, "0,500"},
                                           FormatCase{"Five", "de_DE", 5.0, "5,00"},
                                           FormatCase{"Fifty", "de_DE", 50.0, "50,0"},
                                           FormatCase{"Hundred", "de_DE", 100.0, "100"},
                                           FormatCase{"Large", "de_DE", 1234.4, "1234"},
                                           FormatCase{"Negative", "de_DE", -2.0, "-2,000"},
                                           FormatCase{"Zero", "de_DE", 0.0, "0,000"},
                                           FormatCase{"HalfRoundsUp", "de_DE", 2.125, "2,13"},
                                           // Halves in decimal, just below in binary.
                                           FormatCase{"DecimalHalf", "de_DE", 1.005, "1,01"},
                                           FormatCase{"DecimalHalfToOne", "de_DE", 0.9995, "1,000"},
                                           FormatCase{"NegativeHalf", "de_DE", -0.0015, "-0,002"},
                                           FormatCase{"JustBelowTen", "de_DE", 9.999, "10,00"},
                                           FormatCase{"EnglishSeparator", "en_US", 0.5, "0.500"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
