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
#include "catalogue/engine/ReaderProcess.h"

#include "fuzz/CatalogueFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::KeepCatalogueCacheOff();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WriteInput(QStringLiteral("katalog.mdb"), data, size);
    try {
        fuzzsupport::OpenAndReadEveryTable(path);
    } catch (const DatabaseError& e) {
        if (!e.Description().contains(path) &&
            e.Description() != QStringLiteral("Es ist keine Datenbankdatei angegeben (Data "
                                              "Source).")) {
            fuzzsupport::Broken("die Beschreibung nennt die Datei", e.Description());
        }
    }
    if (const QStringList left =
            fuzzsupport::ChildrenRunning(QString::fromLatin1(engine::ReaderProgramName));
        !left.isEmpty()) {
        fuzzsupport::Broken("kein Lesehilfsprozess bleibt zurück", left.join(QLatin1Char(' ')));
    }
    return 0;
}
