// The Jet file reader: the Jet form of the test catalogue gives the same
// results as its SQLite form for the queries the program sends, and the
// public Jet 3 and Jet 4 files load with their types, names and dates; a
// table read on several threads holds what one thread reads.
#include "catalogue/engine/JetFileReader.h"

#include "app/Errors.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/JetText.h"
#include "catalogue/engine/TableLoader.h"
#include "tests/catalogue/engine/KatalogFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using engine::ColumnType;
using engine::Database;

namespace {

// Turns a result into one text, so that one comparison covers the column names, the row order, the
// types and the values. The first line holds the names, each further line one row with cells
// joined by tabs.
QString describe(const engine::QueryResult& r) {
    QStringList lines{r.names.join(QLatin1Char('\t'))};
    for (const auto& row : r.rows) {
        QStringList cells;
        for (const Variant& v : row) {
            // The type number stands before the text, so the number 2 and the text "2" do not pass
            // as equal. A null or array cell leaves the part after the colon empty: for arrays
            // only the type is compared, not the content. The text goes in with the last arg(), so
            // a percent sign in it is not taken for a placeholder.
            cells << QStringLiteral("%1:%2")
                         .arg(static_cast<int>(v.type()))
                         .arg(v.isNull() || v.isArray() ? QString() : v.toText());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Holds the two forms of the catalogue, opened once for the suite and shared by its queries. Each
// query is one parameter and runs as a test of its own, so a failure names the query that differs.
class JetAgainstSqlite : public ::testing::TestWithParam<const char*> {
protected:
    // Leaves sqlite_ and jet_ null when it returns early, which SameResults takes as the sign to
    // skip. Both are set together at the end, after the script has run.
    static void SetUpTestSuite() {
        const QString script = testsupport::TestDataPath(QStringLiteral("catalogue/katalog.sql"));
        const QString mdb = testsupport::TestDataPath(QStringLiteral("catalogue/katalog.mdb"));
        if (script.isEmpty() || mdb.isEmpty()) {
            return;
        }
        dir_ = new QTemporaryDir;
        const QString sqlite = dir_->filePath(QStringLiteral("katalog.sqlite"));
        // A non-empty return ends the setup here. The directory exists by then and is removed in
        // TearDownTestSuite as usual.
        if (!enginetest::CreateSqliteFromScript(script, sqlite).isEmpty()) {
            return;
        }
        sqlite_ = new std::shared_ptr<Database>(Database::Open(sqlite, std::nullopt));
        jet_ = new std::shared_ptr<Database>(Database::Open(mdb, std::nullopt));
    }
    // Releases the databases before the directory that holds the SQLite file. The pointers go back
    // to null because a repeated run in the same process calls the setup again, and an early
    // return there must not leave old addresses behind. Deleting null pointers does nothing, so a
    // skipped suite passes through here too.
    static void TearDownTestSuite() {
        delete sqlite_;
        delete jet_;
        delete dir_;
        sqlite_ = jet_ = nullptr;
        dir_ = nullptr;
    }
    static QTemporaryDir* dir_;
    static std::shared_ptr<Database>* sqlite_;
    static std::shared_ptr<Database>* jet_;
};

QTemporaryDir* JetAgainstSqlite::dir_ = nullptr;
std::shared_ptr<Database>* JetAgainstSqlite::sqlite_ = nullptr;
std::shared_ptr<Database>* JetAgainstSqlite::jet_ = nullptr;

TEST_P(JetAgainstSqlite, SameResults) {
    if (sqlite_ == nullptr || jet_ == nullptr) {
        GTEST_SKIP() << "tests/testdata/catalogue fehlt";
    }
    // The parameters hold umlauts, as in SCHLÜSSEL, so the bytes are read as UTF-8 and not as
    // Latin-1.
    const QString sql = QString::fromUtf8(GetParam());
    const auto fromSqlite = (*sqlite_)->Query(sql);
    const auto fromJet = (*jet_)->Query(sql);
    // Two empty results would compare equal and prove nothing, so each query must find at least
    // one row in the test catalogue.
    EXPECT_FALSE(fromSqlite.rows.empty()) << GetParam();
    // None of the queries has an ORDER BY, yet the row order counts here: both forms must give
    // their rows in the same sequence.
    EXPECT_EQ(describe(fromJet), describe(fromSqlite)) << GetParam();
}

// The texts the program sends (settings, stock-type loading, chosen record,
// choice levels, remarks), and every table whole.
INSTANTIATE_TEST_SUITE_P(
    ProgramQueries, JetAgainstSqlite,
    ::testing::Values(
        "SELECT Wert_Text FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE 'Abmass') AND ( MAKRO LIKE "
        "'Stelvarn')",
        "SELECT Wert_Ganzzahl FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE 'Blechstärke') AND ( "
        "MAKRO LIKE 'Stelvarn')",
        "SELECT Wert_Bool FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE 'Protokoll') AND ( MAKRO "
        "LIKE 'Stelvarn')",
        "SELECT Wert_Zahl FROM EINSTELLUNGEN  Where (BEZEICHNUNG LIKE 'Toleranz') AND ( MAKRO LIKE "
        "'Stelvarn')",
        "SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'TRÄGER'",
        "SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'KAPUTT'",
        "SELECT * FROM SOLIDEDGE_EIGENSCHAFTEN WHERE STELVARN = TRUE",
        "SELECT * FROM STELVARN WHERE ((ID = 201 ) AND ( SCHLÜSSEL = 'FLACH'))",
        "SELECT * FROM STELVARN WHERE ((ID = 701 ) AND ( SCHLÜSSEL = 'WINKEL'))",
        "SELECT * FROM BIEGEWERTE",
        "SELECT * FROM STELVARN  Where (Z4 = 12.5) AND ( (Z3 = 40) AND ( (T2 = 'S235JR') AND ( "
        "(T1 = 'DIN EN 10058') AND ( SCHLÜSSEL = 'FLACH'))))",
        "SELECT * FROM STELVARN  Where (T2 = 'L 20x3') AND ( (T1 = 'DIN EN 10056-1 "
        "''gleichschenklig''') AND ( SCHLÜSSEL = 'WINKEL'))",
        "SELECT SORT FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'ROHR'",
        "SELECT DISTINCT T1 FROM Stelvarn WHERE (SCHLÜSSEL = 'ROHR') AND (STATUS = 'L')",
        "SELECT DISTINCT T2 FROM Stelvarn  Where (T1 = 'DIN EN 10220') AND ( (SCHLÜSSEL = 'ROHR') "
        "AND (STATUS IN ('L','A')))",
        "SELECT DISTINCT T3, DIM1, DIM2 FROM Stelvarn  Where (T2 = 'P235TR1') AND ( (T1 = 'DIN EN "
        "10220') AND ( (SCHLÜSSEL = 'ROHR') AND (STATUS = 'L')))",
        "SELECT DISTINCT Z2 FROM Stelvarn  Where (T1 = 'DC01') AND ( (SCHLÜSSEL = 'Blech') AND "
        "(STATUS = 'L'))",
        "SELECT DISTINCT T5, DIM1 FROM Stelvarn  Where (T4 = 'JR') AND ( (T3 = 'S235') AND ( (T2 = "
        "'IPE') AND ( (T1 = 'DIN 1025-5') AND ( (SCHLÜSSEL = 'TRÄGER') AND (STATUS = 'L')))))",
        "SELECT BEMERKUNG FROM Stelvarn  Where (T3 = '33,7 x 2,6') AND ( (T2 = 'P235TR1') AND ( "
        "(T1 "
        "= 'DIN EN 10220') AND ( (SCHLÜSSEL = 'ROHR') AND (STATUS = 'L'))))",
        "SELECT * FROM EINSTELLUNGEN", "SELECT * FROM STELVARN_EINSTELLUNGEN",
        "SELECT * FROM STELVARN", "SELECT * FROM SOLIDEDGE_EIGENSCHAFTEN"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // A test name may hold only letters, digits and underscores, which rules out the SQL text.
        // The name is the position in the list, so a query inserted in the middle renumbers those
        // after it.
        return "Query" + std::to_string(info.index);
    });

// Opens the plain file without a password and the protected one with its password, then compares
// them table by table through describe(), which covers names, types, values and row order.
TEST(JetFileReader, ProtectedCatalogueHoldsTheSameCatalogue) {
    REQUIRE_TESTDATA(plain, "catalogue/katalog.mdb");
    REQUIRE_TESTDATA(protectedFile, "catalogue/katalog-passwort.mdb");
    const auto a = Database::Open(plain, std::nullopt);
    const auto b = Database::Open(protectedFile, QStringLiteral("stahl"));
    for (const auto& table : a->tables()) {
        // The brackets let a table name with spaces or other special characters stand in the query
        // as it is.
        const QString sql = QStringLiteral("SELECT * FROM [%1]").arg(table.name);
        EXPECT_EQ(describe(b->Query(sql)), describe(a->Query(sql))) << table.name.toStdString();
    }
}

TEST(JetFileReader, Jet3NorthwindLoadsWithTypesAndUmlautTableName) {
    REQUIRE_TESTDATA(file, "jet/nwind.mdb");
    const auto db = Database::Open(file, std::nullopt);
    EXPECT_EQ(db->format(), engine::FileFormat::Jet3);
    EXPECT_EQ(db->tables().size(), 9u);
    // The lookup is spelled in capitals, with a capital umlaut, while the table is stored as
    // "Umsätze". It must be found regardless of case and still report the stored spelling.
    const auto* sales = db->findTable(QStringLiteral("UMSÄTZE"));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->name, QStringLiteral("Umsätze"));
    EXPECT_EQ(sales->rowCount, 830);

    const auto typeOf = [&](const char* table, const char* column) {
        for (const auto& c : db->findTable(QString::fromUtf8(table))->columns) {
            if (c.name == QString::fromUtf8(column)) {
                return c.type;
            }
        }
        // Reached when the table has no column of that name. No expectation below asks for Any, so
        // a missing or misread column name fails its check instead of passing unnoticed.
        return ColumnType::Any;
    };
    EXPECT_EQ(typeOf("Orders", "OrderDate"), ColumnType::Date);
    EXPECT_EQ(typeOf("Orders", "Freight"), ColumnType::Currency);
    EXPECT_EQ(typeOf("Order Details", "Quantity"), ColumnType::Integer);
    EXPECT_EQ(typeOf("Order Details", "Discount"), ColumnType::Single);
    EXPECT_EQ(typeOf("Products", "Discontinued"), ColumnType::Boolean);
    EXPECT_EQ(typeOf("Employees", "Notes"), ColumnType::Memo);
    EXPECT_EQ(typeOf("Employees", "Photo"), ColumnType::Binary);

    // The cells below are picked by position, so the checks also depend on SELECT * giving the
    // columns in a fixed order.
    const auto order = db->Query(QStringLiteral("SELECT * FROM umsätze WHERE OrderID = 10330"));
    ASSERT_EQ(order.rows.size(), 1u);
    const auto& row = order.rows[0];
    EXPECT_EQ(row[1], Variant("LILAS"));
    EXPECT_EQ(row[3], Variant(QDateTime(QDate(1994, 11, 16), QTime(0, 0))));
    EXPECT_EQ(row[6], Variant(int32_t(1)));
    EXPECT_EQ(row[7], Variant(12.75));
    EXPECT_EQ(row[9], Variant("Carrera 52 con Ave. Bolívar #65-98 Llano Largo"));

    const auto product = db->Query(
        QStringLiteral("SELECT UnitsInStock, Discontinued FROM Products WHERE ProductID = 1"));
    EXPECT_EQ(product.rows.at(0)[0], Variant(int16_t(39)));
    EXPECT_EQ(product.rows.at(0)[1], Variant(false));
    const auto discount = db->Query(QStringLiteral(
        "SELECT Discount FROM [Order Details] WHERE Discount > 0 AND OrderID = 10260 "
        "AND ProductID = 41"));
    ASSERT_EQ(discount.rows.size(), 1u);
    // 0.25 is a power of two and therefore exact in single and in double precision, so this
    // comparison needs no tolerance. A value such as 0.05 differs between the two.
    EXPECT_EQ(discount.rows[0][0], Variant(0.25));

    const auto employee =
        db->Query(QStringLiteral("SELECT Photo, Notes FROM Employees WHERE EmployeeID = 1"));
    // The picture is far larger than a 2048-byte Jet 3 page: 21626 bytes need at least eleven of
    // them. The exact lengths here and for the memo show that a long value is put together whole,
    // neither cut short nor padded.
    EXPECT_EQ(employee.rows.at(0)[0].array().size(), 21626u);
    EXPECT_EQ(employee.rows.at(0)[1].toText().size(), 175);
}

TEST(JetFileReader, Jet4DatesUpToTheYear9999) {
    REQUIRE_TESTDATA(file, "jet/DateTestDatabase.mdb");
    const auto db = Database::Open(file, std::nullopt);
    EXPECT_EQ(db->format(), engine::FileFormat::Jet4);
    // Sorting by IDCol fixes which row each index below means.
    const auto r = db->Query(QStringLiteral("SELECT DateTimeCol, DateCol, TimeCol, LongTextCol, "
                                            "ShortTextCol FROM DateTest ORDER BY IDCol"));
    ASSERT_EQ(r.rows.size(), 6u);
    const auto date = [](int y, int m, int d) {
        return Variant(QDateTime(QDate(y, m, d), QTime(0, 0)));
    };
    EXPECT_EQ(r.rows[0][0], date(2021, 12, 2));
    EXPECT_EQ(r.rows[1][0], date(9999, 1, 1));
    EXPECT_EQ(r.rows[1][3], Variant("Year 9999"));
    // Jet counts days from 30 December 1899, so this date and the next two are negative counts: 1
    // January 1899, for example, is day -363. The two checks on this row read different columns,
    // DateTimeCol and DateCol, and their years differ by one.
    EXPECT_EQ(r.rows[2][0], date(1898, 1, 1));
    EXPECT_EQ(r.rows[2][1], date(1899, 1, 1));
    EXPECT_EQ(r.rows[3][0], date(632, 1, 1));
    // The line break inside the field must come through as both characters, CR and LF.
    EXPECT_EQ(r.rows[5][3], Variant("New line\r\nin field"));
    EXPECT_EQ(r.rows[5][4], Variant("No new line"));
}

// One text as stored and the UTF-8 expected from it. The name becomes part of the test name, so it
// may hold only letters, digits and underscores.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char* utf8;
};

class JetTextDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JetTextDecode, DecodesUtf16AndCompressedText) {
    // The string starts filled to show that decoding replaces its content instead of appending to
    // it. This matters most for the Empty case, where nothing is decoded and the result must still
    // be empty.
    std::string out = "old";
    engine::DecodeJet4Text(reinterpret_cast<const unsigned char*>(GetParam().bytes.constData()),
                           static_cast<int>(GetParam().bytes.size()), out);
    EXPECT_EQ(out, std::string(GetParam().utf8));
}

// The byte counts are given because the texts contain zero bytes, at which a plain C string would
// end. Some literals are split since a hex escape would swallow a following a or b as another
// digit. In CompressedSwitching a zero byte leaves the one-byte form, the pair AC 20 is read low
// byte first as U+20AC, and the next zero byte returns to single bytes before the b. A lone
// surrogate gives the replacement character, and an odd last byte is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetTextDecode,
    ::testing::Values(DecodeCase{"Utf16", QByteArray("R\0\xd6\0h\0r\0", 8), "R\xc3\x96hr"},
                      DecodeCase{"Compressed", QByteArray("\xff\xfeR\xf6hre", 7), "R\xc3\xb6hre"},
                      DecodeCase{"CompressedSwitching",
                                 QByteArray("\xff\xfe"
                                            "a\0\xac\x20\0b",
                                            8),
                                 "a\xe2\x82\xac"
                                 "b"},
                      DecodeCase{"Surrogates", QByteArray("\x3d\xd8\x00\xde", 4),
                                 "\xf0\x9f\x98\x80"},
                      DecodeCase{"LoneSurrogate", QByteArray("\x3d\xd8x\0", 4), "\xef\xbf\xbdx"},
                      DecodeCase{"OddByte", QByteArray("a\0b", 3), "a"},
                      DecodeCase{"Empty", QByteArray(), ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

} // namespace

namespace {

// Lets unique_ptr close the connection. With sqlite3_close_v2 a statement still open does not make
// the close fail; the connection is released once the last statement is finalized.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

/// Every table of `db` with its rows in stored order, each value with its
/// storage class.
QString dumpTables(sqlite3* db) {
    QStringList lines;
    sqlite3_stmt* list = nullptr;
    // The rowid order of sqlite_master is part of the dump, so two loads only match when they also
    // list their tables in the same order.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1,
                       &list, nullptr);
    QStringList tables;
    while (sqlite3_step(list) == SQLITE_ROW) {
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    for (const QString& table : tables) {
        lines << QStringLiteral("== ") + table;
        const QByteArray sql = (QStringLiteral("SELECT * FROM ") + engine::QuoteIdentifier(table) +
                                QStringLiteral(" ORDER BY rowid"))
                                   .toUtf8();
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                // SQLite gives a null pointer for NULL. The class number before the colon keeps it
                // apart from an empty text: "5:" against "3:".
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, c));
                cells << QString::number(sqlite3_column_type(rows, c)) + QLatin1Char(':') +
                             QString::fromUtf8(text == nullptr ? "" : text);
            }
            lines << cells.join(QLatin1Char('\t'));
        }
        sqlite3_finalize(rows);
    }
    return lines.join(QLatin1Char('\n'));
}

