// stelvarn-katalog: the check of the test catalogue and of broken copies,
// the query output, the settings file and the refused calls.
#include "tools/katalog/KatalogTool.h"

#include "app/INIcls.h"
#include "app/Variant.h"
#include "catalogue/CatalogueLayout.h"
#include "tests/catalogue/engine/KatalogFixture.h"
#include "tests/tools/KatalogRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

using katalogtest::RunTool;
using katalogtest::ToolRun;

// The findings that the test catalogue has by itself, in the order in which the check prints them.
// The type KAPUTT causes two (no selection level, and a default record 0) and LEER one (default
// record 999). Several tests compare the whole output with this list, so a change to the broken
// types, to a message or to the order of the checks must be made here too.
const QStringList BaseFindings = {
    QStringLiteral("STELVARN_EINSTELLUNGEN, Schlüssel KAPUTT, Spalte AWCount: AWCount ist 0; "
                   "erlaubt sind 1 bis 5 Auswahlebenen."),
    QStringLiteral("STELVARN_EINSTELLUNGEN, Schlüssel KAPUTT, Spalte Default: Der "
                   "Standarddatensatz mit der ID 0 fehlt in STELVARN."),
    QStringLiteral("STELVARN_EINSTELLUNGEN, Schlüssel LEER, Spalte Default: Der "
                   "Standarddatensatz mit der ID 999 fehlt in STELVARN."),
};

// Skipping empty parts drops the piece behind the last line end, so that "a\nb\n" gives two
// entries and an empty output gives an empty list.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(KatalogCheck, FindsOnlyTheBrokenTypesOfTheTestCatalogue) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    // The Jet file and its SQLite form must give the same findings in the same order.
    for (const QString& file : {mdb, sqlite}) {
        const ToolRun r = RunTool({QStringLiteral("check"), file});
        EXPECT_EQ(r.status, katalog::ExitFindings) << file.toStdString();
        EXPECT_EQ(lines(r.out), BaseFindings) << r.out.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: 3 Befunde.\n"));
    }
}

TEST(KatalogCheck, TheDemoCataloguePassesItsOwnCheck) {
    const QString demo = QDir::current().filePath(QStringLiteral("demo/katalog.mdb"));
    ASSERT_TRUE(QFileInfo::exists(demo));
    const ToolRun r = RunTool(
        {QStringLiteral("check"), demo, QStringLiteral("--info"), QStringLiteral("EINSTELLUNGEN")});
    // The exit status says whether there are findings; the next two expectations make sure that
    // nothing was printed beside it, because a hint alone would leave the status at ExitOk.
    EXPECT_EQ(r.status, katalog::ExitOk);
    // No finding and no hint about millimetres.
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: Keine Befunde.\n"));
}

struct BrokenCase {
    // Becomes part of the test's name, so it must be unique within the list and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    const char* change; // SQL run on a copy of the SQLite catalogue
    // A complete line of the output: the test looks for an equal line and not for a part of one.
    const char* finding;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of BrokenCase. Without it, a failing case would be shown as the bytes of its pointers.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state: each case works on a copy of the catalogue in a temporary folder of its own, so
// a change made by one case cannot reach another.
class KatalogCheckBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(KatalogCheckBroken, ReportsTheFault) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs all statements of the text in turn, which the cases that drop a column and
    // add it again with another type rely on.
    const int rc = sqlite3_exec(db, GetParam().change, nullptr, nullptr, &message);
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    // A change that SQLite refuses stops the case here; otherwise the check would run on an
    // unchanged catalogue and the failure would seem to be the check's.
    ASSERT_EQ(rc, SQLITE_OK) << error;

    const ToolRun r = RunTool(
        {QStringLiteral("check"), file, QStringLiteral("--info"), QStringLiteral("EINSTELLUNGEN")});
    EXPECT_EQ(r.status, katalog::ExitFindings);
    // Looks for the one line instead of comparing the whole output, since the three findings of
    // the unchanged catalogue are printed as well and one change can cause further findings.
    EXPECT_TRUE(lines(r.out).contains(QString::fromUtf8(GetParam().finding)))
        << "expected: " << GetParam().finding << "\ngot:\n"
        << r.out.toStdString();
}

