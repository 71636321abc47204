// The seams between the system and its platform: message boxes, ending the
// process, the program folder, the clock and the detection of a running copy.
// Each has a default that does the real thing (the window layer installs the
// real message box); tests replace them with recorders.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

/// Icons of a message box; the values are those of the original runtime.
/// None shows the box without an icon.
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

namespace Seams {

/// Shows a message box with an OK button and waits until it is closed.
using MessageBoxHandler =
    std::function<void(const QString& text, MsgIcon icon, const QString& caption)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const QString& text, MsgIcon icon, const QString& caption);

/// Ends the process at once. The test replacement throws ProcessEnded instead;
/// a handler that returns is followed by the real end.
using ExitHandler = std::function<void(int exitCode)>;
void SetExitHandler(ExitHandler handler);
[[noreturn]] void EndProcess(int exitCode = 0);

/// The folder of the program file (without trailing separator). Tests point it
/// at a temporary folder.
void SetProgramFolder(const QString& folder);
QString ProgramFolder();

/// The current date and time.
using ClockHandler = std::function<QDateTime()>;
void SetClock(ClockHandler clock);
QDateTime Now();

/// True when another copy of the program runs for this user. The first call
/// takes a per-user lock that lives until the process ends; a lock left by a
/// crashed copy does not count.
using RunningCopyCheck = std::function<bool()>;
void SetRunningCopyCheck(RunningCopyCheck check);
bool AnotherCopyRunning();

/// The lock file behind the default check (per user, in the runtime folder).
QString RunningCopyLockPath();
/// The default check on an explicit lock file; keeps the lock while the
/// process lives. Used by AnotherCopyRunning and by its tests.
bool AnotherCopyRunningAt(const QString& lockPath);
/// Gives up the locks this process holds (tests).
void ReleaseRunningCopyLocks();

/// Back to the real platform for every seam.
void ResetAll();

} // namespace Seams
