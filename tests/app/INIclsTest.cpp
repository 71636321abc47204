// The settings file: the Windows private-profile results, files written on
// Windows and on Linux, and that a save never loses the rest of the file.
#include "app/INIcls.h"
#include "app/modMain.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A settings file as Windows writes it: Windows-1252 ("Blechstärke" with the
// byte 0xE4), CR LF line ends, a comment, blanks around "=".
const QByteArray kWindowsFile = QByteArrayLiteral("[Global]\r\n"
                                                  "MDB=C:\\Kataloge\\Blechst\xE4rke.mdb\r\n"
                                                  "Info = EINSTELLUNGEN\r\n"
                                                  "; Kommentar\r\n"
                                                  "Log=\"True\"\r\n"
                                                  "\r\n"
                                                  "[Stelvarn]\r\n"
                                                  "120\r\n"
                                                  "80\r\n"
                                                  "5000\r\n"
                                                  "6000\r\n"
                                                  "\r\n"
                                                  "[Andere]\r\n"
                                                  "Schl\xFC"
                                                  "ssel=Wert\r\n");

class INIclsTest : public ::testing::Test {
protected:
    testsupport::SeamRecorder seams;
    INIcls ini;
    // Built from seams, so seams must stay declared above it: members are initialised in
    // declaration order. The file itself does not exist until a test writes it.
    QString path = seams.file(QStringLiteral("VOZevada.ini"));
};

// Section and key names match without regard to case, umlauts included: SCHLÜSSEL finds the key
// stored with the byte 0xFC. Blanks around "=" and the quotes around True are not part of the
// value.
TEST_F(INIclsTest, ReadsAWindowsFile) {
    seams.writeFile(QStringLiteral("VOZevada.ini"), kWindowsFile);
    EXPECT_EQ(ini.GetVal(path, "global", "mdb"), QStringLiteral("C:\\Kataloge\\Blechstärke.mdb"));
    EXPECT_EQ(ini.GetVal(path, "GLOBAL", "Info"), QStringLiteral("EINSTELLUNGEN"));
    EXPECT_EQ(ini.GetVal(path, "Global", "Log"), QStringLiteral("True"));
    EXPECT_EQ(ini.GetVal(path, "Andere", "SCHLÜSSEL"), QStringLiteral("Wert"));
    // A section comes back as its lines, each ended by a NUL: 4 + 3 + 5 + 5 = 17 characters, with
    // the empty line before [Andere] left out. The length is passed because the conversion would
    // otherwise stop at the first NUL. The literal is split because "\0" followed directly by 5000
    // would be read as the octal escape \050.
    EXPECT_EQ(ini.GetSection(path, "stelvarn"), QString::fromUtf8("120\0"
                                                                  "80\0"
                                                                  "5000\0"
                                                                  "6000\0",
                                                                  17));
}

TEST_F(INIclsTest, MissingFileSectionOrKeyReadsEmpty) {
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), QString());
    EXPECT_EQ(ini.GetSection(path, "Global"), QString());
    EXPECT_EQ(ini.GetArr(path, "Global").Count(), 0);
    seams.writeFile(QStringLiteral("VOZevada.ini"), kWindowsFile);
    EXPECT_EQ(ini.GetVal(path, "Fehlt", "MDB"), QString());
    EXPECT_EQ(ini.GetVal(path, "Global", "Fehlt"), QString());
    EXPECT_EQ(ini.GetSection(path, "Fehlt"), QString());
    // Deleting what is not there must leave the file as it is, down to the byte; the comparison
    // below covers both calls.
    ini.DelSection(path, "Fehlt");
    ini.DelKey(path, "Global", "Fehlt");
    EXPECT_EQ(seams.readFile("VOZevada.ini"), kWindowsFile);
}

// The cut keeps the front of the value: of 300 characters the first 254 come back and 46 are
// dropped, with no sign of it to the caller.
TEST_F(INIclsTest, ValuesAreCutAt254Characters) {
    const QString longValue(300, QLatin1Char('x'));
    seams.writeFile("VOZevada.ini", "[Global]\nMDB=" + longValue.toLatin1() + "\n");
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), longValue.left(254));
}

