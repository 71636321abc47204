/*
 * Writes a text log that is opened and closed again for each write. LogStart truncates the file,
 * LogAppend only collects entries in LogBuffer, and LogFlush appends to the file.
 */
#include "app/Profiler.h"

#include "app/Seams.h"
#include "app/SharedState.h"

#include <QFile>

namespace Profiler {
namespace {
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

/// Log lines are written in UTF-8; a failure to write is ignored on purpose.
void writeTo(QIODevice::OpenMode mode, const QString& text) {
    QFile file(LogFilePath());
    if (!file.open(mode)) {
        return;
    }
    // The modes passed in lack QIODevice::Text, so the CR LF is written as it stands.
    file.write(text.toUtf8() + kCrLf);
    file.close();
}
} // namespace

QString LogFilePath() {
    return modMain::AppPath + AppTitle + QStringLiteral(".txt");
}

void LogStart() {
    if (LoggingOff) {
        return;
    }
    StartTime = Seams::Now();
    const QString line = AppTitle + QStringLiteral(".exe gestartet: ") +
                         StartTime.toString(QStringLiteral("dd.MM.yy HH:mm:ss")) +
                         QStringLiteral("\r\n");
    writeTo(QIODevice::WriteOnly | QIODevice::Truncate, line);
}

void LogAppend(const QString& text) {
    if (LoggingOff) {
        return;
    }
    // Line ends go between entries only; writeTo adds the last one.
    LogBuffer = LogBuffer.isEmpty() ? text : LogBuffer + QStringLiteral("\r\n") + text;
}

void LogFlush(const QString& text) {
    if (LoggingOff) {
        return;
    }
    // A text that is given is written instead of the buffer, not along with it.
    writeTo(QIODevice::WriteOnly | QIODevice::Append, text.isEmpty() ? LogBuffer : text);
    LogBuffer.clear();
}

} // namespace Profiler
