// What the fuzz targets share: a scratch folder and the file each writes its
// input into, the end of a run on a broken property, the helper processes a
// target has left behind, and keeping the catalogue cache out of the way
// (every input is a new catalogue, so an image per input would only fill a
// cache folder and slow the run). Header only: each target is one source
// file.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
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

/// Writes `bytes` into the file `name` of the scratch folder, in place of
/// what the input before left there; its path. A file that cannot be written
/// whole ends the run: the input would not be the one read.
inline QString WriteInput(const QString& name, const QByteArray& bytes) {
    const QString path = WorkFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        Broken("die Eingabe ist schreibbar", path);
    }
    return path;
}

inline QString WriteInput(const QString& name, const uint8_t* data, size_t size) {
    return WriteInput(name, QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                    static_cast<qsizetype>(size)));
}

/// The children of this process that run `program`, zombies included (the
/// sanitizers' symbolizer may be a child too): their process ids.
inline QStringList ChildrenRunning(const QString& program) {
    // The command name in the stat line, cut to 15 characters:
    // "(stelvarn-jetrea)".
    const QByteArray name = QByteArray("(") + QFile::encodeName(program).left(15) + ")";
    QStringList children;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& pid : f.readAll().simplified().split(' ')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && stat.open(QIODevice::ReadOnly) && stat.readAll().contains(name)) {
                children << QString::fromLatin1(pid);
            }
        }
    }
    return children;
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
