// Tests of the SQL condition builder, the text routines it relies on, and the
// checks that keep outside text out of SQL.
#include "catalogue/AdditionalDB.h"
#include "app/Additional.h"
#include "app/Errors.h"
#include "app/UserLocale.h"
#include "catalogue/engine/Database.h"
#include "tests/catalogue/engine/KatalogFixture.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// One call of AddSqlCondition: the query so far, the condition to add and the whole text expected,
// compared blank by blank. The name becomes the last part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct ConditionCase {
    const char* name;
    const char* sql;
    const char* condition;
    const char* expected;
};

// GoogleTest finds this overload by the argument type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << c.name;
}

class AddSqlConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(AddSqlConditionTest, BuildsTheText) {
    const ConditionCase& c = GetParam();
    EXPECT_EQ(AdditionalDB::AddSqlCondition(QString::fromUtf8(c.sql),
                                            QString::fromUtf8(c.condition), QStringLiteral("AND")),
              QString::fromUtf8(c.expected));
}

// The new condition goes first, and the old one follows in brackets with the blanks it had. For
// "SELECT a FROM t Where x = 1" and "y = 2" the text before Where keeps its blank and " Where (y =
// 2) AND (" is added, hence two blanks; the rest " x = 1" keeps its leading blank, hence "( x =
// 1)". An Order By clause moves behind the closing bracket, and a final semicolon is put back at
// the very end.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddSqlConditionTest,
    ::testing::Values(
        // The worked examples.
        ConditionCase{"NoClause", "SELECT a FROM t", "x = 1", "SELECT a FROM t Where x = 1"},
        ConditionCase{"ExistingWhere", "SELECT a FROM t Where x = 1", "y = 'b'",
                      "SELECT a FROM t  Where (y = 'b') AND ( x = 1)"},
        ConditionCase{"OnlyOrderBy", "SELECT a FROM t Order By a", "x = 1",
                      "SELECT a FROM t  Where x = 1 Order By a"},
        ConditionCase{"WhereAndOrderBy", "SELECT a FROM t Where x = 1 Order By a", "y = 2",
                      "SELECT a FROM t  Where (y = 2) AND ( x = 1 ) Order By a"},
        ConditionCase{"Semicolon", "SELECT a FROM t;", "x = 1", "SELECT a FROM t Where x = 1;"},
        ConditionCase{"SettingsLookup",
                      "SELECT Wert_Text FROM Einstellungen Where MAKRO LIKE "
                      "'Stelvarn'",
                      "BEZEICHNUNG LIKE 'Abmass'",
                      "SELECT Wert_Text FROM Einstellungen  Where (BEZEICHNUNG LIKE 'Abmass') AND "
                      "( MAKRO LIKE 'Stelvarn')"},
        ConditionCase{"BlankCondition", "SELECT a FROM t", "   ", ""},
        // Edge cases.
        ConditionCase{"LowerCaseWhere", "SELECT a FROM t where x = 1", "y = 2",
                      "SELECT a FROM t  Where (y = 2) AND ( x = 1)"},
        ConditionCase{"UpperCaseWhereAndOrder", "SELECT a FROM t WHERE x = 1 ORDER BY a", "y = 2",
                      "SELECT a FROM t  Where (y = 2) AND ( x = 1 ) ORDER BY a"},
        ConditionCase{"WhereOnNewLine", "SELECT a FROM t\r\nWhere x = 1", "y = 2",
                      "SELECT a FROM t\r\n Where (y = 2) AND ( x = 1)"},
        ConditionCase{"OrderByOnNewLine", "SELECT a FROM t\r\nOrder By a", "x = 1",
                      "SELECT a FROM t\r Where x = 1\r\nOrder By a"},
        ConditionCase{"OrderWithTwoBlanksNotFound", "SELECT a FROM t Order  By a", "x = 1",
                      "SELECT a FROM t Order  By a Where x = 1"},
        // A value holding "Order By" stays a value, in either kind of quotes
        // and with doubled quotes inside; a real clause after it is found.
        ConditionCase{"OrderByInsideQuotedValue", "SELECT a FROM t Where c = 'x Order By y'",
                      "d = 2", "SELECT a FROM t  Where (d = 2) AND ( c = 'x Order By y')"},
        ConditionCase{"OrderByInsideQuotedValueAnyCase",
                      "SELECT a FROM t Where c = 'it''s ORDER BY y' AND e = \"a order by\"",
                      "d = 2",
                      "SELECT a FROM t  Where (d = 2) AND ( c = 'it''s ORDER BY y' AND e = \"a "
                      "order by\")"},
        ConditionCase{"OrderByAfterQuotedValue",
                      "SELECT a FROM t Where c = 'x Order By y' Order By a", "d = 2",
                      "SELECT a FROM t  Where (d = 2) AND ( c = 'x Order By y' ) Order By a"},
        ConditionCase{"OrderByOnNewLineInsideQuotedValue",
                      "SELECT a FROM t Where c = 'x\r\nOrder By y'", "d = 2",
                      "SELECT a FROM t  Where (d = 2) AND ( c = 'x\r\nOrder By y')"},
        ConditionCase{"OrderByInValueOfFirstCondition", "SELECT a FROM t", "c = 'x Order By y'",
                      "SELECT a FROM t Where c = 'x Order By y'"},
        ConditionCase{"WhereInsideQuotedValueCountsFirst",
                      "SELECT 'a Where' AS k FROM t Where x = 1", "y = 2",
                      "SELECT 'a  Where (y = 2) AND (' AS k FROM t Where x = 1)"},
        ConditionCase{"TrimsBlanksAndLineBreaks", " \r\n SELECT a FROM t \r\n", "  x = 1  ",
                      "SELECT a FROM t Where x = 1"},
        ConditionCase{"KeepsTabs", "\tSELECT a FROM t\t", "x = 1",
                      "\tSELECT a FROM t\t Where x = 1"},
        ConditionCase{"OnlySemicolon", ";", "x = 1", ""},
        ConditionCase{"EmptySql", "", "x = 1", ""},
        ConditionCase{"SemicolonWithWhere", "SELECT a FROM t Where x = 1;", "y = 2",
                      "SELECT a FROM t  Where (y = 2) AND ( x = 1);"},
        ConditionCase{"OrderByBeforeWhereStaysText", "SELECT a FROM t_o Order By a Where x = 1",
                      "y = 2",
                      "SELECT a FROM t_o Order By a  Where (y = 2) AND () Order By a Where x = 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text grows by nesting. After c1 it ends in "Where c1", after c2 in "Where (c2) AND ( c1)",
// and c3 then wraps that whole condition. Every round that finds a Where also adds one blank
// before it, which explains the three blanks expected here. The suite name can be shared with the
// parameterised tests because those are registered under the prefix "Cases/".
TEST(AddSqlConditionTest, NewestConditionStandsFirst) {
    QString sql = QStringLiteral("SELECT a FROM t");
    for (const char* c : {"c1", "c2", "c3"}) {
        sql = AdditionalDB::AddSqlCondition(sql, QString::fromLatin1(c), QStringLiteral("AND"));
    }
    EXPECT_EQ(sql, QStringLiteral("SELECT a FROM t   Where (c3) AND ( (c2) AND ( c1))"));
}

// One call of TrimStrings; the list is given in the order in which the texts are handed over.
struct TrimCase {
    const char* name;
    const char* text;
    QStringList strings;
    const char* expected;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << c.name;
}

class TrimStringsTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimStringsTest, RemovesListedTextsAtBothEnds) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(Additional::TrimStrings(QString::fromUtf8(c.text), c.strings),
              QString::fromUtf8(c.expected));
}

