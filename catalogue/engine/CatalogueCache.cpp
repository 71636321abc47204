/*
 * Keeps database images of catalogues as files in a folder private to the user. A caller forms a
 * key with KeyOf or ServerKey and looks for an image with Find or FindLatest; new images are
 * written through NewImage or Store. The file name depends on the key's path alone, so a new image
 * for a path replaces the old one. Whatever fails while reading counts as a miss. Writers fill a
 * temporary file that Commit renames into place, so readers do not meet a half-written image under
 * the final name.
 */
#include "catalogue/engine/CatalogueCache.h"

#include "app/DescriptorIo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace engine::CatalogueCache {

namespace {

// Layout of an image file: a header page, then the database image.
//   0  magic (16 bytes)        16 format version (u32)  20 path length (u32)
//   24 catalogue size (i64)    32 modification time, ns (i64)
//   40 content hash, low (u64) 48 content hash, high (u64)
//   56 image size (i64)        64 image hash, XXH3 64 (u64)
//   128 canonical path (UTF-8)
constexpr char Magic[16] = {'S', 'T', 'E', 'L', 'V', 'A', 'R', 'N',
                            '-', 'B', 'I', 'L', 'D', 0,   0,   0};
// The header takes up all the space before the image, so writer and reader agree on where the
// image starts.
constexpr int64_t HeaderSize = ImageOffset;
constexpr int PathOffset = 128;
const QString Suffix = QStringLiteral(".bild");
// The leading dot hides these files, so listings must ask for QDir::Hidden. The name lacks the
// image suffix, so an unfinished file is not counted as an image.
const QString TemporaryPrefix = QStringLiteral(".neu-");

// Copying bytes avoids alignment trouble at any offset. Values are stored in the machine's own
// byte order, and the caller must keep offset plus size inside the header.
template <class T> void put(std::vector<char>& header, int offset, T value) {
    std::memcpy(header.data() + offset, &value, sizeof value);
}
template <class T> T get(const std::vector<char>& header, int offset) {
    T value;
    std::memcpy(&value, header.data() + offset, sizeof value);
    return value;
}

/// The folder is ours alone: a real directory (no link) owned by the user.
bool folderUsable(const QByteArray& folder) {
    // lstat looks at a link itself instead of its target. The mask 077 demands that group and
    // others have no rights: 0700 passes, 0750 leaves 050 and fails.
    struct stat info {};
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

/// Creates the folder (and missing parents) with mode 0700; true when it is
/// usable afterwards. A folder of ours with a wider mode is narrowed.
bool ensureFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    QByteArray part;
    // Each parent is tried in turn, for /a/b first /a and then /a/b. The path is rebuilt from the
    // root, so it must be absolute. A folder that already exists is no failure.
    for (const QByteArray& piece : path.split('/')) {
        if (piece.isEmpty()) {
            continue;
        }
        part += '/' + piece;
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        ::chmod(path.constData(), 0700);
    }
    // The result of chmod is not looked at because this test reads the mode again.
    return folderUsable(path);
}

} // namespace

// readImage compares this hash with the one in the header, so a caller that passes its own hash to
// Commit must have computed the same function over the same bytes.
uint64_t ImageHash(const unsigned char* data, int64_t size) {
    return XXH3_64bits(data, static_cast<size_t>(size));
}

QString Folder() {
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    QString base;
    // A relative XDG_CACHE_HOME is invalid and ignored.
    if (!xdg.isEmpty() && xdg.startsWith('/')) {
        base = QFile::decodeName(xdg);
    } else {
        // Without a usable HOME the user database supplies the home folder. If that gives nothing
        // either, the empty result tells callers that there is no cache.
        QByteArray home = qgetenv("HOME");
        if (home.isEmpty() || !home.startsWith('/')) {
            const passwd* user = ::getpwuid(::geteuid());
            home = user != nullptr && user->pw_dir != nullptr ? QByteArray(user->pw_dir)
                                                              : QByteArray();
        }
        if (home.isEmpty()) {
            return QString();
        }
        base = QFile::decodeName(home) + QStringLiteral("/.cache");
    }
    return QDir::cleanPath(base + QStringLiteral("/stelvarn"));
}

// Padding gives every name 16 hex digits: a hash of ab becomes 00000000000000ab.bild. Two paths
// with the same hash would share a file, but readImage compares the full path in the header, so
// the other path's image is a miss.
QString ImageFileName(const QByteArray& canonicalPath) {
    return QString::number(
               XXH3_64bits(canonicalPath.constData(), static_cast<size_t>(canonicalPath.size())),
               16)
               .rightJustified(16, QLatin1Char('0')) +
           Suffix;
}