// Some cases fix more than the message. DuplicateTypeKey adds 'rohr' beside ROHR and PropertyTwice
// 'NORM' beside Norm: keys are compared without letter case. LevelColumnMixed and
// NumericLevelMixed cover the singular (one record, ID 103) and the plural (two records, 202 and
// 203). TooManyLevels sets 6, one above the limit of 5. SortColumnTheProgramRefuses names a column
// that exists but has an é in its name, and puts a tab before it that must not show up in the
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, KatalogCheckBroken,
    ::testing::Values(
        BrokenCase{"MissingTable", "DROP TABLE BIEGEWERTE", "BIEGEWERTE: Die Tabelle fehlt."},
        BrokenCase{"MissingColumn", "ALTER TABLE STELVARN DROP COLUMN BEMERKUNG",
                   "STELVARN, Spalte BEMERKUNG: Die Spalte fehlt."},
        BrokenCase{"ColumnTypeText",
                   "ALTER TABLE BIEGEWERTE DROP COLUMN Biegeradius; ALTER TABLE BIEGEWERTE ADD "
                   "COLUMN Biegeradius TEXT",
                   "BIEGEWERTE, Spalte Biegeradius: Die Spalte hat den Typ Text; das Programm "
                   "liest sie als Zahl."},
        BrokenCase{"DuplicateTypeKey",
                   "INSERT INTO STELVARN_EINSTELLUNGEN (SCHLÜSSEL, DimCount, AWCount, \"Default\") "
                   "VALUES ('rohr', 0, 1, 101)",
                   "STELVARN_EINSTELLUNGEN, Schlüssel rohr, Spalte SCHLÜSSEL: Der Schlüssel kommt "
                   "mehrfach vor; das Programm liest nur die erste Zeile."},
        BrokenCase{"TooManyLevels",
                   "UPDATE STELVARN_EINSTELLUNGEN SET AWCount = 6 WHERE SCHLÜSSEL = 'SONDER'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel SONDER, Spalte AWCount: AWCount ist 6; "
                   "erlaubt sind 1 bis 5 Auswahlebenen."},
        BrokenCase{"MissingCaption",
                   "UPDATE STELVARN_EINSTELLUNGEN SET AW2 = NULL WHERE SCHLÜSSEL = 'RUND'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel RUND, Spalte AW2: Die Beschriftung der "
                   "Auswahlebene 2 fehlt."},
        BrokenCase{"MissingDimColumns",
                   "UPDATE STELVARN_EINSTELLUNGEN SET DimCount = 5 WHERE SCHLÜSSEL = 'TRÄGER'",
                   "STELVARN, Schlüssel TRÄGER, Spalte DIM5: Die Spalte fehlt; der Typ TRÄGER hat "
                   "5 Abmessungen."},
        BrokenCase{"MissingDimName",
                   "UPDATE STELVARN_EINSTELLUNGEN SET Dim2 = NULL WHERE SCHLÜSSEL = 'WINKEL'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel WINKEL, Spalte Dim2: Der Name der Abmessung "
                   "2 fehlt."},
        BrokenCase{"LevelColumnMixed", "UPDATE STELVARN SET T3 = NULL, Z3 = 42 WHERE ID = 103",
                   "STELVARN, Schlüssel ROHR, Spalte T3: Die Auswahlebene 3 liest T3, aber 1 "
                   "Datensatz hat dort keinen Wert (ID 103)."},
        BrokenCase{"NumericLevelMixed", "UPDATE STELVARN SET T4 = 'zehn' WHERE ID IN (202, 203)",
                   "STELVARN, Schlüssel FLACH, Spalte Z4: Die Auswahlebene 4 liest Z4, aber 2 "
                   "Datensätze haben dort keinen Wert (ID 202, 203)."},
        BrokenCase{"MissingDensity", "UPDATE STELVARN SET Dichte = NULL WHERE ID = 601",
                   "STELVARN, ID 601, Spalte Dichte: Der Wert fehlt oder ist keine Zahl (Null); "
                   "das Programm liest ihn als Zahl."},
        BrokenCase{"DuplicateRecordId", "UPDATE STELVARN SET ID = 702 WHERE ID = 703",
                   "STELVARN, ID 702, Spalte ID: Die ID kommt im Typ WINKEL mehrfach vor; das "
                   "Programm liest nur den ersten Datensatz."},
        BrokenCase{"SortUnknownColumn",
                   "UPDATE STELVARN_EINSTELLUNGEN SET SORT = 'DIM1, Gibtsnicht' WHERE SCHLÜSSEL "
                   "= 'ROHR'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel ROHR, Spalte SORT: SORT nennt die Spalte "
                   "Gibtsnicht, die es in STELVARN nicht gibt."},
        BrokenCase{"SortNotAName",
                   "UPDATE STELVARN_EINSTELLUNGEN SET SORT = 'DIM1 DESC' WHERE SCHLÜSSEL = 'ROHR'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel ROHR, Spalte SORT: SORT enthält 'DIM1 DESC'; "
                   "erlaubt sind nur Spaltennamen von STELVARN, durch Kommas getrennt."},
        BrokenCase{"SortColumnTheProgramRefuses",
                   "ALTER TABLE STELVARN ADD COLUMN \"Qualité\" TEXT; UPDATE "
                   "STELVARN_EINSTELLUNGEN SET SORT = 'DIM1,\tQualité' WHERE SCHLÜSSEL = 'ROHR'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel ROHR, Spalte SORT: SORT enthält 'Qualité'; "
                   "erlaubt sind nur Spaltennamen von STELVARN, durch Kommas getrennt."},
        BrokenCase{"PropertyWithoutType",
                   "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET Text = 0 WHERE Bezeichnung = 'Norm'",
                   "SOLIDEDGE_EIGENSCHAFTEN, Bezeichnung Norm: Kein Datentyp festgelegt: eine der "
                   "Spalten Text, Zahl, Boolean oder Datum muss TRUE sein."},
        BrokenCase{"PropertyWithoutColumn",
                   "INSERT INTO SOLIDEDGE_EIGENSCHAFTEN VALUES (1, 'Farbe', 'Custom', 'FARBE', 1, "
                   "0, 0, 0)",
                   "SOLIDEDGE_EIGENSCHAFTEN, Bezeichnung Farbe, Spalte Bezeichnung: In STELVARN "
                   "gibt es keine Spalte Farbe."},
        BrokenCase{"PropertyTwice",
                   "INSERT INTO SOLIDEDGE_EIGENSCHAFTEN VALUES (1, 'NORM', 'Custom', 'N2', 1, 0, "
                   "0, 0)",
                   "SOLIDEDGE_EIGENSCHAFTEN, Bezeichnung NORM, Spalte Bezeichnung: Die "
                   "Bezeichnung kommt mehrfach vor."},
        BrokenCase{"NoPropertyForStelvarn", "UPDATE SOLIDEDGE_EIGENSCHAFTEN SET STELVARN = 0",
                   "SOLIDEDGE_EIGENSCHAFTEN, Spalte STELVARN: Keine Eigenschaft hat STELVARN = "
                   "TRUE; das Programm lädt dann keinen Typ."},
        BrokenCase{"DuplicateBlechId", "UPDATE BIEGEWERTE SET BlechID = 3 WHERE BlechID = 12",
                   "BIEGEWERTE, BlechID 3, Spalte BlechID: Die BlechID kommt mehrfach vor."},
        BrokenCase{"MissingLengthSetting",
                   "DELETE FROM EINSTELLUNGEN WHERE BEZEICHNUNG = 'Abmass' AND MAKRO = 'Stelvarn'",
                   "EINSTELLUNGEN, BEZEICHNUNG Abmass: Die Einstellung Abmass für Stelvarn "
                   "fehlt."},
        BrokenCase{"MissingThicknessSetting",
                   "UPDATE EINSTELLUNGEN SET MAKRO = 'Anderes' WHERE BEZEICHNUNG = 'Blechstärke' "
                   "AND MAKRO = 'Stelvarn'",
                   "EINSTELLUNGEN, BEZEICHNUNG Blechstärke: Die Einstellung Blechstärke für "
                   "Stelvarn fehlt."},
        BrokenCase{"ThicknessNotADropDown",
                   "UPDATE EINSTELLUNGEN SET Wert_Ganzzahl = 3 WHERE BEZEICHNUNG = 'Blechstärke' "
                   "AND MAKRO = 'Stelvarn'",
                   "EINSTELLUNGEN, BEZEICHNUNG Blechstärke, Spalte Wert_Ganzzahl: Blechstärke "
                   "nennt die Ebene 3; Auswahllisten des Typs Blech sind die Ebenen 1 bis 2."},
        BrokenCase{"NoSheetType",
                   "UPDATE STELVARN_EINSTELLUNGEN SET SCHLÜSSEL = 'BLECH2' WHERE SCHLÜSSEL = "
                   "'Blech'",
                   "STELVARN_EINSTELLUNGEN, Schlüssel Blech: Den Typ Blech gibt es nicht; die "
                   "Einstellung Blechstärke verweist auf ihn."}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(KatalogCheck, EveryFixedColumnOfTheLayoutIsRequired) {
    // The check demands what the program reads: each column of the layout,
    // dropped from a copy of the test catalogue, is reported by name.
    using CatalogueLayout::Table;
    // Pairs each table of the layout with its name in the file. The name of the settings table is
    // written out because the check is told it by --info below, while the other four come from the
    // layout.
    const std::vector<std::pair<Table, QString>> tables = {
        {Table::Types, CatalogueLayout::Types::Table},
        {Table::Items, CatalogueLayout::Items::Table},
        {Table::Properties, CatalogueLayout::Properties::Table},
        {Table::Bends, CatalogueLayout::Bends::Table},
        {Table::Settings, QStringLiteral("EINSTELLUNGEN")}};
    for (const auto& [table, name] : tables) {
        for (const CatalogueLayout::FixedColumn& column : CatalogueLayout::FixedColumns(table)) {
            // Each column gets a fresh copy, so that one column is missing at a time and a finding
            // cannot stem from an earlier round.
            QTemporaryDir dir;
            REQUIRE_KATALOG_SQLITE(file, dir);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            // The quotes are needed because a column such as Default bears the name of an SQL
            // keyword.
            const QByteArray drop = "ALTER TABLE \"" + name.toUtf8() + "\" DROP COLUMN \"" +
                                    column.name.toUtf8() + "\"";
            // If the column could not be dropped there would be nothing to report, so the test
            // stops and shows the statement.
            ASSERT_EQ(sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << drop.constData();
            sqlite3_close(db);
            const ToolRun r = RunTool({QStringLiteral("check"), file, QStringLiteral("--info"),
                                       QStringLiteral("EINSTELLUNGEN")});
            // The expected line is put together from the table and the column, for example
            // "BIEGEWERTE, Spalte Biegeradius: Die Spalte fehlt."
            EXPECT_TRUE(lines(r.out).contains(name + QStringLiteral(", Spalte ") + column.name +
                                              QStringLiteral(": Die Spalte fehlt.")))
                << drop.constData() << "\n"
                << r.out.toStdString();
        }
    }
}

/// Collects the Qt warnings given while it lives.
class WarningRecorder {
public:
    // Qt has one message handler for the whole process. The one in place is kept here and put back
    // by the destructor, so a recorder should live no longer than the test that needs it.
    WarningRecorder() { previous_ = qInstallMessageHandler(&WarningRecorder::record); }
    ~WarningRecorder() { qInstallMessageHandler(previous_); }
    // A copy would put the previous handler back a second time, and too early for the recorder
    // still alive.
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    // The handler is a plain function without an object, so the list has to be static. It outlives
    // the recorder and keeps what earlier tests left in it; a test therefore clears it before it
    // creates a recorder.
    static QStringList& warnings() {
        static QStringList list;
        return list;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Whatever is more serious than debug and info messages is kept, critical messages
        // included. Nothing is passed on to the previous handler, so these messages do not appear
        // on the console while the recorder lives.
        if (type != QtDebugMsg && type != QtInfoMsg) {
            warnings() << text;
        }
    }
    QtMessageHandler previous_;
};

struct UnitCase {
    const char* name;
    const char* change; // SQL on a copy of the SQLite catalogue without its broken types
    // The complete output, line by line and in order, not a selection as in BrokenCase.
    QStringList out;
    // What follows "stelvarn-katalog: " on the error stream, including the line end.
    const char* summary;
    // A hint leaves this at ExitOk; ExitFindings needs at least one finding.
    int status;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.name;
}

class KatalogCheckUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(KatalogCheckUnits, ALengthOfAMetreOrMoreIsAHintThatKeepsTheExitStatus) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The two broken types are deleted first. With them go the findings of BaseFindings, so the
    // output, the summary and the exit status can be compared exactly. An empty change leaves just
    // this deletion.
    const QByteArray sql =
        QByteArray("DELETE FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL IN ('KAPUTT', 'LEER'); ") +
        GetParam().change;
    // The error text belongs to the open connection, so the assertion has to come before the
    // close.
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const ToolRun r = RunTool({QStringLiteral("check"), file});
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(lines(r.out), GetParam().out);
    // The summary counts findings and hints separately, so a hint taken for a finding would show
    // here even if its text were right.
    EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: ") + QString::fromUtf8(GetParam().summary));
}

// The limit is one metre. 48.3 in record 103 is above it and is printed with a decimal comma. For
// FLACH, 0.02 and 0.005 become 20 and 5 after the multiplication; nine records are then too large,
// but each column gives one hint, which names the first record, 201, and counts the 8 others. In
// the last case the finding is printed before the hint, although the hint concerns the record with
// the lower ID.
INSTANTIATE_TEST_SUITE_P(
    Cases, KatalogCheckUnits,
    ::testing::Values(
        UnitCase{"Metres", "", {}, "Keine Befunde.\n", katalog::ExitOk},
        UnitCase{"OneValueInMillimetres",
                 "UPDATE STELVARN SET DIM1 = 48.3 WHERE ID = 103",
                 {"DIM1 = 48,3 in Datensatz 103: Maße werden in Metern geschrieben, ist das ein "
                  "Wert in mm?"},
                 "Keine Befunde, 1 Hinweis.\n",
                 katalog::ExitOk},
        UnitCase{"AWholeTypeInMillimetresIsOneHintPerColumn",
                 "UPDATE STELVARN SET DIM1 = DIM1 * 1000, DIM2 = DIM2 * 1000 WHERE SCHLÜSSEL = "
                 "'FLACH'",
                 {"DIM1 = 20 in Datensatz 201: Maße werden in Metern geschrieben, ist das ein "
                  "Wert in mm? (8 weitere Datensätze des Typs FLACH)",
                  "DIM2 = 5 in Datensatz 201: Maße werden in Metern geschrieben, ist das ein "
                  "Wert in mm? (8 weitere Datensätze des Typs FLACH)"},
                 "Keine Befunde, 2 Hinweise.\n",
                 katalog::ExitOk},
        // An angle is held in radians: 90° is 1.5708 and no hint.
        UnitCase{"AnAngleInRadians",
                 "UPDATE STELVARN_EINSTELLUNGEN SET Dim2 = 'Winkel' WHERE SCHLÜSSEL = 'WINKEL'; "
                 "UPDATE STELVARN SET DIM2 = 1.5708 WHERE SCHLÜSSEL = 'WINKEL'",
                 {},
                 "Keine Befunde.\n",
                 katalog::ExitOk},
        UnitCase{"AFindingBesideAHint",
                 "UPDATE STELVARN SET DIM1 = 48.3 WHERE ID = 103; UPDATE STELVARN SET Dichte = "
                 "NULL WHERE ID = 104",
                 {"STELVARN, ID 104, Spalte Dichte: Der Wert fehlt oder ist keine Zahl (Null); "
                  "das Programm liest ihn als Zahl.",
                  "DIM1 = 48,3 in Datensatz 103: Maße werden in Metern geschrieben, ist das ein "
                  "Wert in mm?"},
                 "1 Befund, 1 Hinweis.\n",
                 katalog::ExitFindings}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

TEST(KatalogCheck, OneMissingLevelValueIsReportedWithoutWarnings) {
    // A stored catalogue in which one record of the type FLACH, ID 203, lacks its value for level
    // 3. The path is relative to the project's top folder.
    const QString file = QStringLiteral("tests/tools/regression/katalog-ein-wert-fehlt.sqlite");
    ASSERT_TRUE(QFileInfo::exists(file));
    WarningRecorder::warnings().clear();
    // Declared before the call and alive to the end of the test, so it records what Qt reports
    // while the check builds its messages.
    WarningRecorder recorder;
    const ToolRun r = RunTool(
        {QStringLiteral("check"), file, QStringLiteral("--info"), QStringLiteral("EINSTELLUNGEN")});
    EXPECT_EQ(r.status, katalog::ExitFindings);
    // The whole output is compared: the added finding concerns STELVARN and is printed before
    // those of STELVARN_EINSTELLUNGEN.
    EXPECT_EQ(lines(r.out),
              QStringList{QStringLiteral("STELVARN, Schlüssel FLACH, Spalte Z3: Die Auswahlebene 3 "
                                         "liest Z3, aber 1 Datensatz hat dort keinen Wert (ID "
                                         "203).")} +
                  BaseFindings);
    // Qt warns when QString::arg finds no place marker for its value. An empty list shows that the
    // message for a single record takes as many values as it is given.
    EXPECT_EQ(WarningRecorder::warnings(), QStringList());
}

TEST(KatalogCheck, PercentSignsInCatalogueTextsStayAsTheyAre) {
    // A key is inserted into a message together with numbers: no place
    // marker inside the key may take one of them.
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // Five dimensions and the missing T2 each call up a message that contains the key. If the key
    // were inserted first and the number by a second arg call, the number would replace the %1
    // inside the key, and "TR%1" would read "TR5".
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE STELVARN_EINSTELLUNGEN SET SCHLÜSSEL = 'TR%1', DimCount = 5 "
                           "WHERE SCHLÜSSEL = 'TRÄGER'; UPDATE STELVARN SET SCHLÜSSEL = 'TR%1', "
                           "T2 = NULL WHERE SCHLÜSSEL = 'TRÄGER'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    WarningRecorder::warnings().clear();
    WarningRecorder recorder;
    const ToolRun r = RunTool(
        {QStringLiteral("check"), file, QStringLiteral("--info"), QStringLiteral("EINSTELLUNGEN")});
    const QStringList found = lines(r.out);
    EXPECT_TRUE(found.contains(QStringLiteral("STELVARN, Schlüssel TR%1, Spalte DIM5: Die Spalte "
                                              "fehlt; der Typ TR%1 hat 5 Abmessungen.")))
        << r.out.toStdString();
    // The second message has the same mix: the key, and then the number 2 of the selection level,
    // which must stay at its own places in the text.
    EXPECT_TRUE(found.contains(QStringLiteral(
        "STELVARN, ID 501, Spalte T2: Der Standarddatensatz des Typs TR%1 hat weder in T2 noch in "
        "Z2 einen Wert für die Auswahlebene 2.")))
        << r.out.toStdString();
    EXPECT_EQ(WarningRecorder::warnings(), QStringList());
}

/// A settings file in `dir` with the given Global keys.
QString writeIni(const QTemporaryDir& dir, const QString& mdb, const QString& info,
                 const QString& password = QString()) {
    // The file name is fixed, so a second call for the same folder changes the same file. A test
    // that needs two settings must run the tool between the two calls.
    const QString path = dir.filePath(QStringLiteral("VOZevada.ini"));
    INIcls ini;
    ini.SetVal(path, QStringLiteral("Global"), QStringLiteral("MDB"), mdb);
    ini.SetVal(path, QStringLiteral("Global"), QStringLiteral("Info"), info);
    // Without a password the key is not written at all, which is the state that the test of the
    // protected catalogue needs.
    if (!password.isEmpty()) {
        ini.SetVal(path, QStringLiteral("Global"), QStringLiteral("DbPassword"), password);
    }
    return path;
}

TEST(KatalogSettingsFile, CheckAndQueryTakeCatalogueTableAndPasswordFromIt) {
    REQUIRE_TESTDATA(protectedFile, "catalogue/katalog-passwort.mdb");
    QTemporaryDir dir;
    // The table is named in another letter case than in the catalogue. The findings must stay
    // those of BaseFindings, so the name is matched without regard to case.
    const QString ini =
        writeIni(dir, protectedFile, QStringLiteral("Einstellungen"), QStringLiteral("stahl"));
    const ToolRun check = RunTool({QStringLiteral("check"), QStringLiteral("--ini"), ini});
    EXPECT_EQ(check.status, katalog::ExitFindings);
    EXPECT_EQ(lines(check.out), BaseFindings);

    const ToolRun query = RunTool({QStringLiteral("query"), QStringLiteral("--ini"), ini,
                                   QStringLiteral("SELECT COUNT(*) AS Anzahl FROM STELVARN")});
    EXPECT_EQ(query.status, katalog::ExitOk);
    EXPECT_EQ(query.out, QStringLiteral("Anzahl\n50\n"));
    // The password is read from the file and must not appear in the messages.
    EXPECT_FALSE(query.err.contains(QStringLiteral("stahl")));
}

TEST(KatalogSettingsFile, ARelativeCatalogueIsTakenFromTheSettingsFilesFolder) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("daten")));
    ASSERT_TRUE(QFile::copy(mdb, dir.filePath(QStringLiteral("daten/katalog.mdb"))));
    // The path in the settings is relative. The tool runs in the test's own working folder, so it
    // finds the copy just when it starts from the folder of the settings file.
    const QString ini =
        writeIni(dir, QStringLiteral("daten/katalog.mdb"), QStringLiteral("EINSTELLUNGEN"));
    // The working folder is another one.
    const ToolRun query = RunTool({QStringLiteral("query"), QStringLiteral("--ini"), ini,
                                   QStringLiteral("SELECT COUNT(*) AS Anzahl FROM STELVARN")});
    EXPECT_EQ(query.status, katalog::ExitOk) << query.err.toStdString();
    EXPECT_EQ(query.out, QStringLiteral("Anzahl\n50\n"));
}