TEST_F(INIclsTest, SaveKeepsEveryOtherLineByteForByte) {
    seams.writeFile("VOZevada.ini", kWindowsFile);
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = path;
    // The arguments are left, top, right and bottom, but the file holds left, top, width and
    // height: 396 - (-4) = 400 and 296 - (-4) = 300. The second, equal save shows that the section
    // is replaced and not added again.
    modMain::SaveWindowRect(-4, -4, 396, 296);
    modMain::SaveWindowRect(-4, -4, 396, 296);

    const QByteArray saved = seams.readFile("VOZevada.ini");
    const QByteArray global = kWindowsFile.left(kWindowsFile.indexOf("[Stelvarn]"));
    const QByteArray other = kWindowsFile.mid(kWindowsFile.indexOf("[Andere]"));
    EXPECT_TRUE(saved.startsWith(global)) << saved.constData();
    EXPECT_TRUE(saved.contains(other)) << saved.constData();
    EXPECT_EQ(saved.count("[Stelvarn]"), 1);
    EXPECT_TRUE(saved.contains("[Stelvarn]\r\n-4\r\n-4\r\n400\r\n300\r\n"));
    // An empty line in a CR LF file has a CR between its two LF bytes, so two adjacent LF bytes
    // can only come from an empty line written with LF alone.
    EXPECT_FALSE(saved.contains("\n\n")) << "only CR LF line ends";
    EXPECT_EQ(modMain::LoadWindowRect(), (WindowRect{-4, -4, 400, 300}));
}

TEST_F(INIclsTest, WritesKeepTheEncodingOfTheFile) {
    seams.writeFile("VOZevada.ini", kWindowsFile);
    ini.SetVal(path, "Andere", "Größe", "Maß");
    // The new entry takes the file's Windows-1252 bytes: ö is F6 and ß is DF. The literal is split
    // after \xDF because the following "e" would be read as one more hex digit.
    EXPECT_TRUE(seams.readFile("VOZevada.ini")
                    .contains("Gr\xF6\xDF"
                              "e=Ma\xDF\r\n"));

    const QString linux = seams.file("linux.ini");
    seams.writeFile("linux.ini", "[Global]\nMDB=/daten/Blechstärke.mdb\n");
    ini.SetVal(linux, "Global", "Info", "Einstellungen");
    ini.SetVal(linux, "Neu", "Größe", "Maß");
    // A UTF-8 file with LF line ends keeps both. A new key goes to the end of its section, and a
    // new section is set off from the text before it by an empty line.
    EXPECT_EQ(seams.readFile("linux.ini"),
              QByteArray("[Global]\nMDB=/daten/Blechstärke.mdb\nInfo=Einstellungen\n\n"
                         "[Neu]\nGröße=Maß\n"));
    EXPECT_EQ(ini.GetVal(linux, "global", "MDB"), QStringLiteral("/daten/Blechstärke.mdb"));
}

TEST_F(INIclsTest, SetValCreatesAndReplacesDelKeyRemoves) {
    ini.SetVal(path, "Global", "MDB", "a.mdb");
    // Another spelling of the same section and key must replace a.mdb instead of adding a second
    // entry. The call before it had to create file, section and key.
    ini.SetVal(path, "GLOBAL", "mdb", "b.mdb");
    ini.SetVal(path, "Global", "Info", "T");
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), QStringLiteral("b.mdb"));
    ini.DelKey(path, "Global", "MDB");
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), QString());
    EXPECT_EQ(ini.GetVal(path, "Global", "Info"), QStringLiteral("T"));
    ini.DelSection(path, "global");
    EXPECT_EQ(ini.GetSection(path, "Global"), QString());
}

TEST_F(INIclsTest, SetArrReplacesTheSectionAndGetArrCountsFromOne) {
    seams.writeFile("VOZevada.ini", kWindowsFile);
    // SetArr takes the form that GetSection returns, each line ended by a NUL, so two lines make 4
    // characters. The literal is split because "\02" would be a single octal escape.
    ini.SetArr(path, "Stelvarn",
               QString::fromUtf8("1\0"
                                 "2\0",
                                 4));
    const OneBasedList<QString> lines = ini.GetArr(path, "Stelvarn");
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines(1), QStringLiteral("1"));
    EXPECT_EQ(lines(2), QStringLiteral("2"));
    // The four old lines are gone, while the empty line that separates the section from [Andere]
    // stays.
    EXPECT_TRUE(seams.readFile("VOZevada.ini").contains("[Stelvarn]\r\n1\r\n2\r\n\r\n[Andere]"));
}

TEST_F(INIclsTest, AFileThatCannotBeReadIsNeverWritten) {
    seams.writeFile("VOZevada.ini", kWindowsFile);
    modMain::AppPath = seams.folder() + "/";
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = path;
    // The file can now be opened for writing but not for reading. A save that took the failed read
    // for an empty file could therefore still overwrite everything.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner)); // chmod 200
    // The results start as true so that a false below can only come from the calls.
    bool saved = true;
    bool set = true;
    bool removed = true;
    {
        // Root passes file permission checks, so mode 200 alone would not make the read fail
        // there. The braces limit the scope object to the three calls.
        testsupport::PermissionChecksScope asAnOrdinaryUser;
        saved = modMain::SaveWindowRect(10, 20, 110, 220);
        set = ini.SetVal(path, "Global", "Log", "True");
        removed = ini.DelSection(path, "Fehlt");
    }
    // Read access must be back before the content can be compared.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(set);
    EXPECT_FALSE(removed) << "nothing is known of a file that cannot be read";
    EXPECT_EQ(seams.readFile("VOZevada.ini"), kWindowsFile);
}

