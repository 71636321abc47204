// Tests of loading a stock type's definition on every form of the test
// catalogue: part and sheet-metal mode, numeric levels, the release state,
// the retry with the default record, and every failure message.
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/SEPropColcls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

using cataloguetest::CatalogueTest;

// Compared as a whole, so the \r\n line breaks and the punctuation are part of what is checked.
const QString kRetryBox = QStringLiteral("Der gesuchte Datensatz wurde nicht gefunden!\r\n"
                                         "Die Anzeige wird auf den Standardwert eingestellt.\r\n"
                                         "Dimensionen überprüfen und richtigstellen!!");

class LoadTypeDefinitionTest : public CatalogueTest {
protected:
    // Sets the inputs only; the test itself calls LoadTypeDefinition. The sheet-metal flag is not
    // touched, so a test that changes mode has to clear the other flag. Id 0 with stored false
    // stands for a new part.
    void Part(const QString& key, int32_t id, bool stored) {
        modApp::IsPartMode = true;
        modApp::CurrentTypeKey = key;
        modApp::CurrentItemId = id;
        modApp::StoredItemFound = stored;
    }
    void SheetMetal(int32_t id, bool stored, int32_t bendId) {
        modApp::IsSheetMetalMode = true;
        modApp::CurrentTypeKey = QStringLiteral("Blech");
        modApp::CurrentItemId = id;
        modApp::StoredItemFound = stored;
        // The load looks this id up among the bend values and reports the result through ExistID.
        modApp::CurrentBendId = bendId;
    }
    // The message names the database file, so it is put together from the fixture's dbPath and
    // cannot be a constant.
    QString MissingIdMessage() const {
        return QStringLiteral("Eintragung ID in Stelvarn_Einstellungen in ") + dbPath +
               QStringLiteral(" überprüfen");
    }
    // Levels count from 1 and must not exceed ChoiceCount. The level is added to each failure
    // text, because the reported source position is this helper and not the calling line.
    void ExpectLevel(int level, const char* caption, const char* column, const QString& value) {
        const ChoiceRow& row = modApp::ChoiceTable(level);
        EXPECT_EQ(row.Caption, QString::fromUtf8(caption)) << level;
        EXPECT_EQ(row.Column, QString::fromUtf8(column)) << level;
        EXPECT_EQ(row.Value, value) << level;
    }
};

// Without a mode the call returns before it touches any state: the message stays, and no levels or
// definitions are made.
TEST_P(LoadTypeDefinitionTest, NeitherModeChangesNothing) {
    modApp::CurrentTypeKey = QStringLiteral("ROHR");
    modApp::LastMessage = QStringLiteral("vorher");
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
    EXPECT_EQ(modApp::ChoiceCount, 0);
    EXPECT_EQ(modApp::PropertyDefinitions, nullptr);
}