TEST(KatalogSettingsFile, ProtectedCatalogueWithoutPasswordCannotBeOpened) {
    REQUIRE_TESTDATA(protectedFile, "catalogue/katalog-passwort.mdb");
    QTemporaryDir dir;
    // The same refusal is expected whether the file is named directly or through settings without
    // a password.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("check"), protectedFile},
          QStringList{QStringLiteral("check"), QStringLiteral("--ini"),
                      writeIni(dir, protectedFile, QStringLiteral("EINSTELLUNGEN"))}}) {
        const ToolRun r = RunTool(arguments);
        EXPECT_EQ(r.status, katalog::ExitCannotOpen);
        // Compares the beginning, which covers two messages: the reason with the path of the file,
        // and the first words of the advice for catalogues with a password. Each line has the
        // tool's name in front.
        EXPECT_TRUE(r.err.startsWith(
            QStringLiteral("stelvarn-katalog: Kein zulässiges Kennwort für die Datenbank "
                           "'%1'.\nstelvarn-katalog: Für einen Katalog mit Kennwort")
                .arg(protectedFile)))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(KatalogSettingsFile, SettingsTableNamedByInfoMustBeThereAndPlain) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    QTemporaryDir dir;
    // A plain name without a table behind it is reported as a missing table.
    const ToolRun missing = RunTool({QStringLiteral("check"), QStringLiteral("--ini"),
                                     writeIni(dir, mdb, QStringLiteral("Gibtsnicht"))});
    EXPECT_TRUE(lines(missing.out).contains(QStringLiteral("Gibtsnicht: Die Tabelle fehlt.")));
    // This name contains a semicolon and blanks. It is refused for its form, with another message
    // than a table that is merely absent, and is not put into a query.
    const ToolRun unsafe =
        RunTool({QStringLiteral("check"), QStringLiteral("--ini"),
                 writeIni(dir, mdb, QStringLiteral("EINSTELLUNGEN; DROP TABLE x"))});
    EXPECT_TRUE(lines(unsafe.out)
                    .contains(QStringLiteral(
                        "EINSTELLUNGEN; DROP TABLE x: Der Name der Einstellungstabelle ist kein "
                        "einfacher Tabellenname; das Programm fragt sie nicht ab.")));
}

