// Tests of reading the record chosen in the window, through a fake of the
// choice controls, on every form of the test catalogue.
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/SEPropColcls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using cataloguetest::CatalogueTest;
using cataloguetest::FakeChoiceControls;

// Runs once for each form in CATALOGUE_FORMS. Every body calls LoadType first, because the choice
// is matched against the levels, and read into the property definitions, that this load puts into
// modApp.
class LoadChosenItemTest : public CatalogueTest {
protected:
    // Returns the shared item itself, so a test sees what LoadChosenItem wrote into it. It needs a
    // loaded definition, since PropertyDefinitions is null before that. An unknown name throws
    // CollectionError and so fails the test.
    std::shared_ptr<SEPropItemcls> Prop(const char* name) {
        return modApp::PropertyDefinitions->Item(QString::fromUtf8(name));
    }
};

TEST_P(LoadChosenItemTest, ReadsTheChosenRecord) {
    LoadType(QStringLiteral("ROHR"), 0);
    // The arguments are the combo texts for every level but the last, whether the list has a
    // selection, and the list text for the last level. ROHR has three levels, so two combo texts
    // and one list text.
    const FakeChoiceControls controls({QStringLiteral("DIN EN 10220"), QStringLiteral("1.4301")},
                                      true, QStringLiteral("42,4 x 2,0"));
    ASSERT_TRUE(modApp::LoadChosenItem(controls)) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::ChosenItemId, 106);
    // Chosen takes a thousandth of the figures in the text: 42,4 becomes 0.0424 and 2,0 becomes
    // 0.002. Current must keep 0.0337 from the record loaded before, since the two halves of the
    // pair are compared later as old and new.
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Chosen, 0.0424);
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(2).Chosen, 0.002);
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Current, 0.0337);
    EXPECT_DOUBLE_EQ(modApp::CurrentDensity, 7900.0);
    EXPECT_TRUE(modApp::LastMessage.isEmpty());

    // Property values keep the type the database delivers.
    for (const char* name :
         {"Werkstoff", "Norm", "Halbzeug", "Gewicht", "Freigabedatum", "Zeugnis"}) {
        EXPECT_TRUE(Prop(name)->HasVal) << name;
    }
    EXPECT_EQ(Prop("Werkstoff")->PropVal, Variant(QStringLiteral("1.4301")));
    EXPECT_EQ(Prop("Gewicht")->PropVal, Variant(2.005));
    // The type is checked on its own because a date delivered as text could still convert to the
    // right day in the next check.
    EXPECT_EQ(Prop("Freigabedatum")->PropVal.type(), Variant::Type::Date);
    EXPECT_EQ(Prop("Freigabedatum")->PropVal.toDate().date(), QDate(2021, 3, 15));
    EXPECT_EQ(Prop("Zeugnis")->PropVal, Variant(true));
}

TEST_P(LoadChosenItemTest, NumericLevelsSelectInEitherLocale) {
    for (const auto& [locale, thickness] :
         std::vector<std::pair<const char*, const char*>>{{"de_DE", "12,5"}, {"en_US", "12.5"}}) {
        // Set before the load and the choice, because the last level's text is read as a number in
        // the user's locale. The object lives for one pass of the loop, so each pass has its own
        // locale.
        testsupport::LocaleScope scope(QString::fromLatin1(locale));
        LoadType(QStringLiteral("FLACH"), 0);
        const FakeChoiceControls controls(
            {QStringLiteral("DIN EN 10058"), QStringLiteral("S235JR"), QStringLiteral("40")}, true,
            QString::fromLatin1(thickness));
        ASSERT_TRUE(modApp::LoadChosenItem(controls)) << locale;
        // Each level's condition goes in front of the earlier ones.
        EXPECT_EQ(modApp::DbRecordset->Source(),
                  QStringLiteral("SELECT * FROM STELVARN     Where (Z4 BETWEEN 12.49999999999995 "
                                 "AND 12.50000000000005) AND ( (Z3 BETWEEN 39.99999999999995 AND "
                                 "40.00000000000005) AND ( (T2 = 'S235JR') AND ( (T1 = 'DIN EN "
                                 "10058') AND ( SCHLÜSSEL = 'FLACH'))))"))
            << locale;
        EXPECT_EQ(modApp::ChosenItemId, 205) << locale;
        EXPECT_DOUBLE_EQ(modApp::DimensionValues(2).Chosen, 0.0125) << locale;
    }
}