/// The Jet file at `path` loaded into an in-memory database in `parts` runs
/// a table (0: as the program chooses).
struct LoadedJet {
    std::unique_ptr<sqlite3, SqliteCloser> db;
    std::vector<engine::TableInfo> tables;
    int parted = 0; ///< as LoadJetFile returns it
};

// Does the steps of a load on a bare connection: read the header, install JetText, load through a
// TableLoader, finish. Tests can thus set the number of runs and look at the tables directly.
LoadedJet loadJet(const QString& path, int parts) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const engine::FileHeader header = engine::ReadFileHeader(file.read(4096));
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    // The connection gets its owner before anything is loaded, so it is closed even when
    // LoadJetFile throws, as it does for a damaged file. The loader is declared later and so
    // destroyed earlier, while the connection is still open.
    LoadedJet loaded{std::unique_ptr<sqlite3, SqliteCloser>(raw), {}, 0};
    EXPECT_EQ(engine::JetText::Install(raw), SQLITE_OK);
    engine::TableLoader loader(raw, path);
    loaded.parted = engine::LoadJetFile(path, header, loader, parts);
    // finish() comes after the whole file is loaded, and the table descriptions it returns,
    // integerKey among them, are what idsInStoredOrder reads.
    loaded.tables = loader.finish();
    return loaded;
}