TEST(KatalogSettingsFile, SettingsTableTheProgramRefusesIsReportedEvenWhenItExists) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(file, dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The table exists under this name, so the finding cannot come from a missing table: it is the
    // é in the name that is refused, as it is in SORT.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE EINSTELLUNGEN RENAME TO \"Réglages\"", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const ToolRun r = RunTool(
        {QStringLiteral("check"), file, QStringLiteral("--info"), QStringLiteral("Réglages")});
    EXPECT_EQ(r.status, katalog::ExitFindings);
    EXPECT_TRUE(lines(r.out).contains(
        QStringLiteral("Réglages: Der Name der Einstellungstabelle ist kein einfacher "
                       "Tabellenname; das Programm fragt sie nicht ab.")))
        << r.out.toStdString();
}

TEST(KatalogSettingsFile, MissingSettingsAreReportedWithTheProgramsMessages) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leer.ini"));
    // Writes an unrelated key so that the file exists. What is reported is then the missing entry
    // and not a missing settings file.
    INIcls().SetVal(path, QStringLiteral("Global"), QStringLiteral("Log"), QStringLiteral("0"));
    ToolRun r = RunTool({QStringLiteral("check"), QStringLiteral("--ini"), path});
    EXPECT_EQ(r.status, katalog::ExitCannotOpen);
    EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: Fehlender Datenbankname\n"));
    // Adds the catalogue's name to the same file, and the next missing entry, Info, is reported.
    // No x.mdb was created, so the entries are checked before the catalogue is opened.
    INIcls().SetVal(path, QStringLiteral("Global"), QStringLiteral("MDB"), QStringLiteral("x.mdb"));
    r = RunTool({QStringLiteral("check"), QStringLiteral("--ini"), path});
    EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: Eintrag Info im Inifile überprüfen\n"));
}

