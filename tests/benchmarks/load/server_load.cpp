// The load test of the catalogue on a PostgreSQL server, run by
// scripts/load-server: a private server holding the exported catalogue, and
// 50 processes (workstations, each with a catalogue cache of its own) that
// open it at the same moment, first with every cache empty (cold), then with
// every cache filled (warm). Each process reports its time to open; the
// server's connections are counted meanwhile. Prints min, median and max per
// round and the most connections seen, and ends with status 1 when any
// process failed or a round was not what it should be (cold read in full,
// warm from the cache).
//
//   server_load [KATALOG] [PROZESSE]   the test (default: the large test catalogue, 50)
//   server_load --open URI             one workstation: opens, prints "<ms> <kalt|warm>"
#include "catalogue/engine/Database.h"
#include "tests/support/PrivateServer.h"
#include "tools/katalog/ServerExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

int openOnce(const QString& uri) {
    QElapsedTimer timer;
    timer.start();
    try {
        const auto db = engine::Database::Open(uri, std::nullopt);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        std::printf("%.1f %s\n", ms, db->fromCache() ? "warm" : "kalt");
        db->WaitForCacheImage();
        return 0;
    } catch (const std::exception& e) {
        std::printf("FEHLER %s\n", e.what());
        return 1;
    }
}

struct Round {
    std::vector<double> times;
    int failures = 0;
    int wrongKind = 0;
    int maxConnections = 0;
};

Round runRound(const testsupport::PrivateServer& server, const QString& uri,
               const std::vector<std::unique_ptr<QTemporaryDir>>& caches, bool warm) {
    Round round;
    std::atomic<bool> running{true};
    std::atomic<int> most{0};
    std::thread sampler([&] {
        while (running) {
            const int n = server
                              .Value(QStringLiteral("postgres"),
                                     QStringLiteral("SELECT count(*) - 1 FROM pg_stat_activity "
                                                    "WHERE backend_type = 'client backend'"))
                              .toInt();
            most = std::max(most.load(), n);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& cache : caches) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache->path());
        environment.insert(QStringLiteral("PGPASSWORD"),
                           QString::fromLatin1(testsupport::PrivateServer::Password));
        process->setProcessEnvironment(environment);
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments({QStringLiteral("--open"), uri});
        processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
        process->start();
    }
    for (auto& process : processes) {
        process->waitForFinished(300000);
        const QByteArray out = process->readAllStandardOutput().trimmed();
        const QList<QByteArray> parts = out.split(' ');
        if (process->exitCode() != 0 || parts.size() != 2) {
            ++round.failures;
            std::fprintf(stderr, "  %s\n", out.constData());
            continue;
        }
        round.times.push_back(parts[0].toDouble());
        if ((parts[1] == "warm") != warm) {
            ++round.wrongKind;
        }
    }
    running = false;
    sampler.join();
    round.maxConnections = most;
    std::sort(round.times.begin(), round.times.end());
    return round;
}

void report(const char* name, const Round& round, int count) {
    const auto& t = round.times;
    if (t.empty()) {
        std::printf("%-6s keine Messung (%d gescheitert)\n", name, round.failures);
        return;
    }
    const double median =
        t.size() % 2 == 1 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    std::printf("%-6s %3d Prozesse: min %8.1f ms  Median %8.1f ms  max %8.1f ms  "
                "gescheitert %d  falsche Art %d  Serververbindungen höchstens %d\n",
                name, count, t.front(), median, t.back(), round.failures, round.wrongKind,
                round.maxConnections);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--open")) {
        return openOnce(arguments[1]);
    }
    const QString catalogue =
        arguments.value(0, QStringLiteral("../shared/testdata/catalogue/katalog-gross.mdb"));
    const int count = arguments.value(1, QStringLiteral("50")).toInt();
    testsupport::PrivateServer server;
    QString why;
    if (!server.Start(&why) ||
        !server.Execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE last"))
             .isEmpty()) {
        std::fprintf(stderr, "Server: %s\n", qPrintable(why));
        return 1;
    }
    const QString uri = server.Uri(QStringLiteral("last"));
    {
        QTemporaryDir exportCache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(exportCache.path()));
        katalog::ExportToServer(*engine::Database::Open(catalogue, std::nullopt), uri,
                                QString::fromLatin1(testsupport::PrivateServer::Password));
    }
    std::vector<std::unique_ptr<QTemporaryDir>> caches;
    for (int i = 0; i < count; ++i) {
        caches.push_back(std::make_unique<QTemporaryDir>());
    }
    std::printf("Katalog %s auf %s\n", qPrintable(catalogue), qPrintable(uri));
    const Round cold = runRound(server, uri, caches, false);
    report("kalt", cold, count);
    const Round warm = runRound(server, uri, caches, true);
    report("warm", warm, count);
    const bool ok =
        cold.failures == 0 && warm.failures == 0 && cold.wrongKind == 0 && warm.wrongKind == 0;
    return ok ? 0 : 1;
}