TEST_P(LoadChosenItemTest, ANullColumnLeavesNoValueOfTheRecordChosenBefore) {
    // A first "do" with record 205, which has every property; the window
    // stays, and a second "do" chooses 207, whose columns are Null but one.
    testsupport::LocaleScope german(QStringLiteral("de_DE"));
    LoadType(QStringLiteral("FLACH"), 0);
    ASSERT_TRUE(modApp::LoadChosenItem(FakeChoiceControls(
        {QStringLiteral("DIN EN 10058"), QStringLiteral("S235JR"), QStringLiteral("40")}, true,
        QStringLiteral("12,5"))));
    ASSERT_EQ(modApp::ChosenItemId, 205);
    ASSERT_TRUE(Prop("Gewicht")->HasVal);
    const FakeChoiceControls controls(
        {QStringLiteral("DIN EN 10058"), QStringLiteral("S355J2"), QStringLiteral("50")}, true,
        QStringLiteral("10"));
    // There is no LoadType between the two choices, so the property items still hold the values of
    // record 205 when this call starts. It has to clear them itself.
    ASSERT_TRUE(modApp::LoadChosenItem(controls));
    EXPECT_EQ(modApp::ChosenItemId, 207);
    for (const char* name : {"Werkstoff", "Norm", "Halbzeug", "Gewicht", "Freigabedatum"}) {
        // Both halves are checked: a cleared flag with the old value still in PropVal would hand
        // 205's data to code that reads PropVal alone.
        EXPECT_FALSE(Prop(name)->HasVal) << name;
        EXPECT_TRUE(Prop(name)->PropVal.isEmpty()) << name;
    }
    // False is a value and not the same as Null, so HasVal stays true here.
    EXPECT_TRUE(Prop("Zeugnis")->HasVal);
    EXPECT_EQ(Prop("Zeugnis")->PropVal, Variant(false));
}

TEST_P(LoadChosenItemTest, SingleLevelAndQuotedValues) {
    LoadType(QStringLiteral("SONDER"), 0);
    // SONDER has a single level, which is the list itself, so there are no combo texts.
    ASSERT_TRUE(
        modApp::LoadChosenItem(FakeChoiceControls({}, true, QStringLiteral("Sonderprofil B"))));
    EXPECT_EQ(modApp::ChosenItemId, 602);

    LoadType(QStringLiteral("WINKEL"), 0);
    // The apostrophes belong to the stored text. Unless they are doubled inside the SQL literal,
    // the literal would end early and record 702 would not be found.
    ASSERT_TRUE(modApp::LoadChosenItem(FakeChoiceControls(
        {QStringLiteral("DIN EN 10056-1 'gleichschenklig'")}, true, QStringLiteral("L 30x3"))));
    EXPECT_EQ(modApp::ChosenItemId, 702);
}

TEST_P(LoadChosenItemTest, MissingListSelectionAlwaysReplacesTheMessage) {
    LoadType(QStringLiteral("SONDER"), 0);
    modApp::LastMessage = QStringLiteral("vorher");
    modApp::ChosenItemId = 5;
    // Without a selection the call replaces even an existing message, unlike the not-found case,
    // which keeps it. ChosenItemId is left at 5, so a failed choice does not disturb the previous
    // one.
    EXPECT_FALSE(modApp::LoadChosenItem(FakeChoiceControls({}, false, QString())));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Listenfeld auswählen"));
    EXPECT_EQ(modApp::ChosenItemId, 5);
}

TEST_P(LoadChosenItemTest, RecordNotFound) {
    LoadType(QStringLiteral("FLACH"), 0);
    const QStringList combos{QStringLiteral("DIN EN 10058"), QStringLiteral("S235JR"),
                             QStringLiteral("40")};
    // "99" is a number that fits no record, while "abc" and the empty text are no numbers at all.
    // The caller gets the same message for each.
    for (const char* thickness : {"99", "abc", ""}) {
        // Needed in every pass: a message already present is kept, so the second pass would
        // otherwise only see the text left by the first.
        modApp::LastMessage.clear();
        EXPECT_FALSE(
            modApp::LoadChosenItem(FakeChoiceControls(combos, true, QString::fromUtf8(thickness))))
            << thickness;
        EXPECT_EQ(modApp::LastMessage, QStringLiteral("Datensatz nicht gefunden")) << thickness;
    }
    // An earlier, more specific message survives.
    modApp::LastMessage = QStringLiteral("vorher");
    EXPECT_FALSE(modApp::LoadChosenItem(FakeChoiceControls(combos, true, QStringLiteral("99"))));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
    // A text value is a literal: quotes cannot widen the query.
    modApp::LastMessage.clear();
    EXPECT_FALSE(modApp::LoadChosenItem(FakeChoiceControls(
        {QStringLiteral("x' OR T1 <> 'x"), QStringLiteral("S355J2"), QStringLiteral("40")}, true,
        QStringLiteral("10"))));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Datensatz nicht gefunden"));
}

