// Timing of the catalogue on a PostgreSQL server beside the file form, run
// from the project root by scripts/bench-server. It starts a private server
// (Unix socket, password authentication), exports the large Jet catalogue
// (../shared/testdata/catalogue/katalog-gross.mdb) into it and times, in one
// run and in alternating order:
// - ServerColdOpen against JetColdOpen: the full open with an empty cache
//   (the server: connection, one read-only transaction reading every table,
//   the index build; the file: the reader helper and the index build);
// - ServerWarmOpen against JetWarmOpen: the open from the cache (the server:
//   connection and the change-marker query; the file: the hash of the file).
// The figures are printed beside the goal (warm server within 1.5 x of the
// warm file).
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/Database.h"
#include "tests/support/PrivateServer.h"
#include "tools/katalog/ServerExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QString JetCatalogue = QStringLiteral("../shared/testdata/catalogue/katalog-gross.mdb");
testsupport::PrivateServer* server = nullptr;
QString uri;
const std::optional<QString> password = QString::fromLatin1(testsupport::PrivateServer::Password);

std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

template <class Open>
void timeOpen(benchmark::State& state, const std::string& name, bool warm, Open open) {
    if (warm) {
        open()->WaitForCacheImage();
    }
    double total = 0;
    for (auto _ : state) {
        if (!warm) {
            engine::CatalogueCache::Clear();
        }
        QElapsedTimer timer;
        timer.start();
        auto db = open();
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
        if (db->fromCache() != warm) {
            state.SkipWithError(warm ? "nicht aus dem Zwischenspeicher" : "nicht kalt");
            return;
        }
        // The image is written before the next round clears the cache.
        db->WaitForCacheImage();
    }
    if (state.iterations() > 0) {
        figures()[name] = total * 1000.0 / static_cast<double>(state.iterations());
    }
}

void BM_ServerColdOpen(benchmark::State& state) {
    timeOpen(state, "ServerColdOpen", false, [] { return engine::Database::Open(uri, password); });
}
void BM_JetColdOpen(benchmark::State& state) {
    timeOpen(state, "JetColdOpen", false,
             [] { return engine::Database::Open(JetCatalogue, std::nullopt); });
}
void BM_ServerWarmOpen(benchmark::State& state) {
    timeOpen(state, "ServerWarmOpen", true, [] { return engine::Database::Open(uri, password); });
}
void BM_JetWarmOpen(benchmark::State& state) {
    timeOpen(state, "JetWarmOpen", true,
             [] { return engine::Database::Open(JetCatalogue, std::nullopt); });
}
BENCHMARK(BM_JetColdOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_ServerColdOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_JetWarmOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ServerWarmOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

double figure(const std::string& name) {
    const auto it = figures().find(name);
    return it == figures().end() ? -1 : it->second;
}

void printGoals() {
    const double coldServer = figure("ServerColdOpen");
    const double coldJet = figure("JetColdOpen");
    const double warmServer = figure("ServerWarmOpen");
    const double warmJet = figure("JetWarmOpen");
    const auto ratio = [](double a, double b) { return a < 0 || b <= 0 ? -1.0 : a / b; };
    std::printf("\n%-48s %-28s %-12s %s\n", "Kennzahl", "gemessen", "Ziel", "Urteil");
    std::printf("%-48s %8.1f / %8.1f ms = %5.2f x  %-12s\n",
                "kalt: Server / Jet-Datei (katalog-gross)", coldServer, coldJet,
                ratio(coldServer, coldJet), "-");
    const double warm = ratio(warmServer, warmJet);
    std::printf("%-48s %8.2f / %8.2f ms = %5.2f x  %-12s %s\n",
                "warm: Server / Jet-Datei (katalog-gross)", warmServer, warmJet, warm, "<= 1.5 x",
                warm < 0 ? "?" : (warm <= 1.5 ? "erreicht" : "VERFEHLT"));
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    if (!QFileInfo::exists(JetCatalogue)) {
        std::fprintf(stderr, "%s fehlt\n", qPrintable(JetCatalogue));
        return 1;
    }
    testsupport::PrivateServer privateServer;
    QString why;
    if (!privateServer.Start(&why) ||
        !privateServer.Execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE gross"))
             .isEmpty()) {
        std::fprintf(stderr, "Server: %s\n", qPrintable(why));
        return 1;
    }
    server = &privateServer;
    uri = privateServer.Uri(QStringLiteral("gross"));
    katalog::ExportToServer(*engine::Database::Open(JetCatalogue, std::nullopt), uri, password);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