std::optional<Key> KeyOf(int fd, const QString& path) {
    // The file's state is noted before hashing and compared again afterwards.
    struct stat before {};
    if (fd < 0 || ::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        return std::nullopt;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        return std::nullopt;
    }
    Key key;
    key.path = canonical.toUtf8();
    key.size = before.st_size;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    key.modifiedNs =
        static_cast<int64_t>(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec;

    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                   &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) {
        return std::nullopt;
    }
    std::vector<char> buffer(1 << 20);
    int64_t offset = 0;
    for (;;) {
        // pread leaves the descriptor's own position alone, so the caller's reading is not
        // disturbed. An interrupted read is repeated at the same offset.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        XXH3_128bits_update(state.get(), buffer.data(), static_cast<size_t>(n));
        offset += n;
    }
    struct stat after {};
    // A catalogue written to during the loop would give a hash of mixed old and new content, so a
    // changed size or time, or a byte count other than the noted size, yields no key.
    if (offset != key.size || ::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        return std::nullopt;
    }
    const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
    key.hashLow = hash.low64;
    key.hashHigh = hash.high64;
    return key;
}

bool MayHold(const QString& path) {
    const QString folder = Folder();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty()) {
        return false;
    }
    // This is only a quick hint: the file is neither opened nor checked, so Find may still report
    // a miss.
    return QFileInfo::exists(folder + QLatin1Char('/') + ImageFileName(canonical.toUtf8()));
}

namespace {

/// The image stored for the catalogue `path`, mapped, and the key in its
/// header; empty when there is none, it is damaged or it is not ours.
std::optional<std::pair<Key, DatabaseImage>> readImage(const QByteArray& path) {
    const QString folder = Folder();
    if (folder.isEmpty() || !folderUsable(QFile::encodeName(folder))) {
        return std::nullopt;
    }
    const QByteArray file = QFile::encodeName(folder + QLatin1Char('/') + ImageFileName(path));
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const auto closer = [](const int* p) { ::close(*p); };
    // The guard closes the descriptor on every return, the successful one included, so the
    // returned image has to manage without it.
    std::unique_ptr<const int, decltype(closer)> guard(&fd, closer);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size <= HeaderSize) {
        return std::nullopt;
    }
    std::vector<char> header(HeaderSize);
    if (!DescriptorIo::ReadAllAt(fd, header.data(), header.size(), 0) ||
        std::memcmp(header.data(), Magic, sizeof Magic) != 0 ||
        get<uint32_t>(header, 16) != FormatVersion) {
        return std::nullopt;
    }
    const auto pathLength = get<uint32_t>(header, 20);
    const auto imageSize = get<int64_t>(header, 56);
    // The path length is checked against the request and the header space before the comparison,
    // which keeps memcmp inside the header. The stated image size must equal the rest of the file,
    // so a shortened file is rejected before any hashing.
    if (pathLength != static_cast<uint32_t>(path.size()) ||
        PathOffset + static_cast<int64_t>(pathLength) > HeaderSize ||
        std::memcmp(header.data() + PathOffset, path.constData(), pathLength) != 0 ||
        imageSize <= 0 || imageSize != info.st_size - HeaderSize) {
        return std::nullopt;
    }
    Key stored;
    stored.path = path;
    stored.size = get<int64_t>(header, 24);
    stored.modifiedNs = get<int64_t>(header, 32);
    stored.hashLow = get<uint64_t>(header, 40);
    stored.hashHigh = get<uint64_t>(header, 48);
    DatabaseImage image = DatabaseImage::Map(fd, HeaderSize, imageSize);
    // Hashing reads the whole image, so this costly check comes last.
    if (image.isNull() || ImageHash(image.data(), image.size()) != get<uint64_t>(header, 64)) {
        return std::nullopt;
    }
    return std::pair<Key, DatabaseImage>(std::move(stored), std::move(image));
}

} // namespace

std::optional<DatabaseImage> Find(const Key& key) {
    std::optional<std::pair<Key, DatabaseImage>> found = readImage(key.path);
    // The path was already compared in readImage. All other fields must match, so a catalogue with
    // the same content but a new modification time is a miss.
    if (!found || found->first.size != key.size || found->first.modifiedNs != key.modifiedNs ||
        found->first.hashLow != key.hashLow || found->first.hashHigh != key.hashHigh) {
        return std::nullopt;
    }
    return std::move(found->second);
}

Key ServerKey(const QString& uriWithoutPassword, uint64_t systemIdentifier, int64_t changeCount,
              int64_t changedNs) {
    Key key;
    key.path = uriWithoutPassword.toUtf8();
    // This fixed size marks a key as belonging to a server. FindLatest recognises such images by
    // it.
    key.size = ServerKeySize;
    key.modifiedNs = changedNs;
    key.hashLow = systemIdentifier;
    key.hashHigh = static_cast<uint64_t>(changeCount);
    return key;
}

std::optional<std::pair<Key, DatabaseImage>> FindLatest(const QString& uriWithoutPassword) {
    std::optional<std::pair<Key, DatabaseImage>> found = readImage(uriWithoutPassword.toUtf8());
    // The image is returned whatever its change count. Its key comes with it, so the caller can
    // judge whether it is still current.
    if (!found || found->first.size != ServerKeySize) {
        return std::nullopt;
    }
    return found;
}

