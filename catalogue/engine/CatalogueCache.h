// CatalogueCache: images of opened catalogues in the user's cache folder, so
// that the next open of an unchanged catalogue restores the finished,
// indexed in-memory database instead of reading the file again.
//
// The folder is $XDG_CACHE_HOME/stelvarn (else ~/.cache/stelvarn), mode 0700,
// owned by the user; each image file is mode 0600 and is written atomically
// (a temporary file in the folder, then a rename). There is one image per
// catalogue path, so a new image replaces the old one of the same catalogue.
//
// An image is used only when everything in its header matches: the format
// version, the catalogue's canonical path, size, modification time and the
// XXH3 hash of its whole content, and the hash of the image itself. Anything
// else (a changed or replaced catalogue, a damaged or foreign image) is a
// miss, never an error: the caller opens the catalogue in full and stores a
// new image. A cache that cannot be written changes nothing but speed.
//
// The image holds the catalogue's rows unencrypted, as the Jet file does; the
// folder's mode keeps it to the user. Callers check a database password
// before they look at the cache.
#pragma once

#include "catalogue/engine/DatabaseImage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace engine::CatalogueCache {

/// Raised whenever the image format or anything that shapes the image
/// changes (column storage, collation order, indexes): older images are then
/// misses.
inline constexpr uint32_t FormatVersion = 4;

/// What identifies one state of a catalogue file, or of a catalogue on a
/// server (see ServerKey).
struct Key {
    QByteArray path; ///< canonical path, UTF-8
    int64_t size = 0;
    int64_t modifiedNs = 0; ///< modification time, nanoseconds since 1970
    uint64_t hashLow = 0;   ///< XXH3 128-bit hash of the whole content
    uint64_t hashHigh = 0;
};

/// Marks the key of a catalogue on a server in `size`, which no file has.
inline constexpr int64_t ServerKeySize = -1;

/// The key of one state of a catalogue on a server: its URI without the
/// password in `path`, the time of its last change in `modifiedNs`, the
/// database's system identifier and the change marker in the hash fields.
Key ServerKey(const QString& uriWithoutPassword, uint64_t systemIdentifier, int64_t changeCount,
              int64_t changedNs);

/// The image stored for a catalogue on a server whatever its state, with the
/// key it was stored under: the start when the server cannot be reached.
/// Empty when there is none or it fails its checks.
std::optional<std::pair<Key, DatabaseImage>> FindLatest(const QString& uriWithoutPassword);

/// The cache folder (it need not exist); empty when no home is known.
QString Folder();

/// The key of the open file `fd` found at `path`: reads the whole file for
/// its hash. Empty when the file cannot be read to the end or changes while
/// it is read.
std::optional<Key> KeyOf(int fd, const QString& path);

/// Whether an image of the catalogue at `path` may be stored: false when the
/// folder holds none for its canonical path, so the catalogue is opened in
/// full without waiting for its hash.
bool MayHold(const QString& path);

/// The image stored for `key`, mapped; empty on any mismatch or failure.
std::optional<DatabaseImage> Find(const Key& key);

/// Stores the image `data` for `key`, replacing the catalogue's old one.
/// False when it could not be written; nothing else happens then.
bool Store(const Key& key, const unsigned char* data, int64_t size);

/// The checksum of a database image that its file's header holds.
uint64_t ImageHash(const unsigned char* data, int64_t size);

/// Where the database image starts in an image file: after its header page.
inline constexpr int64_t ImageOffset = 4096;

/// A new image file in the folder, made before a catalogue is read, so that
/// the reader writes the database image straight into it at ImageOffset and
/// nothing is copied afterwards. Until Commit it is a temporary file, which
/// goes with the object.
class NewImage {
public:
    /// Empty when the folder cannot be made or written in.
    static std::unique_ptr<NewImage> Create();
    ~NewImage();
    NewImage(const NewImage&) = delete;
    NewImage& operator=(const NewImage&) = delete;

    /// The file, open for reading and writing.
    int fd() const { return fd_; }

    /// Makes the file the image of `key`: `data` and `size` are the image as
    /// it stands in the file from ImageOffset (its hash goes into the header),
    /// and the file takes the place of the catalogue's old image. False when
    /// the file does not hold that much or cannot be put in place; it is
    /// removed then.
    bool Commit(const Key& key, const unsigned char* data, int64_t size);
    /// The same, with the image's ImageHash already taken by the one who
    /// wrote it.
    bool Commit(const Key& key, int64_t size, uint64_t hash);

private:
    NewImage(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    QByteArray path_; // the temporary name; empty once committed
};

/// The file name of the catalogue's image inside the folder.
QString ImageFileName(const QByteArray& canonicalPath);

/// What `stelvarn-katalog cache` shows.
struct Summary {
    QString folder;
    int images = 0;
    int64_t bytes = 0;
};
Summary Describe();

/// Removes every image (and left-over temporary file) from the folder; the
/// number of files removed, or -1 when one could not be removed.
int Clear();

} // namespace engine::CatalogueCache