// One pass over the list is not enough: in " \r\n x \n\r " another blank appears once the blank,
// the return and the line feed before it are gone, so removal has to repeat until nothing matches.
// An empty entry matches at any position and would never use up text, so it must be passed over.
// Whole entries are compared with case, which is why "ab" leaves "AbxAB" alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimStringsTest,
    ::testing::Values(TrimCase{"MixedBlanksAndBreaks", " \r\n x \n\r ", {" ", "\r", "\n"}, "x"},
                      TrimCase{"RepeatedMultiCharacter", "ababXab", {"ab"}, "X"},
                      TrimCase{"CaseCounts", "AbxAB", {"ab"}, "AbxAB"},
                      TrimCase{"EmptyEntryPassedOver", "--x--", {"", "-"}, "x"},
                      TrimCase{"WholeTextRemoved", "abab", {"ab"}, ""},
                      TrimCase{"InnerTextStays", "a b", {" "}, "a b"}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative count says how many characters to drop from the right: -1 turns "abcd" into "abc".
// Counts beyond the length are limited at both ends, so 5 gives all of "ab" and -9 gives an empty
// text.
TEST(LeftPartTest, PositiveAndNegativeCounts) {
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("abcd"), 2), QStringLiteral("ab"));
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("abcd"), 0), QString());
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("abcd"), -1), QStringLiteral("abc"));
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("abcd"), -4), QString());
    EXPECT_EQ(Additional::LeftPart(QStringLiteral("abcd"), -9), QString());
}

