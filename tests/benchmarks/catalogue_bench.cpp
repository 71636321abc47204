// In-process timing of the catalogue engine and the level queries, run from
// the project root by scripts/bench-catalogue, which also generates the
// SQLite catalogues of 10,000, 100,000 and 1,000,000 rows (folder in
// STELVARN_BENCH_KATALOGE) and times whole processes against the reference
// tools itself (bench_pairs).
//
// In-process (no process start; a cold open stops before the cache image is
// written, which the destructor waits for), on the large Jet catalogue
// (../shared/testdata/catalogue/katalog-gross.mdb) and the generated ones:
// - JetColdOpen, JetWarmOpen: the full open with an empty cache (the reader
//   helper and the hand-over included) and the open restored from the cache.
// - SqliteColdOpen/N: the SQLite form copied and indexed; its growth per row.
// - FullRefill/N: the five levels of a five-level type filled from its stored
//   record, with the texts the choice cascade sends and the last level sorted
//   on the client side (also on the Jet catalogue).
//
// The level queries at 1,000,000 rows (after the benchmarks): every level of
// every type as the cascade builds it from the type's default record, one
// query each, the engine (Database::Query) against the sqlite3 shell running
// the same SQL on the copy in STELVARN_BENCH_SHELL_DB (the engine's indexes
// and statistics, loaded into memory). Each side runs the query once off the
// clock, then K times on it (the shell reads its clock itself, before and
// after, in whole milliseconds); K is the same on both sides and chosen per
// level from a first run of each side, so that the slower side takes at
// least 250 ms. Engine and shell alternate, STELVARN_BENCH_PAIRS times
// (default 7); the median of the pairwise ratios and their spread are
// printed. The engine keeps the statement of a text it runs again, as the
// cascade does; beside it, the engine's time for a text it has not kept
// (translated and prepared each time, as the shell does: the text made new
// by a comment).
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

#include <algorithm>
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

/// The choice queries of the type's five levels, as the cascade builds them
/// from the stored record (with "from stored" values), status "L".
struct Refill {
    QStringList queries;
    QString sortOrder;
};

Refill buildRefill(const engine::Database& db, const QString& typeKey = TypeKey) {
    Refill refill;
    const auto type = db.Query(
        QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = '%1'").arg(typeKey));
    const auto& typeRow = type.rows.at(0);
    const int defaultField = static_cast<int>(type.names.indexOf(QStringLiteral("Default")));
    const int sortField = static_cast<int>(type.names.indexOf(QStringLiteral("SORT")));
    refill.sortOrder = typeRow[static_cast<size_t>(sortField)].isNull()
                           ? QString()
                           : typeRow[static_cast<size_t>(sortField)].toText();
    const auto record =
        db.Query(QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = %1 ) AND ( SCHLÜSSEL = '%2'))")
                     .arg(typeRow[static_cast<size_t>(defaultField)].toLong())
                     .arg(typeKey));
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
               AdditionalDB::SqlString(typeKey) + QStringLiteral(") AND (STATUS = 'L')");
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
    std::printf("\n3. In-Prozess (kein Prozessstart, ohne Schreiben des Zwischenspeichers)\n");
    std::printf("%-52s %-26s %-16s %s\n", "Kennzahl", "gemessen", "Ziel", "Urteil");
    std::printf("%-52s %s ms\n", "cold open katalog-gross.mdb (in-process)",
                number(figure("JetColdOpen")).c_str());
    std::printf("%-52s %s ms\n", "warm open katalog-gross.mdb (in-process)",
                number(figure("JetWarmOpen")).c_str());
    for (const int rows : Sizes) {
        const std::string n = std::to_string(rows);
        const double open = figure("SqliteColdOpen/" + n);
        std::printf("%-52s %s ms = %s us/row\n", ("cold open SQLite " + n + " rows").c_str(),
                    number(open).c_str(), number(open < 0 ? -1 : open * 1000.0 / rows, 3).c_str());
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
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

/// The engine's time for one run of `sql`, in microseconds: run once off the
/// clock (as the shell does, so that neither side times its first call), then
/// `k` times on it.
double engineMicroseconds(const engine::Database& db, const QString& sql, int k) {
    benchmark::DoNotOptimize(db.Query(sql));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < k; ++i) {
        benchmark::DoNotOptimize(db.Query(sql));
    }
    return seconds(timer) * 1e6 / k;
}

/// The sqlite3 shell running one statement on the copy in memory: once, then
/// k times between two readings of the clock that the shell takes itself.
class ShellSide {
public:
    ShellSide(const QString& shell, const QByteArray& copy)
        : copy_(copy), script_(folder_.filePath(QStringLiteral("abfragen.sql"))),
          command_("'" + QFile::encodeName(shell) + "' -batch < '" + QFile::encodeName(script_) +
                   "'") {}

    /// Microseconds for one run of `statement`, -1 when the shell failed.
    /// The clock (julianday, milliseconds) is read as a number; k is chosen
    /// by the caller so that the run takes long enough for its resolution.
    double microseconds(const QByteArray& statement, int k) const {
        const QByteArray clock =
            ".output stdout\nSELECT (julianday('now') - 2440587.5) * 86400000.0;\n";
        QByteArray script = ".open --deserialize '" + copy_ + "'\n.output /dev/null\n" + statement +
                            clock + ".output /dev/null\n";
        script.reserve(script.size() + statement.size() * k + clock.size());
        for (int i = 0; i < k; ++i) {
            script += statement;
        }
        script += clock;
        QFile file(script_);
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
            return -1;
        }
        file.close();
        FILE* pipe = ::popen(command_.constData(), "r");
        if (pipe == nullptr) {
            return -1;
        }
        double first = 0;
        double second = 0;
        const bool read = std::fscanf(pipe, "%lf %lf", &first, &second) == 2;
        const bool ended = ::pclose(pipe) == 0;
        return read && ended && second > first ? (second - first) * 1000.0 / k : -1;
    }

