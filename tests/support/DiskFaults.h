// Faults of the disk for the tests of everything that writes files: a folder
// whose file system is full, and the permission checks that root would skip.
//
// A full disk comes in two kinds, so that the tests run everywhere:
// - Tmpfs: a small tmpfs mounted on a temporary folder and filled to the last
//   page. Needs the right to mount (root outside a locked-down container);
//   elsewhere unavailable() says why and the test skips that kind only.
// - FileSizeLimit: RLIMIT_FSIZE at 0 bytes with SIGXFSZ ignored, so every
//   write into a regular file fails with EFBIG, as writes on a full disk
//   fail with ENOSPC. Needs no privilege and is always available.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace testsupport {

enum class FullDiskKind { Tmpfs, FileSizeLimit };

/// A folder that becomes full on Fill() and free again on Free() (or at the
/// end of the object). Prepare the files first, then Fill(), then write.
class FullDisk {
public:
    explicit FullDisk(FullDiskKind kind);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    /// Empty when this kind of full disk can be had here, else why not.
    const QString& unavailable() const { return unavailable_; }
    QString folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    /// From now on no write of a new byte into a file succeeds.
    void Fill();
    /// Undoes Fill().
    void Free();

private:
    FullDiskKind kind_;
    QTemporaryDir dir_;
    QString unavailable_;
    bool mounted_ = false;
    bool filled_ = false;
    rlimit savedLimit_{};
    void (*savedHandler_)(int) = nullptr;
};

/// While it lives, this thread reads and writes files as an ordinary user
/// would: the capabilities that let root pass file permissions are out of its
/// effective set (they stay permitted and come back at the end).
class PermissionChecksScope {
public:
    PermissionChecksScope();
    ~PermissionChecksScope();
    PermissionChecksScope(const PermissionChecksScope&) = delete;
    PermissionChecksScope& operator=(const PermissionChecksScope&) = delete;

private:
    bool changed_ = false;
    unsigned int saved_[2] = {};
};

} // namespace testsupport
