// End-to-end tests of the main job: the CAD host (stelvarn-cad, headless on
// the demo session) on a private session bus, and the tool beside it with its
// real start-up, the demo catalogue (demo/katalog.mdb, a real Jet file) and
// its window drawn offscreen. The tool is driven through its window's
// controls; what it wrote is read back from the session the host saves. The
// ends of the tool on the CAD side's events are checked on the real program
// running as its own process.
#include "tests/main/EndToEndFixture.h"

#include "app/INIcls.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/modAppCatalogue.h"
#include "main/wiring/ProgramWiring.h"
#include "seservices/automation/BusLookup.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowControls.h"
#include "ui/DimfrmMain.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>

using cadhosttest::HostProcess;
using cadhosttest::WaitUntil;

namespace {

using endtoend::DocumentOf;
using endtoend::ValuesOf;

QMap<QString, QJsonValue> customProperties(const QJsonObject& document) {
    for (const QJsonValue& set : document.value(QStringLiteral("properties")).toArray()) {
        if (set[QStringLiteral("name")].toString() == QLatin1String("Custom")) {
            return ValuesOf(set[QStringLiteral("properties")].toArray());
        }
    }
    return {};
}

class ProgramEndToEnd : public endtoend::EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The settings file names the demo catalogue by its absolute path.
        seams.writeFile(QStringLiteral("VOZevada.ini"), testsupport::DemoCatalogueSettings());
    }

    /// The documents of the host's session, everything the tool may write,
    /// as JSON text (a failure shows where they differ).
    std::string documents() {
        return QJsonDocument(saved()[QStringLiteral("documents")].toArray()).toJson().toStdString();
    }

    /// Selects `occurrences` in the host and waits for the window's request
    /// for a part.
    void selectInHost(const QStringList& occurrences) {
        host.Control(QStringLiteral("Select"), {QString(), occurrences});
        ASSERT_TRUE(WaitUntil([this] {
            return status() == QStringLiteral("Blech oder Bibliotheksteil wählen");
        })) << status().toStdString();
    }

    /// "do" while the window shows no target: nothing written, the window
    /// stays and keeps asking for a part.
    void expectDoWritesNothing() {
        const std::string before = documents();
        EXPECT_FALSE(ends([this] { clickToolbar(1); }));
        EXPECT_EQ(status(), QStringLiteral("Blech oder Bibliotheksteil wählen"));
        EXPECT_TRUE(form().isVisible());
        EXPECT_TRUE(seams.messages.empty());
        EXPECT_EQ(documents(), before) << "the host's session changed";
    }
};

TEST_F(ProgramEndToEnd, DoOnAPartOfTheAssemblyLandsInTheHostsSession) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    // The tube carries record 103, which the window shows preselected; "do"
    // writes record 105 (stainless 33,7 x 2,0), 750 mm long.
    doWritesRecord105();

    const QJsonObject rohr = DocumentOf(saved(), QStringLiteral("Rohr.par"));
    const QJsonValue model = rohr[QStringLiteral("models")][0];
    const auto stock =
        ValuesOf(model[QStringLiteral("features")][0][QStringLiteral("attributeSets")][0]
                      [QStringLiteral("attributes")]
                          .toArray());
    EXPECT_EQ(stock.value(QStringLiteral("Default")).toInt(), 105);
    EXPECT_EQ(stock.value(QStringLiteral("IsFixed")).toBool(), true);
    const auto custom = customProperties(rohr);
    EXPECT_EQ(custom.value(QStringLiteral("Werkstoff")).toString(), "1.4301");
    EXPECT_EQ(custom.value(QStringLiteral("Norm")).toString(), "DIN EN 10220");
    EXPECT_EQ(custom.value(QStringLiteral("Halbzeug")).toString(),
              "Rohr 33,7x2,0 DIN EN 10220 1.4301");
    // Everything the tool held was given back.
    EXPECT_TRUE(WaitUntil([this] { return host.LiveReferences() == 0; }));
}

