/*
 * Both loops advance the pointer and shrink the remaining size by what each call moved; a size of
 * 0 succeeds without a call.
 */
#include "app/DescriptorIo.h"

#include <unistd.h>

#include <cerrno>

namespace DescriptorIo {

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, char* p, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended early; `p` may be partly filled by then.
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        // pread leaves the descriptor's position alone, so the offset must advance here.
        offset += n;
    }
    return true;
}

} // namespace DescriptorIo
