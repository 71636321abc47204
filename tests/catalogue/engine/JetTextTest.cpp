// Jet's text comparison and LIKE as the engine installs them.
#include "catalogue/engine/JetText.h"

#include <gtest/gtest.h>

using engine::JetText::Compare;
using engine::JetText::Like;

namespace {

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    int sign;
};

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

class JetTextCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(JetTextCompare, OrdersAndEqualsAsJet) {
    const CompareCase& c = GetParam();
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    EXPECT_EQ(sign(Compare(a, b)), c.sign);
    // The order is antisymmetric, on QString and on UTF-8 alike.
    EXPECT_EQ(sign(Compare(b, a)), -c.sign);
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    EXPECT_EQ(sign(Compare(std::string_view(ua.constData(), ua.size()),
                           std::string_view(ub.constData(), ub.size()))),
              c.sign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JetTextCompare,
    ::testing::Values(CompareCase{"AsciiCase", "Stelvarn", "STELVARN", 0},
                      CompareCase{"UmlautCase", "Blechstärke", "BLECHSTÄRKE", 0},
                      CompareCase{"UmlautKey", "träger", "TRÄGER", 0},
                      CompareCase{"Different", "abc", "ABD", -1},
                      CompareCase{"Prefix", "ab", "abc", -1}, CompareCase{"Empty", "", "a", -1},
                      CompareCase{"UmlautAfterBase", "a", "ä", -1},
                      CompareCase{"UmlautBeforeNextLetter", "ä", "b", -1},
                      CompareCase{"UmlautBesideBaseInWords", "geölt", "geschliffen", -1},
                      CompareCase{"UmlautTieBreak", "Apfel", "Äpfel", -1},
                      CompareCase{"SharpSNotEqualSs", "Straße", "STRASSE", 1},
                      CompareCase{"SharpSSortsAsSs", "Straße", "Strasze", -1},
                      CompareCase{"DigitsFirst", "2B", "blank", -1},
                      CompareCase{"MixedAsciiThenUmlaut", "Xa", "xä", -1},
                      // Texts longer than eight bytes: equal runs are skipped
                      // a word at a time, what follows is compared as ever.
                      CompareCase{"LongCaseOnly", "DIN EN 10210-2", "din en 10210-2", 0},
                      CompareCase{"LongCaseInFirstWord", "din EN 10210", "DIN EN 10211", -1},
                      CompareCase{"LongDiffersAfterWord", "DIN EN 10219", "DIN EN 10210", 1},
                      CompareCase{"LongPrefix", "Reihe 10 A", "Reihe 10", 1},
                      CompareCase{"LongThenUmlautCase", "Werkstoffär", "WERKSTOFFÄR", 0},
                      CompareCase{"LongThenUmlautTieBreak", "Werkstoffa1", "Werkstoffä1", -1},
                      CompareCase{"LongUmlautBeforeLaterDigit", "Werkstoffä1", "Werkstoffa2", -1},
                      CompareCase{"LongUmlautWordEqual", "Größenreihe größer", "Größenreihe größer",
                                  0},
                      CompareCase{"LongUmlautInWord", "Stahlträger", "Stahltrager", 1}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

TEST(JetTextCompare, InvalidUtf8ComparesConsistently) {
    const std::string bad("a\xff", 2);
    const std::string good("a\xc3\xa4", 3); // "aä"
    EXPECT_EQ(Compare(bad, bad), 0);
    EXPECT_EQ(sign(Compare(bad, good)), -sign(Compare(good, bad)));
    EXPECT_NE(Compare(bad, good), 0);
}

struct LikeCase {
    const char* name;
    const char* pattern;
    const char* text;
    bool matches;
};

class JetTextLike : public ::testing::TestWithParam<LikeCase> {};

TEST_P(JetTextLike, MatchesAsJet) {
    const LikeCase& c = GetParam();
    EXPECT_EQ(Like(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JetTextLike,
    ::testing::Values(
        LikeCase{"PlainIsComparison", "Abmass", "abmass", true},
        LikeCase{"PlainUmlaut", "Blechstärke", "BLECHSTÄRKE", true},
        LikeCase{"PlainLonger", "Abmass", "Abmasse", false},
        LikeCase{"PlainShorter", "Abmasse", "Abmass", false},
        LikeCase{"StarRun", "Abm*", "ABMASS", true},
        LikeCase{"PercentRun", "%mass", "Abmass", true},
        LikeCase{"RunInMiddle", "A*s*s", "Abmass", true},
        LikeCase{"RunNeedsRest", "A*x", "Abmass", false},
        LikeCase{"QuestionOne", "A?mass", "Abmass", true},
        LikeCase{"UnderscoreOne", "A_mass", "Abmass", true},
        LikeCase{"OneNeedsOne", "Abmass_", "Abmass", false},
        LikeCase{"HashDigit", "R#", "R5", true}, LikeCase{"HashNotLetter", "R#", "Rx", false},
        LikeCase{"SetRange", "[a-c]x", "Bx", true}, LikeCase{"SetList", "[xyz]1", "Y1", true},
        LikeCase{"SetNegated", "[!a-c]x", "bx", false},
        LikeCase{"SetNegatedOther", "[!a-c]x", "dx", true},
        LikeCase{"LiteralStar", "[*]", "*", true}, LikeCase{"LiteralStarOnly", "[*]", "a", false},
        LikeCase{"LiteralPercent", "100[%]", "100%", true},
        LikeCase{"UnclosedBracket", "[ab", "[ab", true}, LikeCase{"EmptyBoth", "", "", true},
        LikeCase{"StarEmpty", "*", "", true}),
    [](const ::testing::TestParamInfo<LikeCase>& info) { return info.param.name; });

TEST(JetTextLike, EscapeMakesWildcardLiteral) {
    EXPECT_TRUE(Like(QStringLiteral("10!%"), QStringLiteral("10%"), U'!'));
    EXPECT_FALSE(Like(QStringLiteral("10!%"), QStringLiteral("100"), U'!'));
}

} // namespace