namespace {

/// The temporary files of writers that were ended before they could finish
/// (a writer takes seconds and writes all the time, so an untouched one is
/// abandoned); they would fill the folder.
void removeAbandoned(const QString& folder) {
    // At 12:00, files last written before 11:50 are removed.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             {TemporaryPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.lastModified().toUTC() < before) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

} // namespace

std::unique_ptr<NewImage> NewImage::Create() {
    const QString folder = Folder();
    if (folder.isEmpty() || !ensureFolder(folder)) {
        return nullptr;
    }
    removeAbandoned(folder);
    // The temporary file lies in the same folder as its target, since rename cannot cross file
    // systems. mkostemp replaces the X's in this buffer, which then holds the real name.
    QByteArray temporary =
        QFile::encodeName(folder + QLatin1Char('/') + TemporaryPrefix) + "XXXXXX";
    // mkostemp creates the file with mode 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<NewImage>(new NewImage(fd, temporary));
}

NewImage::~NewImage() {
    ::close(fd_);
    // A name still present means that nothing was committed, so the temporary file goes. After a
    // successful Commit it is empty and the image stays.
    if (!path_.isEmpty()) {
        ::unlink(path_.constData());
    }
}

bool NewImage::Commit(const Key& key, const unsigned char* data, int64_t size) {
    // The data must be the bytes already written to the file from ImageOffset on; only their
    // number is compared with the file.
    return data != nullptr && size > 0 && Commit(key, size, ImageHash(data, size));
}

bool NewImage::Commit(const Key& key, int64_t size, uint64_t hash) {
    const QString folder = Folder();
    struct stat info {};
    // The image must be complete before the commit: for a size of 4096 the file must end exactly
    // at ImageOffset + 4096. A second Commit fails because the name is empty by then.
    if (path_.isEmpty() || folder.isEmpty() || size <= 0 ||
        PathOffset + key.path.size() > HeaderSize || ::fstat(fd_, &info) != 0 ||
        info.st_size != ImageOffset + size) {
        return false;
    }
    std::vector<char> header(HeaderSize, '\0');
    std::memcpy(header.data(), Magic, sizeof Magic);
    put<uint32_t>(header, 16, FormatVersion);
    put<uint32_t>(header, 20, static_cast<uint32_t>(key.path.size()));
    put<int64_t>(header, 24, key.size);
    put<int64_t>(header, 32, key.modifiedNs);
    put<uint64_t>(header, 40, key.hashLow);
    put<uint64_t>(header, 48, key.hashHigh);
    put<int64_t>(header, 56, size);
    put<uint64_t>(header, 64, hash);
    std::memcpy(header.data() + PathOffset, key.path.constData(),
                static_cast<size_t>(key.path.size()));
    // No fsync: an image cut short by a crash fails its hash and is a miss.
    const QByteArray target =
        QFile::encodeName(folder + QLatin1Char('/') + ImageFileName(key.path));
    // The header goes in last, and a partial write counts as failure. rename replaces an older
    // image in one step; if it fails, the name is kept and the destructor deletes the file.
    if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        ::rename(path_.constData(), target.constData()) != 0) {
        return false;
    }
    path_.clear();
    return true;
}

bool Store(const Key& key, const unsigned char* data, int64_t size) {
    if (data == nullptr || size <= 0) {
        return false;
    }
    const std::unique_ptr<NewImage> image = NewImage::Create();
    // The seek leaves room for the header that Commit writes. The chain stops at the first
    // failure, and destroying the image object then removes the temporary file.
    return image && ::lseek(image->fd(), ImageOffset, SEEK_SET) == ImageOffset &&
           DescriptorIo::WriteAll(image->fd(), data, static_cast<size_t>(size)) &&
           image->Commit(key, data, size);
}

Summary Describe() {
    Summary summary;
    summary.folder = Folder();
    const QDir dir(summary.folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*") + Suffix}, QDir::Files | QDir::Hidden)) {
        // Temporary files add to the bytes but not to this count: an image of 5000 bytes and a
        // temporary file of 300 give 1 image and 5300 bytes.
        ++summary.images;
        summary.bytes += entry.size();
    }
    // Images being written, or left by a writer that was ended, take room too.
    for (const QFileInfo& entry : dir.entryInfoList({TemporaryPrefix + QStringLiteral("*")},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
        summary.bytes += entry.size();
    }
    return summary;
}

int Clear() {
    const QString folder = Folder();
    if (folder.isEmpty()) {
        return 0;
    }
    const QDir dir(folder);
    int removed = 0;
    // Temporary files of running writers go as well; their rename then finds no file and Commit
    // returns false.
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*") + Suffix, TemporaryPrefix + QStringLiteral("*")},
                           QDir::Files | QDir::Hidden | QDir::System)) {
        // The first file that cannot be removed ends the work with -1; those removed before it
        // stay removed.
        if (!QFile::remove(entry.absoluteFilePath())) {
            return -1;
        }
        ++removed;
    }
    return removed;
}

} // namespace engine::CatalogueCache