// SetVal creates a missing file, but a rectangle save must not: a file holding only the window
// section would lack the MDB and Info entries that start-up needs.
TEST_F(INIclsTest, ADeletedFileIsNotCreatedAgainWithTheWindowSectionAlone) {
    modMain::AppPath = seams.folder() + "/";
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = path;
    EXPECT_FALSE(modMain::SaveWindowRect(10, 20, 110, 220));
    EXPECT_FALSE(QFile::exists(path));
}

/// A bad file kept in tests/app/regression (read from the project root).
QByteArray regressionFile(const char* name) {
    QFile file(QStringLiteral("tests/app/regression/") + QLatin1String(name));
    // An ASSERT_ macro compiles only in functions that return void. After a failed open the test
    // therefore goes on with an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

/// The window rectangle saved through modMain into `file` of `seams`.
void saveRect(testsupport::SeamRecorder& seams, const QString& name, int32_t left, int32_t top,
              int32_t right, int32_t bottom) {
    // The globals stay set after the return, so a later LoadWindowRect reads the same file. The
    // result of the save is dropped here; callers judge by the file's content.
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = seams.file(name);
    modMain::SaveWindowRect(left, top, right, bottom);
}

// The section keeps its place between its neighbours, and the empty line after it survives. Right
// and bottom become sizes: 110 - 10 = 100 and 220 - 20 = 200.
TEST_F(INIclsTest, RectangleSaveReplacesTheSectionInPlace) {
    const QByteArray before = "[Global]\nMDB=a.mdb\n\n[Stelvarn]\n1\n2\n3\n4\n\n[Andere]\nA=1\n";
    seams.writeFile("VOZevada.ini", before);
    saveRect(seams, "VOZevada.ini", 10, 20, 110, 220);
    EXPECT_EQ(seams.readFile("VOZevada.ini"),
              QByteArray("[Global]\nMDB=a.mdb\n\n[Stelvarn]\n10\n20\n100\n200\n\n[Andere]\nA=1\n"));
}

TEST_F(INIclsTest, EachLineIsDecodedOnItsOwn) {
    // One Windows-1252 byte in a comment leaves the UTF-8 path as it is.
    seams.writeFile("VOZevada.ini", "[Global]\n; Gr\xF6\xDF"
                                    "e\nMDB=/daten/Blechstärke.mdb\n");
    // Had the one odd byte switched the whole file to Windows-1252, the two UTF-8 bytes of ä would
    // come back as two characters.
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), QStringLiteral("/daten/Blechstärke.mdb"));
    // A byte-order mark counts only at the start of the file.
    seams.writeFile("VOZevada.ini", "\xEF\xBB\xBF[Global]\nA=1\n\xEF\xBB\xBF[Neu]\nB=2\n");
    EXPECT_EQ(ini.GetVal(path, "Global", "A"), QStringLiteral("1"));
    // The mark before [Neu] makes that line ordinary text, so no new section starts, B still
    // belongs to Global and Neu does not exist.
    EXPECT_EQ(ini.GetVal(path, "Global", "B"), QStringLiteral("2"));
    EXPECT_EQ(ini.GetSection(path, "Neu"), QString());
}

TEST_F(INIclsTest, RectangleSaveKeepsGlobalWhenAMidFileMarkLooksLikeAHeader) {
    // The byte-order mark before the first "[Stelvarn]" makes that line no
    // header, so Info and Log belong to Global; the comment of the real window
    // section is the file's only Windows-1252 text.
    const QByteArray before = regressionFile("ini-savewindowrect-loescht-global.ini");
    seams.writeFile("VOZevada.ini", before);
    saveRect(seams, "VOZevada.ini", -4, -4, 396, 296);
    const QByteArray after = seams.readFile("VOZevada.ini");
    // The last match is the real header; the first one follows the mark. Taking the first would
    // expect Info and Log to be deleted.
    const qsizetype header = before.lastIndexOf("[Stelvarn]");
    EXPECT_EQ(after, before.left(header) + "[Stelvarn]\n-4\n-4\n400\n300\n");
    EXPECT_EQ(ini.GetVal(path, "Global", "Info"), QStringLiteral("EINSTELLUNGEN"));
    EXPECT_EQ(ini.GetVal(path, "Global", "Log"), QStringLiteral("True"));
    EXPECT_EQ(modMain::LoadWindowRect(), (WindowRect{-4, -4, 400, 300}));
}