// One quote inside becomes two and a pair becomes four; the outer pair is added afterwards. An
// empty text still gives a complete literal, so the SQL around it stays well formed.
TEST(SqlStringTest, DoublesEverySingleQuote) {
    EXPECT_EQ(AdditionalDB::SqlString(QStringLiteral("DIN 'a'' b")),
              QStringLiteral("'DIN ''a'''' b'"));
    EXPECT_EQ(AdditionalDB::SqlString(QString()), QStringLiteral("''"));
}

// The entry is read by the user's locale, but the SQL needs a point. The range around 12.5 is half
// a unit of the fifteenth significant digit each way: that digit counts 1e-13, so the ends lie
// 5e-14 below and above.
TEST(LevelConditionTest, NumericLevelsUseADecimalPointInEveryLocale) {
    const QString twelveAndAHalf =
        QStringLiteral("Z2 BETWEEN 12.49999999999995 AND 12.50000000000005");
    {
        testsupport::LocaleScope german(QStringLiteral("de_DE"));
        EXPECT_EQ(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QStringLiteral("12,5")),
                  twelveAndAHalf);
        EXPECT_THROW(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QString()),
                     ConversionError);
    }
    // Begins after the block above has ended the German scope. The same entry "12,5" changes from
    // a number to an error here, so the outcome depends on the locale in force at the call.
    testsupport::LocaleScope english(QStringLiteral("en_US"));
    EXPECT_EQ(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QStringLiteral("12.5")),
              twelveAndAHalf);
    // A text that is no number of this locale (group separators included)
    // cannot become a condition.
    EXPECT_THROW(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QStringLiteral("12,5")),
                 ConversionError);
    // Only text that reads as a number gets through, so SQL words typed into a numeric level raise
    // an error before any condition is built.
    EXPECT_THROW(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QStringLiteral("1 OR 1=1")),
                 ConversionError);

    // A locale whose decimal sign is neither comma nor point.
    testsupport::LocaleScope arabic(QStringLiteral("ar_EG"));
    // Checks the assumption behind the next expectation: if the locale data gave another
    // separator, that expectation would fail for a reason outside the condition builder.
    ASSERT_EQ(UserLocale::DecimalSeparator(), QStringLiteral("\u066B"));
    EXPECT_EQ(AdditionalDB::LevelCondition(QStringLiteral("Z2"), QStringLiteral("12\u066B5")),
              twelveAndAHalf);
}

