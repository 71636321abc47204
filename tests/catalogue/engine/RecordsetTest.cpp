// The recordset on both forms of the test catalogue: values as Jet delivers
// them, walking the rows, Sort, the Jet text rules and the read-only engine.
#include "catalogue/engine/Recordset.h"

#include "app/Errors.h"
#include "catalogue/engine/EngineErrors.h"
#include "tests/catalogue/engine/KatalogFixture.h"

#include <gtest/gtest.h>

using engine::Connection;
using engine::Recordset;

namespace {

enum class Form { Sqlite, Jet };

std::string formName(const ::testing::TestParamInfo<Form>& info) {
    return info.param == Form::Sqlite ? "Sqlite" : "Jet";
}

/// An open connection on the test catalogue in the given form.
class CatalogueTest {
protected:
    void openCatalogue(Form form) {
        QString path;
        if (form == Form::Sqlite) {
            const QString script =
                testsupport::TestDataPath(QStringLiteral("catalogue/katalog.sql"));
            if (script.isEmpty()) {
                GTEST_SKIP() << "tests/testdata/catalogue/katalog.sql fehlt";
            }
            path = dir_.filePath(QStringLiteral("katalog.sqlite"));
            ASSERT_EQ(enginetest::CreateSqliteFromScript(script, path), QString());
        } else {
            path = testsupport::TestDataPath(QStringLiteral("catalogue/katalog.mdb"));
            if (path.isEmpty()) {
                GTEST_SKIP() << "tests/testdata/catalogue/katalog.mdb fehlt";
            }
        }
        enginetest::OpenCatalogue(connection_, path);
    }

    /// The values of column `field` over all rows of `sql`, as text (Null as "<Null>").
    QStringList column(const QString& sql, const QString& field) {
        Recordset rs;
        rs.Open(sql, connection_);
        QStringList values;
        while (!rs.Eof()) {
            const Variant v = rs.Fields(field).Value();
            values << (v.isNull() ? QStringLiteral("<Null>") : v.toText());
            rs.MoveNext();
        }
        return values;
    }

    int count(const QString& sql) {
        Recordset rs;
        rs.Open(sql, connection_);
        int n = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            ++n;
        }
        return n;
    }

    QTemporaryDir dir_;
    Connection connection_;
};

class RecordsetForms : public CatalogueTest, public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override { openCatalogue(GetParam()); }
};

TEST_P(RecordsetForms, ValuesComeBackAsJetDeliversThem) {
    testsupport::LocaleScope locale(QStringLiteral("en_US"));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = 102 ) AND ( SCHLÜSSEL = 'ROHR'))"),
            connection_);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("ID")).Value(), Variant(int32_t(102)));
    EXPECT_EQ(rs.Fields(QStringLiteral("SCHLÜSSEL")).Value(), Variant("ROHR"));
    EXPECT_EQ(rs.Fields(QStringLiteral("T3")).Value(), Variant("42,4 x 2,6"));
    EXPECT_EQ(rs.Fields(QStringLiteral("DIM1")).Value(), Variant(0.0424));
    EXPECT_EQ(rs.Fields(QStringLiteral("Dichte")).Value(), Variant(7850.0));
    EXPECT_TRUE(rs.Fields(QStringLiteral("Z1")).Value().isNull());
    EXPECT_TRUE(rs.Fields(QStringLiteral("BEMERKUNG")).Value().isNull());
    EXPECT_EQ(rs.Fields(QStringLiteral("Freigabedatum")).Value(),
              Variant(QDateTime(QDate(2021, 3, 15), QTime(0, 0))));
    EXPECT_EQ(rs.Fields(QStringLiteral("Zeugnis")).Value(), Variant(true));
    rs.Close();

    rs.Open(QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'FLACH'"),
            connection_);
    EXPECT_EQ(rs.Fields(QStringLiteral("DimCount")).Value(), Variant(int16_t(2)));
    EXPECT_EQ(rs.Fields(QStringLiteral("AWCount")).Value(), Variant(int16_t(4)));
    EXPECT_EQ(rs.Fields(QStringLiteral("Default")).Value(), Variant(int32_t(201)));
    EXPECT_EQ(rs.Fields(QStringLiteral("AW3")).Value(), Variant("Breite [mm]"));
    rs.Close();

    rs.Open(QStringLiteral("SELECT * FROM BIEGEWERTE WHERE BlechID = 12"), connection_);
    EXPECT_EQ(rs.Fields(QStringLiteral("Blechstärke")).Value(), Variant(1.5));
    EXPECT_EQ(rs.Fields(QStringLiteral("Default")).Value(), Variant(false));
    EXPECT_EQ(rs.Fields(QStringLiteral("Typ")).Value(), Variant("R1,5 eng"));
    rs.Close();

    rs.Open(QStringLiteral("SELECT Wert_Ganzzahl, Wert_Zahl, Wert_Bool FROM EINSTELLUNGEN"),
            connection_);
    EXPECT_EQ(rs.Fields(0).Value(), Variant::Null());
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(0).Value(), Variant(int32_t(2)));
    EXPECT_EQ(rs.Fields(QStringLiteral("wert_bool")).Value(), Variant(false));
}

