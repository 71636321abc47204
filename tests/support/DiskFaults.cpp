/*
 * Provokes full-disk and permission failures and puts the former state back when the object ends.
 * FullDisk mounts its tmpfs in the constructor, but nothing is full until Fill(); Free() undoes
 * that, and the destructor calls Free() before it unmounts. PermissionChecksScope has no such
 * second step: it changes the calling thread's capabilities at once and its destructor restores
 * them.
 */
#include "tests/support/DiskFaults.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {
namespace {

const char kFiller[] = "fuellung";

} // namespace

FullDisk::FullDisk(FullDiskKind kind) : kind_(kind) {
    if (kind_ != FullDiskKind::Tmpfs) {
        return;
    }
    const QByteArray where = QFile::encodeName(dir_.path());
    if (::mount("stelvarn-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "size=256k,mode=0700") != 0) {
        unavailable_ = QStringLiteral("kein tmpfs einhängbar (%1)").arg(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

FullDisk::~FullDisk() {
    Free();
    if (mounted_) {
        // The folder's files go with the file system.
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
}

void FullDisk::Fill() {
    if (filled_) {
        return;
    }
    filled_ = true;
    if (kind_ == FullDiskKind::FileSizeLimit) {
        // The default action of SIGXFSZ ends the process, so it is ignored before the limit drops;
        // Free() goes the other way round, limit first.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
        rlimit none = savedLimit_;
        // Only the soft limit drops: the hard limit stays as it was, so Free() can raise the soft
        // one again without privilege.
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        return;
    }
    const QByteArray path = QFile::encodeName(file(QString::fromLatin1(kFiller)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::vector<char> block(4096, 'x');
    // Page by page, then byte by byte for a last partial page.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void FullDisk::Free() {
    if (!filled_) {
        return;
    }
    filled_ = false;
    if (kind_ == FullDiskKind::FileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
        std::signal(SIGXFSZ, savedHandler_);
        return;
    }
    QFile::remove(file(QString::fromLatin1(kFiller)));
}

namespace {

bool capabilities(bool set, __user_cap_data_struct data[2]) {
    // The version 3 layout splits 64 capabilities over two 32-bit words, hence data[2]; pid 0
    // means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned int kPermissionBits =
    (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH) | (1U << CAP_FOWNER);

} // namespace

PermissionChecksScope::PermissionChecksScope() {
    __user_cap_data_struct data[2]{};
    if (!capabilities(false, data) || (data[0].effective & kPermissionBits) == 0) {
        return;
    }
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    data[0].effective &= ~kPermissionBits;
    changed_ = capabilities(true, data);
}

PermissionChecksScope::~PermissionChecksScope() {
    if (!changed_) {
        return;
    }
    // Read afresh so that only the effective words are overwritten and the permitted and
    // inheritable sets stay as they are now.
    __user_cap_data_struct data[2]{};
    capabilities(false, data);
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    capabilities(true, data);
}

} // namespace testsupport
