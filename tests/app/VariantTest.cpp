// Conversions of Variant that the rest of the program relies on.
#include "app/Variant.h"
#include "app/Errors.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::LocaleScope;

// One row of the text table. The name becomes the suffix of the generated test's name, so it must
// be unique within the table and hold only letters, digits and underscores. The expected text is
// read as UTF-8.
struct TextCase {
    const char* name;
    const char* locale;
    Variant value;
    const char* expected;
};

class VariantToText : public ::testing::TestWithParam<TextCase> {};

// The locale is set before the conversion and stays in force until the comparison is done, because
// toText takes its decimal separator and date format from it.
TEST_P(VariantToText, FollowsLocaleAndDigits) {
    LocaleScope locale(QString::fromLatin1(GetParam().locale));
    EXPECT_EQ(GetParam().value.toText(), QString::fromUtf8(GetParam().expected));
}

// Numbers keep at most fifteen significant digits: 0.1 + 0.2 is stored as roughly
// 0.30000000000000004 and comes out as 0.3, while 1e16 needs seventeen digits and switches to an
// exponent of at least two digits. Negative zero loses its sign, True and False stay English under
// a German locale, and a date at midnight is written without its time.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantToText,
    ::testing::Values(TextCase{"GermanComma", "de_DE", Variant(12.5), "12,5"},
                      TextCase{"EnglishPoint", "en_US", Variant(12.5), "12.5"},
                      TextCase{"NoGroupSeparator", "de_DE", Variant(1234567.25), "1234567,25"},
                      TextCase{"FifteenDigits", "en_US", Variant(0.1 + 0.2), "0.3"},
                      TextCase{"WholeDouble", "de_DE", Variant(30.0), "30"},
                      TextCase{"LargeIsExponent", "en_US", Variant(1e16), "1E+16"},
                      TextCase{"SmallIsExponent", "de_DE", Variant(0.00001), "1E-05"},
                      TextCase{"SmallExponentWithFraction", "de_DE", Variant(1.5e-7), "1,5E-07"},
                      TextCase{"NegativeZero", "en_US", Variant(-0.0), "0"},
                      TextCase{"True", "de_DE", Variant(true), "True"},
                      TextCase{"False", "de_DE", Variant(false), "False"},
                      TextCase{"Integer", "de_DE", Variant(int16_t(-7)), "-7"},
                      TextCase{"Long", "de_DE", Variant(int32_t(2147483647)), "2147483647"},
                      TextCase{"Empty", "de_DE", Variant(), ""},
                      TextCase{"GermanDate", "de_DE",
                               Variant(QDateTime(QDate(2026, 3, 7), QTime(0, 0))), "07.03.2026"},
                      TextCase{"GermanDateTime", "de_DE",
                               Variant(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9))),
                               "07.03.2026 14:05:09"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* name;
    Variant value;
    int32_t expected;
};

class VariantToLong : public ::testing::TestWithParam<IntCase> {};