TEST_P(RecordsetForms, EmptyTextStaysText) {
    // Record 110 keeps an empty remark, not Null.
    Recordset rs;
    rs.Open(QStringLiteral("SELECT BEMERKUNG FROM STELVARN WHERE ID = 110"), connection_);
    EXPECT_EQ(rs.Fields(0).Value(), Variant(QString()));
}

struct RuleCase {
    const char* name;
    const char* sql;
    const char* field;
    const char* values; // joined by "|"
};

class RecordsetJetRules : public CatalogueTest,
                          public ::testing::TestWithParam<std::tuple<Form, RuleCase>> {
protected:
    void SetUp() override { openCatalogue(std::get<0>(GetParam())); }
};

TEST_P(RecordsetJetRules, TextRulesAsJet) {
    const RuleCase& c = std::get<1>(GetParam());
    EXPECT_EQ(column(QString::fromUtf8(c.sql), QString::fromUtf8(c.field)).join(QLatin1Char('|')),
              QString::fromUtf8(c.values));
}

const RuleCase RuleCases[] = {
    {"KeyInOtherCase", "SELECT ID FROM Stelvarn WHERE SCHLÜSSEL = 'träger' AND T5 = 'ipe 100'",
     "ID", "501|505"},
    {"UmlautColumnInOtherCase", "SELECT Schlüssel FROM stelvarn WHERE id = 601", "SCHLÜSSEL",
     "SONDER"},
    {"UmlautColumnBracketed", "SELECT [BLECHSTÄRKE] FROM [biegewerte] WHERE [Default] = TRUE",
     "Blechstärke", "1|1.5|2"},
    {"LikeWithoutWildcards",
     "SELECT Wert_Text FROM Einstellungen  Where (BEZEICHNUNG LIKE 'ABMASS') AND ( MAKRO LIKE "
     "'stelvarn')",
     "Wert_Text", "Länge"},
    {"LikeWithUmlaut",
     "SELECT Wert_Ganzzahl FROM EINSTELLUNGEN WHERE BEZEICHNUNG LIKE 'BLECHSTÄRKE' AND MAKRO = "
     "'Stelvarn'",
     "Wert_Ganzzahl", "2"},
    {"InIgnoresCase", "SELECT DISTINCT SCHLÜSSEL FROM STELVARN WHERE SCHLÜSSEL IN ('rohr','Flach')",
     "SCHLÜSSEL", "FLACH|ROHR"},
    {"DistinctIgnoresCase", "SELECT DISTINCT STATUS FROM STELVARN WHERE SCHLÜSSEL = 'FLACH'",
     "STATUS", "A|L"},
    {"StatusEqualsIgnoresCase",
     "SELECT ID FROM STELVARN WHERE SCHLÜSSEL = 'FLACH' AND STATUS = 'L'", "ID",
     "201|202|203|204|205|206|208|209"},
    {"DistinctSortedAsJet", "SELECT DISTINCT T3 FROM STELVARN WHERE SCHLÜSSEL = 'Blech'", "T3",
     "2B|blank|geölt|geschliffen|walzblank"},
    {"DistinctNumbersSorted",
     "SELECT DISTINCT Z3 FROM Stelvarn WHERE (SCHLÜSSEL = 'FLACH') AND (STATUS IN ('L','A'))", "Z3",
     "20|30|40|50|60"},
    {"TrueIsYes", "SELECT Bezeichnung FROM SOLIDEDGE_EIGENSCHAFTEN WHERE STELVARN = TRUE AND Zahl",
     "Bezeichnung", "Gewicht"},
    {"FalseIsNo", "SELECT Bezeichnung FROM SOLIDEDGE_EIGENSCHAFTEN WHERE STELVARN = FALSE",
     "Bezeichnung", "Kostenstelle"},
    {"QuotesInValues",
     "SELECT T2 FROM Stelvarn WHERE T1 = 'DIN EN 10056-1 ''gleichschenklig''' AND T2 <> 'L 30x3'",
     "T2", "L 20x3|L 40x4"},
    {"DateLiteral", "SELECT ID FROM STELVARN WHERE Freigabedatum < #2020-01-01#", "ID",
     "501|502|503|504|505|506|507|508"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordsetJetRules,
                         ::testing::Combine(::testing::Values(Form::Sqlite, Form::Jet),
                                            ::testing::ValuesIn(RuleCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Form, RuleCase>>& info) {
                             return std::string(std::get<0>(info.param) == Form::Sqlite ? "Sqlite_"
                                                                                        : "Jet_") +
                                    std::get<1>(info.param).name;
                         });

TEST_P(RecordsetForms, WalksRowsWithBofAndEof) {
    Recordset rs;
    EXPECT_EQ(rs.State(), engine::adStateClosed);
    EXPECT_TRUE(rs.Source().isEmpty());
    const QString sql = QStringLiteral("SELECT ID FROM STELVARN WHERE SCHLÜSSEL = 'SONDER'");
    rs.Open(sql, connection_);
    EXPECT_EQ(rs.State(), engine::adStateOpen);
    EXPECT_FALSE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0).Value(), Variant(int32_t(601)));
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("id")).Value(), Variant(int32_t(602)));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs.MoveNext(), DatabaseError);
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields(0).Value(), Variant(int32_t(601)));
    EXPECT_EQ(rs.FieldCount(), 1);
    EXPECT_EQ(rs.FieldNames(), QStringList{QStringLiteral("ID")});
    rs.Close();
    EXPECT_EQ(rs.State(), engine::adStateClosed);
    EXPECT_EQ(rs.Source(), sql);
    rs.Close(); // closing twice is harmless
}

