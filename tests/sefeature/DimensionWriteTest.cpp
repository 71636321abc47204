// The first dimension write of a new stock part and the dimension stage of
// the "do" command on a linked part.
#include "app/SharedState.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;

namespace {

// A new stock part: its "Default" is 0 until the first write links it to a record.
const QString kRohr = QStringLiteral("Rohr.par");
// Already linked to record 102, with a length of 1.2 m. Tests that expect no write compare against
// these starting values.
const QString kRohrAlt = QStringLiteral("RohrAlt.par");
// The last word is the boolean in the language of the locale; an English locale gives "True"
// instead of "Wahr".
const QString kLogLine = QStringLiteral("Dimensionen und Variable geändert: Modus gesperrt = Wahr");

class DimensionWrite : public FeatureTest {
protected:
    // The result is null both when the name is missing and when it belongs to a plain variable.
    // Tests use this to tell a renamed dimension from a newly made variable.
    std::shared_ptr<standin::Dimension> dimension(const QString& doc, const QString& name) const {
        return std::dynamic_pointer_cast<standin::Dimension>(variable(doc, name));
    }
    /// Choices designating record 103 of ROHR.
    void chooseRecord103() {
        // The two choices and the list row lead to record 103 together. Its row "48,3 x 2,9"
        // corresponds to the written values 0.0483 and 0.0029 in metres.
        window.choiceTexts = {{0, QStringLiteral("DIN EN 10220")}, {1, QStringLiteral("P235TR1")}};
        window.listSelected = true;
        window.listText = QStringLiteral("48,3 x 2,9");
    }
};

// A marked dimension is linked by making a variable with the name from its marker, giving it the
// dimension's value, pointing the dimension's formula at it and clearing the marker. The length is
// handled differently: its dimension is renamed.
TEST_F(DimensionWrite, FirstWriteLinksMarkersAndStoresTheCurrentRecord) {
    ASSERT_TRUE(Attach(kRohr));
    LoadSequence();

    const auto diameter = variable(kRohr, QStringLiteral("Durchmesser"));
    ASSERT_NE(diameter, nullptr);
    // Durchmesser is a separate variable beside D1 and not D1 under another name.
    EXPECT_FALSE(diameter->IsDimension());
    EXPECT_DOUBLE_EQ(diameter->Value(), 0.0337); // the default record 101, unchanged
    // The new variable takes over the unit type of the dimension it was made from: 1 here, 2 for
    // the angular one further down.
    EXPECT_EQ(std::static_pointer_cast<standin::Variable>(diameter)->Units(), 1);
    const auto d1 = dimension(kRohr, QStringLiteral("D1"));
    EXPECT_EQ(d1->Marker(), QString());
    EXPECT_EQ(d1->Formula(), QStringLiteral("Durchmesser"));
    EXPECT_DOUBLE_EQ(d1->Value(), 0.0337);

    // The first dimension marked "Wanddicke" is angular: unit type 2. The
    // second keeps its marker.
    const auto wall = variable(kRohr, QStringLiteral("Wanddicke"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(std::static_pointer_cast<standin::Variable>(wall)->Units(), 2);
    EXPECT_EQ(dimension(kRohr, QStringLiteral("W1"))->Formula(), QStringLiteral("Wanddicke"));
    EXPECT_EQ(dimension(kRohr, QStringLiteral("W2"))->Marker(), QStringLiteral("Wanddicke"));

    // The length dimension itself becomes the length variable.
    EXPECT_EQ(variable(kRohr, QStringLiteral("L1")), nullptr);
    // L1 is gone under its old name, and the cast to a dimension still succeeds under the new one.
    const auto length = dimension(kRohr, QStringLiteral("Länge"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->Marker(), QString());
    EXPECT_DOUBLE_EQ(modApp::CurrentLength, 0.5);

    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("Default")), Variant(int32_t(101)));
    // Delayed computing is switched on once before the writes and off once after them.
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("ROHR fixiert."), kLogLine}));
}

// The locale is changed before the part is attached. The sentence itself stays German; just the
// boolean word follows the locale.
TEST_F(DimensionWrite, LogLineFollowsTheLocalesLanguage) {
    testsupport::LocaleScope english(QStringLiteral("en_US"));
    ASSERT_TRUE(Attach(kRohr));
    LoadSequence();
    EXPECT_EQ(logLines().last(),
              QStringLiteral("Dimensionen und Variable geändert: Modus gesperrt = True"));
}

