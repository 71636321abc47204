// The optional run log Stelvarn.txt in the program folder. Switched by the
// settings key Log (LoggingOff); while it is off, nothing is created, opened
// or changed. A log that cannot be written never stops the program.
#pragma once

#include <QString>

namespace Profiler {

/// Starts the file afresh with the start line and an empty line after it.
void LogStart();
/// Adds one entry to the buffer of the next write.
void LogAppend(const QString& text);
/// Appends `text` (or, when it is empty, the collected buffer) as one line
/// ended by CR LF, then empties the buffer.
void LogFlush(const QString& text);

/// Path of the log file: AppPath + "Stelvarn.txt".
QString LogFilePath();

} // namespace Profiler