// One number with the exact condition text it must give; the ends are compared as text, digit by
// digit.
struct NumberCase {
    const char* name;
    double number;
    const char* condition;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberConditionTest : public ::testing::TestWithParam<NumberCase> {};

// The range belongs to the number as shown, not to the exact double: 2.0000000000000004 is shown
// as 2 and must give the same condition as 2.0. The comma locale makes sure that no local decimal
// sign gets into the SQL.
TEST_P(NumberConditionTest, CoversEveryValueShownAlike) {
    testsupport::LocaleScope german(QStringLiteral("de_DE"));
    EXPECT_EQ(AdditionalDB::NumberCondition(QStringLiteral("Z2"), GetParam().number),
              QString::fromLatin1(GetParam().condition));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberConditionTest,
    ::testing::Values(
        NumberCase{"Two", 2.0, "Z2 BETWEEN 1.9999999999999951 AND 2.000000000000005"},
        NumberCase{"SeventeenDigitsShownAsTwo", 2.0000000000000004,
                   "Z2 BETWEEN 1.9999999999999951 AND 2.000000000000005"},
        NumberCase{"BelowADecade", 1.0, "Z2 BETWEEN 0.9999999999999996 AND 1.0000000000000049"},
        NumberCase{"Negative", -3.25, "Z2 BETWEEN -3.250000000000005 AND -3.249999999999995"},
        NumberCase{"Zero", 0.0, "Z2 = 0"}, NumberCase{"NegativeZero", -0.0, "Z2 = 0"},
        NumberCase{"ShownInENotation", 1e16, "Z2 BETWEEN 9999999999999996 AND 10000000000000050"},
        NumberCase{"SmallInENotation", 1e-5,
                   "Z2 BETWEEN 9.999999999999996e-06 AND 1.000000000000005e-05"},
        NumberCase{"FifteenDigits", 123456789012345.0,
                   "Z2 BETWEEN 123456789012344.52 AND 123456789012345.48"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The doubles next to `value` on both sides that are shown as `value` is,
/// and the first ones shown differently, found by stepping one double at a
/// time.
std::vector<double> EdgesOfShownRange(double value) {
    // Every comparison is between texts formatted under the same locale, so the result does not
    // depend on which locale is in force.
    const QString shown = UserLocale::FormatDouble(value);
    std::vector<double> edges;
    // Walks down first and then up, so the result holds four values: the last inside and first
    // outside below, then the same pair above. The steps are few because a double has only a
    // little more precision than is shown; for 2.0 it is 22 steps down and 11 up.
    for (const double direction : {-HUGE_VAL, HUGE_VAL}) {
        double inside = value;
        double next = std::nextafter(inside, direction);
        while (UserLocale::FormatDouble(next) == shown) {
            inside = next;
            next = std::nextafter(inside, direction);
        }
        // When the very next double is already shown differently, as with 0.0, this is the value
        // itself and the caller stores it more than once.
        edges.push_back(inside);
        edges.push_back(next);
    }
    return edges;
}

TEST(NumberConditionTest, TheEngineMatchesExactlyTheValuesShownAlike) {
    // Every value, both ends of its shown range and the first values outside
    // go into one table; each condition must find exactly the rows whose value
    // is shown as its number, so the written ends survive the engine's own
    // reading of the SQL text.
    const std::vector<double> numbers = {
        2.0, 12.5, 1.0, 40.0, -3.25, 0.1 + 0.2, 1e16, 1e-5, 0.0, 7850.0, 123456789012345.0};
    // Each of the eleven numbers contributes itself and its four edges, 55 rows in all. Duplicates
    // are kept on purpose, since the comparison below counts them.
    std::vector<double> stored;
    for (const double n : numbers) {
        stored.push_back(n);
        for (const double e : EdgesOfShownRange(n)) {
            stored.push_back(e);
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zahlen.sqlite"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (Z2 DOUBLE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &insert, nullptr), SQLITE_OK);
    for (const double v : stored) {
        // Bound as a double, so the row holds exactly this value. The condition is then the only
        // place where a number passes through text, and a mismatch points there.
        sqlite3_bind_double(insert, 1, v);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped takes new values only after a reset.
        sqlite3_reset(insert);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open. The file is complete and released before the engine opens it.
    sqlite3_finalize(insert);
    sqlite3_close(db);

    engine::Connection connection;
    enginetest::OpenCatalogue(connection, path);
    // Set before the conditions are built, so a number written with the local comma would break
    // the query text.
    testsupport::LocaleScope german(QStringLiteral("de_DE"));
    for (const double n : numbers) {
        const QString condition = AdditionalDB::NumberCondition(QStringLiteral("Z2"), n);
        const engine::QueryResult result =
            connection.database()->Query(QStringLiteral("SELECT Z2 FROM t WHERE ") + condition);
        // A multiset, because the query promises no row order and equal values stored several
        // times must be found equally often.
        std::multiset<double> found;
        for (const auto& row : result.rows) {
            found.insert(row.at(0).toDouble());
        }
        std::multiset<double> expected;
        for (const double v : stored) {
            // The expected rows are chosen by the shown text alone, without the condition. A range
            // one double too wide would take in a first outside value, and one too narrow would
            // miss an end; either makes the two sets differ.
            if (UserLocale::FormatDouble(v) == UserLocale::FormatDouble(n)) {
                expected.insert(v);
            }
        }
        EXPECT_EQ(found, expected) << condition.toStdString();
    }
}

// The quotes in the entry are doubled, so x' OR 'a'='a stays one literal compared with T1 and adds
// no second condition.
TEST(LevelConditionTest, TextLevelsAreQuotedLiterals) {
    EXPECT_EQ(AdditionalDB::LevelCondition(QStringLiteral("T1"), QStringLiteral("x' OR 'a'='a")),
              QStringLiteral("T1 = 'x'' OR ''a''=''a'"));
    // Only a capital Z marks a numeric level.
    EXPECT_EQ(AdditionalDB::LevelCondition(QStringLiteral("z2"), QStringLiteral("12")),
              QStringLiteral("z2 = '12'"));
}

// Letters, digits and the underscore pass, with the German umlauts and ß among the letters; "té"
// shows that not every Unicode letter counts. Names go into SQL without quoting, so blanks,
// brackets, quotes, points and dashes are refused, and so is an empty name.
TEST(PlainNameTest, AcceptsOnlyPlainNames) {
    for (const char* good : {"EINSTELLUNGEN", "Wert_Text", "Blechstärke", "SCHLÜSSEL", "Z4", "ß"}) {
        EXPECT_TRUE(AdditionalDB::IsPlainName(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", "a b", "t;DROP", "[t]", "t--", "\"t\"", "t.x", "t'", "té"}) {
        EXPECT_FALSE(AdditionalDB::IsPlainName(QString::fromUtf8(bad))) << bad;
    }
}

// The second argument decides whether a direction may follow a name: "DIM1 DESC" is refused with
// false, while "DIM1 desc, DIM2 ASC" passes with true, in either case of letters.
TEST(PlainNameTest, SortListsOfPlainNames) {
    EXPECT_TRUE(AdditionalDB::IsPlainNameList(QStringLiteral("DIM1, DIM2"), false));
    EXPECT_TRUE(AdditionalDB::IsPlainNameList(QStringLiteral("Z4"), false));
    EXPECT_TRUE(AdditionalDB::IsPlainNameList(QStringLiteral("DIM1 desc, DIM2 ASC"), true));
    EXPECT_FALSE(AdditionalDB::IsPlainNameList(QStringLiteral("DIM1 DESC"), false));
    // All of these are tried with directions allowed, so each is refused for its own form: an
    // empty item beside a stray comma, an unknown or second direction, or two blanks where exactly
    // one may stand.
    for (const char* bad : {"", "DIM1,", ",DIM1", "DIM1 DOWN", "DIM1 ASC DESC", "DIM1; DELETE",
                            "(SELECT 1)", "DIM1  ASC"}) {
        EXPECT_FALSE(AdditionalDB::IsPlainNameList(QString::fromUtf8(bad), true)) << bad;
    }
}

} // namespace
