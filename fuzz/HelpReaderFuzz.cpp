// Fuzz target of the help reader as the help window uses it: an input is the
// bytes of a help file (seeds: the compiled help file and damaged copies),
// written to a file and read with ChmArchive, which reads it through the
// helper stelvarn-helpreader.
// Properties, for every input:
// - the archive is either open or damaged (the file is there, so never
//   missing), and chmlib's crashes, loops and memory growth stay in the
//   helper;
// - an open archive gives every file it lists;
// - no help reader is left behind, not even unreaped.
// A broken property aborts.
#include "ui/ChmArchive.h"

#include "fuzz/FuzzSupport.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace {

void touchTopics(const ChmArchive& chm, const std::vector<ChmTopic>& topics, int depth) {
    if (depth > 10000) {
        fuzzsupport::Broken("das Inhaltsverzeichnis ist endlich tief");
    }
    for (const ChmTopic& t : topics) {
        chm.Read(t.Local.section(QLatin1Char('#'), 0, 0));
        touchTopics(chm, t.Children, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The table of contents' entities are decoded by Qt's text document,
    // which wants a GUI application (offscreen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static const std::unique_ptr<QGuiApplication> app =
        std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::WriteInput(QStringLiteral("Stelvarn.chm"), data, size);
    const ChmArchive chm(path);
    if (chm.state() == ChmArchive::State::NoReader) {
        fuzzsupport::Broken("das Lesehilfsprogramm startet", chm.ReaderError());
    }
    if (chm.state() == ChmArchive::State::Missing) {
        fuzzsupport::Broken("eine vorhandene Datei ist offen oder beschädigt", path);
    }
    if (chm.IsOpen()) {
        for (const QString& file : chm.Files()) {
            if (!chm.Contains(file) || chm.Read(file).isNull()) {
                fuzzsupport::Broken("jede aufgeführte Datei liest sich", file);
            }
        }
        chm.Read(chm.DefaultTopic().section(QLatin1Char('#'), 0, 0));
        touchTopics(chm, chm.Contents(), 0);
    }
    if (const QStringList left = fuzzsupport::ChildrenRunning(ChmArchive::ReaderProgramName());
        !left.isEmpty()) {
        fuzzsupport::Broken("kein Lesehilfsprozess bleibt zurück", left.join(QLatin1Char(' ')));
    }
    return 0;
}
