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
    void TearDown() override {
        SEPhysPropcls::SetEventPump({});
        Faults::Clear();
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
                                           FormatCase{"JustBelowTen", "de_DE", 9.999, "10,00"},
                                           FormatCase{"EnglishSeparator", "en_US", 0.5, "0.500"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
