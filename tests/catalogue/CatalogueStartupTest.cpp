// Tests of InitApp with the catalogue's real start-up steps: connecting,
// the log line, the recordset, the two catalogue settings and their messages.
#include "catalogue/CatalogueStartup.h"
#include "app/Errors.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using cataloguetest::Form;

/// The catalogue's real steps as the program installs them, with `loadForm`
/// standing in for the window.
void InstallCatalogueSteps(std::function<void()> loadForm) {
    modApp::StartupSteps steps;
    steps.CreateConnectionAndConnect = CatalogueStartup::CreateConnectionAndConnect;
    // These are the program's own functions, so a test that runs InitApp opens a real file and
    // queries real tables.
    steps.CreateRecordset = CatalogueStartup::CreateRecordset;
    steps.LookupSetting = modApp::LookupSetting;
    steps.LoadMainForm = std::move(loadForm);
    modApp::SetStartupSteps(steps);
}

// Runs InitApp on each form of the catalogue. It does not derive from CatalogueFixture, whose
// SetUp would already connect; here connecting is what is tested. A test gets a path from
// Catalogue(), writes the settings file with WriteIni and only then calls RunInitApp, because
// InitApp finds the database through those settings.
class CatalogueStartupTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        // Installed anew for each test, because the lambda counts in this one fixture object.
        InstallCatalogueSteps([this] { ++formLoads; });
    }

    /// The catalogue file of the form (an SQLite file made with `extraSql`);
    /// empty when the test data is missing.
    QString Catalogue(const QString& extraSql = QString()) {
        switch (GetParam()) {
        case Form::Sqlite: {
            const QString script =
                testsupport::TestDataPath(QStringLiteral("catalogue/katalog.sql"));
            const QString target = seams.file(QStringLiteral("katalog.sqlite"));
            // The script runs only if its path was found. If it fails to run,
            // CreateSqliteFromScript has already recorded a test failure, and the empty result
            // makes the caller stop before InitApp.
            return !script.isEmpty() &&
                           cataloguetest::CreateSqliteFromScript(script, target, extraSql)
                       ? target
                       : QString();
        }
        case Form::Jet:
            return testsupport::TestDataPath(QStringLiteral("catalogue/katalog.mdb"));
        case Form::JetPassword:
            return testsupport::TestDataPath(QStringLiteral("catalogue/katalog-passwort.mdb"));
        }
        return QString();
    }
    // Empty for the forms without protection, which makes WriteIni leave out the DbPassword line.
    QString Password() const {
        return GetParam() == Form::JetPassword ? QStringLiteral("stahl") : QString();
    }

    /// Runs InitApp; true when it ended the process.
    bool RunInitApp() {
        // The end of the process arrives as a ProcessEnded exception, so the test can go on and
        // look at messages, log and globals. Another exception type is not caught here and fails
        // the test.
        try {
            modApp::InitApp();
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }

    // Checks the whole state after a start that was broken off: exactly one message, no window
    // loaded, and neither a connection nor a recordset left in the globals.
    void ExpectEndedWith(const QString& message) {
        // Fatal, because the next lines index the first message.
        ASSERT_EQ(seams.messages.size(), 1u);
        EXPECT_EQ(seams.messages[0].text, message);
        EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Stelvarn"));
        EXPECT_EQ(formLoads, 0);
        EXPECT_EQ(modApp::DbConnection, nullptr);
        EXPECT_EQ(modApp::DbRecordset, nullptr);
    }

    testsupport::SeamRecorder seams;
    // Counts calls of the window step: 1 after a good start, 0 when InitApp ended early.
    int formLoads = 0;
};

