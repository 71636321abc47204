// The window-test fixture, its stand-in session and its catalogue.
#include "tests/ui/WindowFixture.h"

#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/modAppCatalogue.h"
#include "main/wiring/ProgramWiring.h"
#include "tests/catalogue/engine/KatalogFixture.h"
#include "tests/support/SessionDocuments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace windowtest {

// Builds the JSON of a part already tied to catalogue record `id`: IsFixed is true and Default
// holds the id. Every name in `dims` becomes a variable of value 0.01, and "Länge" is added with
// 1.2, which the window shows as 1200 mm. `type` is read as UTF-8 because of "TRÄGER"; `name` is
// read as Latin-1 and should stay ASCII.
QString LinkedPartDocument(const char* name, const char* type, int id, const QStringList& dims) {
    QStringList variables;
    for (const QString& dim : dims) {
        variables << QStringLiteral(R"({"name": "%1", "value": 0.01})").arg(dim);
    }
    variables << QStringLiteral(
        R"({"name": "Länge", "dimension": true, "marker": "", "kind": 1, "value": 1.2})");
    // One arg() call fills all four places in a single pass, so a percent sign inside an inserted
    // text is not taken for a placeholder.
    return QStringLiteral(R"({"name": "%1", "type": "part",
     "properties": [{"name": "Custom", "properties": [{"name": "Werkstoff", "value": "alt"}]}],
     "models": [{"name": "Modell", "volume": 0.0002, "features": [
       {"name": "Profil", "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "%2"},
          {"name": "IsFixed", "type": 11, "value": true},
          {"name": "Default", "type": 3, "value": %3}]}],
        "profiles": [{"name": "Profil1", "elements": [{"name": "Kreis"}]}]}]}],
     "variables": [%4]})")
        .arg(QLatin1String(name), QString::fromUtf8(type), QString::number(id),
             variables.join(QStringLiteral(", ")));
}

namespace {

// Builds the default session: a part not yet tied to a record, seven linked parts, a sheet and an
// assembly that holds them all. `active` must not be null here; Prepare() handles that case.
QByteArray sessionJson(const char* active) {
    // Unlike the linked parts, this one has IsFixed false and Default 0, and its variables carry
    // the dimension's name in "marker" instead of "name".
    const QString newPart = QStringLiteral(R"({"name": "Rohr.par", "type": "part",
     "models": [{"name": "Modell", "volume": 0.0001, "features": [
       {"name": "Rohr", "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "ROHR"},
          {"name": "IsFixed", "type": 11, "value": false},
          {"name": "Default", "type": 3, "value": 0}]}],
        "profiles": [{"name": "Profil1", "elements": [
          {"name": "Kreis"},
          {"name": "Achse", "construction": true, "attributeSets": [
            {"name": "Marke", "attributes": [{"name": "Fix", "type": 5, "value": 25}]}]}]}]}]}],
     "variables": [
       {"name": "D1", "dimension": true, "marker": "Durchmesser", "kind": 1, "value": 0.03},
       {"name": "W1", "dimension": true, "marker": "Wanddicke", "kind": 1, "value": 0.002},
       {"name": "L1", "dimension": true, "marker": "Länge", "kind": 1, "value": 0.0125}],
     "refPlanes": [{"name": "Oben", "global": true, "rootPoint": [0, 0, 0]},
                   {"name": "Skizze", "global": false, "rootPoint": [0.02, 0, 0.05]}]})");
    const QString sheet = testsupport::SheetMetalDocument("5");
    const QStringList rohr = {QStringLiteral("Durchmesser"), QStringLiteral("Wanddicke")};
    QStringList documents = {
        newPart,
        LinkedPartDocument("RohrAlt.par", "ROHR", 102, rohr),
        LinkedPartDocument("RohrA.par", "ROHR", 107, rohr),
        LinkedPartDocument("RohrX.par", "ROHR", 109, rohr),
        LinkedPartDocument("Flach.par", "FLACH", 205,
                           {QStringLiteral("Breite"), QStringLiteral("Dicke")}),
        LinkedPartDocument("Traeger.par", "TRÄGER", 502,
                           {QStringLiteral("Höhe"), QStringLiteral("Breite"),
                            QStringLiteral("Steg"), QStringLiteral("Flansch")}),
        LinkedPartDocument("Sonder.par", "SONDER", 602, {QStringLiteral("Breite")}),
        LinkedPartDocument("Leer.par", "LEER", 5, {QStringLiteral("Breite")}),
        sheet,
    };
    // Repeats the document names from above; a part added there needs an entry here too before a
    // test can select it in the assembly.
    QStringList occurrences;
    for (const char* part : {"Rohr.par", "RohrAlt.par", "RohrA.par", "RohrX.par", "Flach.par",
                             "Traeger.par", "Sonder.par", "Leer.par", "Blech.psm"}) {
        // Both %1 are filled by the one arg(): "Rohr.par" gives the occurrence "Rohr.par:1" of
        // document "Rohr.par".
        occurrences
            << QStringLiteral(R"({"name": "%1:1", "document": "%1"})").arg(QLatin1String(part));
    }
    documents << QStringLiteral(R"({"name": "Baugruppe.asm", "type": "assembly",
        "occurrences": [%1]})")
                     .arg(occurrences.join(QStringLiteral(", ")));
    // An empty name leaves the key out, so documents exist but none is named active. The comma
    // belongs to this piece, which keeps the JSON valid either way.
    const QString activeKey =
        *active ? QStringLiteral(R"("activeDocument": "%1", )").arg(QLatin1String(active))
                : QString();
    return QStringLiteral(R"({%1"documents": [%2]})")
        .arg(activeKey, documents.join(QStringLiteral(",\n")))
        .toUtf8();
}

} // namespace

