/*
 * Builds the program state that the catalogue tests run against. SetUp picks a database file by
 * form, writes a settings file that points to it, fills the modApp globals, then opens the
 * connection and creates a recordset. LoadType works on that open connection, so it must come
 * after SetUp. The paths, connection and type selection live in globals, not in the fixture, so
 * each SetUp replaces what an earlier test left there.
 */
#include "tests/catalogue/CatalogueFixture.h"

#include "app/INIcls.h"
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/engine/KatalogFixture.h"

namespace cataloguetest {

std::string FormName(const ::testing::TestParamInfo<Form>& info) {
    switch (info.param) {
    case Form::Sqlite:
        return "Sqlite";
    case Form::Jet:
        return "Jet";
    case Form::JetPassword:
        return "JetPassword";
    }
    return "Unknown";
}

bool CreateSqliteFromScript(const QString& scriptPath, const QString& target,
                            const QString& extraSql) {
    const QString error = enginetest::CreateSqliteFromScript(scriptPath, target, extraSql);
    if (!error.isEmpty()) {
        ADD_FAILURE() << "the catalogue script does not run: " << error.toStdString();
    }
    return error.isEmpty();
}

void WriteIni(testsupport::SeamRecorder& seams, const QString& dbPath, const QString& info,
              const QString& password) {
    QByteArray ini =
        "[Global]\r\nMDB=" + dbPath.toUtf8() + "\r\nInfo=" + info.toUtf8() + "\r\nLog=1\r\n";
    if (!password.isEmpty()) {
        ini += "DbPassword=" + password.toUtf8() + "\r\n";
    }
    seams.writeFile(QStringLiteral("VOZevada.ini"), ini);
    // Ends with a slash because IniPath is made by plain concatenation on the next line.
    modMain::AppPath = seams.folder() + QStringLiteral("/");
    modMain::IniPath = modMain::AppPath + QStringLiteral("VOZevada.ini");
    modMain::IniFile = std::make_shared<INIcls>();
}

void CatalogueFixture::SetUp() {
    QString password;
    switch (CatalogueForm()) {
    case Form::Sqlite: {
        // Each case has its own braces since a jump to a later case label may not pass an
        // initialised variable.
        REQUIRE_TESTDATA(script, "catalogue/katalog.sql");
        dbPath = seams.file(QStringLiteral("katalog.sqlite"));
        ASSERT_TRUE(CreateSqliteFromScript(script, dbPath, ExtraSql()));
        break;
    }
    case Form::Jet: {
        REQUIRE_TESTDATA(jet, "catalogue/katalog.mdb");
        dbPath = jet;
        break;
    }
    case Form::JetPassword: {
        REQUIRE_TESTDATA(jet, "catalogue/katalog-passwort.mdb");
        dbPath = jet;
        password = QStringLiteral("stahl");
        break;
    }
    }
    WriteIni(seams, dbPath, QStringLiteral("EINSTELLUNGEN"), password);
    modApp::DbPath = dbPath;
    modApp::SettingsTable = QStringLiteral("EINSTELLUNGEN");
    modApp::DbConnection = std::make_shared<ADOConncls>();
    // A fatal failure here leaves SetUp before the recordset exists, and GoogleTest then does not
    // run the test body.
    ASSERT_TRUE(modApp::DbConnection->Connect(dbPath)) << modApp::LastMessage.toStdString();
    modApp::DbRecordset = std::make_shared<engine::Recordset>();
}

void CatalogueFixture::LoadType(const QString& key, int32_t id) {
    modApp::IsPartMode = true;
    modApp::CurrentTypeKey = key;
    modApp::CurrentItemId = id;
    // An id such as 205 counts as a stored record, 0 as none.
    modApp::StoredItemFound = id > 0;
    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
}

} // namespace cataloguetest