// The three records cover the cases of the output between them: 101 has a value in each column,
// 102 has no BEMERKUNG, and 701 has a No, a missing date and a text with single quotes.
const QString OutputSql =
    QStringLiteral("SELECT ID, DIM1, BEMERKUNG, Zeugnis, Freigabedatum FROM STELVARN WHERE ID IN "
                   "(101, 102, 701) ORDER BY ID");

TEST(KatalogQuery, PrintsTabSeparatedRowsWithHeaderAndEmptyNull) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    // German writes a decimal comma, so the points expected below show that the output does not
    // follow the user's locale.
    testsupport::LocaleScope locale(QStringLiteral("de_DE"));
    const ToolRun r = RunTool({QStringLiteral("query"), mdb, OutputSql});
    EXPECT_EQ(r.status, katalog::ExitOk);
    // Null is an empty field: between two tabs for record 102, and behind the last tab for 701.
    // Yes/No is printed as 1 or 0, and a date at midnight without its time.
    EXPECT_EQ(r.out, QStringLiteral("ID\tDIM1\tBEMERKUNG\tZeugnis\tFreigabedatum\n"
                                    "101\t0.0337\tLagerware\t1\t2021-03-15\n"
                                    "102\t0.0424\t\t1\t2021-03-15\n"
                                    "701\t0.02\tWinkel mit 'Hochkomma'\t0\t\n"));
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(KatalogQuery, CsvFollowsRfc4180) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    const ToolRun r =
        RunTool({QStringLiteral("query"), mdb,
                 QStringLiteral("SELECT ID, Halbzeug, BEMERKUNG, 'a\"b\nc' AS \"x,y\", '' "
                                "AS Leer FROM STELVARN WHERE ID IN (101, 102) ORDER BY ID"),
                 QStringLiteral("--format"), QStringLiteral("csv")});
    EXPECT_EQ(r.status, katalog::ExitOk) << r.err.toStdString();
    // Lines end with CR LF, and a field is quoted when it holds a comma, a quote or a line end.
    // The quote in a"b is doubled and the line end stays as it is. An empty text is written as two
    // quotes and Null as nothing, so that a reader can tell them apart.
    EXPECT_EQ(
        r.out,
        QStringLiteral("ID,Halbzeug,BEMERKUNG,\"x,y\",Leer\r\n"
                       "101,\"Rohr 33,7x2,6 DIN EN 10220 P235TR1\",Lagerware,\"a\"\"b\nc\",\"\"\r\n"
                       "102,\"Rohr 42,4x2,6 DIN EN 10220 P235TR1\",,\"a\"\"b\nc\",\"\"\r\n"));
}

