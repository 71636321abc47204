// FileExists and TryParseDouble as start-up and the length box use them.
#include "app/Additional.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using testsupport::LocaleScope;
using testsupport::SeamRecorder;

// An empty path or one ending in a slash is refused silently, even with the flag that asks for a
// message. A folder named without the slash is treated like a missing file and does produce one.
TEST(FileExists, FilesCountFoldersDoNot) {
    SeamRecorder seams;
    seams.writeFile(QStringLiteral("da.mdb"), "x");
    seams.writeFile(QStringLiteral(".versteckt"), "x");
    QDir(seams.folder()).mkdir(QStringLiteral("ordner"));

    EXPECT_TRUE(Additional::FileExists(seams.file("da.mdb"), true));
    // A name starting with a dot marks a hidden file on Unix-like systems; it has to count as
    // well.
    EXPECT_TRUE(Additional::FileExists(seams.file(".versteckt"), true));
    EXPECT_FALSE(Additional::FileExists(QString(), true));
    EXPECT_FALSE(Additional::FileExists(seams.folder() + QStringLiteral("/"), true));
    EXPECT_FALSE(Additional::FileExists(seams.file("ordner/"), true));
    EXPECT_TRUE(seams.messages.empty()) << "no message for an empty path or one ending in /";

    // With the flag off, a missing file gives false and no message.
    EXPECT_FALSE(Additional::FileExists(seams.file("fehlt.mdb"), false));
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_FALSE(Additional::FileExists(seams.file("ordner"), true));
    // ASSERT stops the test here if the list is empty, so messages[0] below is never read out of
    // range. The size of 1 also shows that the earlier calls added nothing.
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, QStringLiteral("Die gesuchte Datei\r\n") +
                                          seams.file("ordner") +
                                          QStringLiteral("\r\nexistiert nicht"));
    EXPECT_EQ(seams.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Einstellungen überprüfen"));
}

// One input with its locale and expected outcome; value is not looked at when ok is false.
struct ParseCase {
    const char* name;
    const char* locale;
    const char* text;
    bool ok;
    double value;
};

class TryParseDoubleTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TryParseDoubleTest, ReadsTheLocaleFormat) {
    LocaleScope locale(QString::fromLatin1(GetParam().locale));
    // No case expects -1, so a failed parse that overwrote the variable, even with 0, would be
    // noticed.
    double value = -1.0;
    EXPECT_EQ(Additional::TryParseDouble(QString::fromUtf8(GetParam().text), value), GetParam().ok);
    EXPECT_DOUBLE_EQ(value, GetParam().ok ? GetParam().value : -1.0) << "unchanged on failure";
}

// The same texts run under both locales: "1250,5" is 1250.5 in German and refused in English, and
// "1250.5" the other way round.
INSTANTIATE_TEST_SUITE_P(
    Cases, TryParseDoubleTest,
    ::testing::Values(ParseCase{"GermanComma", "de_DE", "1250,5", true, 1250.5},
                      ParseCase{"GermanPointRefused", "de_DE", "1250.5", false, 0},
                      ParseCase{"EnglishPoint", "en_US", "1250.5", true, 1250.5},
                      ParseCase{"EnglishCommaRefused", "en_US", "1250,5", false, 0},
                      ParseCase{"Blanks", "de_DE", " 300 ", true, 300},
                      ParseCase{"Negative", "de_DE", "-2,25", true, -2.25},
                      ParseCase{"Empty", "de_DE", "", false, 0},
                      ParseCase{"Text", "en_US", "abc", false, 0},
                      ParseCase{"GroupSeparatorRefused", "en_US", "1,000", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Only the space character is removed. A tab or line break at an end stays and also protects the
// spaces inside it, as in the second case.
TEST(TrimBlanks, RemovesBlanksOnlyAtBothEnds) {
    EXPECT_EQ(Additional::TrimBlanks(QStringLiteral("  Custom  ")), QStringLiteral("Custom"));
    EXPECT_EQ(Additional::TrimBlanks(QStringLiteral("\tA B \n")), QStringLiteral("\tA B \n"));
    EXPECT_EQ(Additional::TrimBlanks(QStringLiteral("   ")), QString());
}

} // namespace
