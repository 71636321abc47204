#include "catalogue/engine/Database.h"

#include "app/ServerUri.h"
#include "app/SharedState.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/ImageSchema.h"
#include "catalogue/engine/JetFileReader.h"
#include "catalogue/engine/JetSql.h"
#include "catalogue/engine/JetText.h"
#include "catalogue/engine/ReaderProcess.h"
#include "catalogue/engine/ServerReader.h"
#include "catalogue/engine/SqliteFileReader.h"
#include "catalogue/engine/ValueOrder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>

namespace engine {

namespace {

std::vector<IndexInfo> readIndexes(sqlite3* db);

QString folded(const QString& name) {
    return name.toCaseFolded();
}

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

/// Only reading: everything but SELECT, reading columns, functions and
/// recursive common table expressions is refused.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

/// The engine's German description of an SQLite message about an SQL text.
QString describe(const QString& message) {
    static const QRegularExpression noTable(QStringLiteral("^no such table: (.*)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.*)$"));
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (.*)$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.*)$"));
    QRegularExpressionMatch m = noTable.match(message);
    if (m.hasMatch()) {
        return QStringLiteral("Die Eingabetabelle oder Abfrage '%1' wurde nicht gefunden.")
            .arg(m.captured(1));
    }
    m = noColumn.match(message);
    if (m.hasMatch()) {
        return QStringLiteral("Unbekannter Feldname '%1'.").arg(m.captured(1));
    }
    m = ambiguous.match(message);
    if (m.hasMatch()) {
        return QStringLiteral("Der Feldname '%1' ist mehrdeutig.").arg(m.captured(1));
    }
    m = noFunction.match(message);
    if (m.hasMatch()) {
        return QStringLiteral("Undefinierte Funktion '%1' in Ausdruck.").arg(m.captured(1));
    }
    if (message.contains(QLatin1String("syntax error")) ||
        message.contains(QLatin1String("incomplete input")) ||
        message.contains(QLatin1String("unrecognized token"))) {
        // Where the engine stopped reading, then its own words.
        static const QRegularExpression near(QStringLiteral("near \"(.*)\": syntax error"));
        static const QRegularExpression token(QStringLiteral("unrecognized token: \"(.*)\""));
        QRegularExpressionMatch at = near.match(message);
        if (!at.hasMatch()) {
            at = token.match(message);
        }
        const QString where = at.hasMatch() ? QStringLiteral("'%1'").arg(at.captured(1))
                                            : QStringLiteral("dem Ende der Anweisung");
        return QStringLiteral("Fehler in der Abfrage bei %1: %2").arg(where, message);
    }
    if (message.contains(QLatin1String("not authorized")) ||
        message.contains(QLatin1String("readonly")) ||
        message.contains(QLatin1String("read-only"))) {
        return QStringLiteral("Die Datenbank ist schreibgeschützt; nur Abfragen (SELECT) sind "
                              "zulässig.");
    }
    return QStringLiteral("Die SQL-Anweisung kann nicht ausgeführt werden (%1).").arg(message);
}

DatabaseError queryError(sqlite3* db) {
    return EngineError(describe(QString::fromUtf8(sqlite3_errmsg(db))));
}

int queryTimeLimitMs = Database::DefaultQueryTimeLimitMs;
[[maybe_unused]] const bool kStateReset =
    RegisterStateReset([] { queryTimeLimitMs = Database::DefaultQueryTimeLimitMs; });

int stopWhenLate(void* deadline) {
    return static_cast<const QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

/// Stops every statement of `db` once the query's time is up, while it lives.
class QueryTimeLimit {
public:
    explicit QueryTimeLimit(sqlite3* db) : db_(db), deadline_(queryTimeLimitMs) {
        // Checked every few thousand virtual-machine steps: cheap, and soon
        // after the time is up.
        sqlite3_progress_handler(db_, 4096, &stopWhenLate, &deadline_);
    }
    ~QueryTimeLimit() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    QueryTimeLimit(const QueryTimeLimit&) = delete;
    QueryTimeLimit& operator=(const QueryTimeLimit&) = delete;

private:
    sqlite3* db_;
    QDeadlineTimer deadline_;
};

DatabaseError invalidStatement() {
    return EngineError(QStringLiteral("Ungültige SQL-Anweisung; 'DELETE', 'INSERT', 'PROCEDURE', "
                                      "'SELECT' oder 'UPDATE' erwartet."));
}

bool onlyBlankOrComments(sqlite3* db, const char* tail) {
    while (tail != nullptr && *tail != '\0') {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &next, &rest) != SQLITE_OK) {
            return false;
        }
        if (next != nullptr) {
            sqlite3_finalize(next);
            return false;
        }
        if (rest == tail) {
            break;
        }
        tail = rest;
    }
    return true;
}

