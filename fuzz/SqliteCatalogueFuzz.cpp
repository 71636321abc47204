// Fuzz target of catalogues in SQLite form: an input is the bytes of an
// SQLite file (seeds: the test catalogue and a finding's catalogue), opened
// with engine::Database::Open, which copies it into the engine's in-memory
// database, and then asked what the program asks at start.
// Properties, for every input:
// - the open either succeeds or fails with a DatabaseError naming the file;
// - after a successful open every table reads to its end with its row count,
//   and the program's start-up queries (settings rows, a stock type, its
//   records) run or fail with a DatabaseError, never worse;
// - the file is never changed.
// The catalogue cache is off (its folder cannot be made). A broken property
// aborts.
#include "app/Errors.h"

#include "fuzz/CatalogueFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

namespace {

const QStringList& startQueries() {
    static const QStringList list{
        QStringLiteral("SELECT Wert_Text FROM EINSTELLUNGEN WHERE (MAKRO = 'Stelvarn') AND "
                       "(BEZEICHNUNG = 'Abmass')"),
        QStringLiteral("SELECT * FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = 'ROHR'"),
        QStringLiteral("SELECT DISTINCT T1 FROM Stelvarn WHERE (SCHLÜSSEL = 'ROHR') AND (STATUS "
                       "IN ('L','A'))"),
        QStringLiteral("SELECT * FROM STELVARN WHERE ((ID = 101 ) AND ( SCHLÜSSEL = 'ROHR'))"),
    };
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::KeepCatalogueCacheOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // No journal of an earlier input is rolled back into this one.
    QFile::remove(fuzzsupport::WorkFolder().filePath(QStringLiteral("katalog.sqlite-journal")));
    const QString path = fuzzsupport::WriteInput(QStringLiteral("katalog.sqlite"), bytes);
    try {
        const auto db = fuzzsupport::OpenAndReadEveryTable(path);
        for (const QString& sql : startQueries()) {
            try {
                db->Query(sql);
            } catch (const DatabaseError&) {
                // A catalogue without the table or column: the program's
                // messages take it from here.
            }
        }
    } catch (const DatabaseError& e) {
        if (!e.Description().contains(path)) {
            fuzzsupport::Broken("die Beschreibung nennt die Datei", e.Description());
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes) {
        fuzzsupport::Broken("die Datei bleibt unverändert", path);
    }
    return 0;
}
