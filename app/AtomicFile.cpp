#include "app/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

namespace AtomicFile {
namespace {

bool fail(QSaveFile& file, const QString& reason, QString* error) {
    if (error) {
        *error = reason.isEmpty() ? file.errorString() : reason;
    }
    file.cancelWriting();
    return false;
}

/// True for a suffix QSaveFile may have chosen: six letters, not all lower
/// case (QTemporaryFile draws each from both cases).
bool isTemporarySuffix(const QString& suffix) {
    static const QRegularExpression sixLetters(QStringLiteral("^[A-Za-z]{6}$"));
    return sixLetters.match(suffix).hasMatch() && suffix != suffix.toLower();
}

} // namespace

int RemoveLeftovers(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QFileInfoList entries =
        target.dir().entryInfoList({prefix + QStringLiteral("*")},
                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        // Only plain files of this user: never a link or someone else's file.
        if (!entry.isFile() || entry.isSymLink() || entry.ownerId() != ::getuid() ||
            !isTemporarySuffix(entry.fileName().mid(prefix.size()))) {
            continue;
        }
        if (QFile::remove(entry.filePath())) {
            ++removed;
        }
    }
    return removed;
}

bool Write(const QString& path, const ContentWriter& writeContent, QString* error) {
    RemoveLeftovers(path);
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what loses it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file, QString(), error);
    }
    if (!writeContent(file) || file.error() != QFileDevice::NoError) {
        return fail(file, QString(), error);
    }
    // The buffered rest reaches the disk here; a full disk shows now at the
    // latest, and commit() would not notice it.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        return fail(file, QString(), error);
    }
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool Write(const QString& path, const QByteArray& data, QString* error) {
    return Write(
        path, [&data](QIODevice& device) { return device.write(data) == data.size(); }, error);
}

} // namespace AtomicFile