TEST_F(ProgramEndToEnd, DoOnASheetWithoutStoredValuesWritesTheBendValuesAndTheTable) {
    startHost(QStringLiteral("Blech-neu.psm:1"));
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    // Record 403 (DC01, 2 mm, blank) with the bend record "R3 groß" (5).
    choose(*cmbAW(0), QStringLiteral("DC01"));
    choose(*cmbAW(1), QStringLiteral("2"));
    choose(*List1(), QStringLiteral("blank"));
    const int bend = cmbBiegewerte()->findText(QStringLiteral("R3 groß"), Qt::MatchContains);
    ASSERT_GE(bend, 0);
    cmbBiegewerte()->SetListIndex(bend);
    EXPECT_TRUE(ends([this] { pressToolbarEnding(1); })) << status().toStdString();

    const QJsonObject sheet = DocumentOf(saved(), QStringLiteral("Blech-neu.psm"));
    const auto variables = ValuesOf(sheet[QStringLiteral("variables")].toArray());
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Blechdicke")).toDouble(), 0.002);
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Biegeradius")).toDouble(), 0.003);
    EXPECT_DOUBLE_EQ(variables.value(QStringLiteral("Neutralfaktor")).toDouble(), 0.44);
    QMap<QString, QJsonValue> table;
    for (const QJsonValue& t : sheet[QStringLiteral("propertyTables")].toArray()) {
        if (t[QStringLiteral("name")].toString() == QLatin1String("Blechwerte")) {
            table = ValuesOf(t[QStringLiteral("properties")].toArray());
        }
    }
    EXPECT_EQ(table.value(QStringLiteral("ID")).toString(), "403");
    EXPECT_EQ(table.value(QStringLiteral("BlechID")).toString(), "5");
    EXPECT_DOUBLE_EQ(sheet[QStringLiteral("models")][0][QStringLiteral("density")].toDouble(),
                     7850.0);
    EXPECT_EQ(customProperties(sheet).value(QStringLiteral("Werkstoff")).toString(), "DC01");
}

/// Applies `change` to the document `name` of a session object.
void changeDocument(QJsonObject& session, const QString& name,
                    const std::function<void(QJsonObject&)>& change) {
    QJsonArray documents = session.value(QStringLiteral("documents")).toArray();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        QJsonObject document = documents[i].toObject();
        if (document.value(QStringLiteral("name")).toString() == name) {
            change(document);
            documents[i] = document;
        }
    }
    session.insert(QStringLiteral("documents"), documents);
}

TEST_F(ProgramEndToEnd, ASelectionArrivingWhileDoWritesTheDensityWaitsForTheEndOfDo) {
    // The flat bar carries a material of its own, which a "do" on the tube
    // must not touch.
    startHost(QStringLiteral("Rohr.par:1"), [](QJsonObject& session) {
        changeDocument(session, QStringLiteral("Flachstahl.par"), [](QJsonObject& document) {
            QJsonArray sets = document.value(QStringLiteral("properties")).toArray();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                QJsonObject set = sets[i].toObject();
                if (set.value(QStringLiteral("name")).toString() == QLatin1String("Custom")) {
                    set.insert(QStringLiteral("properties"),
                               QJsonArray{QJsonObject{{QStringLiteral("name"), "Werkstoff"},
                                                      {QStringLiteral("value"), "S355J2"}}});
                    sets[i] = set;
                }
            }
            document.insert(QStringLiteral("properties"), sets);
        });
    });
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    const QJsonObject flatBefore = DocumentOf(saved(), QStringLiteral("Flachstahl.par"));
    ASSERT_EQ(customProperties(flatBefore).value(QStringLiteral("Werkstoff")).toString(), "S355J2");

    // Record 105; while the host computes the tube's physical properties,
    // the user selects the flat bar.
    choose(*cmbAW(1), QStringLiteral("1.4301"));
    choose(*List1(), QStringLiteral("33,7 x 2,0"));
    host.Control(QStringLiteral("ArmDelay"),
                 {QStringLiteral("doc:Rohr.par/Models(1)"),
                  QStringLiteral("ComputePhysicalProperties"), 1500, 1});
    host.ControlLater(300, QStringLiteral("Select"),
                      {QString(), QStringList{QStringLiteral("Flachstahl.par:1")}});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(ends([this] { pressToolbarEnding(1); })) << status().toStdString();
    EXPECT_GE(clock.elapsed(), 1500) << "the density write was not delayed";
    host.WaitForLaterControls();
    ASSERT_FALSE(host.Output().contains(QLatin1String("Steuerung: ")))
        << host.Output().toStdString();

    const QJsonObject session = saved();
    const QJsonObject rohr = DocumentOf(session, QStringLiteral("Rohr.par"));
    EXPECT_DOUBLE_EQ(ValuesOf(rohr[QStringLiteral("variables")].toArray())
                         .value(QStringLiteral("Durchmesser"))
                         .toDouble(),
                     0.0337);
    EXPECT_DOUBLE_EQ(rohr[QStringLiteral("models")][0][QStringLiteral("density")].toDouble(),
                     7900.0);
    const auto custom = customProperties(rohr);
    EXPECT_EQ(custom.keys(), (QStringList{"Freigabedatum", "Gewicht", "Halbzeug", "Norm",
                                          "Werkstoff", "Zeugnis"}));
    EXPECT_EQ(custom.value(QStringLiteral("Werkstoff")).toString(), "1.4301");
    EXPECT_EQ(custom.value(QStringLiteral("Halbzeug")).toString(),
              "Rohr 33,7x2,0 DIN EN 10220 1.4301");
    EXPECT_EQ(
        QJsonDocument(DocumentOf(session, QStringLiteral("Flachstahl.par"))).toJson().toStdString(),
        QJsonDocument(flatBefore).toJson().toStdString());
}

