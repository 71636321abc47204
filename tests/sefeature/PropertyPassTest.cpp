// The property pass: each catalogue-defined property written or removed, in
// order, and the message naming the definition that failed.
#include "app/SharedState.h"
#include "catalogue/SEPropColcls.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;

namespace {

const QString kRohrAlt = QStringLiteral("RohrAlt.par");
const QString kCustom = QStringLiteral("Custom");

class PropertyPass : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Attach(kRohrAlt));
        modApp::PropertyDefinitions = std::make_shared<SEPropColcls>();
    }
    /// Adds a definition; an Empty value means the chosen record has none.
    void define(const char* name, const char* set, const Variant& value) {
        const auto item = modApp::PropertyDefinitions->Add(
            QString::fromUtf8(name), QString::fromUtf8(set), QString(), true, false, false, 0,
            nullptr, QString::fromUtf8(name));
        item->HasVal = !value.isEmpty();
        item->PropVal = value;
    }
    Variant custom(const char* name) const {
        return property(kRohrAlt, kCustom, QString::fromUtf8(name));
    }
};

TEST_F(PropertyPass, WritesValuesAndRemovesPropertiesWithoutValue) {
    define("Werkstoff", "Custom", Variant());
    define("Norm", "Custom", Variant("DIN EN 10220"));
    EXPECT_TRUE(FEB->SetNewProp());
    EXPECT_TRUE(custom("Werkstoff").isEmpty());
    EXPECT_EQ(custom("Norm"), Variant("DIN EN 10220"));
    EXPECT_EQ(custom("Kostenstelle"), Variant("4711")); // not a definition: untouched

    // A later pass with a value writes it again.
    modApp::PropertyDefinitions->Item(Variant(int32_t(1)))->HasVal = true;
    modApp::PropertyDefinitions->Item(Variant(int32_t(1)))->PropVal = Variant("P235TR1");
    EXPECT_TRUE(FEB->SetNewProp());
    EXPECT_EQ(custom("Werkstoff"), Variant("P235TR1"));
}

TEST_F(PropertyPass, NoDefinitionsWritesNothing) {
    EXPECT_TRUE(FEB->SetNewProp());
    EXPECT_EQ(custom("Werkstoff"), Variant("alt"));
}

TEST_F(PropertyPass, SetMissingInTheDocumentDoesNotStopThePass) {
    define("Werkstoff", "Fehlt", Variant("S235JR"));
    define("Norm", "Custom", Variant("DIN EN 10058"));
    EXPECT_TRUE(FEB->SetNewProp());
    EXPECT_EQ(custom("Norm"), Variant("DIN EN 10058"));
    EXPECT_EQ(custom("Werkstoff"), Variant("alt"));
    // The keeper of the catalogue finds the property that was not written.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("Eigenschaft Fehlt/Werkstoff nicht geschrieben: ")))
        << lines[0].toStdString();
}

TEST_F(PropertyPass, FailureOnTheSecondNamesItAndKeepsTheFirst) {
    define("Norm", "Custom", Variant("DIN EN 10220"));
    define("Werkstoff", "Custom", Variant(5.0));
    // The existing text property refuses a number; its recovery cannot delete it.
    const auto set = document(kRohrAlt)->Properties()->Find(kCustom);
    standin::Faults::Arm(set->Find(QStringLiteral("Werkstoff")), seid::Property::Delete,
                         {.times = standin::Faults::Always});
    modApp::PropertyDefinitions->Item(Variant(int32_t(2)))->SEPropType = 1;

    EXPECT_FALSE(FEB->SetNewProp());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben von Werkstoff"));
    EXPECT_EQ(custom("Norm"), Variant("DIN EN 10220"));
}

TEST_F(PropertyPass, WithoutLoadedDefinitionsThePassFails) {
    modApp::PropertyDefinitions.reset();
    EXPECT_FALSE(FEB->SetNewProp());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben von "));
}

} // namespace
