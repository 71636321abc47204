// Translation of the Jet dialect into SQLite's.
#include "catalogue/engine/JetSql.h"

#include "app/Variant.h"

#include <QHash>

#include <gtest/gtest.h>

using engine::JetSql::ToSqlite;

namespace {

QString lookup(const QString& name) {
    static const QHash<QString, QString> stored = {
        {QStringLiteral("schlüssel"), QStringLiteral("SCHLÜSSEL")},
        {QStringLiteral("blechstärke"), QStringLiteral("Blechstärke")},
        {QStringLiteral("umsätze"), QStringLiteral("Umsätze")},
        {QStringLiteral("stelvarn"), QStringLiteral("STELVARN")},
        {QStringLiteral("default"), QStringLiteral("Default")},
    };
    return stored.value(name.toCaseFolded());
}

struct TranslateCase {
    const char* name;
    const char* jet;
    const char* sqlite;
    bool distinctWithoutOrder;
};

class JetSqlTranslate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(JetSqlTranslate, Translates) {
    const TranslateCase& c = GetParam();
    const auto t = ToSqlite(QString::fromUtf8(c.jet), lookup);
    EXPECT_EQ(t.sql, QString::fromUtf8(c.sqlite));
    EXPECT_EQ(t.distinctWithoutOrder, c.distinctWithoutOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JetSqlTranslate,
    ::testing::Values(
        TranslateCase{"StoredSpellingMatches", "SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'x'",
                      "SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'x'", false},
        TranslateCase{"UmlautNameInOtherCase",
                      "SELECT * FROM STELVARN WHERE Schlüssel = 'Schlüssel'",
                      "SELECT * FROM STELVARN WHERE \"SCHLÜSSEL\" = 'Schlüssel'", false},
        TranslateCase{"BracketedName", "SELECT [BLECHSTÄRKE], [Default] FROM [umsätze]",
                      "SELECT \"Blechstärke\", \"Default\" FROM \"Umsätze\"", false},
        TranslateCase{"UnknownBracketedNameStays", "SELECT [Breite [mm]] FROM t",
                      "SELECT [Breite [mm]] FROM t", false},
        TranslateCase{"TrueFalse", "SELECT * FROM t WHERE a = TRUE OR b = false",
                      "SELECT * FROM t WHERE a = -1 OR b = 0", false},
        TranslateCase{"LiteralsUntouched", "SELECT 'TRUE', 'Schlüssel' FROM t",
                      "SELECT 'TRUE', 'Schlüssel' FROM t", false},
        TranslateCase{"QuotedLiteralWithQuotes", "SELECT * FROM t WHERE a = 'it''s TRUE'",
                      "SELECT * FROM t WHERE a = 'it''s TRUE'", false},
        TranslateCase{"DoubleQuotedText", "SELECT * FROM t WHERE a = \"O'Neil\"",
                      "SELECT * FROM t WHERE a = 'O''Neil'", false},
        TranslateCase{"DoubleQuotedName", "SELECT \"schlüssel\" FROM t",
                      "SELECT \"SCHLÜSSEL\" FROM t", false},
        TranslateCase{"DateLiteral", "SELECT * FROM t WHERE d > #2021-03-15#",
                      "SELECT * FROM t WHERE d > 44270", false},
        TranslateCase{"CommentsUntouched", "-- Schlüssel TRUE\nSELECT 1 /* TRUE */",
                      "-- Schlüssel TRUE\nSELECT 1 /* TRUE */", false},
        TranslateCase{"Distinct", "SELECT DISTINCT T1 FROM Stelvarn WHERE (STATUS = 'L')",
                      "SELECT DISTINCT T1 FROM Stelvarn WHERE (STATUS = 'L')", true},
        TranslateCase{"DistinctOrdered", "select distinct T1 from t order by T1",
                      "select distinct T1 from t order by T1", false},
        TranslateCase{"DistinctInnerOrder", "SELECT DISTINCT a FROM (SELECT a FROM t ORDER BY a)",
                      "SELECT DISTINCT a FROM (SELECT a FROM t ORDER BY a)", true},
        TranslateCase{"NotDistinct", "SELECT a FROM t WHERE b = 'DISTINCT'",
                      "SELECT a FROM t WHERE b = 'DISTINCT'", false},
        TranslateCase{"Top", "SELECT TOP 3 * FROM t ORDER BY a",
                      "SELECT * FROM t ORDER BY a LIMIT 3", false},
        TranslateCase{"TopBeforeSemicolonAndComment", "select top 2 a from t; -- zwei",
                      "select a from t LIMIT 2; -- zwei", false},
        TranslateCase{
            "TopInSubquery", "SELECT a FROM t WHERE b IN (SELECT TOP 1 b FROM u ORDER BY c DESC)",
            "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY c DESC LIMIT 1)", false},
        TranslateCase{"TopDistinctOrdered", "SELECT DISTINCT TOP 5 T1 FROM t ORDER BY T1",
                      "SELECT DISTINCT T1 FROM t ORDER BY T1 LIMIT 5", false},
        TranslateCase{"TopAsColumnName", "SELECT Top FROM t", "SELECT Top FROM t", false},
        TranslateCase{"TopPercentStays", "SELECT TOP 10 PERCENT a FROM t",
                      "SELECT TOP 10 PERCENT a FROM t", false}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return info.param.name; });

// On a SELECT DISTINCT without ORDER BY the TOP is left to the caller, who
// takes the first rows after sorting them as Jet does.
TEST(JetSqlTop, DistinctWithoutOrderLeavesTheLimitToTheCaller) {
    const auto t = ToSqlite(QStringLiteral("SELECT DISTINCT TOP 2 T1 FROM t"), lookup);
    EXPECT_EQ(t.sql, QStringLiteral("SELECT DISTINCT T1 FROM t"));
    EXPECT_TRUE(t.distinctWithoutOrder);
    ASSERT_TRUE(t.top.has_value());
    EXPECT_EQ(*t.top, 2);
    EXPECT_FALSE(ToSqlite(QStringLiteral("SELECT TOP 2 T1 FROM t"), lookup).top.has_value());
}

struct DateCase {
    const char* name;
    const char* text;
    bool valid;
    QDateTime expected;
};

class JetSqlDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(JetSqlDate, ParsesJetDateLiterals) {
    const DateCase& c = GetParam();
    double serial = -1;
    ASSERT_EQ(engine::JetSql::ParseDateLiteral(QString::fromUtf8(c.text), serial), c.valid);
    if (c.valid) {
        EXPECT_EQ(SerialToDate(serial), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JetSqlDate,
    ::testing::Values(
        DateCase{"Iso", "2021-03-15", true, QDateTime(QDate(2021, 3, 15), QTime(0, 0))},
        DateCase{"IsoTime", "2021-03-15 10:30:05", true,
                 QDateTime(QDate(2021, 3, 15), QTime(10, 30, 5))},
        DateCase{"UsOrder", "3/15/2021", true, QDateTime(QDate(2021, 3, 15), QTime(0, 0))},
        DateCase{"Year9999", "9999-12-31", true, QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        DateCase{"NoDay", "2021-02-30", false, {}}, DateCase{"NoDate", "abc", false, {}}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

} // namespace
