// Whole reads and writes on file descriptors, for the catalogue cache's image
// files and the helper programs' answers and the Jet reader's image. Both
// loop over short transfers and interrupted calls, so a caller sees only all
// or failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace DescriptorIo {

/// Writes all `size` bytes of `data` to `fd`. False on any failure (the
/// descriptor's position is then unknown).
bool WriteAll(int fd, const void* data, size_t size);

/// Reads exactly `size` bytes at `offset` of `fd` into `p`. False on a failure
/// or when the file ends first.
bool ReadAllAt(int fd, char* p, size_t size, off_t offset);

} // namespace DescriptorIo
