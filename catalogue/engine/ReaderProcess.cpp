#include "catalogue/engine/ReaderProcess.h"

#include "app/Errors.h"
#include "app/HelperProcess.h"
#include "catalogue/engine/DescriptorIo.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetFileReader.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/JetText.h"
#include "catalogue/engine/TableLoader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace engine {

namespace {

// The helper's answer on its standard output: 'D' and the image's length (the
// image itself is in descriptor 3), or 'E', the error number, the length and
// the UTF-8 description.
constexpr char AnswerImage = 'D';
constexpr char AnswerError = 'E';
constexpr int ImageDescriptor = 3;

/// A descriptor that is closed when it goes out of scope.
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
/// reaped before, so no way out of RunJetReader leaves it behind.
class Child {
public:
    Child() = default;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t* pidPointer() { return &pid_; }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
        }
    }
    /// Waits for the helper's end until `deadline`, then ends it; its wait
    /// status, and whether it had to be ended.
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
    /// Waits for the helper's end; its wait status.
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

[[noreturn]] void cannotStart(const QString& path, const QString& why) {
    throw EngineError(
        QStringLiteral("Die Datenbank '%1' kann nicht gelesen werden: %2.").arg(path, why));
}

/// Reads the helper's answer until it closes its output or `deadline`
/// passes; true only when it closed its output in time, false when the
/// deadline passed, it said far too much, or its output broke.
bool readAnswer(int fd, QByteArray& answer, const QDeadlineTimer& deadline) {
    char buffer[4096];
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) {
            return false;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(remaining, 1 << 30)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return false;
        }
        if (ready == 0) {
            continue; // the deadline is checked above
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            return true;
        }
        // The answer is small; a helper that talks without end is damaged.
        if (n < 0 || answer.size() > (1 << 20)) {
            return false;
        }
        answer.append(buffer, n);
    }
}

/// The signals a reader ends with when the file makes it fail (libmdb
/// crashing on damaged data), as opposed to being ended from outside.
bool isCrashSignal(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
           signal == SIGABRT || signal == SIGSYS || signal == SIGTRAP;
}

QString folderOfRunningProgram() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString ReaderProgramPath() {
    const QString name = QString::fromLatin1(ReaderProgramName);
    const QFileInfo beside(folderOfRunningProgram() + QLatin1Char('/') + name);
    if (beside.isFile() && beside.isExecutable()) {
        return beside.absoluteFilePath();
    }
#ifdef STELVARN_READER_BUILD_PATH
    // Only for a program that runs inside the build folder (the tools, tests
    // and benchmarks in its subfolders): an installed copy never reaches into
    // a build folder, where it could start a helper of another version.
    const QString buildFolder = QString::fromUtf8(STELVARN_BUILD_FOLDER) + QLatin1Char('/');
    const QFileInfo built(QString::fromUtf8(STELVARN_READER_BUILD_PATH));
    if ((folderOfRunningProgram() + QLatin1Char('/')).startsWith(buildFolder) && built.isFile() &&
        built.isExecutable()) {
        return built.absoluteFilePath();
    }
#endif
    return QString();
}

int64_t ReaderTimeLimitMs(int64_t fileSize) {
    constexpr int64_t perSecond = 5 * 1024 * 1024;
    return 5000 + std::max<int64_t>(fileSize, 0) * 1000 / perSecond;
}