// A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Anything past the tie, such as
// 2.500001, rounds to the nearest number as usual.
TEST_P(VariantToLong, RoundsHalfToEven) {
    EXPECT_EQ(GetParam().value.toLong(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VariantToLong,
                         ::testing::Values(IntCase{"TwoAndHalf", Variant(2.5), 2},
                                           IntCase{"ThreeAndHalf", Variant(3.5), 4},
                                           IntCase{"MinusTwoAndHalf", Variant(-2.5), -2},
                                           IntCase{"MinusThreeAndHalf", Variant(-3.5), -4},
                                           IntCase{"JustAboveHalf", Variant(2.500001), 3},
                                           IntCase{"TrueIsMinusOne", Variant(true), -1},
                                           IntCase{"FalseIsZero", Variant(false), 0},
                                           IntCase{"EmptyIsZero", Variant(), 0},
                                           IntCase{"TextNumber", Variant("12"), 12},
                                           IntCase{"LongMax", Variant(2147483647.0), 2147483647}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other locale's separator is an error, not a group separator to skip: under de_DE "12.5"
// throws and does not become 125. Each block ends its locale before the next one begins.
TEST(VariantConversion, TextIsReadInTheUserLocale) {
    {
        LocaleScope locale(QStringLiteral("de_DE"));
        EXPECT_DOUBLE_EQ(Variant("12,5").toDouble(), 12.5);
        EXPECT_THROW(Variant("12.5").toDouble(), ConversionError);
        // The text is first read as 2.5 and then rounded half to even, hence 2 and not 3.
        EXPECT_EQ(Variant("2,5").toLong(), 2);
    }
    {
        LocaleScope locale(QStringLiteral("en_US"));
        EXPECT_DOUBLE_EQ(Variant("12.5").toDouble(), 12.5);
        EXPECT_THROW(Variant("12,5").toDouble(), ConversionError);
    }
}

TEST(VariantConversion, FailuresCarryTheirKind) {
    // Runs the call and returns the kind of the ConversionError it throws. Any other exception
    // escapes and fails the test.
    auto kindOf = [](auto&& call) {
        try {
            call();
        } catch (const ConversionError& e) {
            return e.kind();
        }
        // Reached when nothing was thrown. The comparison then fails only as long as no expected
        // kind has the value 0.
        return ConversionError::Kind(0);
    };
    EXPECT_EQ(kindOf([] { Variant(int32_t(32768)).toInteger(); }), ConversionError::Overflow);
    // The range is checked after rounding: -32768.6 becomes -32769 and overflows, while -32768.5
    // further down is a tie that rounds to -32768 and still fits.
    EXPECT_EQ(kindOf([] { Variant(-32768.6).toInteger(); }), ConversionError::Overflow);
    EXPECT_EQ(kindOf([] { Variant(2147483648.0).toLong(); }), ConversionError::Overflow);
    EXPECT_EQ(kindOf([] { Variant("abc").toDouble(); }), ConversionError::TypeMismatch);
    // Empty text is a mismatch, unlike an empty Variant, which converts to 0.
    EXPECT_EQ(kindOf([] { Variant("").toLong(); }), ConversionError::TypeMismatch);
    EXPECT_EQ(kindOf([] { Variant("vielleicht").toBool(); }), ConversionError::TypeMismatch);
    // Null is distinct from an empty Variant, whose text is "".
    EXPECT_EQ(kindOf([] { Variant::Null().toText(); }), ConversionError::InvalidUseOfNull);
    EXPECT_EQ(kindOf([] { Variant::Null().toLong(); }), ConversionError::InvalidUseOfNull);
    EXPECT_EQ(Variant(int32_t(-32768)).toInteger(), -32768);
    EXPECT_EQ(Variant(32767.4).toInteger(), 32767);
    EXPECT_EQ(Variant(-32768.5).toInteger(), -32768);
}

TEST(VariantConversion, TextToBoolean) {
    EXPECT_TRUE(Variant("TRUE").toBool());
    EXPECT_TRUE(Variant("tRuE").toBool());
    EXPECT_FALSE(Variant("false").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_TRUE(Variant("1").toBool());
    EXPECT_TRUE(Variant("-3").toBool());
    // Any non-zero number is true; rounding 0.1 to a whole number first would make it false.
    EXPECT_TRUE(Variant(0.1).toBool());
    EXPECT_FALSE(Variant().toBool());
    EXPECT_DOUBLE_EQ(Variant(true).toDouble(), -1.0);
    EXPECT_DOUBLE_EQ(Variant("true").toDouble(), -1.0);
    EXPECT_EQ(Variant("False").toLong(), 0);
}

TEST(VariantConversion, DatesConvertThroughTheDayCount) {
    const QDateTime noon(QDate(1900, 1, 1), QTime(12, 0));
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2 and noon adds half a day.
    EXPECT_DOUBLE_EQ(Variant(noon).toDouble(), 2.5);
    EXPECT_EQ(Variant(2.5).toDate(), noon);
    LocaleScope locale(QStringLiteral("de_DE"));
    EXPECT_EQ(Variant("07.03.2026").toDate(), QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    EXPECT_THROW(Variant("kein Datum").toDate(), ConversionError);
}

TEST(VariantValue, ArraysAreCopiedObjectsAreShared) {
    Variant array(std::vector<Variant>{Variant(1.0), Variant("a")});
    Variant copy = array;
    copy.array()[0] = Variant(2.0);
    EXPECT_DOUBLE_EQ(array.array()[0].toDouble(), 1.0);

    struct Thing : VariantObject {};
    auto thing = std::make_shared<Thing>();
    std::weak_ptr<Thing> watch = thing;
    {
        // The braces matter: with parentheses this line would declare a function named holder.
        Variant holder{ObjectRef(thing)};
        // Drops the test's own reference, leaving the Variant as the only owner until the block
        // ends.
        thing.reset();
        EXPECT_FALSE(watch.expired());
        EXPECT_NE(holder.objectAs<Thing>(), nullptr);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_THROW(Variant(1.0).toObject(), ConversionError);
    EXPECT_TRUE(Variant(int16_t(2)).isNumber());
    // isNumber goes by the stored type, not by whether the text could be converted.
    EXPECT_FALSE(Variant("2").isNumber());
}

} // namespace
