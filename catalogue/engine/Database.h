// engine::Database: one opened catalogue, held in an in-memory SQLite
// database, on which the connection's queries run.
//
// Opening reads the whole catalogue: a Jet or ACE file through libmdb in the
// reader helper, an SQLite file through a read-only SQLite connection (see
// ReaderProcess.h and SqliteFileReader.h), a catalogue on a PostgreSQL server
// through libpq (ServerReader.h), unless the catalogue cache holds the image
// of exactly this file or server state (CatalogueCache.h). The copy keeps the
// Jet column types, gives every text column the JETTEXT collation (letter
// case ignored, umlauts included) and gets the indexes that the catalogue
// queries need. After loading, the database accepts nothing but reading:
// query_only, an authorizer that allows only SELECT, no extension loading,
// one statement per call.
// Queries are translated from the Jet dialect first (JetSql.h).
//
// Copying SQLite files too, rather than querying them in place, gives both
// kinds of file the same rules: a file's own collations and indexes (built
// with SQLite's ASCII-only NOCASE) never decide a comparison, and the file is
// not held open while the program runs.
#pragma once

#include "app/Variant.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/ColumnType.h"
#include "catalogue/engine/DatabaseImage.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/TableLoader.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;

namespace engine {

/// The rows of one query, read completely.
struct QueryResult {
    QStringList names;
    std::vector<ColumnType> types;
    std::vector<std::vector<Variant>> rows;
};

/// An index of the loaded catalogue: its name, its table, its columns in order.
struct IndexInfo {
    QString name;
    QString table;
    QStringList columns;
};

class Database {
public:
    /// Opens the catalogue file at `path`. `password` is the database
    /// password given by the caller (none when not set). Throws DatabaseError:
    /// the file missing, locked or unreadable, not a database, damaged, a
    /// wrong or missing password, an ACE file with a password.
    static std::shared_ptr<Database> Open(const QString& path,
                                          const std::optional<QString>& password);

    /// Opens the catalogue on the PostgreSQL server of `uri` (see
    /// ServerReader.h): from the cache when it holds an image of the state
    /// the server reports, else by reading every table. When the server
    /// cannot be reached, the last image of the catalogue in the cache is
    /// opened instead (offlineSince() tells). Throws DatabaseError: the
    /// server unreachable and no image, a wrong password, a refusal.
    static std::shared_ptr<Database> OpenServer(const QString& uri,
                                                const std::optional<QString>& password);

    /// For tests: called when a full open is about to read the file it has
    /// opened and keyed (empty: nothing is called).
    static void SetBeforeFullReadForTests(std::function<void(const QString& path)> hook);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    FileFormat format() const { return format_; }
    /// True when the database was restored from the catalogue cache.
    bool fromCache() const { return fromCache_; }
    /// For a catalogue on a server that could not be reached: the time of the
    /// last change of the catalogue state that was opened from the cache
    /// instead (UTC). Invalid otherwise.
    const QDateTime& offlineSince() const { return offlineSince_; }
    /// After a full open the cache image is written in the background, so
    /// that the open is not slowed by it; this waits until it is written (or
    /// failed). The destructor waits too.
    void WaitForCacheImage();
    const QString& path() const { return path_; }

    /// The tables in loading order, with their columns and types.
    const std::vector<TableInfo>& tables() const { return tables_; }
    /// The table of that name, letter case free; null when there is none.
    const TableInfo* findTable(const QString& name) const;

    /// Runs one SQL statement in the Jet dialect and reads all its rows.
    /// Throws DatabaseError when the text is no single reading statement or
    /// the engine rejects it. The statements of the last few texts stay
    /// translated and prepared: the choice levels run the same texts again
    /// and again, and their rows take less time than preparing them.
    QueryResult Query(const QString& sql) const;

    /// How many prepared statements Query keeps.
    static constexpr size_t PreparedQueryLimit = 32;
    /// For tests: how many it holds now.
    size_t preparedQueryCount() const { return prepared_.size(); }

    /// How long one query may run before it is stopped with an error. A
    /// catalogue query takes milliseconds; one that runs on (a join of
    /// everything with everything, typed into the tool) must not hang the
    /// program.
    static constexpr int DefaultQueryTimeLimitMs = 10000;
    /// For tests; 0 or less restores the default.
    static void SetQueryTimeLimitMsForTests(int ms);

    /// Every row of a loaded table in the file's order, each column read as
    /// its type. Throws DatabaseError.
    QueryResult ReadTable(const TableInfo& table) const;

    /// The indexes built on the loaded tables for the catalogue queries, in
    /// the order they were made.
    const std::vector<IndexInfo>& indexes() const;

    /// SQLite's plan for one SQL statement in the Jet dialect (the detail
    /// column of EXPLAIN QUERY PLAN, one line a step). Throws DatabaseError.
    QStringList QueryPlan(const QString& sql) const;

    /// The stored spelling of a table or column name (letter case free), the
    /// name itself when it matches several spellings, or empty when it names
    /// nothing.
    QString storedName(const QString& name) const;

private:
    Database() = default;
    /// (Re)creates the empty in-memory database with the Jet text rules.
    void openEmpty();
    /// Makes `image` the database (read-only, without a copy); false when it
    /// is no usable catalogue database.
    bool adopt(DatabaseImage image);
    /// Restores the cached image stored for `key`, if there is a usable one;
    /// otherwise the database stays (or is again) empty.
    void restoreFromCache(const CatalogueCache::Key& key);
    void lockDown();
    /// Fills names_ and ambiguous_ from tables_, and indexes_ from the
    /// database.
    void describeContent();
    void storeInBackground(const CatalogueCache::Key& key, const unsigned char* data, int64_t size);
    struct PreparedQuery;
    /// The statement of `sql`, from those kept or newly translated and
    /// prepared (and then kept, the least recently used one going).
    PreparedQuery& prepared(const QString& sql) const;
    /// Finalizes every kept statement; before the connection is closed.
    void forgetPreparedQueries();
    /// Gives the new image file that holds the database's own image (image_),
    /// whose CatalogueCache::ImageHash is `hash`, its header and place in the
    /// cache, in the background.
    void commitInBackground(std::unique_ptr<CatalogueCache::NewImage> image,
                            const CatalogueCache::Key& key, uint64_t hash);

    sqlite3* db_ = nullptr;
    DatabaseImage image_; // the pages db_ reads, when it was deserialized
    bool fromCache_ = false;
    QDateTime offlineSince_;
    std::thread cacheWriter_;
    FileFormat format_ = FileFormat::Unknown;
    QString path_;
    std::vector<TableInfo> tables_;
    std::vector<IndexInfo> indexes_;
    QHash<QString, QString> names_; // case-folded name -> stored spelling
    QSet<QString> ambiguous_;       // case-folded names with several spellings
    // The kept statements, the most recently used last. Only Query uses
    // them, on the one thread that queries.
    mutable std::vector<std::unique_ptr<PreparedQuery>> prepared_;
};

} // namespace engine