// RohrAlt.par has its record already, so loading it must neither switch the delay nor add a log
// line.
TEST_F(DimensionWrite, LinkedPartIsNotWrittenAgain) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    EXPECT_TRUE(session->app()->DelayComputeWrites().empty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(DimensionWrite, WithoutDimensionsOnlyTheLengthIsLinked) {
    ASSERT_TRUE(Attach(kRohr));
    ASSERT_TRUE(modApp::LoadTypeDefinition());
    // Set after the type definition has been loaded, since the test overrides a value of that
    // definition. The write is then called directly.
    modApp::DimensionCount = 0;
    EXPECT_TRUE(FEB->WriteDimensions());
    EXPECT_NE(dimension(kRohr, QStringLiteral("Länge")), nullptr);
    EXPECT_EQ(variable(kRohr, QStringLiteral("Durchmesser")), nullptr);
    // The link to the record does not depend on there being dimensions: "Default" is written even
    // with a count of zero.
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("Default")), Variant(int32_t(101)));
}

TEST_F(DimensionWrite, UnmarkedDimensionStopsTheFirstWrite) {
    ASSERT_TRUE(Attach(kRohr));
    ASSERT_TRUE(modApp::LoadTypeDefinition());
    // The index starts at 1, so this renames the second dimension and leaves Durchmesser as the
    // first. No dimension in the part carries the marker "Steg".
    modApp::DimensionNames(2) = QStringLiteral("Steg");
    // The return value is true although the write stopped early, so it does not tell whether the
    // part was linked.
    EXPECT_TRUE(FEB->WritePartDim());
    // The first dimension stays linked; the length and "Default" are not written.
    EXPECT_NE(variable(kRohr, QStringLiteral("Durchmesser")), nullptr);
    EXPECT_NE(dimension(kRohr, QStringLiteral("L1")), nullptr);
    // With "Default" still 0 the part keeps its unlinked state, despite the variable already made
    // for the first dimension.
    EXPECT_EQ(stockAttribute(kRohr, QStringLiteral("Default")), Variant(int32_t(0)));
    // The delay is switched off again on the early way out too.
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(logLines().isEmpty());
}

// A full run on a linked part: the typed 1250 mm become 1.25 m, the dimensions take the values of
// record 103, and the stored id moves from 102 to 103.
TEST_F(DimensionWrite, DoWritesTheChosenRecord) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QStringLiteral("1250");

    EXPECT_TRUE(FEB->SetNewDim()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::LastMessage, QString());
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Durchmesser"))->Value(), 0.0483);
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Wanddicke"))->Value(), 0.0029);
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Länge"))->Value(), 1.25);
    EXPECT_DOUBLE_EQ(modApp::CurrentLength, 1.25);
    EXPECT_EQ(stockAttribute(kRohrAlt, QStringLiteral("Default")), Variant(int32_t(103)));
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    EXPECT_EQ(session->app()->StartedCommands(), std::vector<int32_t>{32821});
    // The density belongs to the same command and goes into the model, not into a variable.
    EXPECT_DOUBLE_EQ(document(kRohrAlt)->Models()->items.front()->Density(), 7850.0);
}