DatabaseImage RunJetReader(const QString& path) {
    const QString program = ReaderProgramPath();
    if (program.isEmpty()) {
        cannotStart(path, QStringLiteral("das Hilfsprogramm %1 fehlt neben dem Programm")
                              .arg(QString::fromLatin1(ReaderProgramName)));
    }
    const int64_t limitMs = ReaderTimeLimitMs(QFileInfo(path).size());
    const int64_t cpuSeconds = (limitMs + 999) / 1000;

    // Created close-on-exec; the spawn's dup2 gives the helper its own copy.
    // Numbers above the helper's fixed ones keep dup2 from being a no-op.
    Fd image(::memfd_create("stelvarn-katalog", MFD_CLOEXEC));
    if (image.get() >= 0 && image.get() <= ImageDescriptor) {
        image.reset(::fcntl(image.get(), F_DUPFD_CLOEXEC, 10));
    }
    int pipeFds[2] = {-1, -1};
    if (image.get() < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        cannotStart(path, QStringLiteral("keine Ressourcen (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    Fd answerRead(pipeFds[0]);
    Fd answerWrite(pipeFds[1]);
    if (answerWrite.get() <= ImageDescriptor) {
        answerWrite.reset(::fcntl(answerWrite.get(), F_DUPFD_CLOEXEC, 10));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, answerWrite.get(), STDOUT_FILENO);
    // libmdb reports damage on its standard error; the parent reports it in
    // German.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, image.get(), ImageDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, ImageDescriptor + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The helper starts with the default signal handling and mask, whatever
    // the program has set up.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray parent = QByteArray::number(static_cast<qint64>(::getpid()));
    const QByteArray cpu = QByteArray::number(static_cast<qint64>(cpuSeconds));
    const QByteArray file = QFile::encodeName(path);
    std::vector<char*> argv = {
        const_cast<char*>(programBytes.constData()), const_cast<char*>("--parent"),
        const_cast<char*>(parent.constData()),       const_cast<char*>("--cpu"),
        const_cast<char*>(cpu.constData()),          const_cast<char*>("--"),
        const_cast<char*>(file.constData()),         nullptr};
    Child child;
    const int spawned = ::posix_spawn(child.pidPointer(), programBytes.constData(), &actions,
                                      &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        *child.pidPointer() = 0;
        cannotStart(path, QStringLiteral("das Hilfsprogramm %1 startet nicht (%2)")
                              .arg(program, QString::fromLocal8Bit(std::strerror(spawned))));
    }
    // Only the helper holds the writing end now, so its end closes the pipe.
    answerWrite.reset();

    QByteArray answer;
    const QDeadlineTimer deadline(limitMs);
    const bool answered = readAnswer(answerRead.get(), answer, deadline);
    if (!answered) {
        // Late, talking without end or unreadable: its answer counts for
        // nothing, and it must not keep the caller waiting.
        child.kill();
    }
    // A helper that closed its output is waited for only until the deadline.
    bool late = false;
    const int status = child.reapBy(deadline, late);
    if (late || (!answered && deadline.hasExpired()) ||
        (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        throw DamagedError(path, QStringLiteral("das Lesen dauerte länger als %1 s")
                                     .arg(limitMs / 1000.0, 0, 'f', 1)
                                     .replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    if (answer.size() >= 1 + 4 + 8 && answer.at(0) == AnswerError) {
        qint32 number = 0;
        quint64 length = 0;
        std::memcpy(&number, answer.constData() + 1, sizeof number);
        std::memcpy(&length, answer.constData() + 5, sizeof length);
        if (length == static_cast<quint64>(answer.size() - 13)) {
            throw EngineError(
                QString::fromUtf8(answer.constData() + 13, static_cast<qsizetype>(length)), number);
        }
    }
    if (answer.size() == 1 + 8 && answer.at(0) == AnswerImage && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        quint64 length = 0;
        std::memcpy(&length, answer.constData() + 1, sizeof length);
        struct stat info {};
        if (length > 0 && ::fstat(image.get(), &info) == 0 &&
            static_cast<quint64>(info.st_size) == length) {
            DatabaseImage mapped = DatabaseImage::Map(image.get(), 0, static_cast<int64_t>(length));
            if (!mapped.isNull()) {
                return mapped;
            }
        }
    }
    if (answered && WIFSIGNALED(status) && !isCrashSignal(WTERMSIG(status))) {
        // Ended from outside (kill, the system running out of memory): says
        // nothing about the file.
        throw EngineError(QStringLiteral("Die Datenbank '%1' kann nicht gelesen werden: das "
                                         "Hilfsprogramm %2 wurde durch das Signal %3 beendet.")
                              .arg(path, QString::fromLatin1(ReaderProgramName),
                                   HelperProcess::SignalName(WTERMSIG(status))));
    }
    throw DamagedError(path, QStringLiteral("das Lesen der Tabellen brach ab"));
}

// ---------------------------------------------------------------------------
// The helper's side.

namespace {

void answerError(const AppError& e) {
    const QByteArray text = e.Description().toUtf8();
    const char kind = AnswerError;
    const qint32 number = e.Number();
    const quint64 length = static_cast<quint64>(text.size());
    if (WriteAll(STDOUT_FILENO, &kind, 1) && WriteAll(STDOUT_FILENO, &number, sizeof number) &&
        WriteAll(STDOUT_FILENO, &length, sizeof length)) {
        WriteAll(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size()));
    }
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

void readInto(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EngineError(QStringLiteral("Die Datei '%1' kann nicht geöffnet werden; sie ist "
                                         "gesperrt, oder der Zugriff ist nicht erlaubt.")
                              .arg(path));
    }
    const FileHeader header = ReadFileHeader(file.read(4096));
    file.close();
    if (header.format != FileFormat::Jet3 && header.format != FileFormat::Jet4 &&
        header.format != FileFormat::Ace) {
        throw EngineError(QStringLiteral("Nicht erkanntes Datenbankformat '%1'.").arg(path));
    }
    // Chosen before the first connection opens.
    MemoryTempFolder();
    sqlite3* raw = nullptr;
    // A memdb database keeps its image in one piece, which can be written out
    // as it stands.
    const int rc = sqlite3_open_v2("file:lesen?vfs=memdb", &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK || JetText::Install(raw) != SQLITE_OK) {
        throw EngineError(QStringLiteral("Die Datenbank kann nicht angelegt werden."));
    }
    sqlite3_exec(raw, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    // Temporary storage stays in memory; the index build has its own set-up.
    sqlite3_exec(raw, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    std::vector<TableInfo> tables;
    {
        TableLoader loader(raw, path);
        LoadJetFile(path, header, loader);
        tables = loader.finish();
    }
    if (tables.empty()) {
        throw DamagedError(path, QStringLiteral("sie enthält keine lesbare Tabelle"));
    }
    CreateCatalogueIndexes(raw, tables);
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(raw, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    unsigned char* copy = nullptr;
    if (data == nullptr) {
        copy = sqlite3_serialize(raw, "main", &size, 0);
        data = copy;
    }
    if (data == nullptr || size <= 0) {
        sqlite3_free(copy);
        throw DamagedError(path, QStringLiteral("die gelesenen Tabellen können nicht übergeben "
                                                "werden"));
    }
    const bool written = ::ftruncate(ImageDescriptor, 0) == 0 &&
                         WriteAll(ImageDescriptor, data, static_cast<size_t>(size));
    sqlite3_free(copy);
    if (!written) {
        throw EngineError(QStringLiteral("Die Datenbank '%1' kann nicht übergeben werden (kein "
                                         "Speicher).")
                              .arg(path));
    }
    const char kind = AnswerImage;
    const quint64 length = static_cast<quint64>(size);
    WriteAll(STDOUT_FILENO, &kind, 1);
    WriteAll(STDOUT_FILENO, &length, sizeof length);
    // Nothing is left to do, and the parent waits for the helper's end: the
    // memory of the database goes back with the process at once, instead of
    // being freed piece by piece first.
    ::_exit(0);
}

} // namespace

int ReaderMain(int argc, char* argv[]) {
    // Ends with the parent. The signal is armed only now, so a parent that
    // ended before this line is caught by comparing the parent's id.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    pid_t expectedParent = -1;
    long cpuSeconds = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--parent" && i + 1 < argc) {
            expectedParent = static_cast<pid_t>(std::atol(argv[++i]));
        } else if (arg == "--cpu" && i + 1 < argc) {
            cpuSeconds = std::atol(argv[++i]);
        } else if (arg == "--" && i + 1 < argc) {
            path = argv[++i];
        }
    }
    if (path == nullptr || expectedParent <= 0 || cpuSeconds <= 0) {
        return 2;
    }
    if (::getppid() != expectedParent) {
        return 3;
    }
    // Soft limit: SIGXCPU ends the helper; the hard limit one second later
    // ends it even if that signal were caught.
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // Whatever was inherited against the parent's intention stays closed.
    ::close_range(ImageDescriptor + 1, ~0U, 0);
    // The helper has no use for SQLite's memory statistics, and keeping them
    // takes a lock on every allocation, which the threads that decode a
    // large table would queue on. Set before SQLite's first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    try {
        readInto(QFile::decodeName(path));
    } catch (const AppError& e) {
        answerError(e);
    } catch (const std::exception&) {
        // The parent reports the missing answer as damage.
    }
    return 0;
}

} // namespace engine
