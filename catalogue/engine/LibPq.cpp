/*
 * Opens libpq on the first call of Get, fills one static table of function pointers and publishes
 * it through an atomic pointer. Later calls return that table without the lock; loading and the
 * test override are serialised by loadLock. A failed load publishes nothing, so the next call
 * starts over.
 */
#include "catalogue/engine/LibPq.h"

#include "catalogue/engine/EngineErrors.h"

#include <QFile>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace engine {

namespace {

std::mutex loadLock;
std::atomic<const LibPq*> loaded{nullptr}; // set once, under loadLock
// Read and written under loadLock.
QString fileNameForTests;

// The target's own pointer type is deduced, so the address from dlsym is cast to the signature
// declared in libpq's header.
template <typename Function> bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

/// Loads the library and looks up its functions into `lib`; false with the
/// reason in `why`.
bool load(const QByteArray& fileName, LibPq& lib, QString& why) {
    // Never unloaded: libpq registers handlers of its TLS library.
    void* handle = ::dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, and its text is copied at once because later loader calls can
        // overwrite it.
        const char* error = ::dlerror();
        why = error != nullptr ? QString::fromLocal8Bit(error) : QString();
        return false;
    }
    bool ok = true;
// resolve stands before "&& ok", so every name is looked up even after one has failed.
#define STELVARN_RESOLVE(name) ok = resolve(handle, #name, lib.name) && ok
    STELVARN_RESOLVE(PQconnectdbParams);
    STELVARN_RESOLVE(PQstatus);
    STELVARN_RESOLVE(PQsetNoticeProcessor);
    STELVARN_RESOLVE(PQerrorMessage);
    STELVARN_RESOLVE(PQconnectionNeedsPassword);
    STELVARN_RESOLVE(PQconnectionUsedPassword);
    STELVARN_RESOLVE(PQfinish);
    STELVARN_RESOLVE(PQsocket);
    STELVARN_RESOLVE(PQgetCancel);
    STELVARN_RESOLVE(PQcancel);
    STELVARN_RESOLVE(PQfreeCancel);
    STELVARN_RESOLVE(PQsendQuery);
    STELVARN_RESOLVE(PQisBusy);
    STELVARN_RESOLVE(PQconsumeInput);
    STELVARN_RESOLVE(PQgetResult);
    STELVARN_RESOLVE(PQresultStatus);
    STELVARN_RESOLVE(PQresultErrorMessage);
    STELVARN_RESOLVE(PQresultErrorField);
    STELVARN_RESOLVE(PQntuples);
    STELVARN_RESOLVE(PQgetisnull);
    STELVARN_RESOLVE(PQgetvalue);
    STELVARN_RESOLVE(PQgetlength);
    STELVARN_RESOLVE(PQunescapeBytea);
    STELVARN_RESOLVE(PQfreemem);
    STELVARN_RESOLVE(PQclear);
    STELVARN_RESOLVE(PQputCopyData);
    STELVARN_RESOLVE(PQputCopyEnd);
#undef STELVARN_RESOLVE
    if (!ok) {
        why = QStringLiteral("eine Funktion fehlt, die Bibliothek ist zu alt");
    }
    return ok;
}

} // namespace

const LibPq& LibPq::Get() {
    // Called for every value read from the server: once loaded, no lock.
    if (const LibPq* lib = loaded.load(std::memory_order_acquire)) {
        return *lib;
    }
    const std::lock_guard<std::mutex> guard(loadLock);
    // Another thread may have finished loading while this one waited for the lock.
    if (const LibPq* lib = loaded.load(std::memory_order_acquire)) {
        return *lib;
    }
    const QString fileName =
        fileNameForTests.isEmpty() ? QString::fromLatin1(FileName) : fileNameForTests;
    // Static, so the published pointer and the references handed out stay valid after the call.
    static LibPq lib;
    QString why;
    if (!load(QFile::encodeName(fileName), lib, why)) {
        // Clears the pointers a partly successful lookup has set, so the next attempt starts from
        // an empty table.
        lib = LibPq();
        throw EngineError(QStringLiteral("Die Bibliothek %1 für Kataloge auf einem "
                                         "PostgreSQL-Server kann nicht geladen werden (%2); "
                                         "installieren Sie das Paket libpq5.")
                              .arg(fileName, why));
    }
    // Stored last: the release order makes the filled pointers visible to a thread that reads the
    // address with acquire.
    loaded.store(&lib, std::memory_order_release);
    return lib;
}

void LibPq::SetFileNameForTests(const QString& fileName) {
    const std::lock_guard<std::mutex> guard(loadLock);
    fileNameForTests = fileName;
    // The next Get fills the same static table again, so references obtained earlier would see its
    // pointers change.
    loaded.store(nullptr, std::memory_order_release);
}

} // namespace engine