TEST_P(CatalogueStartupTest, ConnectsLogsAndReadsBothSettings) {
    const QString db = Catalogue();
    if (db.isEmpty()) {
        GTEST_SKIP() << "tests/testdata/catalogue fehlt";
    }
    cataloguetest::WriteIni(seams, db, QStringLiteral("EINSTELLUNGEN"), Password());
    ASSERT_FALSE(RunInitApp()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(formLoads, 1);
    EXPECT_TRUE(seams.messages.empty());
    // One setting is a text and the other a whole number, so both kinds of value are read from the
    // settings table here.
    EXPECT_EQ(modApp::LengthVariableName, QStringLiteral("Länge"));
    EXPECT_EQ(modApp::ThicknessLevel, 2);
    ASSERT_NE(modApp::DbConnection, nullptr);
    EXPECT_EQ(modApp::DbConnection->connection().State(), engine::adStateOpen);
    ASSERT_NE(modApp::DbRecordset, nullptr);
    // Start-up only creates the recordset; no query may be left open on it.
    EXPECT_EQ(modApp::DbRecordset->State(), engine::adStateClosed);
    // The log is compared as UTF-8 with the path and the CRLF line end, so a change of either in
    // the program needs a change here.
    const QString log = QString::fromUtf8(seams.readFile(QStringLiteral("Stelvarn.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("Datenbankverbindung mit ") + db +
                             QStringLiteral(" hergestellt.\r\n")))
        << log.toStdString();
    // In the password form the settings file holds the password in plain text; the log line may
    // carry the path but not that value.
    EXPECT_FALSE(log.contains(QStringLiteral("stahl")));
}

TEST_P(CatalogueStartupTest, ConnectionFailureEndsWithItsMessage) {
    // Serves only to skip the test when the data of this form is missing; InitApp is given a
    // different file below.
    const QString db = Catalogue();
    if (db.isEmpty()) {
        GTEST_SKIP() << "tests/testdata/catalogue fehlt";
    }
    // The SQLite form fails on a file that is no database at all, the Jet
    // forms on the protected file without and with a wrong password.
    QString path = testsupport::TestDataPath(QStringLiteral("catalogue/katalog-passwort.mdb"));
    // For the Jet form this is empty, so no DbPassword line is written and the protected file is
    // opened without a password.
    QString password = GetParam() == Form::JetPassword ? QStringLiteral("falsch") : QString();
    if (GetParam() == Form::Sqlite) {
        // 2048 equal bytes make a file that is not empty yet has neither an SQLite nor a Jet
        // header.
        seams.writeFile(QStringLiteral("kein.mdb"), QByteArray(2048, 'x'));
        path = seams.file(QStringLiteral("kein.mdb"));
    }
    ASSERT_FALSE(path.isEmpty());
    cataloguetest::WriteIni(seams, path, QStringLiteral("EINSTELLUNGEN"), password);
    ASSERT_TRUE(RunInitApp());
    ASSERT_EQ(seams.messages.size(), 1u);
    // Only the first line is compared, since the reason on the second line differs between the
    // forms. CatalogueStartupReasonTest checks the full text.
    EXPECT_TRUE(
        seams.messages[0].text.startsWith(QStringLiteral("Datenbankverbindung gescheitert\r\n")))
        << seams.messages[0].text.toStdString();
    // The success line must not be written before the connection has really been made.
    EXPECT_FALSE(QString::fromUtf8(seams.readFile(QStringLiteral("Stelvarn.txt")))
                     .contains(QStringLiteral("Datenbankverbindung mit")));
}

TEST_P(CatalogueStartupTest, MissingAbmassEndsWithItsMessage) {
    const QString db = Catalogue();
    if (db.isEmpty()) {
        GTEST_SKIP() << "tests/testdata/catalogue fehlt";
    }
    // A settings table without the settings columns.
    cataloguetest::WriteIni(seams, db, QStringLiteral("BIEGEWERTE"), Password());
    // The connection itself succeeds, so the start ends at the settings lookup. A table that
    // cannot answer the query gives the same message as a missing row.
    ASSERT_TRUE(RunInitApp());
    ExpectEndedWith(QStringLiteral("Wert für Abmass in Einstellungen nicht gefunden"));
}

// The macro supplies two arguments, the three forms and FormName, which gives test names ending in
// /Sqlite, /Jet or /JetPassword.
INSTANTIATE_TEST_SUITE_P(Forms, CatalogueStartupTest, CATALOGUE_FORMS);

/// A catalogue that cannot be opened: the message's second line and the run
/// log say why, naming the file and never the password.
struct ReasonCase {
    // Becomes the end of the test name, where GoogleTest accepts only ASCII letters, digits and
    // underscores.
    const char* name;
    const char* file; // below tests/, or a test-data path when testData
    bool testData;
    // When empty, no DbPassword line is written and the search for the password in the log is left
    // out.
    const char* password; // of the settings file
    const char* reason;   // %1 is the path
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueStartupReasonTest : public ::testing::TestWithParam<ReasonCase> {
protected:
    testsupport::SeamRecorder seams;
};

TEST_P(CatalogueStartupReasonTest, MessageAndLogNameTheReason) {
    const ReasonCase& c = GetParam();
    // The files below tests/ are resolved against the working directory, so the tests must be
    // started in the folder that contains tests/. Started elsewhere, these cases are skipped, not
    // failed.
    const QString path = c.testData ? testsupport::TestDataPath(QString::fromUtf8(c.file))
                                    : QDir::current().filePath(QString::fromUtf8(c.file));
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        GTEST_SKIP() << c.file << " fehlt";
    }
    cataloguetest::WriteIni(seams, path, QStringLiteral("EINSTELLUNGEN"),
                            QString::fromUtf8(c.password));
    // No window step is given, since InitApp has to end while connecting, long before a window
    // would load.
    InstallCatalogueSteps({});
    EXPECT_THROW(modApp::InitApp(), ProcessEnded);
    // The same text is expected in the message box and in the log: the fixed first line, CRLF,
    // then the reason with %1 replaced by the path exactly as it was written to the settings file.
    const QString expected = QStringLiteral("Datenbankverbindung gescheitert\r\n") +
                             QString::fromUtf8(c.reason).arg(path);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, expected);
    const QString log = QString::fromUtf8(seams.readFile(QStringLiteral("Stelvarn.txt")));
    // Compares the end only, as other lines may stand before it; the failure must be the last
    // entry.
    EXPECT_TRUE(log.endsWith(expected + QStringLiteral("\r\n"))) << log.toStdString();
    // An empty string is contained in every string, so without this condition the checks below
    // would fail for a case that has no password.
    if (*c.password != '\0') {
        EXPECT_FALSE(log.contains(QString::fromUtf8(c.password)));
        EXPECT_FALSE(expected.contains(QString::fromUtf8(c.password)));
    }
}

// The texts are compared in full. A new wording in the program, or a new time limit such as the
// 5,3 s in the last case, has to be repeated here.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueStartupReasonTest,
    ::testing::Values(
        ReasonCase{"WrongPassword", "catalogue/katalog-passwort.mdb", true, "eisen",
                   "Kein zulässiges Kennwort für die Datenbank '%1'."},
        ReasonCase{"EmptyFile", "tests/catalogue/engine/regression/leer.mdb", false, "",
                   "Die Datei '%1' ist leer; sie enthält keine Datenbank."},
        ReasonCase{"TextFile", "tests/catalogue/engine/regression/textdatei.mdb", false, "",
                   "Die Datei '%1' ist eine Textdatei und keine Datenbank."},
        ReasonCase{"DamagedFile", "tests/catalogue/engine/regression/katalog-6-seiten.mdb", false,
                   "",
                   "Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (sie enthält "
                   "keine lesbare Tabelle)."},
        ReasonCase{"ReaderTimeout", "tests/catalogue/engine/regression/jet-libmdb-loop-60s.mdb",
                   false, "",
                   "Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (das Lesen "
                   "dauerte länger als 5,3 s)."}),
    [](const auto& info) { return std::string(info.param.name); });