TEST_P(RecordsetForms, EmptyResultHasBofAndEof) {
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'LEER'"), connection_);
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
    EXPECT_GT(rs.FieldCount(), 20);
    EXPECT_THROW(rs.MoveFirst(), DatabaseError);
}

TEST_P(RecordsetForms, FieldErrorsCarryAdoNumbers) {
    Recordset rs;
    const auto number = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { rs.Fields(0); }), engine::ObjectClosedNumber);
    EXPECT_EQ(number([&] { (void)rs.Eof(); }), engine::ObjectClosedNumber);
    rs.Open(QStringLiteral("SELECT ID FROM STELVARN WHERE ID = 601"), connection_);
    EXPECT_EQ(number([&] { rs.Fields(QStringLiteral("Gibtsnicht")); }), engine::ItemNotFoundNumber);
    EXPECT_EQ(number([&] { rs.Fields(1); }), engine::ItemNotFoundNumber);
    EXPECT_EQ(number([&] { rs.Open(QStringLiteral("SELECT 1"), connection_); }),
              engine::ObjectOpenNumber);
    rs.MoveNext();
    EXPECT_EQ(number([&] { rs.Fields(0); }), engine::NoCurrentRecordNumber);
}

TEST_P(RecordsetForms, OpenOnClosedConnectionFails) {
    Connection closed;
    Recordset rs;
    try {
        rs.Open(QStringLiteral("SELECT 1"), closed);
        ADD_FAILURE() << "opened on a closed connection";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Number(), engine::ConnectionInvalidNumber);
    }
    EXPECT_EQ(rs.State(), engine::adStateClosed);
}

