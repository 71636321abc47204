// The seams between the program and its platform: message boxes, ending the
// process, the program folder, the clock, the detection of a running copy,
// the mouse pointer and the help viewer. Each has a default that does the
// real thing (the window layer installs the real message box, pointer and
// help viewer); tests replace them with recorders, and ResetSharedState
// brings every seam back to its default.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include <sys/types.h>

/// Icons of a message box (the numbers are the message-box style flags, so a
/// recorded box prints as the familiar values). None shows no icon.
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

/// Shapes of the mouse pointer over the program's windows.
enum class MousePointer { Default = 0, Hourglass = 11 };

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
/// The name of the program file in that folder, as the file system spells
/// it. Tests set their own.
void SetProgramFileName(const QString& name);
QString ProgramFileName();

/// The current date and time.
using ClockHandler = std::function<QDateTime()>;
void SetClock(ClockHandler clock);
QDateTime Now();

/// True when another copy of the program runs for this user. The first call
/// takes the user's lock (RunningCopyLockPath of the numeric user id), which
/// lives until the process ends: EndProcess gives it up before the end, and a
/// lock left by a crashed copy does not count. When no safe lock folder can
/// be had (PrepareLockFolder), the result is false and no lock is taken.
using RunningCopyCheck = std::function<bool()>;
void SetRunningCopyCheck(RunningCopyCheck check);
bool AnotherCopyRunning();

/// The lock file of the user with the numeric id `uid`: in $XDG_RUNTIME_DIR
/// when it is set to an absolute path of a folder that the user owns and
/// nobody else may use (not a link); else in /run/user/<uid> when the machine
/// keeps that folder for the user (owned by the user, not a link); else in
/// /tmp/stelvarn-<uid>/. Every copy of one desktop session finds the same
/// lock, and two users never share one.
QString RunningCopyLockPath(uid_t uid);
/// Makes sure `folder` is a folder that only the user `uid` can use, creating
/// it with mode 0700 when it is missing. False when it is a link, no folder,
/// owned by another user or open to others, or cannot be created.
bool PrepareLockFolder(const QString& folder, uid_t uid);
/// The default check on an explicit lock file; keeps the lock while the
/// process lives. Used by AnotherCopyRunning and by its tests.
bool AnotherCopyRunningAt(const QString& lockPath);
/// Gives up the locks this process holds (EndProcess, tests).
void ReleaseRunningCopyLocks();

/// Shows `shape` as the pointer over every window of the program until the
/// next call. Without a window layer nothing is shown.
using MousePointerHandler = std::function<void(MousePointer shape)>;
void SetMousePointerHandler(MousePointerHandler handler);
void SetMousePointer(MousePointer shape);

/// Opens the compiled help file `chmPath` in a help window of the program,
/// showing its first topic. Returns what the status bar is to say when no
/// window opened ("Hilfedatei <Pfad> ist beschädigt"), else empty; a missing
/// file opens nothing and returns empty. Without a window layer nothing
/// opens.
using OpenHelpHandler = std::function<QString(const QString& chmPath)>;
void SetOpenHelpHandler(OpenHelpHandler handler);
QString OpenHelp(const QString& chmPath);

/// Closes every help window that OpenHelp opened; nothing when none is open.
using CloseAllHelpHandler = std::function<void()>;
void SetCloseAllHelpHandler(CloseAllHelpHandler handler);
void CloseAllHelp();

} // namespace Seams
