// What the fuzz targets share: a scratch folder for the files they write per
// input, the end of a run on a broken property, and keeping the catalogue
// cache out of the way (every input is a new catalogue, so an image per input
// would only fill a cache folder and slow the run). Header only: each target
// is one source file.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

/// The target's scratch folder, on a memory file system where there is one;
/// it goes with the process's static objects.
inline const QTemporaryDir& WorkFolder() {
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/stelvarn-fuzz-XXXXXX")
                                       : QDir::tempPath() +
                                             QStringLiteral("/stelvarn-fuzz-XXXXXX"));
    return dir;
}

/// Ends the run as a finding: `property` did not hold for the input.
[[noreturn]] inline void Broken(const char* property, const QString& detail = QString()) {
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

/// Points the catalogue cache at a file, in which no cache folder can be
/// made: opening a catalogue then writes no image.
inline void KeepCatalogueCacheOff() {
    const QString blocker = WorkFolder().filePath(QStringLiteral("kein-zwischenspeicher"));
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly)) {
        file.close();
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker));
}

} // namespace fuzzsupport