void WindowTest::SetUp() {
    // Set before anything else, so that numbers are read and written with a decimal comma, as in
    // "48,3 mm".
    locale = std::make_unique<testsupport::LocaleScope>(QStringLiteral("de_DE"));
    REQUIRE_TESTDATA(script, "catalogue/katalog.sql");
    // The call returns an error text, and an empty one means success.
    ASSERT_EQ(
        enginetest::CreateSqliteFromScript(script, seams.file(QStringLiteral("katalog.sqlite"))),
        QString());
}

void WindowTest::TearDown() {
    // The forms go first, while the session they work on still exists.
    forms.Release();
    session.reset();
}

// Sets up everything a start needs without starting. A null `active` means no session at all,
// while an empty one gives a session without an active document.
void WindowTest::Prepare(const char* active, const QByteArray& extra) {
    const QString catalogue =
        catalogueFile.isEmpty() ? seams.file(QStringLiteral("katalog.sqlite")) : catalogueFile;
    // `extra` follows the last key of [Global], so its lines belong to that section unless it
    // opens another.
    seams.writeFile(QStringLiteral("VOZevada.ini"), "[Global]\r\nMDB=" + catalogue.toUtf8() +
                                                        "\r\nInfo=EINSTELLUNGEN\r\nLog=False\r\n" +
                                                        extra);
    // The old session must be gone before the new one is built: assigning alone would construct
    // the new scope first and destroy the old one after it. It also leaves none behind when
    // `active` is null.
    session.reset();
    if (active) {
        // Works on a copy, so the override keeps its %ACTIVE% for the next call.
        QByteArray json = sessionJsonOverride;
        if (!json.isEmpty()) {
            json.replace("%ACTIVE%", active);
        }
        session =
            std::make_unique<standin::SessionScope>(json.isEmpty() ? sessionJson(active) : json);
    }
    // The program's own start-up steps and forms.
    modApp::SetStartupSteps(ProgramWiring::StartupSteps(forms));
}

bool WindowTest::Start(const char* active, const QByteArray& extra) {
    Prepare(active, extra);
    // True only if Main() returned without ending the program and left a visible main window. The
    // order matters: the pointer is tested before it is used.
    return !Ends([] { modMain::Main(); }) && forms.MainWindow() && forms.MainWindow()->isVisible();
}

QStringList WindowTest::entries(const ui::ChoiceComboBox& box) {
    QStringList result;
    for (int i = 0; i < box.ListCount(); ++i) {
        result << box.List(i);
    }
    return result;
}

QStringList WindowTest::entries(const ui::ChoiceListBox& list) {
    QStringList result;
    for (int i = 0; i < list.ListCount(); ++i) {
        result << list.List(i);
    }
    return result;
}

// Needs a session, so not after Prepare() with a null `active`.
standin::DocumentPtr WindowTest::document(const QString& name) const {
    return session->document(name);
}

// Gives the whole session as JSON, so comparing two results shows whether a step in between wrote
// anything.
QJsonObject WindowTest::savedSession() const {
    return standin::Session::ToJson();
}

} // namespace windowtest
