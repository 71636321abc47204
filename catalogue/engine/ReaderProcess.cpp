#include "catalogue/engine/ReaderProcess.h"

#include "app/DescriptorIo.h"
#include "app/Errors.h"
#include "app/HelperProcess.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetFileReader.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/JetText.h"
#include "catalogue/engine/TableLoader.h"

#include <QFile>
#include <QFileInfo>

#include <new>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace engine {

using DescriptorIo::WriteAll;

namespace {

// The helper's answer on its standard output: 'D', the image's length and its
// CatalogueCache::ImageHash (the image itself is in the handed descriptor,
// from CatalogueCache::ImageOffset),
// 'W' when the image could not be written there, or 'E', the error number,
// the length and the UTF-8 description.
constexpr char AnswerImage = 'D';
constexpr char AnswerNotWritten = 'W';
constexpr char AnswerError = 'E';
constexpr int ImageDescriptor = HelperProcess::HandedDescriptor;

/// The answer is small; a helper that talks without end is damaged.
constexpr int64_t AnswerLimit = 1 << 20;

/// A descriptor that is closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void cannotStart(const QString& path, const QString& why) {
    throw EngineError(
        QStringLiteral("Die Datenbank '%1' kann nicht gelesen werden: %2.").arg(path, why));
}

/// The signals a reader ends with when the file makes it fail (libmdb
/// crashing on damaged data), as opposed to being ended from outside.
bool isCrashSignal(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
           signal == SIGABRT || signal == SIGSYS || signal == SIGTRAP;
}

} // namespace

QString ReaderProgramPath() {
#ifdef STELVARN_READER_BUILD_PATH
    const QString built = QString::fromUtf8(STELVARN_READER_BUILD_PATH);
#else
    const QString built;
#endif
    return HelperProcess::ProgramPath(QString::fromLatin1(ReaderProgramName), built);
}

int64_t ReaderTimeLimitMs(int64_t fileSize) {
    constexpr int64_t perSecond = 5 * 1024 * 1024;
    return 5000 + std::max<int64_t>(fileSize, 0) * 1000 / perSecond;
}

namespace {

/// One run of the helper writing its image into `image`; empty when it
/// answered that the image could not be written there.
std::optional<ReaderImage> runReader(const QString& path, int image);

} // namespace