TEST_P(LoadTypeDefinitionTest, NewPartShowsTheDefaultRecord) {
    Part(QStringLiteral("ROHR"), 0, false);
    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
    // The load replaces id 0 with the default id from the type's settings row, so later code sees
    // the record really shown.
    EXPECT_EQ(modApp::CurrentItemId, 101);
    ASSERT_EQ(modApp::DimensionCount, 2);
    EXPECT_EQ(modApp::DimensionNames(1), QStringLiteral("Durchmesser"));
    EXPECT_EQ(modApp::DimensionNames(2), QStringLiteral("Wanddicke"));
    // The size is asserted before the list is indexed, so a short list ends the test here and is
    // not read past its end.
    ASSERT_EQ(modApp::DimensionValues.Count(), 2);
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Current, 0.0337);
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(2).Current, 0.0026);
    // Only Current is filled by loading. Chosen stays 0 until LoadChosenItem reads a record.
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Chosen, 0.0);
    ASSERT_EQ(modApp::ChoiceCount, 3);
    ASSERT_EQ(modApp::ChoiceTable.Count(), 3);
    ExpectLevel(1, "Norm", "T1", QStringLiteral("DIN EN 10220"));
    ExpectLevel(2, "Werkstoff", "T2", QStringLiteral("P235TR1"));
    ExpectLevel(3, "Abmessung", "T3", QStringLiteral("33,7 x 2,6"));
    EXPECT_TRUE(modApp::ItemReleased);
    // The recordset is shared, so Source shows the last query run. In part mode this is the item
    // record, read after the settings row and the property definitions. The id condition was added
    // in front of the type key.
    EXPECT_EQ(
        modApp::DbRecordset->Source(),
        QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = 101 ) AND ( SCHLÜSSEL = 'ROHR'))"));
    EXPECT_EQ(modApp::BendTable, nullptr);
    EXPECT_TRUE(seams.messages.empty());

    // The definitions with STELVARN = TRUE, filed under their names.
    const auto& props = modApp::PropertyDefinitions;
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->Count(), 6);
    const auto werkstoff = props->Item(QStringLiteral("WERKSTOFF"));
    // The name is found in capitals although it is stored as "Werkstoff", so keys ignore case.
    // Position 1 gives the same object, not an equal copy.
    EXPECT_EQ(werkstoff, props->Item(Variant(int32_t{1})));
    EXPECT_EQ(werkstoff->PropName, QStringLiteral("Werkstoff"));
    EXPECT_EQ(werkstoff->SetName, QStringLiteral("Custom"));
    EXPECT_EQ(werkstoff->PropKey, QStringLiteral("WST"));
    EXPECT_TRUE(werkstoff->IsFeb);
    // A definition carries no value yet; HasVal becomes true only when a chosen record delivers
    // one.
    EXPECT_FALSE(werkstoff->IsAkt || werkstoff->IsRead || werkstoff->HasVal);
    EXPECT_EQ(werkstoff->SEPropType, 0);
    EXPECT_EQ(props->Item(Variant(int32_t{6}))->PropName, QStringLiteral("Zeugnis"));
    // A name outside the six throws. Callers get no null pointer to test for.
    EXPECT_THROW(props->Item(QStringLiteral("Kostenstelle")), CollectionError);
}

TEST_P(LoadTypeDefinitionTest, NullTextColumnMakesANumericLevelInTheUserLocale) {
    for (const char* locale : {"de_DE", "en_US"}) {
        testsupport::LocaleScope scope(QString::fromLatin1(locale));
        // Stored id 205 is read as it is, so the default record plays no part here.
        Part(QStringLiteral("FLACH"), 205, true);
        ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
        ASSERT_EQ(modApp::ChoiceCount, 4);
        ExpectLevel(1, "Norm", "T1", QStringLiteral("DIN EN 10058"));
        ExpectLevel(2, "Werkstoff", "T2", QStringLiteral("S235JR"));
        // The T column of this level is Null in the record, so the level moves to the Z column of
        // the same number. LoadChosenItem later picks its kind of comparison by this column.
        ExpectLevel(3, "Breite [mm]", "Z3", QStringLiteral("40"));
        // The number is turned into text in the user's locale. It has to be the form that
        // LoadChosenItem reads back under that locale, or the preselected value would not find its
        // own record.
        ExpectLevel(4, "Dicke [mm]", "Z4",
                    QString::fromLatin1(locale) == QLatin1String("de_DE") ? QStringLiteral("12,5")
                                                                          : QStringLiteral("12.5"));
        EXPECT_EQ(modApp::CurrentItemId, 205);
    }
}

TEST_P(LoadTypeDefinitionTest, OnlyCapitalLIsReleased) {
    for (const auto& [id, released] :
         std::vector<std::pair<int32_t, bool>>{{208, true}, {209, false}, {207, false}}) {
        Part(QStringLiteral("FLACH"), id, true);
        // Starts from the opposite value, so a load that never wrote the flag would fail for each
        // of the three records.
        modApp::ItemReleased = !released;
        ASSERT_TRUE(modApp::LoadTypeDefinition()) << id;
        EXPECT_EQ(modApp::ItemReleased, released) << id;
    }
}

