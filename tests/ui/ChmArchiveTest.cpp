// Tests of ChmArchive: the help file the build compiles (title, default
// topic, table of contents, pages and pictures), the sitemap reading with its
// nesting and entities, the encodings of pages, and files that are no CHM.
#include "ui/ChmArchive.h"

#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

// The build must define the macro as a string literal, because QStringLiteral accepts nothing
// else.
const QString kHelpFile = QStringLiteral(STELVARN_HELP_FILE);

// Only the given level is listed, without the children, so a test checks each level of nesting
// with its own call.
QStringList names(const std::vector<ChmTopic>& topics) {
    QStringList result;
    for (const ChmTopic& t : topics) {
        result << t.Name;
    }
    return result;
}

TEST(ChmArchive, ReadsTheCompiledHelpFile) {
    ChmArchive chm(kHelpFile);
    ASSERT_TRUE(chm.IsOpen()) << kHelpFile.toStdString();
    EXPECT_EQ(chm.Title(), QStringLiteral("Stelvarn Hilfe"));
    EXPECT_EQ(chm.DefaultTopic(), QStringLiteral("/index.htm"));

    const auto& contents = chm.Contents();
    EXPECT_EQ(names(contents), (QStringList{QStringLiteral("Überblick"),
                                            QStringLiteral("Die Einstellungsdatei VOZevada.ini"),
                                            QStringLiteral("Meldungen")}));
    // A failed EXPECT above does not stop the test, so the size is asserted before the entries are
    // indexed.
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0].Local, QStringLiteral("/index.htm"));
    EXPECT_EQ(names(contents[0].Children),
              (QStringList{QStringLiteral("Die Auswahlebenen"), QStringLiteral("Biegeeinstellung"),
                           QStringLiteral("Die Befehle"), QStringLiteral("Installieren")}));
    ASSERT_EQ(contents[2].Children.size(), 3u);
    // An entry keeps the anchor after the page's path, whereas the Read calls below name the page
    // alone.
    EXPECT_EQ(contents[2].Children[1].Local, QStringLiteral("/meldungen.htm#start"));

    // Every page the contents name is in the file; paths compare without
    // regard to letter case.
    const QString page = ChmArchive::DecodeHtml(chm.Read(QStringLiteral("/meldungen.htm")));
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(page).toPlainText().contains(
        QStringLiteral("„Datenbankverbindung gescheitert“")));
    // The path has neither a leading slash nor the stored letter case and is still found. A path
    // that is not in the file gives a null array, not merely an empty one.
    EXPECT_FALSE(chm.Read(QStringLiteral("BEFEHLE.HTM")).isNull());
    EXPECT_TRUE(chm.Read(QStringLiteral("/fehlt.htm")).isNull());

    QImage picture;
    EXPECT_TRUE(picture.loadFromData(chm.Read(QStringLiteral("/bilder/fenster.png"))));
    EXPECT_TRUE(chm.Files().contains(QStringLiteral("/hilfe.css")));
}

TEST(ChmArchive, FilesThatAreNoHelpFileDoNotOpen) {
    testsupport::SeamRecorder seams;
    // The content begins with the signature of a CHM file and breaks off after 19 bytes, so the
    // signature alone must not be enough to open it.
    seams.writeFile(QStringLiteral("kaputt.chm"), QByteArray("ITSF but not really", 19));
    for (const QString& path : {QString(), seams.file(QStringLiteral("fehlt.chm")),
                                seams.file(QStringLiteral("kaputt.chm")), seams.folder()}) {
        ChmArchive chm(path);
        EXPECT_FALSE(chm.IsOpen()) << path.toStdString();
        EXPECT_TRUE(chm.Read(QStringLiteral("/index.htm")).isNull());
        EXPECT_TRUE(chm.Contents().empty());
    }
}

TEST(ChmArchive, SitemapNestingEntitiesAndPaths) {
    const QString sitemap = QStringLiteral(R"(
<OBJECT type="text/site properties"><param name="Name" value="nicht im Inhalt"></OBJECT>
<ul>
  <li><object type="text/sitemap"><param name="Name" value="Gr&ouml;&szlig;en &amp; Ma&#223;e">
      <param name="Local" value="kapitel\eins.htm"><param name="Local" value="zweiter.htm"></object>
  <ul>
    <li><OBJECT TYPE='text/sitemap'><PARAM NAME=Name VALUE=Unterseite>
        <PARAM NAME="Local" VALUE="ms-its:Stelvarn.chm::/unter.htm#teil"></OBJECT>
  </ul>
  <li><object type="text/sitemap"><param name="Name" value="Nur Überschrift"></object>
  <ul><ul>
    <li><object type="text/sitemap"><param name="Name" value="Zu tief"><param name="Local" value="/tief.htm"></object>
  </ul></ul></ul></ul>
<li><object type="text/sitemap"><param name="Name" value="Nach zu vielen Enden"><param name="Local" value="ende.htm"></object>
)");
    const auto topics = ChmArchive::ParseSitemap(sitemap);
    // The site properties object is no topic, and named and numeric entities are both resolved.
    // Before the row of closing tags three lists are open and four are closed; the surplus one is
    // ignored, so the entry after it lands on the top level.
    ASSERT_EQ(names(topics),
              (QStringList{QStringLiteral("Größen & Maße"), QStringLiteral("Nur Überschrift"),
                           QStringLiteral("Nach zu vielen Enden")}));
    // The first Local counts; backslashes become slashes.
    EXPECT_EQ(topics[0].Local, QStringLiteral("/kapitel/eins.htm"));
    ASSERT_EQ(topics[0].Children.size(), 1u);
    // The prefix up to the double colon is dropped and the anchor stays. This entry also has an
    // unquoted name and a type in single quotes, which must be read like the others.
    EXPECT_EQ(topics[0].Children[0].Local, QStringLiteral("/unter.htm#teil"));
    EXPECT_TRUE(topics[1].Local.isEmpty());
    // Two list levels opened at once: the entry lands below the last entry.
    ASSERT_EQ(topics[1].Children.size(), 1u);
    EXPECT_EQ(topics[1].Children[0].Name, QStringLiteral("Zu tief"));
    EXPECT_EQ(topics[2].Local, QStringLiteral("/ende.htm"));

    // A list item without a sitemap object gives no topic, even though it has text.
    EXPECT_TRUE(ChmArchive::ParseSitemap(QStringLiteral("<ul><li>kein Objekt</ul>")).empty());
}

