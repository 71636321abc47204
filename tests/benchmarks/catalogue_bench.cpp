// Timing of the catalogue engine, run from the project root by
// scripts/bench-catalogue, which also generates the SQLite catalogues of
// 10,000, 100,000 and 1,000,000 rows (folder in STELVARN_BENCH_KATALOGE).
//
// On the large Jet catalogue (../shared/testdata/catalogue/katalog-gross.mdb):
// - JetWarmOpen: open restored from the catalogue cache (hash of the whole
//   file included), and JetColdOpen: the full open with an empty cache (the
//   reader helper, the hand-over, storing the new image), both against
//   MdbExport, mdb-export dumping the same tables through a pipe.
// - StartCold / StartWarm: a whole process that starts, reads its settings
//   file, opens the catalogue and reads a catalogue setting (the catalogue
//   tool with --ini), with an empty and with a filled cache.
// On the generated SQLite catalogues:
// - SqliteColdOpen/N against SqliteShellCopy/N, the sqlite3 shell copying the
//   same tables into :memory: and building the same indexes.
// - FullRefill/N: the five levels of a five-level type filled from its stored
//   record, with the texts the choice cascade sends and the last level sorted
//   on the client side (also on the Jet catalogue).
//
// The cache lives in a temporary folder of the benchmark's own. After the
// runs the figures are printed beside their goals.
#include "app/UserLocale.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/Recordset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const QString JetCatalogue = QStringLiteral("../shared/testdata/catalogue/katalog-gross.mdb");
const QStringList Tables = {QStringLiteral("EINSTELLUNGEN"),
                            QStringLiteral("STELVARN_EINSTELLUNGEN"), QStringLiteral("STELVARN"),
                            QStringLiteral("SOLIDEDGE_EIGENSCHAFTEN"),
                            QStringLiteral("BIEGEWERTE")};
// A five-level type with a SORT, in the Jet catalogue and the generated ones.
const QString TypeKey = QStringLiteral("TYP01");
const int Sizes[] = {10000, 100000, 1000000};

/// Mean time of one iteration per figure, in milliseconds.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

void record(const benchmark::State& state, const std::string& name, double totalSeconds) {
    if (state.iterations() > 0) {
        figures()[name] = totalSeconds * 1000.0 / static_cast<double>(state.iterations());
    }
}

QString generated(int rows) {
    return QDir(QFile::decodeName(qgetenv("STELVARN_BENCH_KATALOGE")))
        .filePath(QStringLiteral("katalog-%1.sqlite").arg(rows));
}

bool have(benchmark::State& state, const QString& file) {
    if (!QFileInfo::exists(file)) {
        state.SkipWithError((file + QStringLiteral(" fehlt")).toStdString().c_str());
        return false;
    }
    return true;
}

double seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_JetColdOpen(benchmark::State& state) {
    if (!have(state, JetCatalogue)) {
        return;
    }
    double total = 0;
    for (auto _ : state) {
        engine::CatalogueCache::Clear();
        QElapsedTimer timer;
        timer.start();
        auto db = engine::Database::Open(JetCatalogue, std::nullopt);
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
        if (db->fromCache()) {
            state.SkipWithError("aus dem Zwischenspeicher statt kalt");
            return;
        }
    }
    record(state, "JetColdOpen", total);
}
BENCHMARK(BM_JetColdOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

void BM_JetWarmOpen(benchmark::State& state) {
    if (!have(state, JetCatalogue)) {
        return;
    }
    engine::Database::Open(JetCatalogue, std::nullopt);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto db = engine::Database::Open(JetCatalogue, std::nullopt);
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
        if (!db->fromCache()) {
            state.SkipWithError("nicht aus dem Zwischenspeicher");
            return;
        }
    }
    record(state, "JetWarmOpen", total);
}
BENCHMARK(BM_JetWarmOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_MdbExport(benchmark::State& state) {
    if (!have(state, JetCatalogue)) {
        return;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tool.isEmpty()) {
        state.SkipWithError("mdb-export fehlt (Paket mdbtools)");
        return;
    }
    std::vector<char> buffer(1 << 16);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& table : Tables) {
            const QByteArray command =
                QStringLiteral("'%1' '%2' '%3'").arg(tool, JetCatalogue, table).toLocal8Bit();
            FILE* pipe = ::popen(command.constData(), "r");
            if (pipe == nullptr) {
                state.SkipWithError("mdb-export kann nicht gestartet werden");
                return;
            }
            while (std::fread(buffer.data(), 1, buffer.size(), pipe) > 0) {
            }
            if (::pclose(pipe) != 0) {
                state.SkipWithError("mdb-export ist gescheitert");
                return;
            }
        }
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
    }
    record(state, "MdbExport", total);
}
BENCHMARK(BM_MdbExport)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

