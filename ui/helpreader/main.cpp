// stelvarn-helpreader: reads a compiled help file (CHM) with chmlib for the
// program's help window, in a process of its own (HelperProcess), since
// chmlib does not survive every damaged file.
//
// Usage (by HelperProcess::Run only): stelvarn-helpreader <limits> -- FILE
// Answer on standard output, all numbers little endian:
//   for every file of the archive below "/" (folders left out), in the
//   archive's order: 'F', path length (u32), path (UTF-8), data length (u64),
//   data; then 'Z' at the end. A file chmlib cannot open as CHM gives 'N'
//   alone. Anything else (no 'Z', a crash, the limits) means damaged.
#include "app/DescriptorIo.h"
#include "app/HelperProcess.h"

#include <chm_lib.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// No single file and no archive is larger than the viewer takes.
constexpr uint64_t kFileLimit = 32ull << 20;
constexpr uint64_t kTotalLimit = 48ull << 20;
// Far more files than any help file holds: a damaged directory whose chunks
// lead back to themselves lists the same files without end, and the listing
// stops here instead of at the memory limit.
constexpr size_t kFileCountLimit = 100000;

bool writeAll(const void* data, size_t size) {
    return DescriptorIo::WriteAll(STDOUT_FILENO, data, size);
}

int collect(chmFile*, chmUnitInfo* unit, void* context) {
    const size_t length = ::strnlen(unit->path, sizeof unit->path);
    if (length > 0 && length < sizeof unit->path && unit->path[0] == '/' &&
        unit->path[length - 1] != '/') {
        auto& units = *static_cast<std::vector<chmUnitInfo>*>(context);
        if (units.size() >= kFileCountLimit) {
            return CHM_ENUMERATOR_FAILURE;
        }
        units.push_back(*unit);
    }
    return CHM_ENUMERATOR_CONTINUE;
}

int answerFiles(chmFile* file) {
    std::vector<chmUnitInfo> units;
    if (!chm_enumerate(file, CHM_ENUMERATE_ALL, &collect, &units)) {
        return 1;
    }
    uint64_t total = 0;
    std::vector<unsigned char> data;
    for (chmUnitInfo& unit : units) {
        if (unit.length > kFileLimit || total + unit.length > kTotalLimit) {
            return 1;
        }
        total += unit.length;
        data.resize(static_cast<size_t>(unit.length));
        if (unit.length > 0 &&
            chm_retrieve_object(file, &unit, data.data(), 0, static_cast<LONGINT64>(unit.length)) !=
                static_cast<LONGINT64>(unit.length)) {
            return 1;
        }
        const uint32_t pathLength = static_cast<uint32_t>(::strnlen(unit.path, sizeof unit.path));
        const uint64_t dataLength = unit.length;
        if (!writeAll("F", 1) || !writeAll(&pathLength, sizeof pathLength) ||
            !writeAll(unit.path, pathLength) || !writeAll(&dataLength, sizeof dataLength) ||
            !writeAll(data.data(), data.size())) {
            return 1;
        }
    }
    return writeAll("Z", 1) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!HelperProcess::EnterHelper(argc, argv) || argc != 2) {
        return 2;
    }
    chmFile* file = chm_open(argv[1]);
    if (file == nullptr) {
        return writeAll("N", 1) ? 0 : 1;
    }
    const int status = answerFiles(file);
    chm_close(file);
    return status;
}
