// Timing of the drift check ("Abgleich") of a whole assembly through the
// session bus, run from the project root by scripts/bench-abgleich (on a
// private session bus): an assembly of 200 occurrences of 50 linked parts
// (tubes, flat bars, round bars, angles and sheets of the demo catalogue
// demo/katalog.mdb, each placed four times) served by the CAD host
// (stelvarn-cad), walked, each part read once and compared with its stored
// record. Nothing is written.
//
// Goal: the whole assembly checked in under 3 s; the time per part is
// reported beside it.
#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/engine/Recordset.h"
#include "sefeature/SEAbgleichcls.h"
#include "seservices/automation/BusLookup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kParts = 50;
constexpr int kPlacements = 4; // 200 occurrences

/// A linked part of `type` carrying record `id`, its dimension variables at
/// `values` (metres) and a length of 1 m.
QString linkedPart(const QString& name, const QString& type, int id, const QStringList& dims,
                   const QList<double>& values) {
    QStringList variables;
    for (int i = 0; i < dims.size(); ++i) {
        variables << QStringLiteral(R"({"name": "%1", "value": %2})")
                         .arg(dims[i])
                         .arg(values[i], 0, 'g', 17);
    }
    variables << QStringLiteral(
        R"({"name": "Länge", "dimension": true, "marker": "", "kind": 1, "value": 1.0})");
    return QStringLiteral(R"({"name": "%1", "type": "part", "fullName": "/Teile/%1",
     "models": [{"name": "Modell", "volume": 0.0002, "features": [
       {"name": "Profil", "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "%2"},
          {"name": "IsFixed", "type": 11, "value": true},
          {"name": "Default", "type": 3, "value": %3}]}]}]}],
     "variables": [%4]})")
        .arg(name, type, QString::number(id), variables.join(QStringLiteral(", ")));
}

QString sheet(const QString& name, int id) {
    return QStringLiteral(R"({"name": "%1", "type": "sheetmetal", "fullName": "/Teile/%1",
     "models": [{"name": "Modell", "volume": 0.00005, "features": [{"name": "Lasche"}]}],
     "variables": [
       {"name": "MaterialThickness_", "formula": "Blechdicke"},
       {"name": "BendRadius_", "formula": "Radius"},
       {"name": "NeutralFactor_", "formula": "Faktor"},
       {"name": "Blechdicke", "value": 0.002},
       {"name": "Radius", "value": 0.002},
       {"name": "Faktor", "value": 0.42}],
     "propertyTables": [{"name": "Blechwerte", "properties": [
       {"name": "ID", "type": 2, "value": "%2"},
       {"name": "BlechID", "type": 2, "value": "4"}]}]})")
        .arg(name, QString::number(id));
}

/// The assembly of kParts parts, each placed kPlacements times.
QByteArray assemblySession() {
    struct Kind {
        const char* type;
        QList<int> ids;
        QStringList dims;
    };
    const QList<Kind> kinds = {{"ROHR", {101, 102, 103, 104, 110}, {"Durchmesser", "Wanddicke"}},
                               {"FLACH", {201, 202, 203, 204, 205, 206}, {"Breite", "Dicke"}},
                               {"RUND", {301, 302, 303, 304, 305, 306, 307}, {"Durchmesser"}},
                               {"WINKEL", {701, 702, 703}, {"Schenkel", "Dicke"}},
                               {"Blech", {403, 404, 405}, {}}};
    QStringList documents;
    QStringList occurrences;
    for (int n = 0; n < kParts; ++n) {
        const Kind& kind = kinds[n % kinds.size()];
        const int id = kind.ids[(n / kinds.size()) % kind.ids.size()];
        const QString name =
            QStringLiteral("Teil%1.%2").arg(n + 1).arg(kind.dims.isEmpty() ? "psm" : "par");
        documents << (kind.dims.isEmpty()
                          ? sheet(name, id)
                          : linkedPart(name, QString::fromLatin1(kind.type), id, kind.dims,
                                       QList<double>(kind.dims.size(), 0.01)));
        for (int p = 1; p <= kPlacements; ++p) {
            occurrences
                << QStringLiteral(R"({"name": "%1:%2", "document": "%1"})").arg(name).arg(p);
        }
    }
    documents.prepend(QStringLiteral(R"({"name": "Anlage.asm", "type": "assembly",
        "fullName": "/Baugruppen/Anlage.asm", "occurrences": [%1]})")
                          .arg(occurrences.join(QStringLiteral(", "))));
    return QStringLiteral(R"({"activeDocument": "Anlage.asm", "documents": [%1]})")
        .arg(documents.join(QStringLiteral(",\n")))
        .toUtf8();
}