ReaderImage RunJetReader(const QString& path, int imageFile) {
    if (imageFile >= 0) {
        std::optional<ReaderImage> inFile = runReader(path, imageFile);
        if (inFile) {
            inFile->inImageFile = true;
            return std::move(*inFile);
        }
    }
    // The helper writes the finished image into this file; the parent maps it.
    const Fd memory(::memfd_create("stelvarn-katalog", MFD_CLOEXEC));
    if (memory.get() < 0) {
        cannotStart(path, QStringLiteral("keine Ressourcen (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    std::optional<ReaderImage> inMemory = runReader(path, memory.get());
    if (!inMemory) {
        throw EngineError(QStringLiteral("Die Datenbank '%1' kann nicht übergeben werden (kein "
                                         "Speicher).")
                              .arg(path));
    }
    return std::move(*inMemory);
}

namespace {

std::optional<ReaderImage> runReader(const QString& path, int image) {
    const QString program = ReaderProgramPath();
    if (program.isEmpty()) {
        cannotStart(path, QStringLiteral("das Hilfsprogramm %1 fehlt neben dem Programm")
                              .arg(QString::fromLatin1(ReaderProgramName)));
    }
    HelperProcess::Limits limits;
    limits.timeMs = ReaderTimeLimitMs(QFileInfo(path).size());
    // A large catalogue takes what memory its tables need; the time limit
    // bounds a reader that loops.
    limits.memoryBytes = 0;
    limits.answerBytes = AnswerLimit;

    const HelperProcess::Outcome outcome = HelperProcess::Run(program, {path}, limits, image);
    if (outcome.end == HelperProcess::Outcome::End::NotStarted) {
        cannotStart(path, outcome.error);
    }
    if (outcome.end == HelperProcess::Outcome::End::TooSlow) {
        throw DamagedError(path, QStringLiteral("das Lesen dauerte länger als %1 s")
                                     .arg(limits.timeMs / 1000.0, 0, 'f', 1)
                                     .replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    if (outcome.end == HelperProcess::Outcome::End::TooLong) {
        throw DamagedError(path, QStringLiteral("das Lesen der Tabellen brach ab"));
    }

    const QByteArray& answer = outcome.answer;
    const int status = outcome.waitStatus;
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
    if (answer.size() == 1 && answer.at(0) == AnswerNotWritten && outcome.exitedCleanly()) {
        return std::nullopt;
    }
    if (answer.size() == 1 + 8 + 8 && answer.at(0) == AnswerImage && outcome.exitedCleanly()) {
        quint64 length = 0;
        uint64_t hash = 0;
        std::memcpy(&length, answer.constData() + 1, sizeof length);
        std::memcpy(&hash, answer.constData() + 1 + 8, sizeof hash);
        struct stat info {};
        if (length > 0 && length < (quint64(1) << 62) && ::fstat(image, &info) == 0 &&
            static_cast<quint64>(info.st_size) == CatalogueCache::ImageOffset + length) {
            DatabaseImage mapped = DatabaseImage::Map(image, CatalogueCache::ImageOffset,
                                                      static_cast<int64_t>(length));
            if (!mapped.isNull()) {
                return ReaderImage{std::move(mapped), false, hash};
            }
        }
    }
    if (outcome.signal() != 0 && !isCrashSignal(outcome.signal())) {
        // Ended from outside (kill, the system running out of memory): says
        // nothing about the file.
        throw EngineError(QStringLiteral("Die Datenbank '%1' kann nicht gelesen werden: das "
                                         "Hilfsprogramm %2 wurde durch das Signal %3 beendet.")
                              .arg(path, QString::fromLatin1(ReaderProgramName),
                                   HelperProcess::SignalName(WTERMSIG(status))));
    }
    throw DamagedError(path, QStringLiteral("das Lesen der Tabellen brach ab"));
}

} // namespace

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

/// The size of database `db`'s image so far.
int64_t imageSize(sqlite3* db) {
    int64_t pages = 0;
    int64_t pageSize = 0;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT page_count, page_size FROM pragma_page_count, "
                           "pragma_page_size",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        pages = sqlite3_column_int64(stmt, 0);
        pageSize = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_finalize(stmt);
    return pages * pageSize;
}

/// Empties the image file and fills the place of the image's first `bytes`
/// with zeros, on a thread of its own, so that the file's pages are there
/// when the image is written: a good part of writing a new file is the
/// kernel making its pages, and the indexes are built meanwhile. A database
/// only grows while its indexes are built, so the zeros never reach past
/// the image.
class ImageSpace {
public:
    ImageSpace(int fd, int64_t offset, int64_t bytes) : emptied_(::ftruncate(fd, 0) == 0) {
        if (!emptied_ || bytes <= 0) {
            return;
        }
        try {
            thread_ = std::thread([fd, offset, bytes] { fill(fd, offset, bytes); });
        } catch (const std::system_error&) {
            // Without a thread the write makes the pages itself.
        }
    }
    ~ImageSpace() { wait(); }
    ImageSpace(const ImageSpace&) = delete;
    ImageSpace& operator=(const ImageSpace&) = delete;

    /// Waits for the zeros; false when the file could not be emptied.
    bool wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return emptied_;
    }

private:
    static void fill(int fd, int64_t offset, int64_t bytes) {
        static const char zeros[64 * 1024] = {};
        while (bytes > 0) {
            const ssize_t n = ::pwrite(
                fd, zeros, static_cast<size_t>(std::min<int64_t>(bytes, sizeof zeros)), offset);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // A full disk: the image's write finds it so too.
                return;
            }
            offset += n;
            bytes -= n;
        }
    }

    bool emptied_;
    std::thread thread_;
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
    ImageSpace space(ImageDescriptor, CatalogueCache::ImageOffset, imageSize(raw));
    CreateCatalogueIndexes(raw, tables);
    const bool emptied = space.wait();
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
    // The checksum for the cache image's header is taken on a thread beside
    // the write, while the image is still in this process's memory; the
    // parent would otherwise read the whole image once more for it.
    uint64_t hash = 0;
    std::thread hasher;
    try {
        hasher = std::thread([&hash, data, size] { hash = CatalogueCache::ImageHash(data, size); });
    } catch (const std::system_error&) {
        hash = CatalogueCache::ImageHash(data, size);
    }
    // After the room for a cache image's header, so that the file can be the
    // cache image as it stands.
    const bool written = emptied &&
                         ::lseek(ImageDescriptor, CatalogueCache::ImageOffset, SEEK_SET) ==
                             CatalogueCache::ImageOffset &&
                         WriteAll(ImageDescriptor, data, static_cast<size_t>(size));
    if (hasher.joinable()) {
        hasher.join();
    }
    sqlite3_free(copy);
    if (!written) {
        // The parent hands over shared memory instead, or reports it.
        const char kind = AnswerNotWritten;
        WriteAll(STDOUT_FILENO, &kind, 1);
        ::_exit(0);
    }
    const char kind = AnswerImage;
    const quint64 length = static_cast<quint64>(size);
    WriteAll(STDOUT_FILENO, &kind, 1);
    WriteAll(STDOUT_FILENO, &length, sizeof length);
    WriteAll(STDOUT_FILENO, &hash, sizeof hash);
    // Nothing is left to do, and the parent waits for the helper's end: the
    // memory of the database goes back with the process at once, instead of
    // being freed piece by piece first.
    ::_exit(0);
}

} // namespace

int ReaderMain(int argc, char* argv[]) {
    // The parent-death signal, the CPU limit, and every descriptor closed but
    // the answer pipe and the image.
    if (!HelperProcess::EnterHelper(argc, argv) || argc != 2) {
        return 2;
    }
    const char* path = argv[1];
    // The helper has no use for SQLite's memory statistics, and keeping them
    // takes a lock on every allocation, which the threads that decode a
    // large table would queue on. Set before SQLite's first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    try {
        readInto(QFile::decodeName(path));
    } catch (const AppError& e) {
        answerError(e);
    } catch (const std::bad_alloc&) {
        // The helper runs under a memory limit, which a damaged or huge file
        // can reach; the parent reports the missing answer as damage.
    }
    return 0;
}

} // namespace engine
