// Fixing the stock feature once, the run-log line, the sketch-plane warning
// and the offsets, and the attribute writes of SetAtt.
#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"
#include "tests/sefeature/FeatureFixture.h"

#include <cmath>

using featuretest::FeatureTest;

namespace {

const QString kRohr = QStringLiteral("Rohr.par");
const QString kWarning =
    QStringLiteral("Um das Austauschen von Teilen in der Assembly-Umgebung zu ermöglichen, \r\n"
                   "wird ein Ausrichten der eingefügten Formelemente an der XZ-Ebene empfohlen.");

class Fixing : public FeatureTest {
protected:
    standin::ModelPtr model() const { return document(kRohr)->Models()->items.front(); }
    standin::FeaturePtr stockFeature() const { return model()->Features()->items.front(); }
    standin::ProfilePtr profile(int i) const {
        return stockFeature()->Profiles().at(static_cast<size_t>(i));
    }
    standin::Element2dPtr element(int p, const QString& name) const {
        return profile(p)->Elements()->Find(name);
    }
    /// Replaces the first non-global plane's root point.
    void setSketchRoot(std::vector<double> root) {
        auto& planes = document(kRohr)->Planes()->items;
        // Index 0 holds the global plane "Oben", so index 1 is the first non-global one, from
        // which the offsets are taken. "Skizze2" behind it stays and must have no influence.
        planes[1] = std::make_shared<standin::RefPlane>(QStringLiteral("Skizze"), false, root);
    }
};

TEST_F(Fixing, NewPartIsFixedOnceAndLogged) {
    ASSERT_TRUE(Attach(kRohr));
    EXPECT_TRUE(FEB->FixPart());

    // The first marked element of each profile is placed, sized in metres,
    // completed and fixed; the second marked element of profile 1 is not.
    const auto axis = element(0, QStringLiteral("Achse"));
    // The position is the negated root point of "Skizze": (0.02, 0, 0.05) gives -0.02 and -0.05.
    // The length comes from the marker "Fix", 25 mm becoming 0.025. "Hilfslinie" stands earlier in
    // the profile but carries no such marker and is passed over.
    EXPECT_DOUBLE_EQ(axis->X(), -0.02);
    EXPECT_DOUBLE_EQ(axis->Y(), -0.05);
    EXPECT_DOUBLE_EQ(axis->Length(), 0.025);
    EXPECT_DOUBLE_EQ(element(0, QStringLiteral("Achse2"))->Length(), 0.0);
    EXPECT_DOUBLE_EQ(element(1, QStringLiteral("Mittellinie"))->Length(), 0.0125);
    ASSERT_EQ(profile(0)->Relations()->items.size(), 1u);
    EXPECT_EQ(profile(0)->Relations()->items.front()->Element(), axis);
    EXPECT_EQ(profile(1)->Relations()->items.size(), 1u);
    EXPECT_EQ(profile(0)->Completions(), 1);
    EXPECT_EQ(profile(1)->Completions(), 1);
    // One recompute for each of the two profiles that had an element fixed.
    EXPECT_EQ(model()->Recomputes(), 2);
    EXPECT_EQ(stockFeature()
                  ->Sets()
                  ->Find(QStringLiteral("Stelvarn"))
                  ->Find(QStringLiteral("IsFixed"))
                  ->Value(),
              Variant(true));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("ROHR fixiert.")});
    EXPECT_TRUE(seams.messages.empty());

    // The next identification reads "IsFixed": no second fixing, no log line.
    ASSERT_TRUE(FEB->GetFEB_Type());
    // The flag now comes from the attribute written by the first run, so FixPart returns true
    // without touching the profiles again.
    EXPECT_TRUE(modApp::StockFixed);
    EXPECT_TRUE(FEB->FixPart());
    EXPECT_EQ(profile(0)->Completions(), 1);
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(Fixing, OnlyUnfixedPartsAreFixed) {
    for (const QString& doc : {QStringLiteral("RohrAlt.par"), QStringLiteral("Blech.psm")}) {
        ASSERT_TRUE(Attach(doc)) << doc.toStdString();
        // True also means that there was nothing to do: RohrAlt.par is already marked fixed and
        // Blech.psm is a sheet-metal part.
        EXPECT_TRUE(FEB->FixPart());
        EXPECT_EQ(document(doc)->Models()->items.front()->Recomputes(), 0) << doc.toStdString();
    }
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(Fixing, FeatureWithoutMarkedElementIsStillMarkedFixed) {
    StartSession(kRohr);
    for (int p = 0; p < 2; ++p) {
        for (const auto& e : profile(p)->Elements()->items) {
            // Removes the markers from the elements only. The feature keeps its own set
            // "Stelvarn", so the part is still identified as ROHR and reaches the fixing.
            e->Sets()->items.clear();
        }
    }
    FEB = std::make_unique<SEFEBcls>(window);
    ASSERT_TRUE(FEB->GetFEB_Type());
    EXPECT_TRUE(FEB->FixPart());
    EXPECT_EQ(profile(0)->Completions(), 0);
    EXPECT_EQ(model()->Recomputes(), 0);
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("IsFixed")), Variant(true));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("ROHR fixiert.")});
}