/// Catalogues changed for one setting; SQLite only.
struct SettingCase {
    const char* name;
    // Runs after the whole script, so it changes rows that the script has already inserted.
    const char* extraSql;
    const char* message;
};

void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogueStartupSettingTest : public ::testing::TestWithParam<SettingCase> {
protected:
    testsupport::SeamRecorder seams;
};

// Uses SQLite alone because the change is applied while the file is being made from the script;
// the Jet files are used as they are.
TEST_P(CatalogueStartupSettingTest, EndsWithTheSettingsMessage) {
    REQUIRE_TESTDATA(script, "catalogue/katalog.sql");
    const QString db = seams.file(QStringLiteral("katalog.sqlite"));
    ASSERT_TRUE(
        cataloguetest::CreateSqliteFromScript(script, db, QString::fromUtf8(GetParam().extraSql)));
    cataloguetest::WriteIni(seams, db, QStringLiteral("EINSTELLUNGEN"), QString());
    // A local counter is enough, since InitApp runs and ends within this test while the variable
    // still exists.
    int formLoads = 0;
    InstallCatalogueSteps([&formLoads] { ++formLoads; });
    EXPECT_THROW(modApp::InitApp(), ProcessEnded);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, QString::fromUtf8(GetParam().message));
    // A missing setting has to stop the start before the window loads, although the connection was
    // good.
    EXPECT_EQ(formLoads, 0);
}

// Each setting is tested with its value set to NULL and with its row deleted, and both must give
// the same message. The statements are limited to MAKRO = 'Stelvarn': a row of the same
// BEZEICHNUNG under another MAKRO stays in the table and must not be taken instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueStartupSettingTest,
    ::testing::Values(
        SettingCase{"AbmassNull",
                    "UPDATE EINSTELLUNGEN SET Wert_Text = NULL WHERE MAKRO = "
                    "'Stelvarn' AND BEZEICHNUNG = 'Abmass';",
                    "Wert für Abmass in Einstellungen nicht gefunden"},
        SettingCase{
            "AbmassOnlyForAnotherProgram",
            "DELETE FROM EINSTELLUNGEN WHERE MAKRO = 'Stelvarn' AND BEZEICHNUNG = 'Abmass';",
            "Wert für Abmass in Einstellungen nicht gefunden"},
        SettingCase{"BlechstaerkeMissing",
                    "DELETE FROM EINSTELLUNGEN WHERE MAKRO = 'Stelvarn' AND BEZEICHNUNG = "
                    "'Blechstärke';",
                    "Wert für Blechstärke in Einstellungen nicht gefunden"},
        SettingCase{"BlechstaerkeNull",
                    "UPDATE EINSTELLUNGEN SET Wert_Ganzzahl = NULL WHERE MAKRO = 'Stelvarn' AND "
                    "BEZEICHNUNG = 'Blechstärke';",
                    "Wert für Blechstärke in Einstellungen nicht gefunden"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