TEST_P(LoadChosenItemTest, DefinitionWithoutColumnFailsAfterTheEarlierValues) {
    LoadType(QStringLiteral("SONDER"), 0);
    // Added after the definitions that LoadType filed, so the record's other properties are read
    // before this one asks for a column that STELVARN does not have.
    modApp::PropertyDefinitions->Add(QStringLiteral("Fehlt"), QStringLiteral("Custom"),
                                     QStringLiteral("F"), true, false, false, 0, nullptr,
                                     QStringLiteral("Fehlt"));
    modApp::ChosenItemId = 5;
    // The record itself exists. The missing column ends the call in the same message as a record
    // that was not found.
    EXPECT_FALSE(
        modApp::LoadChosenItem(FakeChoiceControls({}, true, QStringLiteral("Sonderprofil B"))));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Datensatz nicht gefunden"));
    // What was read before the failure stays.
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Chosen, 0.035);
    EXPECT_DOUBLE_EQ(modApp::CurrentDensity, 2700.0);
    EXPECT_TRUE(Prop("Werkstoff")->HasVal);
    // The new id is not stored when reading fails part-way, so after a failure ChosenItemId can
    // still name the earlier record while dimensions, density and properties already come from the
    // new one.
    EXPECT_EQ(modApp::ChosenItemId, 5);
}

INSTANTIATE_TEST_SUITE_P(Forms, LoadChosenItemTest, CATALOGUE_FORMS);

/// A catalogue of tests/catalogue/regression opened as InitApp opens one.
class LoadChosenItemRegression : public ::testing::Test {
protected:
    // The path is relative, so the tests must run from the directory that holds tests/. An ASSERT
    // in a helper ends only the helper, not the test that called it.
    void Open(const char* name) {
        const QString path = QStringLiteral("tests/catalogue/regression/") + QLatin1String(name);
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        modApp::DbPath = path;
        modApp::SettingsTable = QStringLiteral("EINSTELLUNGEN");
        modApp::DbConnection = std::make_shared<ADOConncls>();
        ASSERT_TRUE(modApp::DbConnection->Connect(path)) << modApp::LastMessage.toStdString();
        modApp::DbRecordset = std::make_shared<engine::Recordset>();
    }
    /// Loads the stored record `id` of type `key` and chooses what the window
    /// preselects for it: the stored value of every level.
    void LoadStored(const QString& key, int32_t id) {
        // The mode flag must be set before this, because LoadTypeDefinition does nothing without
        // one. With StoredItemFound true, the record with this id is loaded instead of the type's
        // default.
        modApp::CurrentTypeKey = key;
        modApp::CurrentItemId = id;
        modApp::StoredItemFound = true;
        ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    }
    // Splits the levels as the window does: with ChoiceCount 3, levels 1 and 2 become combo texts
    // and level 3 the list text. It needs a loaded definition with at least one level.
    FakeChoiceControls StoredChoice() const {
        QStringList combos;
        for (int i = 1; i < modApp::ChoiceCount; ++i) {
            combos << modApp::ChoiceTable(i).Value;
        }
        return FakeChoiceControls(combos, true, modApp::ChoiceTable(modApp::ChoiceCount).Value);
    }

    testsupport::SeamRecorder seams;
    // Built with the fixture, before the test body, so that numbers are shown and read back under
    // the same German locale.
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
};

TEST_F(LoadChosenItemRegression, ValueHoldingOrderByStaysAValue) {
    Open("katalog-order-by-im-wert.sqlite");
    modApp::IsPartMode = true;
    LoadStored(QStringLiteral("ROHR"), 106);
    // The stored value contains the words of an SQL clause. Code that searched the whole query for
    // them would split it inside the literal, and the record's own text would no longer find it.
    ASSERT_EQ(modApp::ChoiceTable(1).Value, QStringLiteral("DIN EN 10220 Order By Kunde"));
    ASSERT_TRUE(modApp::LoadChosenItem(StoredChoice())) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::ChosenItemId, 106);
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Chosen, 0.0424);
}

TEST_F(LoadChosenItemRegression, NumberNeedingSeventeenDigitsMatchesItsShownText) {
    Open("katalog-zahl-17-stellen.sqlite");
    modApp::IsSheetMetalMode = true;
    modApp::CurrentBendId = 4;
    LoadStored(QStringLiteral("Blech"), 403);
    ASSERT_EQ(modApp::ChoiceTable(2).Column, QStringLiteral("Z2"));
    // The stored number is not exactly 2 but is shown as "2". Equality with the shown text would
    // miss the record; the window from 1.99999999999995 to 2.00000000000005 takes it in.
    ASSERT_EQ(modApp::ChoiceTable(2).Value, QStringLiteral("2"));
    ASSERT_TRUE(modApp::LoadChosenItem(StoredChoice())) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::ChosenItemId, 403);
    // The record beside it, exactly 2 and otherwise alike but its surface,
    // is still told apart.
    LoadStored(QStringLiteral("Blech"), 404);
    // Both records lie inside the thickness window, so the surface level alone decides between 403
    // and 404.
    ASSERT_TRUE(modApp::LoadChosenItem(StoredChoice())) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::ChosenItemId, 404);
}

} // namespace