TEST_F(ProgramEndToEnd, SelectingAPartOfAnUnknownTypeLeavesItAsItWas) {
    // The flat bar, new and not yet fixed, carries a type the catalogue
    // does not know.
    startHost(QStringLiteral("Rohr.par:1"), [](QJsonObject& session) {
        changeDocument(session, QStringLiteral("Flachstahl.par"), [](QJsonObject& document) {
            QJsonArray models = document.value(QStringLiteral("models")).toArray();
            QJsonObject model = models[0].toObject();
            QJsonArray features = model.value(QStringLiteral("features")).toArray();
            QJsonObject feature = features[0].toObject();
            QJsonArray sets = feature.value(QStringLiteral("attributeSets")).toArray();
            QJsonObject set = sets[0].toObject();
            QJsonArray attributes = set.value(QStringLiteral("attributes")).toArray();
            for (qsizetype i = 0; i < attributes.size(); ++i) {
                QJsonObject attribute = attributes[i].toObject();
                if (attribute.value(QStringLiteral("name")).toString() == QLatin1String("Typ")) {
                    attribute.insert(QStringLiteral("value"), QStringLiteral("UNBEKANNT"));
                    attributes[i] = attribute;
                }
            }
            set.insert(QStringLiteral("attributes"), attributes);
            sets[0] = set;
            feature.insert(QStringLiteral("attributeSets"), sets);
            features[0] = feature;
            model.insert(QStringLiteral("features"), features);
            models[0] = model;
            document.insert(QStringLiteral("models"), models);
        });
    });
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    ASSERT_EQ(lblList()->text(), "Abmessung");
    const std::string before =
        QJsonDocument(DocumentOf(saved(), QStringLiteral("Flachstahl.par"))).toJson().toStdString();

    host.Control(QStringLiteral("Select"),
                 {QString(), QStringList{QStringLiteral("Flachstahl.par:1")}});
    ASSERT_TRUE(WaitUntil([this] {
        return status() == QStringLiteral("Tabelle Stelvarn_Einstellungen überprüfen");
    })) << status().toStdString();
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(List1()->ListCount(), 0);
    // Its variables, its fixed state and "Default" as they were.
    EXPECT_EQ(
        QJsonDocument(DocumentOf(saved(), QStringLiteral("Flachstahl.par"))).toJson().toStdString(),
        before);
}

TEST_F(ProgramEndToEnd, ASelectionChangeInTheHostRefreshesTheWindow) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool());
    EXPECT_EQ(lblAW(0)->text(), "Norm");
    EXPECT_EQ(lblList()->text(), "Abmessung");
    EXPECT_EQ(txtBemerkungen()->toPlainText(), "Mindestmenge 6 m");

    host.Control(QStringLiteral("Select"),
                 {QString(), QStringList{QStringLiteral("Flachstahl.par:1")}});
    ASSERT_TRUE(WaitUntil([this] { return lblList()->text() == QStringLiteral("Dicke [mm]"); }))
        << lblList()->text().toStdString();
    EXPECT_EQ(lblAW(2)->text(), "Breite [mm]");
    // The flat bar carries no record: nothing is chosen, and the tube's
    // remark is gone.
    EXPECT_EQ(List1()->Text(), "");
    EXPECT_EQ(txtBemerkungen()->toPlainText(), "");
    EXPECT_FALSE(DimfrmMain::IsRefreshing);

    host.Control(
        QStringLiteral("Select"),
        {QString(), QStringList{QStringLiteral("Rohr.par:1"), QStringLiteral("Winkel.par:1")}});
    ASSERT_TRUE(WaitUntil([this] {
        return status() == QStringLiteral("Blech oder Bibliotheksteil wählen");
    })) << status().toStdString();
}