struct LengthCase {
    const char* name;
    const char* text;
    double metres;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `LengthCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class LengthBox : public DimensionWrite, public ::testing::WithParamInterface<LengthCase> {};

// The text is divided by 1000, and the comma is read as the decimal sign: "1250,5" gives 1.2505.
TEST_P(LengthBox, MillimetresBecomeMetres) {
    const LengthCase& c = GetParam();
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QString::fromUtf8(c.text);
    EXPECT_TRUE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QString());
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Länge"))->Value(), c.metres);
}

INSTANTIATE_TEST_SUITE_P(Texts, LengthBox,
                         ::testing::Values(LengthCase{"Whole", "1250", 1.25, ""},
                                           LengthCase{"DecimalComma", "1250,5", 1.2505, ""}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             // Becomes part of the test's name, so it has to be unique and made of
                             // letters, digits or underscores. That is why the cases carry a name
                             // beside their text.
                             return std::string(info.param.name);
                         });

class UnreadableLength : public DimensionWrite,
                         public ::testing::WithParamInterface<const char*> {};

// The length is examined before the first write. A valid record is chosen, yet the dimensions,
// density and stored id all keep their values.
TEST_P(UnreadableLength, WritesNothingAndSendsTheUserBackToTheBox) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QString::fromUtf8(GetParam());
    // Taken before the command, as the value the density is compared with afterwards.
    const double density = document(kRohrAlt)->Models()->items.front()->Density();

    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Ungültige Eingabe für Länge"));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("FocusLengthBox")));
    // The shared length keeps the last valid value and is not set to zero by an unreadable text.
    EXPECT_DOUBLE_EQ(modApp::CurrentLength, 1.2);
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Länge"))->Value(), 1.2);
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Durchmesser"))->Value(), 42.4);
    EXPECT_DOUBLE_EQ(document(kRohrAlt)->Models()->items.front()->Density(), density);
    EXPECT_TRUE(session->app()->DelayComputeWrites().empty());
    EXPECT_EQ(stockAttribute(kRohrAlt, QStringLiteral("Default")), Variant(int32_t(102)));
}

// Letters alone, a number with a letter behind it, two commas, and an empty box. These texts are
// not usable as test names, so the cases are left to be numbered.
INSTANTIATE_TEST_SUITE_P(Texts, UnreadableLength, ::testing::Values("abc", "12x", "1,2,5", ""));

TEST_F(DimensionWrite, WithoutATargetNothingIsWritten) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QStringLiteral("1250");
    // The selection moved to something that is no stock part.
    modApp::IsPartMode = false;
    // With both modes off there is no target, although a record and a length have been chosen. The
    // command must stop on that alone.
    modApp::IsSheetMetalMode = false;

    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Blech oder Bibliotheksteil wählen"));
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Länge"))->Value(), 1.2);
    EXPECT_TRUE(session->app()->DelayComputeWrites().empty());
    EXPECT_EQ(stockAttribute(kRohrAlt, QStringLiteral("Default")), Variant(int32_t(102)));
}

TEST_F(DimensionWrite, MissingVariableFailsAndKeepsEarlierWrites) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QStringLiteral("1250");
    // `Items()` gives read-only access, so the constness is cast away to take the variable out of
    // the running session, as if it had been deleted from the part.
    auto& items =
        const_cast<std::vector<standin::VariableItemPtr>&>(document(kRohrAlt)->Vars()->Items());
    std::erase_if(items, [](const auto& v) { return v->Name() == QStringLiteral("Wanddicke"); });

    // The writes go in order: Durchmesser succeeds, Wanddicke is missing, and the length and
    // "Default" are not reached. Nothing is taken back, so the part keeps a mix of new and old
    // values.
    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben der Dimensionen"));
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Durchmesser"))->Value(), 0.0483);
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Länge"))->Value(), 1.2);
    EXPECT_EQ(session->app()->DelayComputeWrites(), (std::vector<bool>{true, false}));
    // The command that follows a successful write is not started after a failure.
    EXPECT_TRUE(session->app()->StartedCommands().empty());
    EXPECT_EQ(stockAttribute(kRohrAlt, QStringLiteral("Default")), Variant(int32_t(102)));
}

TEST_F(DimensionWrite, NoChosenRecordStopsBeforeWriting) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    // A valid length is given, so the missing choice of a record is what stops the command.
    window.lengthText = QStringLiteral("1250");
    EXPECT_FALSE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Listenfeld auswählen"));
    EXPECT_TRUE(session->app()->DelayComputeWrites().empty());
}

TEST_F(DimensionWrite, FailingDensityWriteLetsTheCommandGoOn) {
    ASSERT_TRUE(Attach(kRohrAlt));
    LoadSequence();
    chooseRecord103();
    window.lengthText = QStringLiteral("1250");
    // The fault lies on `Models`, which the density step needs. The dimensions are variables of
    // the document and are written without it.
    standin::Faults::Arm(document(kRohrAlt), seid::Document::Models,
                         {.times = standin::Faults::Always});
    // True together with a message: a failed density is reported but does not stop the command, so
    // callers must not take true to mean that there is nothing to show.
    EXPECT_TRUE(FEB->SetNewDim());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler bei der Gewichtsberechnung"));
    EXPECT_DOUBLE_EQ(variable(kRohrAlt, QStringLiteral("Durchmesser"))->Value(), 0.0483);
}

} // namespace
