// Timing of the catalogue engine on the large test catalogue
// (../shared/testdata/catalogue/katalog-gross.mdb, about 100,000 rows), run
// from the project root by scripts/bench-catalogue.
//
// - CatalogueMemory: resident memory of the process with the catalogue open
//   (VmRSS before and after), and the peak of the child process that reads
//   the Jet file.
// - OpenCatalogue: reading the Jet file and building the in-memory database,
//   side by side with MdbExport, mdb-export dumping the same tables (read
//   through a pipe), as the reference.
// - LevelQuery: one choice-level query.
// - FullRefill: all five levels of a five-level type filled from its stored
//   record, with the texts the choice cascade sends (DISTINCT per level with
//   the conditions of the levels above, built with AddSqlCondition) and the
//   last level sorted by the type's SORT on the client side.
//
// Goals: opening no slower than mdb-export; a full refill under 10 ms
// median; resident memory of the opened catalogue under 100 MB.
#include "app/UserLocale.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/Recordset.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

const QString CatalogueFile = QStringLiteral("../shared/testdata/catalogue/katalog-gross.mdb");
const QStringList Tables = {QStringLiteral("EINSTELLUNGEN"),
                            QStringLiteral("STELVARN_EINSTELLUNGEN"), QStringLiteral("STELVARN"),
                            QStringLiteral("SOLIDEDGE_EIGENSCHAFTEN"),
                            QStringLiteral("BIEGEWERTE")};
// A five-level type with a SORT ("DIM3").
const QString TypeKey = QStringLiteral("TYP01");

long residentKiB(const char* field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

bool haveCatalogue(benchmark::State& state) {
    if (!QFileInfo::exists(CatalogueFile)) {
        state.SkipWithError("../shared/testdata/catalogue/katalog-gross.mdb fehlt");
        return false;
    }
    return true;
}

std::shared_ptr<engine::Database> openCatalogue() {
    return engine::Database::Open(CatalogueFile, std::nullopt);
}

/// The catalogue opened once for the query benchmarks.
engine::Connection& sharedConnection() {
    static engine::Connection connection;
    if (connection.State() != engine::adStateOpen) {
        connection.setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        connection.setProperty(QStringLiteral("Data Source"), Variant(CatalogueFile));
        connection.Open();
    }
    return connection;
}

void BM_CatalogueMemory(benchmark::State& state) {
    if (!haveCatalogue(state)) {
        return;
    }
    for (auto _ : state) {
        const long before = residentKiB();
        auto db = openCatalogue();
        const long after = residentKiB();
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        state.counters["RSS_MB"] = after / 1024.0;
        state.counters["RSS_added_MB"] = (after - before) / 1024.0;
        state.counters["reader_peak_MB"] = children.ru_maxrss / 1024.0;
        benchmark::DoNotOptimize(db.get());
    }
}
BENCHMARK(BM_CatalogueMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenCatalogue(benchmark::State& state) {
    if (!haveCatalogue(state)) {
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        auto db = openCatalogue();
        rows = 0;
        for (const auto& table : db->tables()) {
            rows += table.rowCount;
        }
        benchmark::DoNotOptimize(db.get());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_MdbExport(benchmark::State& state) {
    if (!haveCatalogue(state)) {
        return;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tool.isEmpty()) {
        state.SkipWithError("mdb-export fehlt (Paket mdbtools)");
        return;
    }
    std::vector<char> buffer(1 << 16);
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString& table : Tables) {
            const QByteArray command =
                QStringLiteral("'%1' '%2' '%3'").arg(tool, CatalogueFile, table).toLocal8Bit();
            FILE* pipe = ::popen(command.constData(), "r");
            if (pipe == nullptr) {
                state.SkipWithError("mdb-export kann nicht gestartet werden");
                return;
            }
            size_t n = 0;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
                bytes += static_cast<int64_t>(n);
            }
            if (::pclose(pipe) != 0) {
                state.SkipWithError("mdb-export ist gescheitert");
                return;
            }
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MdbExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

/// The choice queries of the type's five levels, as the cascade builds them
/// from the stored record (with "from stored" values), status "L".
struct Refill {
    QStringList queries;
    QString sortOrder;
};

Refill buildRefill(engine::Connection& connection) {
    Refill refill;
    auto db = connection.database();
    const auto type = db->Query(
        QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = '%1'").arg(TypeKey));
    const auto& typeRow = type.rows.at(0);
    const int defaultField = static_cast<int>(type.names.indexOf(QStringLiteral("Default")));
    const int sortField = static_cast<int>(type.names.indexOf(QStringLiteral("SORT")));
    refill.sortOrder = typeRow[static_cast<size_t>(sortField)].isNull()
                           ? QString()
                           : typeRow[static_cast<size_t>(sortField)].toText();
    const auto record = db->Query(
        QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = %1 ) AND ( SCHLÜSSEL = '%2'))")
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

void BM_LevelQuery(benchmark::State& state) {
    if (!haveCatalogue(state)) {
        return;
    }
    engine::Connection& connection = sharedConnection();
    const Refill refill = buildRefill(connection);
    engine::Recordset rs;
    int entries = 0;
    for (auto _ : state) {
        entries = fillLevel(connection, rs, refill.queries[2], QString());
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_LevelQuery)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FullRefill(benchmark::State& state) {
    if (!haveCatalogue(state)) {
        return;
    }
    engine::Connection& connection = sharedConnection();
    const Refill refill = buildRefill(connection);
    engine::Recordset rs;
    int entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (int level = 0; level < 5; ++level) {
            entries += fillLevel(connection, rs, refill.queries[level],
                                 level == 4 ? refill.sortOrder : QString());
        }
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_FullRefill)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