TEST_F(ProgramEndToEnd, DoWithTwoOccurrencesSelectedWritesNothing) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool());
    ASSERT_EQ(List1()->Text(), "48,3 x 2,9");
    selectInHost({QStringLiteral("Rohr.par:1"), QStringLiteral("Flachstahl.par:1")});
    // The hidden list holds no choice that a later command could read.
    EXPECT_EQ(List1()->ListIndex(), -1);
    expectDoWritesNothing();
}

TEST_F(ProgramEndToEnd, DoAfterSelectingAPartWithoutStockDataWritesNothing) {
    // The flat bar's part without the stock feature's attribute set.
    startHost(QStringLiteral("Rohr.par:1"), [](QJsonObject& session) {
        QJsonArray docs = session[QStringLiteral("documents")].toArray();
        for (qsizetype i = 0; i < docs.size(); ++i) {
            QJsonObject doc = docs[i].toObject();
            if (doc[QStringLiteral("name")].toString() != QLatin1String("Flachstahl.par")) {
                continue;
            }
            QJsonArray models = doc[QStringLiteral("models")].toArray();
            QJsonObject model = models[0].toObject();
            QJsonArray features = model[QStringLiteral("features")].toArray();
            QJsonObject feature = features[0].toObject();
            feature[QStringLiteral("attributeSets")] = QJsonArray();
            features[0] = feature;
            model[QStringLiteral("features")] = features;
            models[0] = model;
            doc[QStringLiteral("models")] = models;
            docs[i] = doc;
        }
        session[QStringLiteral("documents")] = docs;
    });
    ASSERT_TRUE(startTool());
    ASSERT_EQ(List1()->Text(), "48,3 x 2,9");
    selectInHost({QStringLiteral("Flachstahl.par:1")});
    expectDoWritesNothing();
}

class ProgramEndToEndLength : public ProgramEndToEnd,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramEndToEndLength, AnUnreadableLengthWritesNothingAndKeepsTheWindow) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool());
    const std::string before = documents();
    const QString typed = QString::fromUtf8(GetParam());
    txtLänge()->setText(typed);
    List1()->setFocus();

    EXPECT_FALSE(ends([this] { clickToolbar(1); }));
    EXPECT_EQ(status(), QStringLiteral("Ungültige Eingabe für Länge"));
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(documents(), before) << "the host's session changed";
    // The user corrects the length where it was typed.
    EXPECT_EQ(form().focusWidget(), txtLänge());
    EXPECT_EQ(txtLänge()->text(), typed);
    EXPECT_EQ(txtLänge()->selectedText(), typed);
}

INSTANTIATE_TEST_SUITE_P(Texts, ProgramEndToEndLength, ::testing::Values("12x", "1,2,5", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0   ? "TrailingLetter"
                                                : info.index == 1 ? "TwoCommas"
                                                                  : "Empty");
                         });

TEST_F(ProgramEndToEnd, ASelectionChangeWhileAMessageBoxWaitsIsHandledAfterTheBox) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool());
    ASSERT_EQ(lblList()->text(), "Abmessung");
    // The real message box, as the tool shows it in the middle of an
    // operation; meanwhile the user selects the flat bar in the host.
    ProgramWiring::InstallWindowSeams();
    QString captionDuringTheBox;
    QTimer::singleShot(0, [this] {
        host.Control(QStringLiteral("Select"),
                     {QString(), QStringList{QStringLiteral("Flachstahl.par:1")}});
    });
    QTimer::singleShot(800, [&] {
        captionDuringTheBox = lblList()->text();
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    Seams::ShowMessageBox(QStringLiteral("Hinweis"), MsgIcon::Exclamation, AppTitle);
    EXPECT_EQ(captionDuringTheBox, "Abmessung") << "refreshed while the box waited";
    EXPECT_TRUE(WaitUntil([this] { return lblList()->text() == "Dicke [mm]"; }))
        << lblList()->text().toStdString();
}

TEST_F(ProgramEndToEnd, ARefreshRunningIntoAHangingHostEndsWithinTheTimeout) {
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool());
    // The host raises the selection change and then stops answering: the
    // refresh that the event starts runs into the call timeout.
    host.Control(QStringLiteral("Select"),
                 {QString(), QStringList{QStringLiteral("Flachstahl.par:1")}});
    host.Pause();
    QElapsedTimer clock;
    clock.start();
    // The refresh cannot read the new selection, so the window asks for a
    // part, as with nothing selected, and is not left refreshing.
    EXPECT_TRUE(WaitUntil(
        [this] { return status() == QStringLiteral("Blech oder Bibliotheksteil wählen"); },
        cadbus::DefaultTimeoutMs + 2000))
        << status().toStdString();
    EXPECT_LT(clock.elapsed(), cadbus::DefaultTimeoutMs + 2000);
    EXPECT_FALSE(DimfrmMain::IsRefreshing);
    EXPECT_TRUE(form().isVisible());
    host.Resume();
}

