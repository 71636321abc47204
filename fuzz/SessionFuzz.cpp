// Fuzz target of the stand-in's session loader. For every input, taken as a
// session file: load it; when it loads, save it to a file, load that file
// again and compare: the second session must write exactly what the first
// wrote. A session file that is refused must fail with a SessionError or
// another AppError, nothing else; a leak on stop is reported by the leak
// checker of the sanitizer builds.
#include "seservices/standin/Session.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString& sessionPath() {
    static const QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("sitzung.json"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The automation layer's event sources and the file-properties component
    // expect an application object, as in the program.
    static QCoreApplication* application = new QCoreApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QJsonObject first;
    try {
        standin::Session::StartFromText(bytes);
        first = standin::Session::ToJson();
        standin::Session::Save(sessionPath());
    } catch (const AppError&) {
        standin::Session::Stop();
        return 0; // refused with a message naming the place
    }
    standin::Session::Stop();
    QJsonObject second;
    try {
        standin::Session::Load(sessionPath());
        second = standin::Session::ToJson();
    } catch (const AppError& e) {
        std::fprintf(stderr, "Gespeicherte Sitzung nicht ladbar: %s\n",
                     qPrintable(e.Description()));
        std::abort();
    }
    standin::Session::Stop();
    if (first != second) {
        std::fprintf(stderr, "Sitzung nach dem Speichern anders:\n%s\n---\n%s\n",
                     QJsonDocument(first).toJson().constData(),
                     QJsonDocument(second).toJson().constData());
        std::abort();
    }
    return 0;
}