/// Loads the Jet file at `path` in `parts` runs a table; the tables' dump.
QString loadInParts(const QString& path, int parts, int* parted) {
    // The database is closed on return, so only its dump stays in memory while the next load runs.
    const LoadedJet loaded = loadJet(path, parts);
    *parted = loaded.parted;
    return dumpTables(loaded.db.get());
}

struct PartedCase {
    const char* file;
    std::vector<int> parts; // 0: as the program chooses
    bool large = false;     // minutes under the sanitizers: the normal build runs it
};

#if defined(__SANITIZE_ADDRESS__)
// The compiler predefines the macro in address sanitizer builds. As a constant it is tested with
// an ordinary if, so the code of the slow tests is compiled in both kinds of build.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PartedCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PartedCase& c, std::ostream* os) {
    *os << c.file;
}

class PartedJetRead : public ::testing::TestWithParam<PartedCase> {};

} // namespace

// A table read on several threads, each taking a run of its pages, holds the
// same rows with the same values in the same order as one read on one thread.
TEST_P(PartedJetRead, SameRowsInTheSameOrderAsOneThread) {
    REQUIRE_TESTDATA(file, GetParam().file);
    if (Sanitized && GetParam().large) {
        GTEST_SKIP() << "zu langsam unter den Sanitizern; der normale Build prüft die Datei";
    }
    int parted = 0;
    // One run gives the reference for the loop below; parted must be 0, or the reference itself
    // would have been read in runs.
    const QString oneThread = loadInParts(file, 1, &parted);
    EXPECT_EQ(parted, 0);
    for (const int parts : GetParam().parts) {
        const QString several = loadInParts(file, parts, &parted);
        // Without this check a reader that quietly fell back to one thread would pass, as the same
        // path would be compared with itself.
        EXPECT_GT(parted, 0) << "parts " << parts;
        // Compared as a bool, so that a mismatch prints one short line and not both dumps, which
        // hold every row of the file.
        EXPECT_TRUE(several == oneThread) << "parts " << parts;
    }
}

