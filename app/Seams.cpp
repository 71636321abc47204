#include "app/Seams.h"

#include "app/SharedState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace Seams {
namespace {

struct State {
    MessageBoxHandler messageBox;
    ExitHandler exit;
    QString programFolder;
    QString programFileName;
    ClockHandler clock;
    RunningCopyCheck runningCopy;
    MousePointerHandler mousePointer;
    OpenHelpHandler openHelp;
    CloseAllHelpHandler closeAllHelp;
};

State& state() {
    static State s;
    return s;
}

// Back to the real platform for every seam. The running-copy locks are not
// state of this kind: they belong to the process until it ends.
[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { state() = State{}; });

using LockMap = std::map<QString, std::unique_ptr<QLockFile>>;

/// The locks taken by this process (null before the first), kept until it
/// ends. They are released by EndProcess or with the application object, not
/// by static destruction, which runs after Qt's own globals are gone.
LockMap* lockMap = nullptr;

LockMap& heldLocks() {
    if (!lockMap) {
        lockMap = new LockMap();
        qAddPostRoutine([] { ReleaseRunningCopyLocks(); });
    }
    return *lockMap;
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
    // _Exit runs no destructor: the lock goes first, so the next start finds
    // no lock to recover.
    ReleaseRunningCopyLocks();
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

void SetProgramFileName(const QString& name) {
    state().programFileName = name;
}

QString ProgramFileName() {
    if (!state().programFileName.isEmpty()) {
        return state().programFileName;
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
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

namespace {
// A folder the user `uid` owns, not a link; `privateOnly` asks in addition
// that nobody else may use it.
bool IsUsersOwnFolder(const QByteArray& path, uid_t uid, bool privateOnly) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (!privateOnly || (info.st_mode & 077) == 0);
}
} // namespace

QString RunningCopyLockPath(uid_t uid) {
    // The desktop's runtime folder of the session, when it is the user's own
    // and private: a program started in another such folder (a test, a
    // second desktop session) does not meet this session's copy.
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && session.startsWith('/') && IsUsersOwnFolder(session, uid, true)) {
        return QFile::decodeName(session) + QStringLiteral("/stelvarn.lock");
    }
    const QByteArray runtime = "/run/user/" + QByteArray::number(uid);
    const QString folder = IsUsersOwnFolder(runtime, uid, false)
                               ? QString::fromLatin1(runtime)
                               : QStringLiteral("/tmp/stelvarn-%1").arg(uid);
    return folder + QStringLiteral("/stelvarn.lock");
}

bool PrepareLockFolder(const QString& folder, uid_t uid) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // lstat, so that a link planted in a shared folder is refused, not followed.
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 077) == 0;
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
    if (lockMap) {
        lockMap->clear();
    }
}

bool AnotherCopyRunning() {
    if (state().runningCopy) {
        return state().runningCopy();
    }
    const uid_t uid = ::getuid();
    const QString lockPath = RunningCopyLockPath(uid);
    if (!PrepareLockFolder(QFileInfo(lockPath).path(), uid)) {
        return false;
    }
    return AnotherCopyRunningAt(lockPath);
}

void SetMousePointerHandler(MousePointerHandler handler) {
    state().mousePointer = std::move(handler);
}

void SetMousePointer(MousePointer shape) {
    if (state().mousePointer) {
        state().mousePointer(shape);
    }
}

void SetOpenHelpHandler(OpenHelpHandler handler) {
    state().openHelp = std::move(handler);
}

QString OpenHelp(const QString& chmPath) {
    return state().openHelp ? state().openHelp(chmPath) : QString();
}

void SetCloseAllHelpHandler(CloseAllHelpHandler handler) {
    state().closeAllHelp = std::move(handler);
}

void CloseAllHelp() {
    if (state().closeAllHelp) {
        state().closeAllHelp();
    }
}

} // namespace Seams