TEST_F(ProgramEndToEnd, WithoutAHostTheWindowAsksForAPartAndBadPeersAreNotCalled) {
    ASSERT_TRUE(startTool());
    EXPECT_EQ(status(), QStringLiteral("Blech oder Bibliotheksteil auswählen"));
    forms.Release();

    // A program on the host's name that speaks another interface version is
    // refused as no CAD application, without being called.
    ASSERT_TRUE(host.StartBadPeer(QStringLiteral("version")));
    ASSERT_TRUE(startTool());
    EXPECT_EQ(status(), QStringLiteral("Blech oder Bibliotheksteil auswählen"));
    ASSERT_TRUE(WaitUntil([this] { return host.Output().contains(QLatin1String("Aufruf: ")); }));
    // The peer writes each call down before it answers it, so once the tool
    // has told the user, every call it made is in the output.
    ASSERT_TRUE(WaitUntil([this] { return !seams.messages.empty(); }));
    EXPECT_EQ(host.Output().count(QLatin1String("Aufruf: ")), 1) << host.Output().toStdString();
    EXPECT_TRUE(host.Output().contains(QLatin1String("Aufruf: InterfaceVersion")));
    // The user is told why, once.
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_TRUE(seams.messages.front().text.startsWith(
        QStringLiteral("Die CAD-Anwendung auf dem Sitzungsbus kann nicht verwendet werden.\n")))
        << seams.messages.front().text.toStdString();
    EXPECT_TRUE(seams.messages.front().text.contains(QStringLiteral("Schnittstellenversion")));
    host.Kill();
}

/// A private runtime folder for every copy of the program that this test
/// process starts: they meet each other's single-copy lock, but never that of
/// a copy the user runs meanwhile, nor that of another test.
QString PrivateRuntimeFolder() {
    static QTemporaryDir folder; // created for the owner alone
    return folder.path();
}