namespace {

/// The IDs of the items table in the order a query without ORDER BY walks
/// it, and the table's integer key after loading `path` in `parts` runs.
std::pair<std::vector<int64_t>, int> idsInStoredOrder(const QString& path, int parts) {
    const LoadedJet loaded = loadJet(path, parts);
    // Neither -1, expected where there is no integer key, nor 0, expected for the large file. A
    // table that is not found therefore fails both checks.
    int integerKey = -2;
    for (const engine::TableInfo& table : loaded.tables) {
        if (table.name == QStringLiteral("STELVARN")) {
            integerKey = table.integerKey;
        }
    }
    std::vector<int64_t> ids;
    sqlite3_stmt* rows = nullptr;
    // Without ORDER BY, SQLite walks the table by rowid. An integer key is the rowid itself, so
    // with ID as key the rows would come out sorted by ID whatever order the file had. That is
    // what this query brings to light.
    sqlite3_prepare_v2(loaded.db.get(), "SELECT ID FROM STELVARN", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(rows, 0));
    }
    sqlite3_finalize(rows);
    return {ids, integerKey};
}

} // namespace

// The items table gets its ID as integer key only where the IDs come in
// ascending order; otherwise it is stored as the file has it. Either way the
// IDs and their order are the file's.
TEST(JetFileReader, IdBecomesTheIntegerKeyOnlyWhereTheOrderStays) {
    REQUIRE_TESTDATA(small, "catalogue/katalog.mdb");
    for (const int parts : {1, 2}) {
        const auto [ids, integerKey] = idsInStoredOrder(small, parts);
        // With ID as key the walk would give 105, 106, 110 instead of the file's 110, 105, 106, so
        // no key may be set, whether the table is read in one run or two.
        EXPECT_EQ(integerKey, -1) << "parts " << parts;
        // Stops the test before begin() + 7 could reach past the end of a shorter list.
        ASSERT_GE(ids.size(), 7U);
        // The file holds 110 before 105.
        EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + 7),
                  (std::vector<int64_t>{101, 102, 103, 104, 110, 105, 106}))
            << "parts " << parts;
    }
    // The small file has been checked by now, so the test ends as passed and not as skipped.
    if (Sanitized) {
        return;
    }
    REQUIRE_TESTDATA(large, "catalogue/katalog-gross.mdb");
    const auto [ids, integerKey] = idsInStoredOrder(large, 0);
    EXPECT_EQ(integerKey, 0);
    ASSERT_EQ(ids.size(), 100100U);
    // The IDs run from 1 to 100100 without a gap. ASSERT ends at the first wrong one, where EXPECT
    // could report every row after it.
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], static_cast<int64_t>(i + 1));
    }
}