/// Prepares one statement; throws when the text holds none, more than one or
/// one with parameters.
StmtPtr prepareSingle(sqlite3* db, const QByteArray& sql, qsizetype* statementLength = nullptr) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, &tail) !=
        SQLITE_OK) {
        throw queryError(db);
    }
    StmtPtr stmt(raw);
    if (!stmt) {
        throw invalidStatement();
    }
    if (statementLength != nullptr) {
        *statementLength = tail - sql.constData();
    }
    if (!onlyBlankOrComments(db, tail)) {
        throw EngineError(QStringLiteral("Zeichen nach dem Ende der SQL-Anweisung gefunden."));
    }
    if (!sqlite3_stmt_readonly(stmt.get())) {
        throw EngineError(QStringLiteral("Die Datenbank ist schreibgeschützt; nur Abfragen "
                                         "(SELECT) sind zulässig."));
    }
    if (sqlite3_bind_parameter_count(stmt.get()) > 0) {
        throw EngineError(QStringLiteral("Für mindestens einen erforderlichen Parameter wurden "
                                         "keine Werte angegeben."));
    }
    return stmt;
}

} // namespace

/// One kept statement: its Jet text, what the translation reported, the
/// prepared statement and the names and types of its columns.
struct Database::PreparedQuery {
    QString sql;
    bool distinctWithoutOrder = false;
    std::optional<qint64> top;
    StmtPtr stmt;
    QStringList names;
    std::vector<ColumnType> types;
};

Database::~Database() {
    WaitForCacheImage();
    forgetPreparedQueries();
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
}

namespace {

/// A first page with nothing but text characters (no NUL, no control
/// characters besides tab, line ends and form feed).
bool looksLikeText(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return false;
    }
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) {
            return false;
        }
    }
    return true;
}

