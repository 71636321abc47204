// DatabaseImage: the bytes of a finished in-memory catalogue database (the
// SQLite file image that sqlite3_serialize gives), mapped read-only from a
// file descriptor: the shared memory the reader helper writes into, or an
// image file of the catalogue cache. Database hands the bytes to
// sqlite3_deserialize without copying them, so the mapping must live as long
// as the database that reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class DatabaseImage {
public:
    DatabaseImage() = default;
    ~DatabaseImage();
    DatabaseImage(DatabaseImage&& other) noexcept;
    DatabaseImage& operator=(DatabaseImage&& other) noexcept;
    DatabaseImage(const DatabaseImage&) = delete;
    DatabaseImage& operator=(const DatabaseImage&) = delete;

    /// Maps `length` bytes of `fd` from `offset`
    /// read-only and private. Empty on failure (errno tells why). The
    /// descriptor may be closed afterwards.
    static DatabaseImage Map(int fd, int64_t offset, int64_t length);

    bool isNull() const { return data_ == nullptr; }
    unsigned char* data() const { return data_; }
    int64_t size() const { return size_; }

private:
    void release();

    unsigned char* mapping_ = nullptr; // start of the mapped pages
    size_t mappedLength_ = 0;
    unsigned char* data_ = nullptr;
    int64_t size_ = 0;
};

} // namespace engine