// A damaged row in a late run of a large table, read in runs while the runs
// before it are appended already, is reported with its table and row as on
// one thread.
TEST(JetFileReader, ADamagedRowInALateRunIsReportedAsOnOneThread) {
    if (Sanitized) {
        GTEST_SKIP() << "zu langsam unter den Sanitizern; der normale Build prüft die Datei";
    }
    REQUIRE_TESTDATA(large, "catalogue/katalog-gross.mdb");
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("beschaedigt.mdb"));
    // The damage goes into a copy, so the shared test file stays as it is for the other tests.
    ASSERT_TRUE(QFile::copy(large, damaged));
    QFile file(damaged);
    // QFile::copy takes over the permissions of the source, so the copy of a read-only file could
    // not be opened for writing without this.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    // In a data page three quarters into the file (the items table fills
    // it), a row's offset points past the page.
    bool found = false;
    // Whole pages in integer arithmetic: a file of 1000 pages is searched from page 750 on. The
    // search ends with the first fitting page, so exactly one row is damaged.
    for (qint64 page = file.size() / pageSize * 3 / 4; page < file.size() / pageSize && !found;
         ++page) {
        ASSERT_TRUE(file.seek(page * pageSize));
        const QByteArray bytes = file.read(pageSize);
        // The row count is two bytes, low byte first. The casts keep a byte above 127 from being
        // taken as negative.
        const int rows = static_cast<unsigned char>(bytes.at(12)) |
                         (static_cast<unsigned char>(bytes.at(13)) << 8);
        // More than five rows make sure that the entry changed below, index 3, belongs to a row.
        if (bytes.at(0) == 1 && rows > 5) {
            // The row offsets start at byte 14 with two bytes each, so index 3 lies at 14 + 6 =
            // 20. The bytes ff 0f, low byte first, make 4095, the last byte of the 4096-byte page.
            ASSERT_TRUE(file.seek(page * pageSize + 14 + 2 * 3));
            ASSERT_EQ(file.write(QByteArray::fromHex("ff0f")), 2);
            found = true;
        }
    }
    // Closing writes out what is still buffered, so that the loads below, which open the file by
    // its path, see the damage.
    file.close();
    ASSERT_TRUE(found);
    // Gives the error text of a load, or an empty text when the load succeeds.
    const auto failure = [&damaged](int parts) {
        try {
            loadJet(damaged, parts);
        } catch (const AppError& e) {
            return e.Description();
        }
        return QString();
    };
    const QString oneThread = failure(1);
    // This also rules out the empty text, so the comparison below cannot pass merely because
    // neither load failed.
    EXPECT_TRUE(oneThread.contains(QStringLiteral("Tabelle 'STELVARN', Zeile ")))
        << oneThread.toStdString();
    // The whole message must match, row number included: it has to count from the start of the
    // table, not from the start of the run that met the damage.
    EXPECT_EQ(failure(0), oneThread);
}

// The large file is read with 0, so there parted > 0 also shows that the program's own choice
// splits the table. The other files set their runs by hand, with counts such as 3 and 7 that need
// not divide the pages evenly. Names go by index because paths hold slashes and dots.
INSTANTIATE_TEST_SUITE_P(Files, PartedJetRead,
                         ::testing::Values(PartedCase{"catalogue/katalog.mdb", {2, 3, 7}},
                                           PartedCase{"jet/nwind.mdb", {2, 5}},
                                           PartedCase{"catalogue/katalog-gross.mdb", {0}, true}),
                         [](const ::testing::TestParamInfo<PartedCase>& info) {
                             return "File" + std::to_string(info.index);
                         });