TEST(KatalogQuery, JsonKeepsColumnOrderAndValueTypes) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    const ToolRun r = RunTool({QStringLiteral("query"), mdb, OutputSql, QStringLiteral("--format"),
                               QStringLiteral("json")});
    EXPECT_EQ(r.status, katalog::ExitOk) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    const QJsonObject object = document.object();
    // The names stand in an array of their own because the members of a JSON object have no order.
    // The rows are arrays in the same order.
    EXPECT_EQ(object.value(QStringLiteral("columns")).toArray(),
              QJsonArray({QStringLiteral("ID"), QStringLiteral("DIM1"), QStringLiteral("BEMERKUNG"),
                          QStringLiteral("Zeugnis"), QStringLiteral("Freigabedatum")}));
    const QJsonArray rows = object.value(QStringLiteral("rows")).toArray();
    // Asserted, since the next lines access the rows by index.
    ASSERT_EQ(rows.size(), 3);
    // Numbers, Yes/No and Null keep their JSON types; the date is a text because JSON has no type
    // for it.
    EXPECT_EQ(rows[1].toArray(), QJsonArray({102, 0.0424, QJsonValue(QJsonValue::Null), true,
                                             QStringLiteral("2021-03-15")}));
    EXPECT_EQ(rows[2].toArray(), QJsonArray({701, 0.02, QStringLiteral("Winkel mit 'Hochkomma'"),
                                             false, QJsonValue(QJsonValue::Null)}));
}

/// Switches the user's locale and Qt's default locale for its lifetime.
class WholeLocaleScope {
public:
    // The members are initialised before the body runs, so previousDefault_ holds the default from
    // before setDefault.
    explicit WholeLocaleScope(const QString& name) : user_(name), previousDefault_(QLocale()) {
        QLocale::setDefault(QLocale(name));
    }
    // The body runs before the members are destroyed: first Qt's default locale is put back, then
    // user_ ends its own switch.
    ~WholeLocaleScope() { QLocale::setDefault(previousDefault_); }
    WholeLocaleScope(const WholeLocaleScope&) = delete;
    WholeLocaleScope& operator=(const WholeLocaleScope&) = delete;

private:
    testsupport::LocaleScope user_;
    QLocale previousDefault_;
};

TEST(KatalogQuery, OutputIsTheSameInEveryLocale) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    // The two constants are there for the locale: 1234567.5 would show a grouping sign or a
    // decimal comma, and 1E+16 a different form of the exponent.
    const QString sql =
        QStringLiteral("SELECT ID, DIM1, DIM2, Gewicht, Zeugnis, Freigabedatum, "
                       "1234567.5 AS Gross, 1E+16 AS Riesig FROM STELVARN ORDER BY ID");
    for (const char* format : {"tsv", "csv", "json"}) {
        std::map<std::string, QString> outputs;
        for (const char* locale : {"C", "de_DE", "en_US", "fr_CH"}) {
            // The scope ends with each round, so one locale does not carry over into the next.
            WholeLocaleScope scope(QString::fromLatin1(locale));
            const ToolRun r = RunTool({QStringLiteral("query"), mdb, sql,
                                       QStringLiteral("--format"), QString::fromLatin1(format)});
            ASSERT_EQ(r.status, katalog::ExitOk) << r.err.toStdString();
            outputs[locale] = r.out;
        }
        for (const auto& [locale, out] : outputs) {
            // The entry "C" is there already, so the access by key adds nothing to the map while
            // the loop runs over it.
            EXPECT_EQ(out, outputs["C"]) << format << " under " << locale;
        }
        // Equal outputs could still be equally wrong, so the common text is also checked for the
        // date, the plain decimal number and the exponent.
        EXPECT_TRUE(outputs["C"].contains(QStringLiteral("2021-03-15"))) << format;
        EXPECT_TRUE(outputs["C"].contains(QStringLiteral("1234567.5"))) << format;
        EXPECT_TRUE(outputs["C"].contains(QStringLiteral("1e+16"))) << format;
    }
}

#ifdef STELVARN_KATALOG_PROGRAM
// Built when the path of the program is defined. The tests above switch the locale inside their
// own process, whereas this one starts the real program.
TEST(KatalogQuery, ProgramPrintsTheSameUnderEveryLcAll) {
    // The program as a script runs it: the environment alone picks the
    // locale (Qt reads LC_ALL whether or not the system has the locale).
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    std::map<std::string, QByteArray> outputs;
    for (const char* lcAll : {"C", "de_DE.UTF-8"}) {
        QProcess process;
        // Starts from the environment of the test and changes LC_ALL alone, so the program still
        // finds its libraries and other settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(lcAll));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(STELVARN_KATALOG_PROGRAM),
                      {QStringLiteral("query"), mdb, OutputSql});
        // Waits at most 30 seconds. A program that cannot be started also fails here.
        ASSERT_TRUE(process.waitForFinished(30000)) << lcAll;
        EXPECT_EQ(process.exitCode(), katalog::ExitOk) << lcAll;
        outputs[lcAll] = process.readAllStandardOutput();
    }
    EXPECT_EQ(outputs["de_DE.UTF-8"], outputs["C"]);
    // Guards against two outputs that are equal because both are empty.
    EXPECT_TRUE(outputs["C"].contains("101\t0.0337\tLagerware\t1\t2021-03-15\n"))
        << outputs["C"].toStdString();
}
#endif

