// AtomicFile: the one way the program replaces a file it owns (the settings
// file, the CAD host's session and document files, the toolbar bitmap). The
// new content goes to a temporary file beside the target, which is renamed
// over it only when every write and the final flush succeeded; on any failure
// the temporary file is dropped and the old file stays whole, byte for byte.
//
// QSaveFile alone is not enough: Qt 6.4's commit() renames the temporary
// file even after a buffered write failed (a full disk), which left empty
// files behind. Here every write and the flush are checked before commit().
//
// A save that was killed leaves its temporary file ("VOZevada.ini.AbCdEf",
// the target's name, a dot and six letters); the next save of the same file
// removes such leftovers. A name whose six letters are all lower case
// ("VOZevada.ini.backup") is taken for the user's own copy and left alone.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace AtomicFile {

/// Writes `content` to the temporary file; returns false when it could not
/// write everything (the device's error tells why).
using ContentWriter = std::function<bool(QIODevice& device)>;

/// Replaces the file at `path` by what `writeContent` writes. True when the
/// new file is in place. False when anything failed; the old file (or its
/// absence) is then unchanged and `error`, when given, holds the reason.
bool Write(const QString& path, const ContentWriter& writeContent, QString* error = nullptr);

/// Replaces the file at `path` by `data`; as above.
bool Write(const QString& path, const QByteArray& data, QString* error = nullptr);

/// Removes the temporary files that killed saves of `path` left beside it;
/// the number removed. Write does this before every save.
int RemoveLeftovers(const QString& path);

} // namespace AtomicFile
