/*
 * Maps part of a file read-only and owns that mapping until destruction or replacement. The bytes
 * handed out point inside the mapping, so they end with it; moving passes both on and leaves the
 * source empty. An image that could not be mapped is simply empty.
 */
#include "catalogue/engine/DatabaseImage.h"

#include <sys/mman.h>

#include <utility>

namespace engine {

DatabaseImage::~DatabaseImage() {
    release();
}

DatabaseImage::DatabaseImage(DatabaseImage&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

DatabaseImage& DatabaseImage::operator=(DatabaseImage&& other) noexcept {
    if (this != &other) {
        // Unmaps the old pages first: once the fields are overwritten, nothing could name them any
        // more. The self-check above keeps an image from unmapping its own bytes.
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

DatabaseImage DatabaseImage::Map(int fd, int64_t offset, int64_t length) {
    DatabaseImage image;
    if (fd < 0 || offset < 0 || length <= 0) {
        return image;
    }
    // The mapping starts at byte 0 because mmap takes only page-aligned offsets: offset 100 and
    // length 4096 map 4196 bytes, with data_ at byte 100.
    const size_t total = static_cast<size_t>(offset + length);
    // SQLite only reads a read-only deserialized image; a private mapping
    // keeps a stray write from ever reaching the file.
    void* p = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        return image;
    }
    image.mapping_ = static_cast<unsigned char*>(p);
    image.mappedLength_ = total;
    image.data_ = image.mapping_ + offset;
    image.size_ = length;
    return image;
}

void DatabaseImage::release() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappedLength_);
    }
    mapping_ = nullptr;
    mappedLength_ = 0;
    data_ = nullptr;
    size_ = 0;
}

} // namespace engine