TEST_P(LoadTypeDefinitionTest, TypeKeyIsALiteral) {
    Part(QStringLiteral("x' OR SCHLÜSSEL = 'ROHR"), 0, false);
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    // Each quote in the key is doubled, so x' OR ... stays one literal. No settings row has that
    // key, which leads to the same message as an unknown type.
    EXPECT_EQ(modApp::DbRecordset->Source(),
              QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'x'' OR "
                             "SCHLÜSSEL = ''ROHR'"));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Tabelle Stelvarn_Einstellungen überprüfen"));
}

TEST_P(LoadTypeDefinitionTest, UnknownTypeReplacesTheMessage) {
    Part(QStringLiteral("GIBTSNICHT"), 0, false);
    // A missing settings row overwrites an earlier message, whereas the general read error keeps
    // one.
    modApp::LastMessage = QStringLiteral("vorher");
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Tabelle Stelvarn_Einstellungen überprüfen"));
}

TEST_P(LoadTypeDefinitionTest, TypeWithoutLevelsCannotBeRead) {
    // The type has a settings row but no usable levels, so the failure comes after the lookup and
    // gives the general read error.
    Part(QStringLiteral("KAPUTT"), 0, false);
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Lesen der Datenbankinformationen"));

    // In sheet-metal mode the missing levels fail the same way; an earlier
    // message is kept.
    modApp::IsPartMode = false;
    // Part mode was switched off just before, since Part() had set it and both flags would
    // otherwise be on.
    modApp::IsSheetMetalMode = true;
    modApp::LastMessage = QStringLiteral("vorher");
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
}

TEST_P(LoadTypeDefinitionTest, MissingDefaultOfANewPart) {
    Part(QStringLiteral("LEER"), 0, false);
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, MissingIdMessage());
    // The default id is taken over before its record is looked for, so it stays in CurrentItemId
    // when that record is missing.
    EXPECT_EQ(modApp::CurrentItemId, 999);
    // The box announces a fall-back from a stored record. A new part has none, so only the message
    // is set.
    EXPECT_TRUE(seams.messages.empty());
}

TEST_P(LoadTypeDefinitionTest, MissingStoredRecordFallsBackToTheDefaultAfterOneBox) {
    Part(QStringLiteral("ROHR"), 4711, true);
    // Record 4711 does not exist. The load shows the box, then runs again as for a new part and
    // ends with default record 101. The first attempt must leave no trace in LastMessage.
    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, kRetryBox);
    EXPECT_EQ(seams.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Stelvarn"));
    EXPECT_EQ(modApp::CurrentItemId, 101);
    ExpectLevel(3, "Abmessung", "T3", QStringLiteral("33,7 x 2,6"));
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Current, 0.0337);
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
}

TEST_P(LoadTypeDefinitionTest, MissingStoredRecordAndMissingDefaultGoOnAfterOneBox) {
    // The window stays open with empty levels and the inner run's message.
    Part(QStringLiteral("LEER"), 5, true);
    // True although the second run failed: its result is not passed on, and the caller can see the
    // failure only in LastMessage. One box also shows that a failed second run does not start a
    // third.
    EXPECT_TRUE(modApp::LoadTypeDefinition());
    EXPECT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(modApp::LastMessage, MissingIdMessage());
    EXPECT_EQ(modApp::CurrentItemId, 999);
}