/// The real program in a program folder of its own, attached to the host.
class RunningProgram {
public:
    /// `environment` is added to the test's own (the window drawn offscreen
    /// unless it names another platform).
    explicit RunningProgram(const QString& iniText, const QProcessEnvironment& extra = {}) {
        QFile::copy(QStringLiteral(STELVARN_PROGRAM), dir_.filePath(QStringLiteral("stelvarn")));
        QFile::copy(QStringLiteral(STELVARN_READER_PROGRAM),
                    dir_.filePath(QStringLiteral("stelvarn-jetreader")));
        QFile ini(dir_.filePath(QStringLiteral("VOZevada.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(iniText.toUtf8());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), PrivateRuntimeFolder());
        environment.insert(extra);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(dir_.filePath(QStringLiteral("stelvarn")), {});
    }
    ~RunningProgram() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    /// True once the program has attached (it holds references on the host).
    bool Running() { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    /// Waits at most `ms` for the end; the exit code, or -1 when it still runs.
    int EndWithin(int ms) { return process_.waitForFinished(ms) ? process_.exitCode() : -1; }
    /// The exit code once the end was seen; -1 while it starts or runs, or when
    /// it could not be started.
    int ExitCode() const {
        return process_.state() == QProcess::NotRunning &&
                       process_.error() != QProcess::FailedToStart
                   ? process_.exitCode()
                   : -1;
    }
    QString Output() { return QString::fromUtf8(process_.readAll()); }
    /// A file of the program folder.
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QProcess process_;
};

/// Success once the program has attached and finished its load: it holds the
/// application's and the assembly's event sources, and the number of
/// references it holds has stayed the same for a second. A program that ends
/// before it attaches fails at once; one that ends with status 0 before it
/// attaches met the single-copy lock, held by another copy in the same
/// runtime folder, and the failure says so.
::testing::AssertionResult attachedAndLoaded(HostProcess& host, RunningProgram& program) {
    bool attached = false;
    WaitUntil(
        [&] {
            attached = host.Control(QStringLiteral("EventSources")).value(0).toUInt() >= 2;
            return attached || program.ExitCode() >= 0;
        },
        10000);
    if (!attached) {
        const int status = program.ExitCode();
        const QString output = program.Output();
        if (status == 0 || output.contains(QStringLiteral("läuft bereits"))) {
            return ::testing::AssertionFailure()
                   << "the program ended before it attached: another copy holds the single-copy "
                      "lock in "
                   << PrivateRuntimeFolder().toStdString() << "\n"
                   << output.toStdString();
        }
        return ::testing::AssertionFailure()
               << "the program did not attach (exit status " << status << ")\n"
               << output.toStdString();
    }
    int last = -1;
    int same = 0;
    const bool settled = WaitUntil(
        [&] {
            const int now = host.LiveReferences();
            same = now == last ? same + 1 : 0;
            last = now;
            QThread::msleep(100);
            return same >= 10;
        },
        10000);
    if (!settled) {
        return ::testing::AssertionFailure() << "the program's references did not settle\n"
                                             << program.Output().toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ProgramEndToEnd, TheRealProgramEndsOnAnActiveDocumentChangeAndWhenTheHostIsKilled) {
    const QString ini = QString::fromUtf8(testsupport::DemoCatalogueSettings());
    // One program at a time: a second copy would end silently.
    {
        startHost(QStringLiteral("Rohr.par:1"));
        RunningProgram program(ini);
        ASSERT_TRUE(attachedAndLoaded(host, program));
        host.Control(QStringLiteral("Activate"), {QStringLiteral("Flachstahl.par")});
        EXPECT_EQ(program.EndWithin(5000), 0) << program.Output().toStdString();
        host.Quit();
    }
    {
        startHost(QStringLiteral("Rohr.par:1"));
        RunningProgram program(ini);
        ASSERT_TRUE(attachedAndLoaded(host, program));
        host.Kill();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(program.EndWithin(cadbus::DefaultTimeoutMs + 2000), 0)
            << program.Output().toStdString();
        EXPECT_LT(clock.elapsed(), cadbus::DefaultTimeoutMs + 2000);
    }
}

TEST_F(ProgramEndToEnd, EndingTheProgramWhileItsReaderLoopsLeavesNothingBehind) {
    const auto iniFor = [](const QString& catalogue) {
        return QStringLiteral("[Global]\r\nMDB=%1\r\nInfo=EINSTELLUNGEN\r\nLog=False\r\n")
            .arg(QDir::current().absoluteFilePath(catalogue));
    };
    {
        // A damaged catalogue on which libmdb loops for minutes.
        RunningProgram program(iniFor(
            QStringLiteral("tests/catalogue/engine/regression/jet-libmdb-loop-orphan-150s.mdb")));
        qint64 reader = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                reader =
                    testsupport::ChildRunning(program.Pid(), QLatin1String("stelvarn-jetreader"));
                return reader != 0;
            },
            5000))
            << program.Output().toStdString();
        ::kill(static_cast<pid_t>(program.Pid()), SIGKILL);
        program.EndWithin(3000);
        EXPECT_TRUE(WaitUntil([&] { return !testsupport::ProcessAlive(reader); }, 3000))
            << "the reader outlived the program";
    }
    // Nothing of the first copy (a reader, the single-copy lock) stops the
    // next start.
    startHost(QStringLiteral("Rohr.par:1"));
    RunningProgram next(iniFor(QStringLiteral("demo/katalog.mdb")));
    EXPECT_TRUE(attachedAndLoaded(host, next));
}

/// A virtual screen with a window manager that frames its windows, as on a
/// designer's desktop (the offscreen platform has no frames).
class FramingDesktop {
public:
    FramingDesktop() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || manager.isEmpty()) {
            missing_ = QStringLiteral("Xvfb und openbox werden gebraucht");
            return;
        }
        // Xvfb picks a free display and writes its number.
        screen_.start(xvfb,
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!WaitUntil([this] { return screen_.canReadLine(); }, 5000)) {
            missing_ = QStringLiteral("Xvfb startet nicht");
            return;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(screen_.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        manager_.setProcessEnvironment(environment);
        manager_.start(manager, {});
        if (!manager_.waitForStarted(3000)) {
            missing_ = QStringLiteral("openbox startet nicht");
        }
        // The manager takes over the screen before the first window maps.
        QThread::msleep(500);
    }
    ~FramingDesktop() {
        for (QProcess* process : {&manager_, &screen_}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
    QString Missing() const { return missing_; }
    /// Runs an X11 tool (xprop, xdotool) on the screen; its output, empty
    /// when it fails.
    QString Tool(const QString& program, const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        if (!tool.waitForFinished(5000) || tool.exitCode() != 0) {
            return QString();
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

private:
    QProcess screen_;
    QProcess manager_;
    QString display_;
    QString missing_;
};

TEST_F(ProgramEndToEnd, UnderAWindowManagerTheWindowOpensAndClosesAtItsSavedRectangle) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the X11 platform's keyboard library
    // (libxkbcommon-x11, a system library) reports a read past its own
    // buffer at start; this test is about window placement, and the normal
    // build runs it.
    GTEST_SKIP() << "nicht unter AddressSanitizer (libxkbcommon-x11)";
#endif
    FramingDesktop desktop;
    if (!desktop.Missing().isEmpty()) {
        GTEST_SKIP() << desktop.Missing().toStdString();
    }
    const QString ini = QString::fromUtf8(testsupport::DemoCatalogueSettings() +
                                          "[Stelvarn]\r\n100\r\n100\r\n400\r\n420\r\n");
    startHost(QStringLiteral("Rohr.par:1"));
    RunningProgram program(ini, desktop.Environment());
    ASSERT_TRUE(attachedAndLoaded(host, program));
    // The CAD application leaves: the program ends through its unload, which
    // saves the window's outer rectangle. The frame the manager added must
    // not make the window larger at every start.
    host.Quit();
    ASSERT_EQ(program.EndWithin(5000), 0) << program.Output().toStdString();
    const auto saved =
        INIcls().GetArr(program.File(QStringLiteral("VOZevada.ini")), QStringLiteral("Stelvarn"));
    ASSERT_EQ(saved.Count(), 4);
    EXPECT_EQ((QStringList{saved(1), saved(2), saved(3), saved(4)}),
              (QStringList{"100", "100", "400", "420"}));
}

TEST_F(ProgramEndToEnd, UnderAWindowManagerTheWindowAsksForAToolFrameAndItsCloseEndsAsExit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "nicht unter AddressSanitizer (libxkbcommon-x11)";
#endif
    FramingDesktop desktop;
    if (!desktop.Missing().isEmpty()) {
        GTEST_SKIP() << desktop.Missing().toStdString();
    }
    for (const char* tool : {"xprop", "xdotool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " wird gebraucht";
        }
    }
    const QString ini = QString::fromUtf8(testsupport::DemoCatalogueSettings());
    startHost(QStringLiteral("Rohr.par:1"));
    RunningProgram program(ini, desktop.Environment());
    ASSERT_TRUE(attachedAndLoaded(host, program));
    const QString window =
        desktop
            .Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                              QStringLiteral("^ Stelvarn$")})
            .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty());

    const QString hints =
        desktop.Tool(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), window, QStringLiteral("_MOTIF_WM_HINTS"),
                      QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("WM_NORMAL_HINTS")});
    // Moving and sizing only; a title and a border, no menu and no buttons.
    EXPECT_TRUE(hints.contains(QLatin1String("_MOTIF_WM_HINTS) = 0x3, 0x6, 0xe, 0x0, 0x0\n")))
        << hints.toStdString();
    EXPECT_TRUE(hints.contains(QLatin1String("_NET_WM_WINDOW_TYPE(ATOM) = "
                                             "_NET_WM_WINDOW_TYPE_UTILITY\n")))
        << hints.toStdString();
    // The limits the manager keeps a drag within: 3800 x 4200 and 20000 x
    // 20000 twips of outer size (253 x 280 and 1333 x 1333 pixels at 96 dpi),
    // each less the frame that the manager draws.
    const QRegularExpression size(QStringLiteral("program specified (minimum|maximum) size: "
                                                 "(\\d+) by (\\d+)"));
    QMap<QString, QSize> limits;
    for (auto it = size.globalMatch(hints); it.hasNext();) {
        const auto m = it.next();
        limits[m.captured(1)] = QSize(m.captured(2).toInt(), m.captured(3).toInt());
    }
    ASSERT_TRUE(limits.contains(QStringLiteral("minimum"))) << hints.toStdString();
    ASSERT_TRUE(limits.contains(QStringLiteral("maximum"))) << hints.toStdString();
    const QSize frame = QSize(1333, 1333) - limits[QStringLiteral("maximum")];
    EXPECT_EQ(limits[QStringLiteral("minimum")] + frame, QSize(253, 280)) << hints.toStdString();
    EXPECT_GE(frame.width(), 0);
    EXPECT_GT(frame.height(), 0) << "the manager draws a title bar";