TEST_F(INIclsTest, RectangleSaveChangesOnlyItsSectionOfAFuzzedFile) {
    const QByteArray before = regressionFile("ini-fuzz-encoding-switch.bin");
    seams.writeFile("VOZevada.ini", before);
    saveRect(seams, "VOZevada.ini", 1, 2, 4, 6);
    const qsizetype header = before.indexOf("[stelvarn]");
    // The header keeps its own lower-case spelling, because the section is found without regard to
    // case and only its lines are replaced. The sizes are 4 - 1 = 3 and 6 - 2 = 4.
    EXPECT_EQ(seams.readFile("VOZevada.ini"), before.left(header) + "[stelvarn]\n1\n2\n3\n4\n");
    // Inside a line a byte-order mark is an ordinary character of the value, and so is the text
    // [Global], which does not open a section there.
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"), QStringLiteral("..\uFEFF") +
                                                     QString(51, QLatin1Char('V')) +
                                                     QStringLiteral("[Global]"));
}

/// The UTF-16 file of the regression folder (little endian) as big endian.
QByteArray swapBytes(QByteArray bytes) {
    // Works on its own copy, since the array is passed by value. The bound i + 1 leaves a last odd
    // byte in place: of three bytes only the first two change places.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

// The parameter is true for big endian and false for little endian.
class Utf16File : public ::testing::TestWithParam<bool> {};

TEST_P(Utf16File, IsReadAndStaysUtf16) {
    const bool bigEndian = GetParam();
    const auto utf16 = [bigEndian](const QString& text) {
        // QString hands out its UTF-16 units in the byte order of the machine, two bytes each. On
        // a little-endian machine they match the regression file as they are and need the swap
        // only for big endian.
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bigEndian ? swapBytes(bytes) : bytes;
    };
    QByteArray before = regressionFile("VOZevada-utf16.ini");
    if (bigEndian) {
        before = swapBytes(before);
    }
    testsupport::SeamRecorder seams;
    seams.writeFile("VOZevada.ini", before);
    INIcls ini;
    const QString path = seams.file("VOZevada.ini");
    EXPECT_EQ(ini.GetVal(path, "Global", "MDB"),
              QStringLiteral("/tmp/ag-rel/t3/data/Blechstärke.mdb"));
    EXPECT_EQ(ini.GetVal(path, "global", "INFO"), QStringLiteral("EINSTELLUNGEN"));

    saveRect(seams, "VOZevada.ini", 5, 6, 105, 206);
    // The file has no window section yet, so one is appended in the file's own byte order, with no
    // second byte-order mark, and the bytes before it stay untouched.
    EXPECT_EQ(seams.readFile("VOZevada.ini"),
              before + utf16(QStringLiteral("\r\n[Stelvarn]\r\n5\r\n6\r\n100\r\n200\r\n")));
    EXPECT_EQ(modMain::LoadWindowRect(), (WindowRect{5, 6, 100, 200}));
    ini.SetVal(path, "Global", "Größe", "Maß");
    EXPECT_TRUE(
        seams.readFile("VOZevada.ini").contains(utf16(QStringLiteral("\r\nGröße=Maß\r\n"))));
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, Utf16File, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "BigEndian" : "LittleEndian");
});

// The section text is put behind a small [Global] section; an empty text means that there is no
// window section at all.
struct RectCase {
    const char* name;
    QByteArray section;
    WindowRect expected;
};

class LoadWindowRectTest : public ::testing::TestWithParam<RectCase> {};

// The rectangle is read whole or not at all: one missing or unusable line gives a default
// WindowRect, even when the other lines are good numbers.
TEST_P(LoadWindowRectTest, ReadsFourIntegersOrZero) {
    testsupport::SeamRecorder seams;
    seams.writeFile("VOZevada.ini", "[Global]\nMDB=x\n" + GetParam().section);
    modMain::IniFile = std::make_shared<INIcls>();
    modMain::IniPath = seams.file("VOZevada.ini");
    EXPECT_EQ(modMain::LoadWindowRect(), GetParam().expected);
}

// The last row ends in 2147483648, one more than the largest signed 32-bit number, and must be
// refused instead of wrapping to a negative value.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadWindowRectTest,
    ::testing::Values(RectCase{"Saved", "[Stelvarn]\n120\n80\n5000\n6000\n", {120, 80, 5000, 6000}},
                      RectCase{"Negative", "[stelvarn]\n-4\n-4\n400\n300\n", {-4, -4, 400, 300}},
                      RectCase{"Missing", "", {}}, RectCase{"Empty", "[Stelvarn]\n", {}},
                      RectCase{"ThreeLines", "[Stelvarn]\n1\n2\n3\n", {}},
                      RectCase{"NotANumber", "[Stelvarn]\n1\nzwei\n3\n4\n", {}},
                      RectCase{"BeyondLong", "[Stelvarn]\n1\n2\n3\n2147483648\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