TEST(KatalogQuery, FailingQueryAndMissingFileHaveTheirExitStatus) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    ToolRun r =
        RunTool({QStringLiteral("query"), mdb, QStringLiteral("SELECT Gibtsnicht FROM STELVARN")});
    EXPECT_EQ(r.status, katalog::ExitFindings);
    EXPECT_EQ(r.err, QStringLiteral("stelvarn-katalog: Unbekannter Feldname 'Gibtsnicht'.\n"));
    // A statement that would change the catalogue is refused with the status of a failed query.
    // ExitCannotOpen, as in the last call, is for a catalogue that cannot be opened.
    r = RunTool({QStringLiteral("query"), mdb, QStringLiteral("DELETE FROM STELVARN")});
    EXPECT_EQ(r.status, katalog::ExitFindings);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("fehlt.mdb"));
    r = RunTool({QStringLiteral("check"), missing});
    EXPECT_EQ(r.status, katalog::ExitCannotOpen);
    EXPECT_TRUE(r.err.startsWith(
        QStringLiteral("stelvarn-katalog: Die Datei '%1' wurde nicht gefunden.").arg(missing)));
}

struct CallCase {
    const char* name;
    QStringList arguments;
    // The beginning of the message behind the tool's name; a case may give just its first words.
    const char* message;
};

class KatalogCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(KatalogCalls, WrongCallsAreRefused) {
    const ToolRun r = RunTool(GetParam().arguments);
    EXPECT_EQ(r.status, katalog::ExitCannotOpen);
    // Compares the beginning because the usage text follows the message, as the next expectation
    // demands.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("stelvarn-katalog: ") +
                                 QString::fromUtf8(GetParam().message)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Aufruf:")));
    // Two cases pass this word as a password, once as a separate argument and once behind an
    // equals sign. The refusal must not repeat it, although other messages quote the option they
    // reject.
    EXPECT_FALSE(r.err.contains(QStringLiteral("geheim")));
}

