// Tests of the settings lookup on every form of the test catalogue: the four
// kinds, the MAKRO filter, Null values, refused table names and literals.
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

using cataloguetest::CatalogueTest;

class LookupSettingTest : public CatalogueTest {
protected:
    // The recordset is shared by the catalogue functions, so a lookup has to close it whether it
    // succeeds or not.
    void ExpectClosed() { EXPECT_EQ(modApp::DbRecordset->State(), engine::adStateClosed); }
};

TEST_P(LookupSettingTest, ReadsTheKindsColumnOfThisProgramsRow) {
    // The kind picks the column to read, here Wert_Text. The result goes to modApp::LookupValue,
    // and the return value says only whether a row was found.
    ASSERT_TRUE(modApp::LookupSetting(QStringLiteral("Abmass"), modApp::SettingText));
    // Zeichnungskopf has a row of the same name with "L".
    EXPECT_EQ(modApp::LookupValue, Variant(QStringLiteral("Länge")));
    EXPECT_EQ(modApp::DbRecordset->Source(),
              QStringLiteral("SELECT Wert_Text FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE "
                             "'Abmass') AND ( MAKRO LIKE 'Stelvarn')"));
    ExpectClosed();

    // Written in capitals here and as "Blechstärke" in the Null test, so the name matches
    // regardless of case, including the umlaut.
    ASSERT_TRUE(modApp::LookupSetting(QStringLiteral("BLECHSTÄRKE"), modApp::SettingInteger));
    EXPECT_EQ(modApp::LookupValue.toLong(), 2);
    ASSERT_TRUE(modApp::LookupSetting(QStringLiteral("Protokoll"), modApp::SettingBool));
    EXPECT_TRUE(modApp::LookupValue.toBool());
    ASSERT_TRUE(modApp::LookupSetting(QStringLiteral("Toleranz"), modApp::SettingNumber));
    EXPECT_DOUBLE_EQ(modApp::LookupValue.toDouble(), 0.5);
    ExpectClosed();
}

TEST_P(LookupSettingTest, NullValueIsFoundAsNull) {
    // The row exists but its text column is Null, since its value is stored under the integer
    // kind. The call returns true, so callers must test isNull before they use the value.
    ASSERT_TRUE(modApp::LookupSetting(QStringLiteral("Blechstärke"), modApp::SettingText));
    EXPECT_TRUE(modApp::LookupValue.isNull());
}

TEST_P(LookupSettingTest, FailuresLeaveTheValueAndCloseTheRecordset) {
    // Both are set first, because a failed lookup must change neither. The checks at the end then
    // cover every failure in this test.
    modApp::LookupValue = Variant(QStringLiteral("alt"));
    modApp::LastMessage = QStringLiteral("vorher");
    // 4 and -1 are not among the four kinds, so they have no column and are refused.
    EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("Abmass"), 4));
    EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("Abmass"), -1));
    EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("Gibtsnicht"), modApp::SettingText));
    ExpectClosed();
    // Quotes in the name are part of the literal, not of the query.
    EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("x' OR BEZEICHNUNG LIKE 'Abmass"),
                                       modApp::SettingText));
    EXPECT_EQ(modApp::DbRecordset->Source(),
              QStringLiteral("SELECT Wert_Text FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE 'x'' "
                             "OR BEZEICHNUNG LIKE ''Abmass') AND ( MAKRO LIKE 'Stelvarn')"));
    // This is a well-formed name, so it passes the name check and the lookup fails only when the
    // table is queried.
    modApp::SettingsTable = QStringLiteral("FEHLT");
    EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("Abmass"), modApp::SettingText));
    EXPECT_EQ(modApp::LookupValue, Variant(QStringLiteral("alt")));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
}

TEST_P(LookupSettingTest, SettingsTableMustBeAPlainName) {
    // A table name cannot be passed as a quoted literal, so it is checked before it goes into the
    // SQL. Each of these has a character that a plain name lacks: a space, a semicolon, brackets
    // or a comma.
    for (const char* table : {"EINSTELLUNGEN WHERE 1=1 --", "EINSTELLUNGEN;", "[EINSTELLUNGEN]",
                              "STELVARN_EINSTELLUNGEN, EINSTELLUNGEN"}) {
        modApp::SettingsTable = QString::fromUtf8(table);
        EXPECT_FALSE(modApp::LookupSetting(QStringLiteral("Abmass"), modApp::SettingText)) << table;
    }
    // Lower case is still a plain name and finds the table. It also shows that the refusals before
    // left the lookup usable.
    modApp::SettingsTable = QStringLiteral("einstellungen");
    EXPECT_TRUE(modApp::LookupSetting(QStringLiteral("Abmass"), modApp::SettingText));
}

INSTANTIATE_TEST_SUITE_P(Forms, LookupSettingTest, CATALOGUE_FORMS);

} // namespace