TEST_P(LoadTypeDefinitionTest, SheetMetalLoadsTheBendValuesAndLeavesTheDimensions) {
    // Old values that no record could give, with a count that does not even fit the one-entry
    // lists. Any write to the dimensions in sheet-metal mode would change one of them.
    modApp::DimensionCount = 7;
    modApp::DimensionNames = OneBasedList<QString>(1);
    modApp::DimensionNames(1) = QStringLiteral("alt");
    modApp::DimensionValues = OneBasedList<DimensionValuePair>(1);
    modApp::DimensionValues(1) = {1.5, 2.5};
    SheetMetal(0, false, 12);

    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(modApp::CurrentItemId, 401);
    ASSERT_EQ(modApp::ChoiceCount, 3);
    ExpectLevel(1, "Werkstoff", "T1", QStringLiteral("DC01"));
    // The thickness is a numeric level, hence the Z column and the value as text without decimals.
    ExpectLevel(2, "Blechstärke [mm]", "Z2", QStringLiteral("1"));
    ExpectLevel(3, "Oberfläche", "T3", QStringLiteral("blank"));
    EXPECT_EQ(modApp::DimensionCount, 7);
    EXPECT_EQ(modApp::DimensionNames(1), QStringLiteral("alt"));
    EXPECT_DOUBLE_EQ(modApp::DimensionValues(1).Current, 1.5);
    EXPECT_EQ(modApp::PropertyDefinitions->Count(), 6);

    const auto& bends = modApp::BendTable;
    ASSERT_NE(bends, nullptr);
    ASSERT_EQ(bends->Count(), 8);
    // The id from CurrentBendId was found in the table, so ExistID returns it.
    EXPECT_EQ(bends->ExistID(), 12);
    // In sheet-metal mode the bend values are read last, after the item record.
    EXPECT_EQ(modApp::DbRecordset->Source(), QStringLiteral("SELECT * FROM BIEGEWERTE"));
    // The key is the id as text, while a number means a position: "12" and position 4 lead to the
    // same item.
    const auto eng = bends->Item(QStringLiteral("12"));
    EXPECT_EQ(eng, bends->Item(Variant(int32_t{4})));
    EXPECT_EQ(eng->ID, 12);
    EXPECT_EQ(eng->Bezeichnung, QStringLiteral("R1,5 eng"));
    EXPECT_DOUBLE_EQ(eng->Blechstärke, 1.5);
    EXPECT_DOUBLE_EQ(eng->Biegeradius, 1.0);
    EXPECT_DOUBLE_EQ(eng->NeutralFaktor, 0.38);
    EXPECT_FALSE(eng->IsDef);
    EXPECT_TRUE(bends->Item(QStringLiteral("3"))->IsDef);
}

TEST_P(LoadTypeDefinitionTest, UnknownBendIdLeavesExistIdAtZero) {
    SheetMetal(403, true, 99);
    ASSERT_TRUE(modApp::LoadTypeDefinition());
    // A bend id that is not in the table is no failure. The load succeeds, and 0 tells the caller
    // that nothing matched.
    EXPECT_EQ(modApp::BendTable->ExistID(), 0);
}

TEST_P(LoadTypeDefinitionTest, SheetMetalRetryEndsWithTheBendValues) {
    SheetMetal(4711, true, 4);
    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(modApp::CurrentItemId, 401);
    // Eight, not sixteen: the second run must not add its rows to a table that the first had
    // already filled.
    EXPECT_EQ(modApp::BendTable->Count(), 8);
    EXPECT_EQ(modApp::BendTable->ExistID(), 4);
}

INSTANTIATE_TEST_SUITE_P(Forms, LoadTypeDefinitionTest, CATALOGUE_FORMS);

