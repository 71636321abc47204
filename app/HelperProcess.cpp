#include "app/HelperProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace HelperProcess {
namespace {

/// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

/// The started helper: killed and reaped when it goes out of scope unless
/// reaped before.
class Child {
public:
    Child() = default;
    ~Child() {
        kill();
        reap();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t* pidPointer() { return &pid_; }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
        }
    }
    /// Waits for the end until `deadline`, then ends it; the wait status and
    /// whether it had to be ended.
    int reapBy(const QDeadlineTimer& deadline, bool& ended) {
        ended = false;
        int status = 0;
        while (pid_ > 0) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                pid_ = 0;
                return status;
            }
            if (deadline.hasExpired()) {
                ended = true;
                kill();
                return reap();
            }
            ::usleep(2000);
        }
        return status;
    }
    int reap() {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return status;
    }

private:
    pid_t pid_ = 0;
};

enum class ReadEnd { Closed, Deadline, TooLong, Broken };

ReadEnd readAnswer(int fd, QByteArray& answer, const QDeadlineTimer& deadline, int64_t limit) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) {
            return ReadEnd::Deadline;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(remaining, 1 << 30)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return ReadEnd::Broken;
        }
        if (ready == 0) {
            continue; // the deadline is checked above
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            return ReadEnd::Closed;
        }
        if (n < 0) {
            return ReadEnd::Broken;
        }
        if (answer.size() + n > limit) {
            return ReadEnd::TooLong;
        }
        answer.append(buffer.data(), n);
    }
}

QString folderOfRunningProgram() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

/// The address space the process has now (VmSize), in bytes; 0 when unknown.
int64_t addressSpaceInUse() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

Outcome notStarted(const QString& why) {
    Outcome outcome;
    outcome.end = Outcome::End::NotStarted;
    outcome.error = why;
    return outcome;
}

} // namespace