/// Runs `command` through the shell with `input` on its standard input;
/// false when it fails.
bool runWithInput(const QByteArray& command, const QByteArray& input) {
    FILE* pipe = ::popen(command.constData(), "w");
    if (pipe == nullptr) {
        return false;
    }
    std::fwrite(input.constData(), 1, static_cast<size_t>(input.size()), pipe);
    return ::pclose(pipe) == 0;
}

void BM_StartCold(benchmark::State& state, bool warm) {
    if (!have(state, JetCatalogue)) {
        return;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VOZevada.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("Einstellungsdatei nicht schreibbar");
        return;
    }
    file.write("[Global]\nMDB=" + QFileInfo(JetCatalogue).absoluteFilePath().toUtf8() +
               "\nInfo=EINSTELLUNGEN\n");
    file.close();
    const QByteArray command =
        QByteArray("'") + STELVARN_KATALOG_PROGRAM + "' query --ini '" + QFile::encodeName(ini) +
        "' \"SELECT Wert_Text FROM EINSTELLUNGEN WHERE MAKRO = 'Stelvarn' AND BEZEICHNUNG = "
        "'Abmass'\" >/dev/null";
    if (warm) {
        runWithInput(command, QByteArray());
    }
    double total = 0;
    for (auto _ : state) {
        if (!warm) {
            engine::CatalogueCache::Clear();
        }
        QElapsedTimer timer;
        timer.start();
        const bool ok = runWithInput(command, QByteArray());
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
        if (!ok) {
            state.SkipWithError("stelvarn-katalog ist gescheitert");
            return;
        }
    }
    record(state, warm ? "StartWarm" : "StartCold", total);
}
BENCHMARK_CAPTURE(BM_StartCold, Cold, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_StartCold, Warm, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

void BM_SqliteColdOpen(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString file = generated(rows);
    if (!have(state, file)) {
        return;
    }
    double total = 0;
    for (auto _ : state) {
        engine::CatalogueCache::Clear();
        QElapsedTimer timer;
        timer.start();
        auto db = engine::Database::Open(file, std::nullopt);
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
    }
    record(state, "SqliteColdOpen/" + std::to_string(rows), total);
}
BENCHMARK(BM_SqliteColdOpen)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

void BM_SqliteShellCopy(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString file = generated(rows);
    if (!have(state, file)) {
        return;
    }
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("sqlite3 fehlt (Paket sqlite3)");
        return;
    }
    // The same tables and the same indexes as the engine builds.
    QByteArray script = "ATTACH '" + QFile::encodeName(file) + "' AS quelle;\nBEGIN;\n";
    auto db = engine::Database::Open(file, std::nullopt);
    for (const auto& table : db->tables()) {
        const QByteArray name = engine::QuoteIdentifier(table.name).toUtf8();
        script += "CREATE TABLE main." + name + " AS SELECT * FROM quelle." + name + ";\n";
    }
    for (const auto& row :
         db->Query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index'")).rows) {
        script += row.at(0).toText().toUtf8() + ";\n";
    }
    script += "COMMIT;\n";
    const QByteArray command = "'" + QFile::encodeName(shell) + "' :memory:";
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = runWithInput(command, script);
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
        if (!ok) {
            state.SkipWithError("sqlite3 ist gescheitert");
            return;
        }
    }
    record(state, "SqliteShellCopy/" + std::to_string(rows), total);
}
BENCHMARK(BM_SqliteShellCopy)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