/// Catalogues broken in one way, each with the message it must give; SQLite.
struct BrokenCase {
    // Also becomes the test's name through the lambda at the end, so it may hold only letters,
    // digits and underscores, and must be unique.
    const char* name;
    // Changes rows of the ordinary test catalogue, so it relies on the names and ids stored there.
    const char* extraSql;
    bool sheetMetal;
    const char* message;
    int definitionsKept; ///< definitions left in PropertyDefinitions; -1: none made
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Built on CatalogueFixture directly because the test parameter here is the broken case, which
// leaves no room for the form. The form is therefore fixed to SQLite.
class LoadTypeDefinitionBrokenTest : public cataloguetest::CatalogueFixture,
                                     public ::testing::WithParamInterface<BrokenCase> {
protected:
    cataloguetest::Form CatalogueForm() const override { return cataloguetest::Form::Sqlite; }
    // GetParam can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    QString ExtraSql() const override { return QString::fromUtf8(GetParam().extraSql); }
};

TEST_P(LoadTypeDefinitionBrokenTest, FailsWithItsMessage) {
    const BrokenCase& c = GetParam();
    modApp::CurrentTypeKey = c.sheetMetal ? QStringLiteral("Blech") : QStringLiteral("ROHR");
    (c.sheetMetal ? modApp::IsSheetMetalMode : modApp::IsPartMode) = true;
    EXPECT_FALSE(modApp::LoadTypeDefinition());
    EXPECT_EQ(modApp::LastMessage, QString::fromUtf8(c.message));
    // No definition was kept, so the load stopped at the definitions query and that query is still
    // the last one in the shared recordset.
    if (c.definitionsKept == 0) {
        EXPECT_EQ(modApp::DbRecordset->Source(),
                  QStringLiteral("SELECT * FROM SOLIDEDGE_EIGENSCHAFTEN WHERE STELVARN = TRUE"));
    }
    EXPECT_TRUE(seams.messages.empty());
    // A null collection means the load failed before it reached the definitions; an empty one
    // means it got there and found none.
    if (c.definitionsKept < 0) {
        EXPECT_EQ(modApp::PropertyDefinitions, nullptr);
    } else {
        ASSERT_NE(modApp::PropertyDefinitions, nullptr);
        EXPECT_EQ(modApp::PropertyDefinitions->Count(), c.definitionsKept);
    }
    // With no bend rows at all, BendTable must stay null, so that nobody takes an empty table for
    // a loaded one.
    if (c.sheetMetal && modApp::LastMessage == QStringLiteral("Tabelle Biegewerte überprüfen")) {
        EXPECT_EQ(modApp::BendTable, nullptr);
    }
}

// The kept count shows how far each load came: dimensions, definitions, item record, bend values.
// A Null Dim2 fails before the collection is made, hence -1. Halbzeug is the third definition, so
// two are kept; Norm is the second, so one is. The extra 'NORM' row comes after the six good ones
// and collides with "Norm" because keys ignore case. A Null name is put into the message as empty
// text, which leaves two spaces after "für".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTypeDefinitionBrokenTest,
    ::testing::Values(
        BrokenCase{"NoPropertyDefinitions", "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET STELVARN = 0;",
                   false, "Tabelle SolidEdge_Eigenschaften überprüfen", 0},
        BrokenCase{"DefinitionWithoutDataType",
                   "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET Text = NULL, Zahl = 0, \"Boolean\" = NULL, "
                   "Datum = 0 WHERE Bezeichnung = 'Halbzeug';",
                   false, "Datentyp für Halbzeug in SolidEdge_Eigenschaften festlegen", 2},
        BrokenCase{"DefinitionWithoutNameOrDataType",
                   "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET Bezeichnung = NULL, Text = 0 WHERE "
                   "Bezeichnung = 'Norm';",
                   false, "Datentyp für  in SolidEdge_Eigenschaften festlegen", 1},
        BrokenCase{
            "DuplicateDefinition",
            "INSERT INTO SOLIDEDGE_EIGENSCHAFTEN VALUES (1, 'NORM', 'Custom', 'N2', 1, 0, 0, "
            "0);",
            false, "Fehler beim Lesen der Datenbankinformationen", 6},
        BrokenCase{"DefinitionWithoutSetName",
                   "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET SetName = NULL WHERE Bezeichnung = 'Norm';",
                   false, "Fehler beim Lesen der Datenbankinformationen", 1},
        BrokenCase{"NullDimensionName",
                   "UPDATE STELVARN_EINSTELLUNGEN SET Dim2 = NULL WHERE SCHLÜSSEL = 'ROHR';", false,
                   "Fehler beim Lesen der Datenbankinformationen", -1},
        BrokenCase{"NoBendValues", "DELETE FROM BIEGEWERTE;", true, "Tabelle Biegewerte überprüfen",
                   6},
        BrokenCase{"DuplicateBlechId",
                   "INSERT INTO BIEGEWERTE VALUES (12, 'doppelt', 1.5, 1.0, 0.4, 0);", true,
                   "Fehler beim Lesen der Datenbankinformationen", 6},
        BrokenCase{"NullNumericLevel", "UPDATE STELVARN SET Z2 = NULL WHERE ID = 401;", true,
                   "Fehler beim Lesen der Datenbankinformationen", 6}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