    // The manager's close (here its key Alt+F4) ends the program as "exit"
    // does: it saves the window's rectangle and shows no box.
    desktop.Tool(QStringLiteral("xdotool"),
                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    ASSERT_EQ(program.EndWithin(5000), 0) << program.Output().toStdString();
    EXPECT_EQ(INIcls()
                  .GetArr(program.File(QStringLiteral("VOZevada.ini")), QStringLiteral("Stelvarn"))
                  .Count(),
              4);
}

/// The environment scripts/demo and scripts/screenshots run the programs in,
/// for a user whose locale is `lang`.
QProcessEnvironment demoLocale(const QString& lang) {
    QProcess helper;
    QProcessEnvironment caller = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_NUMERIC"}) {
        caller.remove(QLatin1String(name));
    }
    caller.insert(QStringLiteral("LANG"), lang);
    helper.setProcessEnvironment(caller);
    helper.start(QStringLiteral("bash"), {QStringLiteral("scripts/german-locale")});
    QProcessEnvironment result;
    if (!helper.waitForFinished(5000) || helper.exitCode() != 0) {
        result.insert(QStringLiteral("FAILED"), QString::fromUtf8(helper.readAllStandardError()));
        return result;
    }
    for (const QString& assignment : QString::fromUtf8(helper.readAllStandardOutput())
                                         .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        result.insert(assignment.section(QLatin1Char('='), 0, 0),
                      assignment.section(QLatin1Char('='), 1).trimmed());
    }
    return result;
}