struct RootCase {
    const char* name;
    // Root point of the sketch plane in metres; `first` and `second` below are the offsets
    // expected from it.
    double x, y, z;
    bool warning;
    double first, second;
};

void PrintTo(const RootCase& c, std::ostream* os) {
    *os << c.name;
}

class SketchPlane : public Fixing, public ::testing::WithParamInterface<RootCase> {};

TEST_P(SketchPlane, OffsetsAndWarning) {
    const RootCase& c = GetParam();
    StartSession(kRohr);
    setSketchRoot({c.x, c.y, c.z});
    // Created only now, so that identification and fixing both work with the replaced plane.
    FEB = std::make_unique<SEFEBcls>(window);
    ASSERT_TRUE(FEB->GetFEB_Type());
    ASSERT_TRUE(FEB->FixFeature());
    const auto offset = FEB->CadObject()->RootOffsetValues();
    EXPECT_DOUBLE_EQ(offset[0], c.first);
    EXPECT_DOUBLE_EQ(offset[1], c.second);
    EXPECT_DOUBLE_EQ(element(0, QStringLiteral("Achse"))->X(), c.first);
    EXPECT_DOUBLE_EQ(element(0, QStringLiteral("Achse"))->Y(), c.second);
    if (c.warning) {
        // Exactly one message: identification and fixing together must not show the warning twice.
        ASSERT_EQ(seams.messages.size(), 1u);
        EXPECT_EQ(seams.messages[0].text, kWarning);
        EXPECT_EQ(seams.messages[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Stelvarn"));
    } else {
        EXPECT_TRUE(seams.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    RootPoints, SketchPlane,
    ::testing::Values(RootCase{"OnXzPlane", 0.02, 0, 0.05, false, -0.02, -0.05},
                      RootCase{"JustBelowWarning", 0, 0.0000005, 0.03, false, -0.0000005, -0.03},
                      RootCase{"JustAboveWarning", 0, 0.00001, 0.03, true, -0.00001, -0.03},
                      RootCase{"OffPlaneWithoutX", 0, 0.01, 0.03, true, -0.01, -0.03},
                      RootCase{"OffPlaneWithX", 0.02, 0.01, 0.05, true, -0.02, -0.01},
                      RootCase{"TinyXCountsAsZero", 1e-11, 0, 0.05, false, 0, -0.05}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

TEST_F(Fixing, WithoutNonGlobalPlaneOffsetsStayZero) {
    StartSession(kRohr);
    auto& planes = document(kRohr)->Planes()->items;
    // Keeps just the global plane, whose root point must not be used as a substitute.
    planes.erase(planes.begin() + 1, planes.end());
    FEB = std::make_unique<SEFEBcls>(window);
    ASSERT_TRUE(FEB->GetFEB_Type());
    ASSERT_TRUE(FEB->FixFeature());
    EXPECT_DOUBLE_EQ(element(0, QStringLiteral("Achse"))->X(), 0.0);
    EXPECT_DOUBLE_EQ(element(0, QStringLiteral("Achse"))->Y(), 0.0);
}

// --- SetAtt -------------------------------------------------------------------------

struct AttCase {
    const char* name;
    const char* set;
    const char* attribute;
    int32_t type; ///< type code of an attribute added for the row; 0: use the existing one
    Variant value;
    bool result;
    Variant stored; ///< Empty: the attribute keeps its value
};

void PrintTo(const AttCase& c, std::ostream* os) {
    *os << c.name;
}

class SetAttribute : public Fixing, public ::testing::WithParamInterface<AttCase> {};

TEST_P(SetAttribute, ConvertsByTheAttributesTypeCode) {
    const AttCase& c = GetParam();
    ASSERT_TRUE(Attach(kRohr));
    const auto set = stockFeature()->Sets()->Find(QStringLiteral("Stelvarn"));
    if (c.type != 0) {
        // "Gewicht" and "Farbe" are not in the session, so their rows add them with the wanted
        // code before SetAtt looks for them.
        set->AddNew(QString::fromUtf8(c.attribute), c.type);
    }
    const size_t setsBefore = stockFeature()->Sets()->items.size();
    const auto attribute = set->Find(QString::fromUtf8(c.attribute));
    const Variant before = attribute ? attribute->Value() : Variant();

    EXPECT_EQ(
        FEB->CadObject()->SetAtt(QString::fromUtf8(c.set), QString::fromUtf8(c.attribute), c.value),
        c.result);
    if (attribute) {
        // For a refused value this compares with the value read beforehand, so a partial or
        // default write would be noticed.
        EXPECT_EQ(attribute->Value(), c.stored.isEmpty() ? before : c.stored);
    }
    // SetAtt must not create the attribute it failed to find.
    EXPECT_EQ(set->Find(QString::fromUtf8(c.attribute)) != nullptr, attribute != nullptr);
    EXPECT_EQ(stockFeature()->Sets()->items.size(), setsBefore);
}

INSTANTIATE_TEST_SUITE_P(Values, SetAttribute,
                         ::testing::Values(AttCase{"LongRoundsHalfToEven", "Stelvarn", "Default", 0,
                                                   Variant(102.5), true, Variant(int32_t(102))},
                                           AttCase{"LongFromText", "Stelvarn", "Default", 0,
                                                   Variant("103"), true, Variant(int32_t(103))},
                                           AttCase{"BooleanFromNumber", "Stelvarn", "IsFixed", 0,
                                                   Variant(int32_t(1)), true, Variant(true)},
                                           AttCase{"DoubleFromTrue", "Stelvarn", "Gewicht", 5,
                                                   Variant(true), true, Variant(-1.0)},
                                           AttCase{"DoubleFromNonNumber", "Stelvarn", "Gewicht", 5,
                                                   Variant("schwer"), false, Variant()},
                                           AttCase{"TextFromNumber", "Stelvarn", "Typ", 0,
                                                   Variant(2.5), true, Variant("2,5")},
                                           AttCase{"UnknownTypeCodeWritesNothing", "Stelvarn",
                                                   "Farbe", 7, Variant("rot"), false, Variant()},
                                           AttCase{"MissingAttributeIsNotAdded", "Stelvarn",
                                                   "Fehlt", 0, Variant(1.0), false, Variant()}),
                         [](const ::testing::TestParamInfo<AttCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Fixing, SetAttAddsAMissingSetEmptyAndFails) {
    ASSERT_TRUE(Attach(kRohr));
    // A missing set is created before the attribute is looked up in it. The new set has no "Typ",
    // so the call returns false, yet the empty set stays on the feature.
    EXPECT_FALSE(
        FEB->CadObject()->SetAtt(QStringLiteral("Andere"), QStringLiteral("Typ"), Variant("X")));
    const auto added = stockFeature()->Sets()->Find(QStringLiteral("Andere"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->items.empty());
}

} // namespace