// The label becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores.
struct DecodeCase {
    const char* label;
    QByteArray bytes;
    QString text;
};

class ChmDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ChmDecode, UsesTheNamedEncodingElseUtf8ElseWindows1252) {
    EXPECT_EQ(ChmArchive::DecodeHtml(GetParam().bytes), GetParam().text);
}

// The letter e after a hex escape is written as \x65, because a plain e would be read as a further
// digit of that escape. The bytes f6 df 65 are not valid UTF-8, so that page falls back to
// Windows-1252, where 80 is the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ChmDecode,
    ::testing::Values(DecodeCase{"Utf8WithoutMeta", QByteArray("<p>Gr\xc3\xb6\xc3\x9f\x65</p>"),
                                 QStringLiteral("<p>Größe</p>")},
                      DecodeCase{"Windows1252WithoutMeta", QByteArray("<p>Gr\xf6\xdf\x65 \x80</p>"),
                                 QStringLiteral("<p>Größe €</p>")},
                      DecodeCase{
                          "MetaNamesLatin1",
                          QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                     "charset=iso-8859-1\">\xe4"),
                          QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                         "charset=iso-8859-1\">ä")},
                      DecodeCase{"MetaCharsetUtf8", QByteArray("<meta charset='utf-8'>\xc3\xa4"),
                                 QStringLiteral("<meta charset='utf-8'>ä")}),
    [](const auto& info) { return std::string(info.param.label); });

/// The damaged help files of tests/ui/regression (read from the project root).
class DamagedHelpFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedHelpFile, IsDamagedAndTheProgramLives) {
    const QString path = QStringLiteral("tests/ui/regression/") + QLatin1String(GetParam());
    // Without this check a wrong working folder would show up only as the state Missing instead of
    // Damaged, which hides the real cause.
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const ChmArchive chm(path);
    EXPECT_EQ(chm.state(), ChmArchive::State::Damaged);
    EXPECT_FALSE(chm.IsOpen());
    // Damage must leave nothing half read: no file is listed and no page can be fetched.
    EXPECT_TRUE(chm.Files().isEmpty());
    EXPECT_TRUE(chm.Read(QStringLiteral("/index.htm")).isNull());
}

INSTANTIATE_TEST_SUITE_P(Regression, DamagedHelpFile,
                         ::testing::Values("hilfe-kapitel-zeigt-auf-sich.chm",
                                           "hilfe-fenstergroesse-null.chm",
                                           "hilfe-blocklaenge-eins.chm"),
                         [](const auto& info) {
                             // GoogleTest does not allow dots or hyphens in these names, so
                             // "hilfe-blocklaenge-eins.chm" becomes "hilfeblocklaengeeins".
                             QString name = QString::fromLatin1(info.param).section('.', 0, 0);
                             return name.remove('-').toStdString();
                         });

TEST(ChmArchive, AMissingFileIsMissingNotDamaged) {
    testsupport::SeamRecorder seams;
    EXPECT_EQ(ChmArchive(seams.file(QStringLiteral("fehlt.chm"))).state(),
              ChmArchive::State::Missing);
    // A folder exists but is no file, and it counts as missing rather than damaged.
    EXPECT_EQ(ChmArchive(seams.folder()).state(), ChmArchive::State::Missing);
}

TEST(ChmArchive, AnAnswerOutOfFormHoldsNothing) {
    ChmArchive chm(QString{});
    // The answer holds F, the path's length 6 in four bytes, the path, the content's length 2 in
    // eight bytes, and the content; Z ends it. Lengths have the low byte first. The array sizes 4
    // and 8 are given because the literals contain zero bytes, at which QByteArray would otherwise
    // stop.
    const QByteArray good = QByteArray("F") + QByteArray("\x06\0\0\0", 4) + "/a.htm" +
                            QByteArray("\x02\0\0\0\0\0\0\0", 8) + "ok";
    EXPECT_TRUE(chm.TakeAnswer(good + "Z"));
    EXPECT_EQ(chm.Read(QStringLiteral("/A.HTM")), QByteArray("ok"));
    // In turn: no Z at the end, a byte after the Z, content one byte short so that the Z is taken
    // as its second byte, a lone N, and a path length of 2147483647 with nothing behind it.
    for (const QByteArray& bad : {good, good + "Z" + "x", good.left(good.size() - 1) + "Z",
                                  QByteArray("N"), QByteArray("F\xff\xff\xff\x7f")}) {
        EXPECT_FALSE(chm.TakeAnswer(bad)) << bad.toHex().constData();
        // The good answer before the loop had stored a page, so a refused answer must also discard
        // what an earlier one brought.
        EXPECT_TRUE(chm.Files().isEmpty());
    }
}

} // namespace