TEST_F(ProgramEndToEnd, TheDemoRunsInGermanFormatsOnAMachineWithoutAGermanLocale) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "nicht unter AddressSanitizer (libxkbcommon-x11)";
#endif
    // A German user keeps the own locale.
    EXPECT_TRUE(demoLocale(QStringLiteral("de_AT.UTF-8")).isEmpty());
    const QProcessEnvironment german = demoLocale(QStringLiteral("C.UTF-8"));
    ASSERT_FALSE(german.contains(QStringLiteral("FAILED")))
        << german.value(QStringLiteral("FAILED")).toStdString();
    ASSERT_TRUE(german.contains(QStringLiteral("LC_ALL")));

    FramingDesktop desktop;
    if (!desktop.Missing().isEmpty()) {
        GTEST_SKIP() << desktop.Missing().toStdString();
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool wird gebraucht";
    }
    QProcessEnvironment environment = desktop.Environment();
    environment.insert(german);
    const QString ini = QString::fromUtf8(testsupport::DemoCatalogueSettings());
    startHost(QStringLiteral("Rohr.par:1"));
    RunningProgram program(ini, environment);
    ASSERT_TRUE(attachedAndLoaded(host, program));
    const QString window =
        desktop
            .Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                              QStringLiteral("^ Stelvarn$")})
            .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty());
    // The user presses "do" from the keyboard on the tube's stored record 103.
    desktop.Tool(QStringLiteral("xdotool"),
                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    desktop.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+Return")});
    ASSERT_EQ(program.EndWithin(5000), 0) << program.Output().toStdString();

    const auto custom = customProperties(DocumentOf(saved(), QStringLiteral("Rohr.par")));
    EXPECT_EQ(custom.value(QStringLiteral("Gewicht")).toString(), "3,247");
    EXPECT_EQ(custom.value(QStringLiteral("Freigabedatum")).toString(), "15.03.2021");
}

} // namespace
