#include "app/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace Seams {
namespace {

struct State {
    MessageBoxHandler messageBox;
    ExitHandler exit;
    QString programFolder;
    ClockHandler clock;
    RunningCopyCheck runningCopy;
};

State& state() {
    static State s;
    return s;
}

/// Locks taken by this process, kept until it ends. They are released with
/// the application object, not by static destruction, which runs after Qt's
/// own globals are gone.
std::map<QString, std::unique_ptr<QLockFile>>& heldLocks() {
    static auto* locks = [] {
        auto* map = new std::map<QString, std::unique_ptr<QLockFile>>();
        qAddPostRoutine([] { heldLocks().clear(); });
        return map;
    }();
    return *locks;
}

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    state().messageBox = std::move(handler);
}

void ShowMessageBox(const QString& text, MsgIcon icon, const QString& caption) {
    if (state().messageBox) {
        state().messageBox(text, icon, caption);
        return;
    }
    // Without a window layer (command-line use) the message goes to stderr.
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

void SetExitHandler(ExitHandler handler) {
    state().exit = std::move(handler);
}

void EndProcess(int exitCode) {
    if (state().exit) {
        state().exit(exitCode);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

void SetProgramFolder(const QString& folder) {
    state().programFolder = folder;
}

QString ProgramFolder() {
    if (!state().programFolder.isEmpty()) {
        return state().programFolder;
    }
    return QCoreApplication::applicationDirPath();
}

void SetClock(ClockHandler clock) {
    state().clock = std::move(clock);
}

QDateTime Now() {
    return state().clock ? state().clock() : QDateTime::currentDateTime();
}

void SetRunningCopyCheck(RunningCopyCheck check) {
    state().runningCopy = std::move(check);
}

QString RunningCopyLockPath() {
    // The per-user runtime folder when the session has one; asking
    // QStandardPaths without it only prints a warning and falls back.
    QString folder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                         ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                         : QString();
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = QStringLiteral("user");
    }
    return QDir(folder).filePath(QStringLiteral("stelvarn-%1.lock").arg(user));
}

bool AnotherCopyRunningAt(const QString& lockPath) {
    auto& locks = heldLocks();
    if (locks.count(lockPath) != 0) {
        return false; // this process holds it already
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A lock whose owner process no longer exists is removed by tryLock
    // itself; a living owner is never considered stale by age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        locks.emplace(lockPath, std::move(lock));
        return false;
    }
    return lock->error() == QLockFile::LockFailedError;
}

void ReleaseRunningCopyLocks() {
    heldLocks().clear();
}

bool AnotherCopyRunning() {
    if (state().runningCopy) {
        return state().runningCopy();
    }
    return AnotherCopyRunningAt(RunningCopyLockPath());
}

void ResetAll() {
    state() = State{};
}

} // namespace Seams