/// The host on the generated session.
class Host {
public:
    ~Host() { Stop(); }

    bool Start(const QString& sessionFile, QString* why) {
        if (!QDBusConnection::sessionBus().isConnected()) {
            *why = QStringLiteral("kein Sitzungsbus");
            return false;
        }
        process_.start(QStringLiteral(STELVARN_CAD_PROGRAM),
                       {QStringLiteral("--headless"), sessionFile});
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << QString::fromLatin1(cadbus::ServiceName);
            const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 1000);
            if (!reply.arguments().isEmpty() && reply.arguments().front().toBool()) {
                cadbus::BusLookup::Install();
                return true;
            }
            QThread::msleep(20);
        }
        *why = QStringLiteral("stelvarn-cad startet nicht");
        return false;
    }

    void Stop() {
        cadbus::BusLookup::Remove();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

private:
    QProcess process_;
};

Host& host() {
    static Host instance;
    return instance;
}

void AssemblyThroughTheBus(benchmark::State& state) {
    int parts = 0;
    int occurrences = 0;
    QElapsedTimer clock;
    qint64 elapsedNs = 0;
    for (auto _ : state) {
        clock.start();
        SEAbgleichcls check;
        if (!check.Start()) {
            state.SkipWithError(modApp::LastMessage.toUtf8().constData());
            return;
        }
        while (check.CheckNext()) {
        }
        elapsedNs += clock.nsecsElapsed();
        parts = static_cast<int>(check.Parts().size());
        occurrences = 0;
        for (const auto& part : check.Parts()) {
            occurrences += static_cast<int>(part.Occurrences.size());
            if (part.Result == SEAbgleichcls::Befund::Fehler ||
                part.Result == SEAbgleichcls::Befund::OhneDaten) {
                state.SkipWithError((part.Name + QStringLiteral(": nicht gelesen ") + part.Reason)
                                        .toUtf8()
                                        .constData());
                return;
            }
        }
    }
    state.counters["Teile"] = parts;
    state.counters["Vorkommen"] = occurrences;
    // Milliseconds per part read, over every whole check timed.
    if (parts > 0 && state.iterations() > 0) {
        state.counters["ms_pro_Teil"] =
            static_cast<double>(elapsedNs) / 1e6 /
            (static_cast<double>(parts) * static_cast<double>(state.iterations()));
    }
}

BENCHMARK(AssemblyThroughTheBus)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    Seams::SetProgramFolder(folder.path());
    Seams::SetMessageBoxHandler([](const QString&, MsgIcon, const QString&) {});
    UserLocale::Set(QLocale(QStringLiteral("de_DE")));
    modMain::AppPath = folder.path() + QStringLiteral("/");
    modApp::DbPath = QStringLiteral("demo/katalog.mdb");
    modApp::SettingsTable = QStringLiteral("EINSTELLUNGEN");
    modApp::DbConnection = std::make_shared<ADOConncls>();
    if (!modApp::DbConnection->Connect(modApp::DbPath)) {
        std::fprintf(stderr, "Katalog %s: %s\n", qPrintable(modApp::DbPath),
                     qPrintable(modApp::LastMessage));
        return 1;
    }
    modApp::DbRecordset = std::make_shared<engine::Recordset>();
    modApp::LengthVariableName = QStringLiteral("Länge");
    modApp::ThicknessLevel = 2;

    const QString sessionFile = folder.filePath(QStringLiteral("anlage.json"));
    QFile file(sessionFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(assemblySession()) < 0) {
        std::fprintf(stderr, "Sitzung %s nicht geschrieben\n", qPrintable(sessionFile));
        return 1;
    }
    file.close();
    QString why;
    if (!host().Start(sessionFile, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host().Stop();
    ResetSharedState();
    return 0;
}
