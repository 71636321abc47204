// The drift check ("Abgleich") end to end: the CAD host (stelvarn-cad,
// headless) serving the demo workshop assembly with its parts linked to the
// demo catalogue, the tool beside it with its real start-up, and the
// catalogue (the demo catalogue exported to SQLite) changed between two runs
// of the tool. The check is started from the window's pop-up menu and driven
// through its own window; what it wrote is read back from the session the
// host saves.
#include "tests/seservices/cadhost/HostProcess.h"

#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "main/wiring/ProgramWiring.h"
#include "seservices/automation/BusLookup.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowControls.h"
#include "tools/katalog/KatalogTool.h"
#include "ui/frmAbgleich.h"
#include "ui/frmMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using cadhosttest::HostProcess;
using cadhosttest::WaitUntil;

namespace {

const QString kDemoSession = QStringLiteral("demo/sitzung-werkstatt.json");

/// The stock parts of the demo assembly the tests link, and their records.
const std::vector<std::pair<QString, int>> kLinked = {{QStringLiteral("Flachstahl.par"), 205},
                                                      {QStringLiteral("Rundstahl.par"), 306},
                                                      {QStringLiteral("Träger.par"), 502},
                                                      {QStringLiteral("Sonderprofil.par"), 602},
                                                      {QStringLiteral("Winkel.par"), 702}};

QJsonArray documentsOf(const QJsonObject& session) {
    return session.value(QStringLiteral("documents")).toArray();
}

/// Edits document `name` of `session` in place.
void editDocument(QJsonObject& session, const QString& name,
                  const std::function<void(QJsonObject&)>& edit) {
    QJsonArray documents = documentsOf(session);
    for (int i = 0; i < documents.size(); ++i) {
        QJsonObject document = documents[i].toObject();
        if (document[QStringLiteral("name")].toString() == name) {
            edit(document);
            documents[i] = document;
        }
    }
    session[QStringLiteral("documents")] = documents;
}

/// A new demo part made a linked part of record `id`, as a first "do" leaves
/// it: each marked dimension renamed to its marker with the marker cleared,
/// fixed, the record stored.
void link(QJsonObject& session, const QString& name, int id) {
    editDocument(session, name, [id](QJsonObject& document) {
        QJsonArray variables = document[QStringLiteral("variables")].toArray();
        for (int i = 0; i < variables.size(); ++i) {
            QJsonObject variable = variables[i].toObject();
            const QString marker = variable[QStringLiteral("marker")].toString();
            if (!marker.isEmpty()) {
                variable[QStringLiteral("name")] = marker;
                variable[QStringLiteral("marker")] = QString();
            }
            variables[i] = variable;
        }
        document[QStringLiteral("variables")] = variables;
        QJsonArray models = document[QStringLiteral("models")].toArray();
        QJsonObject model = models[0].toObject();
        QJsonArray features = model[QStringLiteral("features")].toArray();
        QJsonObject feature = features[0].toObject();
        QJsonArray sets = feature[QStringLiteral("attributeSets")].toArray();
        QJsonObject set = sets[0].toObject();
        QJsonArray attributes = set[QStringLiteral("attributes")].toArray();
        for (int i = 0; i < attributes.size(); ++i) {
            QJsonObject attribute = attributes[i].toObject();
            const QString attributeName = attribute[QStringLiteral("name")].toString();
            if (attributeName == QLatin1String("Default")) {
                attribute[QStringLiteral("value")] = id;
            } else if (attributeName == QLatin1String("IsFixed")) {
                attribute[QStringLiteral("value")] = true;
            }
            attributes[i] = attribute;
        }
        set[QStringLiteral("attributes")] = attributes;
        sets[0] = set;
        feature[QStringLiteral("attributeSets")] = sets;
        features[0] = feature;
        model[QStringLiteral("features")] = features;
        models[0] = model;
        document[QStringLiteral("models")] = models;
    });
}

/// The value of variable `name` of document `document` in `session`.
double variableOf(const QJsonObject& session, const QString& document, const QString& name) {
    for (const QJsonValue& d : documentsOf(session)) {
        if (d[QStringLiteral("name")].toString() != document) {
            continue;
        }
        for (const QJsonValue& v : d[QStringLiteral("variables")].toArray()) {
            if (v[QStringLiteral("name")].toString() == name) {
                return v[QStringLiteral("value")].toDouble();
            }
        }
    }
    ADD_FAILURE() << "no variable " << name.toStdString() << " in " << document.toStdString();
    return 0;
}

class AbgleichEndToEnd : public ::testing::Test, public windowtest::WindowControls {
protected:
    void SetUp() override {
        QString why;
        if (!cadhosttest::SessionBusAvailable(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        // The demo catalogue as the keepers would hand out a copy to change.
        catalogue_ = seams.file(QStringLiteral("katalog.sqlite"));
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        ASSERT_EQ(
            katalog::RunKatalog(
                {QStringLiteral("export"),
                 QDir::current().absoluteFilePath(QStringLiteral("demo/katalog.mdb")), catalogue_},
                outStream, errStream),
            katalog::ExitOk)
            << err.toStdString();
        seams.writeFile(QStringLiteral("VOZevada.ini"),
                        "[Global]\r\nMDB=" + catalogue_.toUtf8() +
                            "\r\nInfo=EINSTELLUNGEN\r\nLog=False\r\n");
        cadbus::BusLookup::Install();
    }
    void TearDown() override {
        forms.Release();
        host.Quit();
        cadbus::BusLookup::Remove();
    }

    /// The demo session with the stock parts of kLinked linked, changed
    /// further by `edit`.
    QJsonObject demoSession(const std::function<void(QJsonObject&)>& edit = {}) {
        QFile demo(kDemoSession);
        EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
        QJsonObject session = QJsonDocument::fromJson(demo.readAll()).object();
        for (const auto& [name, id] : kLinked) {
            link(session, name, id);
        }
        if (edit) {
            edit(session);
        }
        return session;
    }

    void startHost(const QJsonObject& session, const QStringList& arguments = {}) {
        ASSERT_TRUE(host.StartHost(QJsonDocument(session).toJson(), arguments))
            << host.Output().toStdString();
    }

    bool startTool() {
        modApp::SetStartupSteps(ProgramWiring::StartupSteps(forms));
        return !ends([] { modMain::Main(); }) && forms.MainWindow() &&
               forms.MainWindow()->isVisible();
    }

    /// Ends the tool with "exit", as the user does after a run.
    void endTool() {
        EXPECT_TRUE(ends([this] { pressToolbarEnding(3); }));
        forms.Release();
    }

    template <class F> static bool ends(F&& action) {
        try {
            action();
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }

    /// Runs `sql` on the catalogue file between two runs of the tool.
    void changeCatalogue(const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(catalogue_).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    /// Right click on the bare surface, "Abgleich…", and the check's window.
    ui::frmAbgleich* openCheck() {
        openPopupMenu();
        auto* entry = windowtest::FindControl<QAction>(form(), QStringLiteral("mnuAbgleich"));
        EXPECT_TRUE(entry->isVisible());
        entry->trigger();
        mnuPopup()->hide();
        return windowtest::FindControl<ui::frmAbgleich>(form(), QStringLiteral("frmAbgleich"));
    }

    /// Waits until the check's window has done its work.
    static bool idle(const ui::frmAbgleich& window) {
        return QTest::qWaitFor([&window] { return !window.Busy(); }, 20000);
    }

    /// The listed parts: "part | what" of each row, and below each the
    /// differences as "  what: old -> new".
    static QStringList listed(const ui::frmAbgleich& window) {
        QStringList result;
        for (int i = 0; i < window.lstAbgleich->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window.lstAbgleich->topLevelItem(i);
            result << row->text(0) + QStringLiteral(" | ") + row->text(1);
        }
        return result;
    }
    static QStringList differences(const ui::frmAbgleich& window, const QString& part) {
        QStringList result;
        for (int i = 0; i < window.lstAbgleich->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window.lstAbgleich->topLevelItem(i);
            if (!row->text(0).startsWith(part)) {
                continue;
            }
            for (int c = 0; c < row->childCount(); ++c) {
                const QTreeWidgetItem* d = row->child(c);
                result << d->text(1) + QStringLiteral(": ") + d->text(2) + QStringLiteral(" -> ") +
                              d->text(3);
            }
        }
        return result;
    }
    static QString state(const ui::frmAbgleich& window, const QString& part) {
        for (int i = 0; i < window.lstAbgleich->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window.lstAbgleich->topLevelItem(i);
            if (row->text(0).startsWith(part)) {
                return row->text(4);
            }
        }
        return QStringLiteral("(nicht gelistet)");
    }

    /// The first run: every differing part brought up to date, so that the
    /// session matches the catalogue as it was.
    void firstRun() {
        ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
        ui::frmAbgleich* window = openCheck();
        ASSERT_TRUE(idle(*window));
        QTest::mouseClick(window->cmdAlleAktualisieren, Qt::LeftButton);
        ASSERT_TRUE(idle(*window));
        for (int i = 0; i < window->lstAbgleich->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window->lstAbgleich->topLevelItem(i);
            if (row->childCount() > 0) {
                EXPECT_EQ(row->text(4), QStringLiteral("aktualisiert"))
                    << row->text(0).toStdString();
            }
        }
        QTest::mouseClick(window->cmdSchliessen, Qt::LeftButton);
        endTool();
    }

    /// The session as the host saves it.
    QJsonObject saved() {
        const QString path = host.File(QStringLiteral("gesichert.json"));
        host.Control(QStringLiteral("Save"), {path});
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    ui::frmMain& form() const override { return *forms.MainWindow(); }

    testsupport::SeamRecorder seams;
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    HostProcess host;
    QString catalogue_;
    ProgramWiring::Forms forms;
};

TEST_F(AbgleichEndToEnd, AfterACatalogueChangeListsExactlyTheChangedPartsAndBringsThemUpToDate) {
    startHost(demoSession());
    firstRun();

    changeCatalogue("UPDATE STELVARN SET DIM1 = 0.0485 WHERE ID = 103;"
                    "UPDATE STELVARN SET Dichte = 7860 WHERE ID = 205;"
                    "UPDATE STELVARN SET Werkstoff = 'DC04' WHERE ID = 403;");
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    ui::frmAbgleich* window = openCheck();
    ASSERT_TRUE(idle(*window));
    EXPECT_EQ(listed(*window),
              (QStringList{"Rohr.par (2×) | 1 Abweichung", "Flachstahl.par | 1 Abweichung",
                           "Blech.psm | 1 Abweichung"}));
    EXPECT_EQ(differences(*window, QStringLiteral("Rohr.par")),
              QStringList{"Maß Durchmesser: 48,3 mm -> 48,5 mm"});
    EXPECT_EQ(differences(*window, QStringLiteral("Flachstahl.par")),
              QStringList{"Dichte: 7850 -> 7860"});
    EXPECT_EQ(differences(*window, QStringLiteral("Blech.psm")),
              QStringList{"Eigenschaft Werkstoff: DC01 -> DC04"});
    EXPECT_TRUE(
        window->lblAbgleich->text().contains(QStringLiteral("4 stimmen mit dem Katalog überein")))
        << window->lblAbgleich->text().toStdString();
    EXPECT_TRUE(window->lblAbgleich->text().contains(QStringLiteral("1 ohne Bibliotheksdaten")));
    // Nothing written before the user asks.
    EXPECT_DOUBLE_EQ(variableOf(saved(), QStringLiteral("Rohr.par"), QStringLiteral("Durchmesser")),
                     0.0483);

    QTest::mouseClick(window->cmdAlleAktualisieren, Qt::LeftButton);
    ASSERT_TRUE(idle(*window));
    for (const char* part : {"Rohr.par", "Flachstahl.par", "Blech.psm"}) {
        EXPECT_EQ(state(*window, QString::fromUtf8(part)), QStringLiteral("aktualisiert")) << part;
    }
    const QJsonObject after = saved();
    EXPECT_DOUBLE_EQ(variableOf(after, QStringLiteral("Rohr.par"), QStringLiteral("Durchmesser")),
                     0.0485);
    // Each part keeps its own length.
    EXPECT_DOUBLE_EQ(variableOf(after, QStringLiteral("Rohr.par"), QStringLiteral("Länge")), 1.0);

    // A new check finds nothing left to do.
    QTest::mouseClick(window->cmdSchliessen, Qt::LeftButton);
    ui::frmAbgleich* again = openCheck();
    ASSERT_TRUE(idle(*again));
    EXPECT_EQ(listed(*again), QStringList());
    EXPECT_TRUE(
        again->lblAbgleich->text().contains(QStringLiteral("7 stimmen mit dem Katalog überein")))
        << again->lblAbgleich->text().toStdString();
}

TEST_F(AbgleichEndToEnd, RemovedWithdrawnAndHandEditedPartsAndAPartThatFailsToWrite) {
    startHost(demoSession());
    firstRun();

    // Between the runs: a record removed, one withdrawn, a part edited by hand.
    changeCatalogue("DELETE FROM STELVARN WHERE ID = 502;"
                    "UPDATE STELVARN SET STATUS = 'A' WHERE ID = 702;"
                    "UPDATE STELVARN SET Werkstoff = 'S355J2' WHERE ID = 306;"
                    "UPDATE STELVARN SET Werkstoff = 'AlMg3' WHERE ID = 602;");
    QJsonObject session = saved();
    editDocument(session, QStringLiteral("Sonderprofil.par"), [](QJsonObject& document) {
        QJsonArray variables = document[QStringLiteral("variables")].toArray();
        for (int i = 0; i < variables.size(); ++i) {
            QJsonObject variable = variables[i].toObject();
            if (variable[QStringLiteral("name")].toString() == QLatin1String("Breite")) {
                variable[QStringLiteral("value")] = 0.04;
            }
            variables[i] = variable;
        }
        document[QStringLiteral("variables")] = variables;
    });
    host.Quit();
    startHost(session);

    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    ui::frmAbgleich* window = openCheck();
    ASSERT_TRUE(idle(*window));
    EXPECT_EQ(
        listed(*window),
        (QStringList{"Rundstahl.par | 1 Abweichung", "Träger.par | Datensatz nicht mehr im Katalog",
                     "Sonderprofil.par | 2 Abweichungen", "Winkel.par | nicht mehr freigegeben"}));
    EXPECT_EQ(
        differences(*window, QStringLiteral("Sonderprofil.par")),
        (QStringList{"Maß Breite: 40 mm -> 35 mm", "Eigenschaft Werkstoff: AlMgSi0,5 -> AlMg3"}));
    // Only the parts that differ can be ticked.
    for (int i = 0; i < window->lstAbgleich->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = window->lstAbgleich->topLevelItem(i);
        EXPECT_EQ(bool(row->flags() & Qt::ItemIsUserCheckable), row->childCount() > 0)
            << row->text(0).toStdString();
    }

    // The host refuses the hand-edited part's property after its dimension
    // is written: the part gets its dimension back; the other goes on.
    host.Control(QStringLiteral("ArmFault"),
                 {QStringLiteral("doc:Sonderprofil.par/Properties(Custom)/Item(Werkstoff)"),
                  QStringLiteral("Value"), int(0x80070005), -1, QStringLiteral("put")});
    QTest::mouseClick(window->cmdAlleAktualisieren, Qt::LeftButton);
    ASSERT_TRUE(idle(*window));
    EXPECT_EQ(state(*window, QStringLiteral("Rundstahl.par")), QStringLiteral("aktualisiert"));
    EXPECT_TRUE(state(*window, QStringLiteral("Sonderprofil.par"))
                    .startsWith(QStringLiteral("nicht aktualisiert: ")))
        << state(*window, QStringLiteral("Sonderprofil.par")).toStdString();
    const QJsonObject after = saved();
    // The failed part keeps what it had.
    EXPECT_DOUBLE_EQ(
        variableOf(after, QStringLiteral("Sonderprofil.par"), QStringLiteral("Breite")), 0.04);
    // The records that are gone or withdrawn are not written.
    EXPECT_DOUBLE_EQ(variableOf(after, QStringLiteral("Träger.par"), QStringLiteral("Höhe")),
                     variableOf(session, QStringLiteral("Träger.par"), QStringLiteral("Höhe")));
}

TEST_F(AbgleichEndToEnd, AProgressBarWithAbbrechenWhileMoreThanHalfASecondIsLeft) {
    startHost(demoSession());
    // Each linked part answers slowly: the whole check takes well over a second.
    for (const auto& [name, id] : kLinked) {
        host.Control(QStringLiteral("ArmDelay"),
                     {QStringLiteral("doc:") + name, QStringLiteral("Models"), 300, -1});
    }
    const QJsonObject before = saved();
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    ui::frmAbgleich* window = openCheck();
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->prgAbgleich->isVisible(); }, 10000));
    EXPECT_TRUE(window->cmdAbbrechen->isVisible());
    QTest::mouseClick(window->cmdAbbrechen, Qt::LeftButton);
    ASSERT_TRUE(idle(*window));
    EXPECT_FALSE(window->prgAbgleich->isVisible());
    EXPECT_TRUE(window->lblAbgleich->text().startsWith(QStringLiteral("Abgleich abgebrochen: ")))
        << window->lblAbgleich->text().toStdString();
    EXPECT_FALSE(window->lblAbgleich->text().contains(QStringLiteral("8 von 8")));
    EXPECT_EQ(QJsonDocument(saved()[QStringLiteral("documents")].toArray()).toJson().toStdString(),
              QJsonDocument(before[QStringLiteral("documents")].toArray()).toJson().toStdString());
}

} // namespace
