// The stock-feature test fixture and its stand-in session.
#include "tests/sefeature/FeatureFixture.h"

#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/engine/Recordset.h"
#include "catalogue/modAppCatalogue.h"
#include "tests/catalogue/engine/KatalogFixture.h"
#include "tests/support/SessionDocuments.h"

namespace featuretest {

namespace {

// Documents shared by every test; %1 is the active document, %2 the
// sheet-metal part.
const char* const kSession = R"JSON({
  "activeDocument": "%1",
  "documents": [
    {"name": "Rohr.par", "type": "part",
     "models": [{"name": "Modell", "volume": 0.0001, "features": [
       {"name": "Rohr",
        "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "ROHR"},
          {"name": "IsFixed", "type": 11, "value": false},
          {"name": "Default", "type": 3, "value": 0}]}],
        "profiles": [
          {"name": "Profil1", "elements": [
            {"name": "Kreis"},
            {"name": "Hilfslinie", "construction": true, "attributeSets": [
              {"name": "Info", "attributes": [{"name": "Mitte", "type": 5, "value": 1}]}]},
            {"name": "Achse", "construction": true, "attributeSets": [
              {"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 25}]}]},
            {"name": "Achse2", "construction": true, "attributeSets": [
              {"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 40}]}]}]},
          {"name": "Profil2", "elements": [
            {"name": "Linie"},
            {"name": "Mittellinie", "construction": true, "attributeSets": [
              {"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 12.5}]}]}]}]},
       {"name": "Fase"}]}],
     "variables": [
       {"name": "D1", "dimension": true, "marker": "Durchmesser", "kind": 1, "value": 0.03},
       {"name": "W1", "dimension": true, "marker": "Wanddicke", "kind": 3, "value": 0.002},
       {"name": "W2", "dimension": true, "marker": "Wanddicke", "kind": 1, "value": 0.004},
       {"name": "L1", "dimension": true, "marker": "Länge", "kind": 1, "value": 0.5}],
     "refPlanes": [
       {"name": "Oben", "global": true, "rootPoint": [0, 0, 0]},
       {"name": "Skizze", "global": false, "rootPoint": [0.02, 0, 0.05]},
       {"name": "Skizze2", "global": false, "rootPoint": [0.07, 0.01, 0.09]}]},

    {"name": "RohrAlt.par", "type": "part",
     "properties": [{"name": "Custom", "properties": [
       {"name": "Werkstoff", "value": "alt"}, {"name": "Kostenstelle", "value": "4711"}]}],
     "models": [{"name": "Modell", "volume": 0.0002, "features": [
       {"name": "Rohr",
        "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "ROHR"},
          {"name": "IsFixed", "type": 11, "value": true},
          {"name": "Default", "type": 3, "value": 102}]}],
        "profiles": [{"name": "Profil1", "elements": [{"name": "Kreis"}]}]},
       {"name": "Bohrung"}]}],
     "variables": [
       {"name": "Durchmesser", "value": 42.4},
       {"name": "Wanddicke", "value": 2.6},
       {"name": "D1", "dimension": true, "marker": "", "kind": 1, "formula": "Durchmesser"},
       {"name": "Länge", "dimension": true, "marker": "", "kind": 1, "value": 1.2}]},

    {"name": "Zwei.par", "type": "part",
     "models": [
       {"name": "Modell1", "features": [{"name": "Rohr", "attributeSets": [
         {"name": "Stelvarn", "attributes": [{"name": "Typ", "value": "ROHR"}]}]}]},
       {"name": "Modell2", "features": [{"name": "Block"}]}]},

    %2,

    {"name": "BlechNeu.psm", "type": "sheetmetal",
     "models": [{"name": "Modell", "features": [{"name": "Lasche"}]}],
     "variables": [
       {"name": "MaterialThickness_", "formula": "Blechdicke"},
       {"name": "BendRadius_", "formula": "Radius"},
       {"name": "NeutralFactor_", "formula": "Faktor"},
       {"name": "Blechdicke", "value": 0.001},
       {"name": "Radius", "value": 0.001},
       {"name": "Faktor", "value": 0.5}]},

    {"name": "Unter.asm", "type": "assembly"},

    {"name": "Baugruppe.asm", "type": "assembly",
     "occurrences": [
       {"name": "Rohr:1", "document": "Rohr.par"},
       {"name": "RohrAlt:1", "document": "RohrAlt.par"},
       {"name": "Blech:1", "document": "Blech.psm"},
       {"name": "BlechNeu:1", "document": "BlechNeu.psm"},
       {"name": "Unter:1", "document": "Unter.asm"}]},

    {"name": "Zeichnung.dft", "type": "draft"},

    {"name": "OhneModell.par", "type": "part", "models": [],
     "variables": [
       {"name": "PhysicalProperties_Density", "units": 16, "value": 1000},
       {"name": "Dichte2", "units": 16, "value": 1000}]},

    {"name": "OhneDichte.par", "type": "part", "models": [],
     "variables": [
       {"name": "Dichte1", "units": 16, "value": 1000},
       {"name": "Dichte2", "units": 16, "value": 1000},
       {"name": "Laenge", "units": 1, "value": 0.5}]}
  ]
})JSON";

} // namespace

QByteArray SessionJson(const QString& active) {
    // Both markers are replaced in one pass, so a percent sign in the inserted document is left
    // alone. `active` goes in without JSON escaping and must therefore be a plain document name.
    return QString::fromUtf8(kSession).arg(active, testsupport::SheetMetalDocument("4")).toUtf8();
}

void FeatureTest::SetUp() {
    REQUIRE_TESTDATA(script, "catalogue/katalog.sql");
    const QString dbPath = seams.file(QStringLiteral("katalog.sqlite"));
    // An empty string means success; otherwise the comparison prints the returned text.
    ASSERT_EQ(enginetest::CreateSqliteFromScript(script, dbPath), QString());
    modMain::AppPath = seams.folder() + QStringLiteral("/");
    modApp::DbPath = dbPath;
    modApp::SettingsTable = QStringLiteral("EINSTELLUNGEN");
    modApp::DbConnection = std::make_shared<ADOConncls>();
    // A fatal failure here makes GoogleTest skip the test body but still call TearDown, which
    // copes with a session and controller that were never created.
    ASSERT_TRUE(modApp::DbConnection->Connect(dbPath)) << modApp::LastMessage.toStdString();
    modApp::DbRecordset = std::make_shared<engine::Recordset>();
    // The two catalogue settings InitApp reads before the window loads.
    modApp::LengthVariableName = QStringLiteral("Länge");
    modApp::ThicknessLevel = 2;
}

void FeatureTest::TearDown() {
    // The controller goes first, while the session it is attached to still exists.
    FEB.reset();
    session.reset();
}

void FeatureTest::StartSession(const QString& active) {
    // make_unique runs before the assignment releases the old object, so without this reset two
    // session scopes would overlap and the old one would be destroyed after the new one was set
    // up.
    session.reset();
    session = std::make_unique<standin::SessionScope>(SessionJson(active));
}

bool FeatureTest::Attach(const QString& active) {
    StartSession(active);
    FEB = std::make_unique<SEFEBcls>(window);
    // False is a regular answer, for instance for an assembly with nothing selected; the
    // controller stays usable for further checks.
    return FEB->GetFEB_Type();
}

void FeatureTest::LoadSequence() {
    // The results of FixPart and WritePartDim are not checked here. Tests that care about them
    // call these methods themselves.
    FEB->FixPart();
    // A failed ASSERT leaves only this helper, so the calling test runs on, without WritePartDim
    // having been called.
    ASSERT_TRUE(modApp::LoadTypeDefinition()) << modApp::LastMessage.toStdString();
    FEB->WritePartDim();
}

standin::DocumentPtr FeatureTest::document(const QString& name) const {
    return session->document(name);
}

standin::VariableItemPtr FeatureTest::variable(const QString& doc, const QString& name) const {
    // The document itself must exist; only a missing variable is answered with null.
    return document(doc)->Vars()->Find(name);
}

Variant FeatureTest::stockAttribute(const QString& doc, const QString& name) const {
    // Needs at least one model with one feature, since front() on an empty list is undefined.
    // OhneModell.par and OhneDichte.par therefore cannot be asked.
    const auto feature = document(doc)->Models()->items.front()->Features()->items.front();
    const auto set = feature->Sets()->Find(QStringLiteral("Stelvarn"));
    const auto attribute = set ? set->Find(name) : nullptr;
    // A missing set and a missing attribute both give Empty, so a test cannot tell them apart by
    // this result.
    return attribute ? attribute->Value() : Variant();
}

Variant FeatureTest::property(const QString& doc, const QString& set, const QString& name) const {
    const auto propertySet = document(doc)->Properties()->Find(set);
    const auto prop = propertySet ? propertySet->Find(name) : nullptr;
    // For RohrAlt.par, set "Custom" and name "Kostenstelle" give "4711"; a set the document lacks
    // gives Empty.
    return prop ? prop->Value() : Variant();
}

Variant FeatureTest::sheetTableValue(const QString& doc, const QString& name) const {
    // BlechNeu.psm has no such table, so any name asked of it gives Empty.
    const auto table = document(doc)->PropertyTables()->Find(QStringLiteral("Blechwerte"));
    const auto prop = table ? table->Properties()->Find(name) : nullptr;
    return prop ? prop->Value() : Variant();
}

QStringList FeatureTest::logLines() const {
    const QString text = QString::fromUtf8(seams.readFile(QStringLiteral("Stelvarn.txt")));
    // The log ends its lines with CR LF, so "ROHR fixiert.\r\n" would split into the line and an
    // empty rest; skipping empty parts removes that rest. An empty log gives an empty list, which
    // the tests use to show that nothing was logged.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

} // namespace featuretest
