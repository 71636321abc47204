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
#include "app/SharedState.h"
#include "sefeature/SEAbgleichcls.h"
#include "tests/benchmarks/support/BusBenchSetup.h"
#include "tests/support/SessionDocuments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kParts = 50;
constexpr int kPlacements = 4; // 200 occurrences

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
                          ? testsupport::SheetMetalDocument("4", name, id)
                          : testsupport::LinkedPartDocument(name, QString::fromLatin1(kind.type),
                                                            id, kind.dims, 1.0));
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

benchsupport::CadHost& host() {
    static benchsupport::CadHost instance;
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
    if (!benchsupport::OpenDemoCatalogue(folder.path())) {
        return 1;
    }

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