private:
    QTemporaryDir folder_;
    QByteArray copy_;
    QString script_;
    QByteArray command_;
};

/// Every level of every type at 1,000,000 rows: the engine's query against
/// the sqlite3 shell's, one query each, in alternating pairs. Both sides run
/// the same number of queries a pair, chosen per level so that the slower
/// side takes at least LevelRunSeconds: the shell's clock counts whole
/// milliseconds, and a run of a few milliseconds would be mostly rounding.
void compareLevelQueries() {
    const QString file = generated(1000000);
    const QByteArray shellDb = qgetenv("STELVARN_BENCH_SHELL_DB");
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    std::printf("\n2. Auswahlabfragen je Ebene, 1.000.000 Zeilen, eine Abfrage: Engine / "
                "sqlite3 mit den Indizes der Engine\n");
    if (!QFileInfo::exists(file) || shellDb.isEmpty() || !QFileInfo::exists(shellDb) ||
        shell.isEmpty()) {
        std::printf("  entfällt (Katalog, Kopie für sqlite3 oder sqlite3 fehlt)\n");
        return;
    }
    bool parsed = false;
    const int pairs = std::max(1, qEnvironmentVariableIntValue("STELVARN_BENCH_PAIRS", &parsed));
    const int rounds = parsed ? pairs : 7;
    constexpr double LevelRunSeconds = 0.25;
    constexpr int CalibrationQueries = 2000;
    const auto db = engine::Database::Open(file, std::nullopt);
    const ShellSide shellSide(shell, shellDb);
    std::printf("  je Paar dieselbe Zahl Abfragen auf beiden Seiten (Spalte K), so gewählt, dass "
                "die langsamere Seite mindestens %.0f ms braucht\n",
                LevelRunSeconds * 1000);
    std::printf("%-22s %10s %10s %7s %-13s %-10s %-9s %7s %s\n", "Typ, Ebene", "Engine us",
                "sqlite3 us", "E/S", "Spanne", "Ziel", "Urteil", "K", "neu us");
    int missed = 0;
    double worst = 0;
    for (int type = 1; type <= 10; ++type) {
        const QString key = QStringLiteral("TYP%1").arg(type, 2, 10, QLatin1Char('0'));
        const Refill refill = buildRefill(*db, key);
        for (int level = 1; level <= refill.queries.size(); ++level) {
            const QString sql = refill.queries[level - 1];
            const QByteArray statement = sql.toUtf8() + ";\n";
            // A first estimate of both sides gives the number of queries.
            const double engineGuess = engineMicroseconds(*db, sql, CalibrationQueries);
            const double shellGuess = shellSide.microseconds(statement, CalibrationQueries);
            if (shellGuess <= 0) {
                std::printf("  sqlite3 ist gescheitert (%s)\n", sql.toUtf8().constData());
                return;
            }
            const int k = std::max(
                CalibrationQueries,
                static_cast<int>(LevelRunSeconds * 1e6 / std::max(engineGuess, shellGuess)) + 1);
            // The same statement in texts the engine has not kept, one a query.
            QStringList unkept;
            for (int i = 0; i < k; ++i) {
                unkept << sql + QStringLiteral(" /* %1 */").arg(i);
            }
            std::vector<double> engineUs;
            std::vector<double> shellUs;
            std::vector<double> ratios;
            std::vector<double> unkeptUs;
            bool ok = true;
            for (int round = 0; round < rounds && ok; ++round) {
                double e = 0;
                double sh = 0;
                if (round % 2 == 0) {
                    e = engineMicroseconds(*db, sql, k);
                    sh = shellSide.microseconds(statement, k);
                } else {
                    sh = shellSide.microseconds(statement, k);
                    e = engineMicroseconds(*db, sql, k);
                }
                ok = sh > 0;
                engineUs.push_back(e);
                shellUs.push_back(sh);
                ratios.push_back(e / sh);
                QElapsedTimer timer;
                timer.start();
                for (const QString& text : unkept) {
                    benchmark::DoNotOptimize(db->Query(text));
                }
                unkeptUs.push_back(seconds(timer) * 1e6 / k);
            }
            if (!ok) {
                std::printf("  sqlite3 ist gescheitert (%s)\n", sql.toUtf8().constData());
                return;
            }
            const double r = median(ratios);
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            const bool met = r > 0 && r <= 1.0;
            missed += met ? 0 : 1;
            worst = std::max(worst, r);
            const std::string spread = number(*low, 3) + "-" + number(*high, 3);
            std::printf("%-22s %10s %10s %7s %-13s %-10s %-9s %7d %s\n",
                        (key.toStdString() + ", Ebene " + std::to_string(level)).c_str(),
                        number(median(engineUs), 2).c_str(), number(median(shellUs), 2).c_str(),
                        number(r, 3).c_str(), spread.c_str(), "<= 1.0 x",
                        met ? "erreicht" : "VERFEHLT", k, number(median(unkeptUs), 1).c_str());
            std::fflush(stdout);
        }
    }
    std::printf("  größtes Verhältnis %s x; %d Ebenen verfehlen das Ziel (%d Paare je Ebene)\n",
                number(worst, 3).c_str(), missed, rounds);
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
    compareLevelQueries();
    // Nothing to print when only the level queries ran.
    if (!figures().empty()) {
        printGoals();
    }
    return 0;
}