// No k.mdb is created for these cases: the expected messages concern the call, so it has to be
// checked before the file is opened. Where the expected text ends with a line end, nothing may
// follow the command's name on that line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KatalogCalls,
    ::testing::Values(
        CallCase{"NoCommand",
                 {},
                 "Es fehlt der Befehl (query, check, tables, schema, export oder cache)."},
        CallCase{"UnknownCommand", {"frobnicate", "k.mdb"}, "Unbekannter Befehl frobnicate\n"},
        // The command is named before the settings file is looked for.
        CallCase{"UnknownCommandBeforeTheFile",
                 {"frobnicate", "--ini", "/gibt/es/nicht.ini"},
                 "Unbekannter Befehl frobnicate\n"},
        CallCase{"UnknownCommandWithoutFile", {"frobnicate"}, "Unbekannter Befehl frobnicate\n"},
        CallCase{"ExportWithoutTarget", {"export", "k.mdb"}, "export erwartet genau ein Ziel"},
        CallCase{"SqlForQuery", {"query", "k.mdb", "SELECT 1", "--sql"}, "--sql gilt nur für"},
        CallCase{"NoFile", {"check"}, "Es fehlt die Katalogdatei."},
        CallCase{"NoSql", {"query", "k.mdb"}, "query erwartet genau eine SQL-Anweisung."},
        CallCase{"TwoSql",
                 {"query", "k.mdb", "SELECT 1", "SELECT 2"},
                 "query erwartet genau eine SQL-Anweisung."},
        CallCase{"PasswordOption",
                 {"query", "k.mdb", "--password", "geheim", "SELECT 1"},
                 "Ein Kennwort wird nicht auf der Befehlszeile angenommen"},
        CallCase{"PasswordOptionGerman",
                 {"check", "k.mdb", "--kennwort=geheim"},
                 "Ein Kennwort wird nicht auf der Befehlszeile angenommen"},
        CallCase{"IniWithoutPath", {"check", "--ini"}, "Nach --ini fehlt der Wert."},
        CallCase{"UnknownOptionWithValue",
                 {"check", "k.mdb", "--schnell=ja"},
                 "Unbekannte Option --schnell=ja."},
        CallCase{"UnknownOption", {"check", "k.mdb", "--schnell"}, "Unbekannte Option --schnell."},
        CallCase{"UnknownFormat",
                 {"query", "k.mdb", "SELECT 1", "--format", "xml"},
                 "Unbekanntes Format 'xml'; möglich sind tsv, csv und json."},
        CallCase{"FormatForCheck",
                 {"check", "k.mdb", "--format", "csv"},
                 "--format gilt nur für query."},
        CallCase{"UnknownFormatWithEquals",
                 {"query", "k.mdb", "SELECT 1", "--format=xml"},
                 "Unbekanntes Format 'xml'; möglich sind tsv, csv und json."}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST(KatalogCalls, OptionValuesMayFollowAnEqualsSign) {
    REQUIRE_TESTDATA(mdb, "catalogue/katalog.mdb");
    const QString sql =
        QStringLiteral("SELECT ID FROM STELVARN WHERE ID IN (101, 102) ORDER BY ID");
    const ToolRun spaced = RunTool(
        {QStringLiteral("query"), mdb, sql, QStringLiteral("--format"), QStringLiteral("csv")});
    const ToolRun joined =
        RunTool({QStringLiteral("query"), mdb, sql, QStringLiteral("--format=csv")});
    EXPECT_EQ(joined.status, katalog::ExitOk) << joined.err.toStdString();
    // The fixed text comes in addition to the comparison of both spellings, which alone would also
    // pass if both ignored the format.
    EXPECT_EQ(joined.out, QStringLiteral("ID\r\n101\r\n102\r\n"));
    EXPECT_EQ(joined.out, spaced.out);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VOZevada.ini"));
    INIcls().SetVal(ini, QStringLiteral("Global"), QStringLiteral("MDB"), mdb);
    // The settings file names a table that does not exist. If its entry won over the option
    // --info, the output would contain "Gibtsnicht: Die Tabelle fehlt." and differ from
    // BaseFindings.
    INIcls().SetVal(ini, QStringLiteral("Global"), QStringLiteral("Info"),
                    QStringLiteral("Gibtsnicht"));
    const ToolRun check = RunTool({QStringLiteral("check"), QStringLiteral("--ini=") + ini,
                                   QStringLiteral("--info=EINSTELLUNGEN")});
    EXPECT_EQ(lines(check.out), BaseFindings) << check.err.toStdString();
}

TEST(KatalogCalls, VersionAndHelpNeedNoCatalogue) {
    const ToolRun version = RunTool({QStringLiteral("--version")});
    EXPECT_EQ(version.status, katalog::ExitOk);
    EXPECT_EQ(version.out, QStringLiteral("stelvarn-katalog " STELVARN_PROJECT_VERSION "\n"));
    EXPECT_TRUE(version.err.isEmpty());

    // Every command that the messages name has its line in the help.
    const ToolRun help = RunTool({QStringLiteral("--help")});
    EXPECT_EQ(help.status, katalog::ExitOk);
    // Takes the command names from the message for a call without a command: what stands between
    // the first opening and the next closing bracket, "query, check, tables, schema, export oder
    // cache". A command added to the message is thus tested without a change here.
    const QString named =
        RunTool({}).err.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    // Splits at a comma with its blanks or at the word "oder", which gives six names for the
    // present message.
    const QStringList commands =
        named.split(QRegularExpression(QStringLiteral(",\\s*|\\s+oder\\s+")));
    // If the message changed its form and the names were no longer found, the loop would have
    // little or nothing to check and the test would pass for no reason.
    ASSERT_GE(commands.size(), 3) << named.toStdString();
    for (const QString& command : commands) {
        // The blanks on both sides make the whole name count, so a longer command with the same
        // beginning does not satisfy it.
        EXPECT_TRUE(
            help.out.contains(QStringLiteral("  stelvarn-katalog ") + command + QLatin1Char(' ')))
            << command.toStdString();
        EXPECT_NE(RunTool({command}).err.left(60),
                  RunTool({QStringLiteral("frobnicate")}).err.left(60))
            << command.toStdString() << " is a known command";
    }
}

struct CellCase {
    const char* name;
    Variant value;
    const char* text;
};

class KatalogCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(KatalogCells, FormatsOneValue) {
    // Under a locale with a decimal comma, so that a number formatted by the user's settings would
    // differ from the expected text.
    testsupport::LocaleScope locale(QStringLiteral("de_DE"));
    EXPECT_EQ(katalog::FormatCell(GetParam().value), QString::fromUtf8(GetParam().text));
}

// 2.0000000000000004 needs all 17 digits to read back as the same double. A date at midnight loses
// its time, but a time alone keeps the day 1899-12-30 in front. Tabs and line ends become
// backslash sequences, which keeps a record on one line; the backslash itself is doubled, so that
// a written \t and a real tab stay different. Null and an empty text look the same in this form.
INSTANTIATE_TEST_SUITE_P(
    Cases, KatalogCells,
    ::testing::Values(
        CellCase{"Null", Variant::Null(), ""}, CellCase{"True", Variant(true), "1"},
        CellCase{"False", Variant(false), "0"}, CellCase{"Double", Variant(12.5), "12.5"},
        CellCase{"SeventeenDigits", Variant(2.0000000000000004), "2.0000000000000004"},
        CellCase{"NoGrouping", Variant(1234567.25), "1234567.25"},
        CellCase{"Large", Variant(1e16), "1e+16"}, CellCase{"Small", Variant(-1e-05), "-1e-05"},
        CellCase{"Integer", Variant(int16_t(-3)), "-3"},
        CellCase{"Long", Variant(int32_t(2147483647)), "2147483647"},
        CellCase{"Day", Variant(QDateTime(QDate(2023, 5, 5), QTime(0, 0))), "2023-05-05"},
        CellCase{"DayAndTime", Variant(QDateTime(QDate(2023, 5, 5), QTime(7, 8, 9))),
                 "2023-05-05T07:08:09"},
        CellCase{"TimeAlone", Variant(QDateTime(QDate(1899, 12, 30), QTime(13, 0))),
                 "1899-12-30T13:00:00"},
        CellCase{"EmptyText", Variant(QString()), ""},
        CellCase{"Controls", Variant("a\tb\r\nc\\d"), "a\\tb\\r\\nc\\\\d"},
        CellCase{"Bytes", Variant(std::vector<Variant>{Variant(int16_t(1)), Variant(int16_t(2))}),
                 "<Binärdaten, 2 Bytes>"}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST(KatalogCache, ShowsTheFolderAndItsSizeAndClearsIt) {
    QTemporaryDir dir;
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    // Leads the cache into the temporary folder, so that the numbers below count this test's
    // images and --clear deletes no others.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    const QString folder = dir.filePath(QStringLiteral("cache/stelvarn"));
    // Run for its effect: opening the catalogue leaves an image in the cache. The status is that
    // of the three findings of the test catalogue.
    ASSERT_EQ(RunTool({QStringLiteral("check"), sqlite}).status, katalog::ExitFindings);
    const QFileInfoList images = QDir(folder).entryInfoList({QStringLiteral("*.bild")});
    // Asserted because the expected size is read from the first entry below.
    ASSERT_EQ(images.size(), 1);

    const ToolRun shown = RunTool({QStringLiteral("cache")});
    EXPECT_EQ(shown.status, katalog::ExitOk);
    // The size is taken from the file itself, so the test does not depend on how large an image
    // is.
    EXPECT_EQ(shown.out, QStringLiteral("Ordner: %1\nAbbilder: 1\nGröße: %2 Bytes\n")
                             .arg(folder)
                             .arg(images.front().size()));
    const ToolRun cleared = RunTool({QStringLiteral("cache"), QStringLiteral("--clear")});
    EXPECT_EQ(cleared.status, katalog::ExitOk);
    EXPECT_EQ(cleared.out, QStringLiteral("Gelöschte Abbilder: 1\n"));
    // The count in the message is not enough; the folder itself must hold no image any more.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.bild")}).isEmpty());
    // An option that cache does not know is refused with the same status as the other wrong calls.
    EXPECT_EQ(RunTool({QStringLiteral("cache"), QStringLiteral("--alles")}).status,
              katalog::ExitCannotOpen);
    qputenv("XDG_CACHE_HOME", saved);
}

} // namespace