bool Outcome::exitedCleanly() const {
    return end == End::Answered && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

int Outcome::signal() const {
    return end == End::Answered && WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
}

QString ProgramPath(const QString& name, const QString& buildPath) {
    const QFileInfo beside(folderOfRunningProgram() + QLatin1Char('/') + name);
    if (beside.isFile() && beside.isExecutable()) {
        return beside.absoluteFilePath();
    }
    // Only for a program that runs inside the build folder (the tests and
    // tools in its subfolders): an installed copy never reaches into a build
    // folder, where it could start a helper of another version.
    const QFileInfo built(buildPath);
    const QString buildFolder = built.absolutePath() + QLatin1Char('/');
    if (!buildPath.isEmpty() &&
        (folderOfRunningProgram() + QLatin1Char('/')).startsWith(buildFolder) && built.isFile() &&
        built.isExecutable()) {
        return built.absoluteFilePath();
    }
    return QString();
}

Outcome Run(const QString& program, const QStringList& arguments, const Limits& limits,
            int handOver) {
    if (program.isEmpty()) {
        return notStarted(QStringLiteral("das Hilfsprogramm fehlt neben dem Programm"));
    }
    // The spawn's dup2 calls give the helper its own numbers; descriptors
    // above those keep one dup2 from overwriting the source of another, or
    // from being a no-op that leaves close-on-exec set.
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return notStarted(QStringLiteral("keine Ressourcen (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    Fd answerRead(pipeFds[0]);
    Fd answerWrite(pipeFds[1]);
    Fd handed(handOver >= 0 ? ::fcntl(handOver, F_DUPFD_CLOEXEC, 10) : -1);
    if (answerWrite.get() <= HandedDescriptor) {
        answerWrite.reset(::fcntl(answerWrite.get(), F_DUPFD_CLOEXEC, 10));
    }
    if (answerWrite.get() < 0 || (handOver >= 0 && handed.get() < 0)) {
        return notStarted(QStringLiteral("keine Ressourcen (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, answerWrite.get(), STDOUT_FILENO);
    // A library reports damage on its standard error; the parent reports it
    // in German.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int firstClosed = STDERR_FILENO + 1;
    if (handed.get() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, handed.get(), HandedDescriptor);
        firstClosed = HandedDescriptor + 1;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const int64_t cpuSeconds = (limits.timeMs + 999) / 1000;
    std::vector<QByteArray> argBytes = {
        QFile::encodeName(program),
        "--parent",
        QByteArray::number(static_cast<qint64>(::getpid())),
        "--cpu",
        QByteArray::number(static_cast<qint64>(cpuSeconds)),
        "--memory",
        QByteArray::number(static_cast<qint64>(limits.memoryBytes))};
    if (handed.get() >= 0) {
        argBytes.insert(argBytes.end(), {"--handed", QByteArray::number(HandedDescriptor)});
    }
    argBytes.push_back("--");
    for (const QString& a : arguments) {
        argBytes.push_back(QFile::encodeName(a));
    }
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Child child;
    const int spawned = ::posix_spawn(child.pidPointer(), argBytes[0].constData(), &actions,
                                      &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        *child.pidPointer() = 0;
        return notStarted(QStringLiteral("das Hilfsprogramm %1 startet nicht (%2)")
                              .arg(program, QString::fromLocal8Bit(std::strerror(spawned))));
    }
    // Only the helper holds the writing end now, so its end closes the pipe.
    answerWrite.reset();

    Outcome outcome;
    const QDeadlineTimer deadline(limits.timeMs);
    const ReadEnd read = readAnswer(answerRead.get(), outcome.answer, deadline, limits.answerBytes);
    if (read != ReadEnd::Closed) {
        child.kill();
    }
    bool late = false;
    outcome.waitStatus = child.reapBy(deadline, late);
    if (read == ReadEnd::TooLong) {
        outcome.end = Outcome::End::TooLong;
    } else if (late || read == ReadEnd::Deadline ||
               (WIFSIGNALED(outcome.waitStatus) && WTERMSIG(outcome.waitStatus) == SIGXCPU)) {
        outcome.end = Outcome::End::TooSlow;
    } else {
        outcome.end = Outcome::End::Answered;
    }
    if (outcome.end != Outcome::End::Answered) {
        outcome.answer.clear();
    }
    return outcome;
}

bool EnterHelper(int& argc, char**& argv) {
    // Ends with the parent. Armed only now, so a parent that ended before this
    // line is caught by comparing the parent's id.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    pid_t expectedParent = -1;
    long long cpuSeconds = 0;
    long long memoryBytes = -1;
    int lastKept = STDERR_FILENO;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--parent" && i + 1 < argc) {
            expectedParent = static_cast<pid_t>(std::atoll(argv[++i]));
        } else if (arg == "--cpu" && i + 1 < argc) {
            cpuSeconds = std::atoll(argv[++i]);
        } else if (arg == "--memory" && i + 1 < argc) {
            memoryBytes = std::atoll(argv[++i]);
        } else if (arg == "--handed" && i + 1 < argc &&
                   std::atoll(argv[i + 1]) == HandedDescriptor) {
            ++i;
            lastKept = HandedDescriptor;
        } else if (arg == "--") {
            ++i;
            break;
        } else {
            return false;
        }
    }
    if (expectedParent <= 0 || cpuSeconds <= 0 || memoryBytes < 0 ||
        ::getppid() != expectedParent) {
        return false;
    }
    // Soft limit: SIGXCPU ends the helper; the hard limit one second later
    // ends it even if that signal were caught.
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // On top of what the process has mapped already (a sanitizer build maps
    // terabytes of shadow memory before main), so the limit is the same
    // budget in every build.
    if (memoryBytes > 0) {
        const rlim_t memory = static_cast<rlim_t>(addressSpaceInUse() + memoryBytes);
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
    }
    // Whatever was inherited against the parent's intention stays closed.
    ::close_range(static_cast<unsigned>(lastKept + 1), ~0U, 0);
    argv[i - 1] = argv[0];
    argv += i - 1;
    argc -= i - 1;
    return true;
}

QString SignalName(int signal) {
    if (const char* abbrev = ::sigabbrev_np(signal)) {
        return QStringLiteral("SIG") + QString::fromLatin1(abbrev);
    }
    return QStringLiteral("Signal %1").arg(signal);
}

} // namespace HelperProcess