/// The choice queries of the type's five levels, as the cascade builds them
/// from the stored record (with "from stored" values), status "L".
struct Refill {
    QStringList queries;
    QString sortOrder;
};

Refill buildRefill(const engine::Database& db) {
    Refill refill;
    const auto type = db.Query(
        QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = '%1'").arg(TypeKey));
    const auto& typeRow = type.rows.at(0);
    const int defaultField = static_cast<int>(type.names.indexOf(QStringLiteral("Default")));
    const int sortField = static_cast<int>(type.names.indexOf(QStringLiteral("SORT")));
    refill.sortOrder = typeRow[static_cast<size_t>(sortField)].isNull()
                           ? QString()
                           : typeRow[static_cast<size_t>(sortField)].toText();
    const auto record =
        db.Query(QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = %1 ) AND ( SCHLÜSSEL = '%2'))")
                     .arg(typeRow[static_cast<size_t>(defaultField)].toLong())
                     .arg(TypeKey));
    const auto& row = record.rows.at(0);
    QStringList columns;
    QStringList stored;
    for (int level = 1; level <= 5; ++level) {
        const int t = static_cast<int>(record.names.indexOf(QStringLiteral("T%1").arg(level)));
        const int z = static_cast<int>(record.names.indexOf(QStringLiteral("Z%1").arg(level)));
        if (row[static_cast<size_t>(t)].isNull()) {
            columns << QStringLiteral("Z%1").arg(level);
            stored << UserLocale::FormatDouble(row[static_cast<size_t>(z)].toDouble());
        } else {
            columns << QStringLiteral("T%1").arg(level);
            stored << row[static_cast<size_t>(t)].toText();
        }
    }
    for (int level = 1; level <= 5; ++level) {
        QString sql = QStringLiteral("SELECT DISTINCT ") + columns[level - 1];
        if (level == 5 && !refill.sortOrder.isEmpty()) {
            sql += QStringLiteral(", ") + refill.sortOrder;
        }
        sql += QStringLiteral(" FROM Stelvarn WHERE (SCHLÜSSEL = ") +
               AdditionalDB::SqlString(TypeKey) + QStringLiteral(") AND (STATUS = 'L')");
        for (int earlier = 1; earlier < level; ++earlier) {
            sql = AdditionalDB::AddSqlCondition(
                sql, AdditionalDB::LevelCondition(columns[earlier - 1], stored[earlier - 1]),
                QStringLiteral("AND"));
        }
        refill.queries << sql;
    }
    return refill;
}

/// Runs one level's query on the shared recordset and reads field 0 of every
/// row, as filling a choice control does.
int fillLevel(engine::Connection& connection, engine::Recordset& rs, const QString& sql,
              const QString& sort) {
    if (rs.State() == engine::adStateOpen) {
        rs.Close();
    }
    if (sort.isEmpty()) {
        rs.setSort(QString());
    } else {
        rs.setCursorLocation(engine::adUseClient);
        rs.setSort(sort);
    }
    rs.Open(sql, connection);
    int entries = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        benchmark::DoNotOptimize(rs.Fields(0).Value().toText());
        ++entries;
    }
    rs.Close();
    return entries;
}

void fullRefill(benchmark::State& state, const QString& file, const std::string& name) {
    if (!have(state, file)) {
        return;
    }
    engine::Connection connection;
    connection.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    connection.setProperty(QStringLiteral("Data Source"), Variant(file));
    connection.Open();
    const Refill refill = buildRefill(*connection.database());
    engine::Recordset rs;
    int entries = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        entries = 0;
        for (int level = 0; level < 5; ++level) {
            entries += fillLevel(connection, rs, refill.queries[level],
                                 level == 4 ? refill.sortOrder : QString());
        }
        const double s = seconds(timer);
        state.SetIterationTime(s);
        total += s;
    }
    state.counters["entries"] = entries;
    record(state, name, total);
}