/// An SQLite file in WAL mode keeps committed changes beside the file, where
/// the cache key does not look.
bool changesBesideTheFile(const QString& path, const QByteArray& firstPage) {
    const bool wal = firstPage.size() > 19 && (firstPage.at(18) == 2 || firstPage.at(19) == 2);
    return wal || QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

/// True when the file open as `fd` is still as it was hashed and still the
/// one at `path`: the full open reads the file again by its path, and a file
/// put in its place meanwhile (a new catalogue version moved over the old
/// one) must not be stored under the old file's key.
bool sameState(int fd, const QString& path, const CatalogueCache::Key& key) {
    struct stat info {};
    struct stat atPath {};
    return ::fstat(fd, &info) == 0 && info.st_size == key.size &&
           static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec ==
               key.modifiedNs &&
           ::stat(QFile::encodeName(path).constData(), &atPath) == 0 &&
           atPath.st_dev == info.st_dev && atPath.st_ino == info.st_ino;
}

std::function<void(const QString&)>& beforeFullRead() {
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void Database::SetBeforeFullReadForTests(std::function<void(const QString& path)> hook) {
    beforeFullRead() = std::move(hook);
}

void Database::storeInBackground(const CatalogueCache::Key& key, const unsigned char* data,
                                 int64_t size) {
    // The pages stay as they are while the database lives: it is read-only
    // from here on, and the destructor waits for the writer.
    cacheWriter_ = std::thread([key, data, size] { CatalogueCache::Store(key, data, size); });
}

void Database::commitInBackground(std::unique_ptr<CatalogueCache::NewImage> image,
                                  const CatalogueCache::Key& key, uint64_t hash) {
    // The image in the file is the one the database reads, unchanged while
    // it lives; the destructor waits for the writer.
    cacheWriter_ = std::thread([image = std::move(image), key, size = image_.size(), hash] {
        image->Commit(key, size, hash);
    });
}

void Database::WaitForCacheImage() {
    if (cacheWriter_.joinable()) {
        cacheWriter_.join();
    }
}

void Database::openEmpty() {
    // Chosen before the process's first connection opens.
    MemoryTempFolder();
    forgetPreparedQueries();
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    image_ = DatabaseImage();
    // A memdb database keeps its image in one piece, so it can be stored in
    // the cache without a copy.
    if (sqlite3_open_v2("file:katalog?vfs=memdb", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                            SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        throw EngineError(QStringLiteral("Die Datenbank kann nicht angelegt werden (%1).")
                              .arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    // Temporary storage stays in memory; the index build has its own set-up.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    if (JetText::Install(db_) != SQLITE_OK) {
        throw EngineError(QStringLiteral("Die Textregeln der Datenbank können nicht eingerichtet "
                                         "werden."));
    }
}

void Database::restoreFromCache(const CatalogueCache::Key& key) {
    std::optional<DatabaseImage> cached = CatalogueCache::Find(key);
    if (!cached) {
        return;
    }
    bool restored = false;
    try {
        restored = adopt(std::move(*cached));
    } catch (const AppError&) {
        restored = false;
    }
    if (restored) {
        fromCache_ = true;
    } else {
        openEmpty();
    }
}

bool Database::adopt(DatabaseImage image) {
    if (image.isNull() || sqlite3_deserialize(db_, "main", image.data(), image.size(), image.size(),
                                              SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        return false;
    }
    // Whole by its hash, but written by anyone: only what the loader builds.
    if (!HasLoaderSchema(db_)) {
        return false;
    }
    image_ = std::move(image);
    // Queries then read the pages in place instead of copying them.
    const QByteArray mmap = "PRAGMA mmap_size = " + QByteArray::number(image_.size());
    sqlite3_exec(db_, mmap.constData(), nullptr, nullptr, nullptr);
    tables_ = ReadTableInfo(db_);
    return !tables_.empty();
}

std::shared_ptr<Database> Database::Open(const QString& path,
                                         const std::optional<QString>& password) {
    if (ServerUri::IsServerUri(path)) {
        return OpenServer(path, password);
    }
    if (path.isEmpty()) {
        throw EngineError(QStringLiteral("Es ist keine Datenbankdatei angegeben (Data Source)."));
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        throw EngineError(QStringLiteral("Die Datei '%1' wurde nicht gefunden.").arg(path));
    }
    if (info.isDir()) {
        throw EngineError(QStringLiteral("'%1' ist ein Ordner, keine Datenbankdatei.").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EngineError(QStringLiteral("Die Datei '%1' kann nicht geöffnet werden; sie ist "
                                         "gesperrt, oder der Zugriff ist nicht erlaubt.")
                              .arg(path));
    }
    const QByteArray firstPage = file.read(4096);
    if (firstPage.isEmpty() && file.size() == 0) {
        throw EngineError(
            QStringLiteral("Die Datei '%1' ist leer; sie enthält keine Datenbank.").arg(path));
    }
    const FileHeader header = ReadFileHeader(firstPage);
    if (header.format == FileFormat::Unknown) {
        if (looksLikeText(firstPage)) {
            throw EngineError(
                QStringLiteral("Die Datei '%1' ist eine Textdatei und keine Datenbank.").arg(path));
        }
        throw EngineError(QStringLiteral("Nicht erkanntes Datenbankformat '%1'.").arg(path));
    }
    if (header.format != FileFormat::SQLite) {
        // Another program writing the file holds an exclusive lock on it.
        if (flock(file.handle(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            throw EngineError(QStringLiteral("Die Datei '%1' ist gesperrt; sie wird von einem "
                                             "anderen Programm verwendet.")
                                  .arg(path));
        }
        if (header.format == FileFormat::Ace && header.hasPassword) {
            throw EngineError(
                QStringLiteral("Die Datenbank '%1' ist mit einem Kennwort verschlüsselt (Access "
                               "2007 oder neuer) und kann nicht gelesen werden. Entfernen Sie das "
                               "Kennwort oder speichern Sie die Datenbank im Format Access 2000.")
                    .arg(path));
        }
        // The password is checked here, before the cache is looked at.
        if (header.hasPassword && (!password.has_value() || *password != header.password)) {
            throw WrongPasswordError(path);
        }
    }

    std::shared_ptr<Database> db(new Database());
    db->path_ = path;
    db->format_ = header.format;
    db->openEmpty();

    // The key (the file's hash) is needed before the cache is looked at.
    // When the cache holds no image of this catalogue, the full open starts
    // at once and the hash is taken beside it, for storing the new image.
    const bool cacheable =
        header.format != FileFormat::SQLite || !changesBesideTheFile(path, firstPage);
    std::optional<CatalogueCache::Key> key;
    if (cacheable && CatalogueCache::MayHold(path)) {
        key = CatalogueCache::KeyOf(file.handle(), path);
        if (key) {
            db->restoreFromCache(*key);
        }
    }

    if (!db->fromCache_) {
        std::future<std::optional<CatalogueCache::Key>> pendingKey;
        if (cacheable && !key) {
            pendingKey = std::async(std::launch::async, [fd = file.handle(), path] {
                return CatalogueCache::KeyOf(fd, path);
            });
        }
        if (const auto hook = beforeFullRead()) {
            hook(path);
        }
        // The Jet reader writes its image straight into a new cache image,
        // which then needs only its header.
        std::unique_ptr<CatalogueCache::NewImage> newImage;
        uint64_t imageHash = 0; // of the image in newImage, as the reader took it
        if (header.format == FileFormat::SQLite) {
            // SQLite takes its own locks; ours would be dropped with them.
            // The copy reports the tables it made; reading them back from the
            // schema would count every table's rows once more.
            db->tables_ = LoadSqliteFile(path, db->db_);
            CreateCatalogueIndexes(db->db_, db->tables_);
        } else {
            if (cacheable) {
                newImage = CatalogueCache::NewImage::Create();
            }
            ReaderImage read = RunJetReader(path, newImage ? newImage->fd() : -1);
            if (!read.inImageFile) {
                newImage.reset();
            }
            imageHash = read.hash;
            if (!db->adopt(std::move(read.image))) {
                throw DamagedError(path, QStringLiteral("die gelesenen Tabellen sind nicht "
                                                        "verwendbar"));
            }
        }
        if (pendingKey.valid()) {
            key = pendingKey.get();
        }
        // Stored only when the file is still as it was hashed.
        if (key && sameState(file.handle(), path, *key)) {
            if (newImage) {
                db->commitInBackground(std::move(newImage), *key, imageHash);
            } else if (header.format == FileFormat::SQLite) {
                sqlite3_int64 size = 0;
                const unsigned char* data =
                    sqlite3_serialize(db->db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
                db->storeInBackground(*key, data, size);
            } else {
                db->storeInBackground(*key, db->image_.data(), db->image_.size());
            }
        }
    }
    file.close();

    db->describeContent();
    db->lockDown();
    return db;
}

void Database::describeContent() {
    for (const TableInfo& table : tables_) {
        const auto add = [this](const QString& name) {
            const QString key = folded(name);
            const auto it = names_.constFind(key);
            if (it == names_.constEnd()) {
                names_.insert(key, name);
            } else if (*it != name) {
                ambiguous_.insert(key);
            }
        };
        add(table.name);
        for (const ColumnInfo& column : table.columns) {
            add(column.name);
        }
    }
    indexes_ = readIndexes(db_);
}

std::shared_ptr<Database> Database::OpenServer(const QString& uri,
                                               const std::optional<QString>& password) {
    std::shared_ptr<Database> db(new Database());
    db->path_ = ServerUri::WithoutPassword(uri);
    db->format_ = FileFormat::Server;
    db->openEmpty();
    // The stored image is looked at (mapped and its hash checked) while the
    // connection is made: a warm start then costs hardly more than the
    // connection and the one query for the catalogue's state.
    std::future<std::optional<std::pair<CatalogueCache::Key, DatabaseImage>>> stored = std::async(
        std::launch::async, [shown = db->path_] { return CatalogueCache::FindLatest(shown); });
    std::optional<std::pair<CatalogueCache::Key, DatabaseImage>> latest;
    try {
        ServerSession session(uri, password);
        const std::optional<ServerState> state = session.ReadState();
        latest = stored.get();
        if (state && latest && latest->first.hashLow == state->systemIdentifier &&
            latest->first.hashHigh == static_cast<uint64_t>(state->changeCount) &&
            latest->first.modifiedNs == ChangedNs(*state)) {
            try {
                db->fromCache_ = db->adopt(std::move(latest->second));
            } catch (const AppError&) {
                db->fromCache_ = false;
            }
            if (!db->fromCache_) {
                db->openEmpty();
            }
        }
        if (!db->fromCache_) {
            if (const auto hook = beforeFullRead()) {
                hook(db->path_);
            }
            std::optional<ServerState> read;
            db->tables_ = session.LoadTables(db->db_, read);
            CreateCatalogueIndexes(db->db_, db->tables_);
            // Without a change marker a stored image could never be told
            // from a newer state: nothing is stored.
            if (read) {
                sqlite3_int64 size = 0;
                const unsigned char* data =
                    sqlite3_serialize(db->db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
                db->storeInBackground(CatalogueCache::ServerKey(db->path_, read->systemIdentifier,
                                                                read->changeCount,
                                                                ChangedNs(*read)),
                                      data, size);
            }
        }
    } catch (const ServerUnreachableError&) {
        // The last image of this catalogue, whatever its state, stands in for
        // a server that cannot be reached.
        if (stored.valid()) {
            latest = stored.get();
        }
        db->WaitForCacheImage();
        db->openEmpty();
        db->tables_.clear();
        if (!latest || !db->adopt(std::move(latest->second))) {
            throw;
        }
        db->fromCache_ = true;
        db->offlineSince_ = QDateTime::fromMSecsSinceEpoch(
            std::max<int64_t>(latest->first.modifiedNs, 0) / 1000000, Qt::UTC);
    }
    db->describeContent();
    db->lockDown();
    return db;
}

void Database::lockDown() {
    sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db_, authorize, nullptr);
}

const TableInfo* Database::findTable(const QString& name) const {
    const QString key = folded(name);
    for (const TableInfo& table : tables_) {
        if (folded(table.name) == key) {
            return &table;
        }
    }
    return nullptr;
}

QString Database::storedName(const QString& name) const {
    const QString key = folded(name);
    if (ambiguous_.contains(key)) {
        return name;
    }
    return names_.value(key);
}

QStringList Database::QueryPlan(const QString& sql) const {
    const JetSql::Translation translation =
        JetSql::ToSqlite(sql, [this](const QString& name) { return storedName(name); });
    StmtPtr stmt = prepareSingle(db_, ("EXPLAIN QUERY PLAN " + translation.sql).toUtf8());
    QStringList steps;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        steps << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 3)));
    }
    return steps;
}

void Database::SetQueryTimeLimitMsForTests(int ms) {
    queryTimeLimitMs = ms > 0 ? ms : DefaultQueryTimeLimitMs;
}

void Database::forgetPreparedQueries() {
    prepared_.clear();
}

Database::PreparedQuery& Database::prepared(const QString& sql) const {
    for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it) {
        if ((*it)->sql == sql) {
            // Moved to the end: the most recently used.
            std::rotate(it.base() - 1, it.base(), prepared_.end());
            return *prepared_.back();
        }
    }
    const JetSql::Translation translation =
        JetSql::ToSqlite(sql, [this](const QString& name) { return storedName(name); });
    auto query = std::make_unique<PreparedQuery>();
    query->stmt = prepareSingle(db_, translation.sql.toUtf8());
    query->sql = sql;
    query->distinctWithoutOrder = translation.distinctWithoutOrder;
    query->top = translation.top;
    sqlite3_stmt* stmt = query->stmt.get();
    const int count = sqlite3_column_count(stmt);
    query->types.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        query->names << QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* declared = sqlite3_column_decltype(stmt, i);
        query->types.push_back(declared != nullptr ? TypeFromDeclared(QString::fromUtf8(declared))
                                                   : ColumnType::Any);
    }
    if (prepared_.size() >= PreparedQueryLimit) {
        prepared_.erase(prepared_.begin());
    }
    prepared_.push_back(std::move(query));
    return *prepared_.back();
}

namespace {

/// Resets a kept statement when a query ends, however it ends, so that its
/// next run starts from the first row (and releases what it reads).
class ResetWhenDone {
public:
    explicit ResetWhenDone(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~ResetWhenDone() { sqlite3_reset(stmt_); }
    ResetWhenDone(const ResetWhenDone&) = delete;
    ResetWhenDone& operator=(const ResetWhenDone&) = delete;

private:
    sqlite3_stmt* stmt_;
};

/// Steps `stmt` to its end and appends each row to `result`, every column
/// read as its type in `result.types` (one type a column of the statement).
/// Throws DatabaseError when the engine stops with an error or the query
/// time limit stopped it.
void readRows(sqlite3* db, sqlite3_stmt* stmt, QueryResult& result) {
    const int count = static_cast<int>(result.types.size());
    int step = 0;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Variant> row;
        row.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            row.push_back(ReadValue(stmt, i, result.types[static_cast<size_t>(i)]));
        }
        result.rows.push_back(std::move(row));
    }
    if (step == SQLITE_INTERRUPT) {
        throw EngineError(QStringLiteral("Die Abfrage wurde nach %1 s abgebrochen; sie braucht zu "
                                         "lange.")
                              .arg(QString::number(queryTimeLimitMs / 1000.0, 'g', 3)
                                       .replace(QLatin1Char('.'), QLatin1Char(','))));
    }
    if (step != SQLITE_DONE) {
        throw queryError(db);
    }
}

} // namespace

QueryResult Database::Query(const QString& sql) const {
    const PreparedQuery& query = prepared(sql);
    sqlite3_stmt* stmt = query.stmt.get();
    const ResetWhenDone reset(stmt);
    const QueryTimeLimit limit(db_);

    QueryResult result;
    result.names = query.names;
    result.types = query.types;
    readRows(db_, stmt, result);
    if (query.distinctWithoutOrder) {
        // Jet delivers distinct rows sorted by all their columns. Sorting the
        // few distinct rows here is much cheaper than an ORDER BY, which makes
        // SQLite sort every row before removing the duplicates.
        std::vector<SortColumn> columns;
        for (int i = 0; i < static_cast<int>(result.types.size()); ++i) {
            columns.push_back({i, false});
        }
        SortRows(result.rows, columns);
    }
    if (query.top && static_cast<qint64>(result.rows.size()) > *query.top) {
        result.rows.resize(static_cast<size_t>(*query.top));
    }
    return result;
}

QueryResult Database::ReadTable(const TableInfo& table) const {
    // The engine's own names, so no translation from the Jet dialect.
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table.name) +
                            QStringLiteral(" ORDER BY rowid"))
                               .toUtf8();
    StmtPtr stmt = prepareSingle(db_, sql);
    QueryResult result;
    const int count = sqlite3_column_count(stmt.get());
    for (int i = 0; i < count; ++i) {
        result.names << QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        result.types.push_back(static_cast<size_t>(i) < table.columns.size()
                                   ? table.columns[static_cast<size_t>(i)].type
                                   : ColumnType::Any);
    }
    result.rows.reserve(static_cast<size_t>(std::max<int64_t>(table.rowCount, 0)));
    readRows(db_, stmt.get(), result);
    return result;
}

namespace {

/// The indexes of the loaded database, read before it is locked down (the
/// index pragmas are no SELECT).
std::vector<IndexInfo> readIndexes(sqlite3* db) {
    std::vector<IndexInfo> found;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND "
                           "sql IS NOT NULL ORDER BY rowid",
                           -1, &raw, nullptr) != SQLITE_OK) {
        throw queryError(db);
    }
    StmtPtr list(raw);
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        IndexInfo index;
        index.name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
        index.table =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
        found.push_back(index);
    }
    for (IndexInfo& index : found) {
        raw = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", -1,
                               &raw, nullptr) != SQLITE_OK) {
            throw queryError(db);
        }
        StmtPtr columns(raw);
        const QByteArray name = index.name.toUtf8();
        sqlite3_bind_text(columns.get(), 1, name.constData(), static_cast<int>(name.size()),
                          SQLITE_TRANSIENT);
        while (sqlite3_step(columns.get()) == SQLITE_ROW) {
            index.columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
        }
    }
    return found;
}

} // namespace

const std::vector<IndexInfo>& Database::indexes() const {
    return indexes_;
}

} // namespace engine