TEST_P(RecordsetForms, ClientSortOrdersTheNextOpen) {
    Recordset rs;
    rs.setCursorLocation(engine::adUseClient);
    rs.setSort(QStringLiteral("DIM1 DESC, ID"));
    rs.Open(QStringLiteral("SELECT ID, DIM1 FROM STELVARN WHERE SCHLÜSSEL = 'ROHR'"), connection_);
    QStringList ids;
    for (; !rs.Eof(); rs.MoveNext()) {
        ids << rs.Fields(0).Value().toText();
    }
    EXPECT_EQ(ids.join(QLatin1Char(',')),
              QStringLiteral("104,103,107,102,106,109,101,105,108,110"));
    rs.Close();

    // Text sorts without regard to case, umlauts beside their base letters.
    rs.setSort(QStringLiteral("[T3]"));
    rs.Open(QStringLiteral("SELECT T3 FROM STELVARN WHERE SCHLÜSSEL = 'Blech' AND Z2 = 2"),
            connection_);
    QStringList texts;
    for (; !rs.Eof(); rs.MoveNext()) {
        texts << rs.Fields(0).Value().toText();
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')), QStringLiteral("2B|blank|geölt|geschliffen"));
}

TEST_P(RecordsetForms, EmptySortKeepsTheDatabaseOrder) {
    const QString sql =
        QStringLiteral("SELECT ID, DIM1, DIM2 FROM STELVARN WHERE SCHLÜSSEL = 'ROHR'");
    const QStringList databaseOrder = column(sql, QStringLiteral("ID"));
    ASSERT_EQ(databaseOrder.size(), 10);
    Recordset rs;
    rs.setCursorLocation(engine::adUseClient);
    for (const char* sort : {"ID DESC", "DIM2, DIM1"}) {
        rs.setSort(QString::fromUtf8(sort));
        rs.Open(sql, connection_);
        rs.Close();
    }
    rs.setSort(QString());
    rs.Open(sql, connection_);
    QStringList ids;
    for (; !rs.Eof(); rs.MoveNext()) {
        ids << rs.Fields(0).Value().toText();
    }
    EXPECT_EQ(ids, databaseOrder);
    EXPECT_EQ(rs.CursorLocation(), engine::adUseClient);
}

TEST_P(RecordsetForms, SortNeedsClientCursorAndKnownFields) {
    Recordset rs;
    rs.setSort(QStringLiteral("ID"));
    EXPECT_THROW(rs.Open(QStringLiteral("SELECT ID FROM STELVARN"), connection_), DatabaseError);
    EXPECT_EQ(rs.State(), engine::adStateClosed);
    rs.setCursorLocation(engine::adUseClient);
    rs.setSort(QStringLiteral("ID, Gibtsnicht"));
    EXPECT_THROW(rs.Open(QStringLiteral("SELECT ID FROM STELVARN"), connection_), DatabaseError);
    EXPECT_EQ(rs.State(), engine::adStateClosed);
}

struct RefusedCase {
    const char* name;
    const char* sql;
    const char* description;
};

class RecordsetRefused : public CatalogueTest, public ::testing::TestWithParam<RefusedCase> {
protected:
    void SetUp() override { openCatalogue(Form::Sqlite); }
};

TEST_P(RecordsetRefused, OneReadingStatementOnly) {
    const RefusedCase& c = GetParam();
    Recordset rs;
    try {
        rs.Open(QString::fromUtf8(c.sql), connection_);
        ADD_FAILURE() << "ran: " << c.sql;
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Description(), QString::fromUtf8(c.description));
        EXPECT_EQ(e.Source(), QStringLiteral("Microsoft JET Database Engine"));
    }
    EXPECT_EQ(rs.State(), engine::adStateClosed);
    // The catalogue is unchanged.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM STELVARN")), 50);
}

const char* const ReadOnly =
    "Die Datenbank ist schreibgeschützt; nur Abfragen (SELECT) sind zulässig.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsetRefused,
    ::testing::Values(
        RefusedCase{"TrailingStatement", "SELECT * FROM STELVARN; DELETE FROM STELVARN",
                    "Zeichen nach dem Ende der SQL-Anweisung gefunden."},
        RefusedCase{"TrailingSelect", "SELECT 1; SELECT 2",
                    "Zeichen nach dem Ende der SQL-Anweisung gefunden."},
        RefusedCase{"Empty", "  ",
                    "Ungültige SQL-Anweisung; 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT' oder "
                    "'UPDATE' erwartet."},
        RefusedCase{"Delete", "DELETE FROM STELVARN", ReadOnly},
        RefusedCase{"Update", "UPDATE STELVARN SET ID = 1", ReadOnly},
        RefusedCase{"CreateTemp", "CREATE TEMP TABLE x (a)", ReadOnly},
        RefusedCase{"Attach", "ATTACH DATABASE '/tmp/x.db' AS x", ReadOnly},
        RefusedCase{"Pragma", "PRAGMA table_info(STELVARN)", ReadOnly},
        RefusedCase{"LoadExtension", "SELECT load_extension('/tmp/x.so')", ReadOnly},
        RefusedCase{"Parameter", "SELECT * FROM STELVARN WHERE ID = ?",
                    "Für mindestens einen erforderlichen Parameter wurden keine Werte angegeben."},
        RefusedCase{"UnknownTable", "SELECT * FROM Gibtsnicht",
                    "Die Eingabetabelle oder Abfrage 'Gibtsnicht' wurde nicht gefunden."},
        RefusedCase{"UnknownColumn", "SELECT Gibtsnicht FROM STELVARN",
                    "Unbekannter Feldname 'Gibtsnicht'."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

class RecordsetStatements : public CatalogueTest, public ::testing::Test {
protected:
    void SetUp() override { openCatalogue(Form::Sqlite); }
};

TEST_F(RecordsetStatements, TrailingSemicolonAndCommentAreOneStatement) {
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'SONDER';")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'SONDER'; -- Ende")),
              2);
}

INSTANTIATE_TEST_SUITE_P(Forms, RecordsetForms, ::testing::Values(Form::Sqlite, Form::Jet),
                         formName);

} // namespace
