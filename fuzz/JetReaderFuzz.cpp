// Fuzz target of the Jet reader as the program uses it: an input is the bytes
// of a catalogue file (seeds: real Jet files and damaged copies), written to a
// file and opened with engine::Database::Open, which reads a Jet file through
// the reader helper stelvarn-jetreader.
// Properties, for every input:
// - the open either succeeds or fails with a DatabaseError whose description
//   names the file; nothing else escapes, and libmdb's crashes and loops stay
//   in the helper;
// - after a successful open every table reads to its end with its row count;
// - no reader helper is left behind, not even unreaped.
// The catalogue cache is off (its folder cannot be made), so every input is
// read by the helper. A broken property aborts.
#include "app/Errors.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/ReaderProcess.h"
#include "catalogue/engine/TableLoader.h"

#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/// The reader helpers among this process's children, zombies included (the
/// sanitizers' symbolizer may be a child too).
QStringList readerChildren() {
    QStringList readers;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& pid : f.readAll().simplified().split(' ')) {
            if (pid.isEmpty()) {
                continue;
            }
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            // The command name in the stat line: "stelvarn-jetrea" (cut to
            // 15 characters).
            if (stat.open(QIODevice::ReadOnly) &&
                stat.readAll().contains(QByteArray("(") +
                                        QByteArray(engine::ReaderProgramName).left(15) + ")")) {
                readers << QString::fromLatin1(pid);
            }
        }
    }
    return readers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::KeepCatalogueCacheOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WorkFolder().filePath(QStringLiteral("katalog.mdb"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fuzzsupport::Broken("die Eingabe ist schreibbar", path);
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        const auto db = engine::Database::Open(path, std::nullopt);
        for (const engine::TableInfo& table : db->tables()) {
            const auto result =
                db->Query(QStringLiteral("SELECT * FROM ") + engine::QuoteIdentifier(table.name));
            if (static_cast<int64_t>(result.rows.size()) != table.rowCount) {
                fuzzsupport::Broken("jede Tabelle liest sich mit ihrer Zeilenzahl", table.name);
            }
        }
    } catch (const DatabaseError& e) {
        if (!e.Description().contains(path) &&
            e.Description() != QStringLiteral("Es ist keine Datenbankdatei angegeben (Data "
                                              "Source).")) {
            fuzzsupport::Broken("die Beschreibung nennt die Datei", e.Description());
        }
    }
    if (const QStringList left = readerChildren(); !left.isEmpty()) {
        fuzzsupport::Broken("kein Lesehilfsprozess bleibt zurück", left.join(QLatin1Char(' ')));
    }
    return 0;
}