void BM_FullRefill(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    fullRefill(state, generated(rows), "FullRefill/" + std::to_string(rows));
}
BENCHMARK(BM_FullRefill)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

void BM_FullRefillJet(benchmark::State& state) {
    fullRefill(state, JetCatalogue, "FullRefillJet");
}
BENCHMARK(BM_FullRefillJet)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

/// "x.xx" with a decimal point, or "-" when a figure is missing.
std::string number(double value, int decimals = 2) {
    if (value < 0) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double figure(const std::string& name) {
    const auto it = figures().find(name);
    return it == figures().end() ? -1 : it->second;
}

void printGoals() {
    const auto ratio = [](double a, double b) { return a < 0 || b <= 0 ? -1.0 : a / b; };
    const auto line = [](const std::string& what, const std::string& measured,
                         const std::string& goal, double value, double limit) {
        const char* verdict = value < 0 ? "?" : (value <= limit ? "erreicht" : "VERFEHLT");
        std::printf("%-52s %-26s %-16s %s\n", what.c_str(), measured.c_str(), goal.c_str(),
                    verdict);
    };
    std::printf("\n%-52s %-26s %-16s %s\n", "Kennzahl", "gemessen", "Ziel", "Urteil");
    const double mdb = figure("MdbExport");
    const double warm = figure("JetWarmOpen");
    const double cold = figure("JetColdOpen");
    line("warm open katalog-gross.mdb / mdb-export",
         number(warm) + " ms = " + number(ratio(warm, mdb), 3) + " x", "<= 0.05 x",
         ratio(warm, mdb), 0.05);
    line("cold open katalog-gross.mdb / mdb-export",
         number(cold) + " ms = " + number(ratio(cold, mdb), 3) + " x", "<= 0.5 x", ratio(cold, mdb),
         0.5);
    std::printf("%-52s %s ms\n", "  (mdb-export der Tabellen)", number(mdb).c_str());
    for (const int rows : Sizes) {
        const std::string n = std::to_string(rows);
        const double open = figure("SqliteColdOpen/" + n);
        const double shell = figure("SqliteShellCopy/" + n);
        line("cold open SQLite " + n + " rows / sqlite3 shell",
             number(open) + " ms = " + number(ratio(open, shell), 3) + " x", "<= 1.2 x",
             ratio(open, shell), 1.2);
    }
    for (const int rows : Sizes) {
        const std::string n = std::to_string(rows);
        const double open = figure("SqliteColdOpen/" + n);
        std::printf("%-52s %s us/row\n", ("  cold open per row, " + n + " rows").c_str(),
                    number(open < 0 ? -1 : open * 1000.0 / rows, 3).c_str());
    }
    const double perRowSmall = figure("SqliteColdOpen/10000") / 10000;
    const double perRowLarge = figure("SqliteColdOpen/1000000") / 1000000;
    line("growth: per-row time 1M rows / 10k rows", number(ratio(perRowLarge, perRowSmall), 2),
         "about 1 (<= 1.5)", ratio(perRowLarge, perRowSmall), 1.5);
    for (const int rows : Sizes) {
        const std::string n = std::to_string(rows);
        const double refill = figure("FullRefill/" + n);
        line("full refill of five levels, " + n + " rows", number(refill, 3) + " ms",
             rows == 1000000 ? "< 10 ms" : "-", rows == 1000000 ? refill : -1, 10);
    }
    std::printf("%-52s %s ms\n", "  full refill katalog-gross.mdb",
                number(figure("FullRefillJet"), 3).c_str());
    std::printf("%-52s %s ms\n", "start to catalogue open, cold (katalog-gross.mdb)",
                number(figure("StartCold")).c_str());
    std::printf("%-52s %s ms\n", "start to catalogue open, warm (katalog-gross.mdb)",
                number(figure("StartWarm")).c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The benchmark's cache is its own, never the user's.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGoals();
    return 0;
}
