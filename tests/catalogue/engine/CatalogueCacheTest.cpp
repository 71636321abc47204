// The catalogue cache: an unchanged catalogue is restored from its image, a
// changed one never is; damaged images, an unwritable folder and passwords.
#include "catalogue/engine/CatalogueCache.h"

#include "app/Errors.h"
#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetText.h"
#include "catalogue/engine/ReaderProcess.h"
#include "tests/catalogue/engine/KatalogFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

using engine::Database;

/// Points the cache at a folder of the test's own for its lifetime.
class CacheTest : public ::testing::Test {
protected:
    // The old value is read before it is overwritten, for TearDown to put back. The folder named
    // here does not exist yet, so a test starts without images and the cache has to create its own
    // folder. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    }
    // Runs after a failed test body too, so one test's cache folder does not stay in the
    // environment of the next.
    void TearDown() override { qputenv("XDG_CACHE_HOME", saved); }

    QString cacheFolder() const { return dir.filePath(QStringLiteral("cache/stelvarn")); }
    // Lists finished images only: names with a leading dot are left out unless QDir::Hidden is
    // given. A folder that does not exist yet gives an empty list.
    QStringList images() const {
        return QDir(cacheFolder()).entryList({QStringLiteral("*.bild")}, QDir::Files);
    }
    // Expects exactly one image but does not end the test otherwise: with none it returns an empty
    // path, with several the first by name, and the failure message lists them all.
    QString onlyImage() const {
        const QStringList all = images();
        EXPECT_EQ(all.size(), 1) << all.join(QLatin1Char(' ')).toStdString();
        return all.isEmpty() ? QString() : QDir(cacheFolder()).filePath(all.front());
    }
    // The old target goes first because QFile::copy does not overwrite. The copy takes over the
    // source's permissions, so it is made writable for tests that change it, even where the test
    // data is read-only.
    QString copy(const QString& source, const QString& name) const {
        const QString target = dir.filePath(name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(source, target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // Turns each row into one text, its cells joined by a bar, so that two results compare as
    // plain lists. Null gets a mark of its own to keep it apart from empty text: 101 and Null
    // become "101|<Null>".
    static QStringList rows(const Database& db, const QString& sql) {
        QStringList out;
        for (const auto& row : db.Query(sql).rows) {
            QStringList cells;
            for (const Variant& v : row) {
                cells << (v.isNull() ? QStringLiteral("<Null>") : v.toText());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir dir;
    QByteArray saved;
};

// The sort order makes the lists from a full open and from an image comparable row by row; without
// it SQL promises no order.
const QString AllRecords = QStringLiteral("SELECT * FROM STELVARN ORDER BY SCHLÜSSEL, ID");

TEST_F(CacheTest, UnchangedCatalogueOpensFromItsImageWithTheSameRows) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    REQUIRE_TESTDATA(jetSource, "catalogue/katalog.mdb");
    const QString jet = copy(jetSource, QStringLiteral("katalog.mdb"));
    for (const QString& file : {sqlite, jet}) {
        const auto first = Database::Open(file, std::nullopt);
        EXPECT_FALSE(first->fromCache()) << file.toStdString();
        // The second open can only use an image that is complete, so the first one's is waited
        // for.
        first->WaitForCacheImage();
        const auto second = Database::Open(file, std::nullopt);
        EXPECT_TRUE(second->fromCache()) << file.toStdString();
        EXPECT_EQ(rows(*second, AllRecords), rows(*first, AllRecords));
        // The same tables, and none of SQLite's own (the index statistics).
        const auto names = [](const Database& db) {
            QStringList list;
            for (const auto& table : db.tables()) {
                list << table.name;
            }
            return list;
        };
        // Compares the order of the tables as well as their names.
        EXPECT_EQ(names(*second), names(*first));
        EXPECT_TRUE(names(*first)
                        .filter(QRegularExpression(QStringLiteral("^sqlite_"),
                                                   QRegularExpression::CaseInsensitiveOption))
                        .isEmpty())
            << names(*first).join(QLatin1Char(' ')).toStdString();
        // Column types and the Jet text rules come back with the image.
        EXPECT_EQ(rows(*second, QStringLiteral("SELECT COUNT(*) FROM stelvarn WHERE schlüssel = "
                                               "'rohr'")),
                  rows(*first, QStringLiteral("SELECT COUNT(*) FROM STELVARN WHERE SCHLÜSSEL = "
                                              "'ROHR'")));
    }
    // Each of the two files has an image of its own; storing the second did not push out the
    // first.
    EXPECT_EQ(images().size(), 2);
}

TEST_F(CacheTest, FolderAndImagesAreTheUsersAlone) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    // A folder left readable by others is narrowed.
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    ::chmod(QFile::encodeName(cacheFolder()).constData(), 0755);
    // The database is dropped at the end of this statement, with no explicit wait. The checks
    // below therefore also rely on the image being in place once its database is gone.
    Database::Open(sqlite, std::nullopt);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(cacheFolder()).constData(), &folder), 0);
    // The mask 07777 keeps the set-id and sticky bits along with the permissions, so the mode must
    // be exactly 0700, not merely closed to others.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    struct stat image {};
    ASSERT_EQ(::stat(QFile::encodeName(onlyImage()).constData(), &image), 0);
    EXPECT_EQ(image.st_mode & 07777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Path, size and modification time stay the same while one cell changes. What still differs for
// stat is the change time, which the system moves on and utimensat cannot set back.
TEST_F(CacheTest, ChangedContentWithSizeAndTimeKeptIsNeverServed) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    const QString sql =
        QStringLiteral("SELECT BEMERKUNG FROM STELVARN WHERE SCHLÜSSEL = 'ROHR' AND ID = 101");
    // The temporary database lives until the whole expression is evaluated, so the query runs on
    // an open catalogue. Afterwards it is gone, before the writer opens the same file.
    const QStringList before = rows(*Database::Open(sqlite, std::nullopt), sql);
    ASSERT_EQ(before.size(), 1);
    const QString oldImage = onlyImage();

    struct stat original {};
    ASSERT_EQ(::stat(QFile::encodeName(sqlite).constData(), &original), 0);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite.toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "UPDATE STELVARN SET BEMERKUNG = 'geändert' WHERE SCHLÜSSEL = 'ROHR' "
                           "AND ID = 101",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(writer);
    // The modification time set back to what it was.
    const timespec times[2] = {original.st_atim, original.st_mtim};
    // Comes after the writer is closed; a later write would move the modification time on again.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sqlite).constData(), times, 0), 0);
    struct stat changed {};
    ASSERT_EQ(::stat(QFile::encodeName(sqlite).constData(), &changed), 0);
    // Checks the setting, not the cache: had the file grown, its size alone would tell it apart
    // and the test would show nothing about the harder case.
    ASSERT_EQ(changed.st_size, original.st_size);
    ASSERT_EQ(changed.st_mtim.tv_nsec, original.st_mtim.tv_nsec);

    const auto reopened = Database::Open(sqlite, std::nullopt);
    EXPECT_FALSE(reopened->fromCache());
    // The new image must be written before the folder is looked at and before the last open, which
    // is expected to use it.
    reopened->WaitForCacheImage();
    EXPECT_EQ(rows(*reopened, sql), QStringList{QStringLiteral("geändert")});
    // The new image replaced the old one of the same catalogue.
    EXPECT_EQ(onlyImage(), oldImage);
    EXPECT_TRUE(Database::Open(sqlite, std::nullopt)->fromCache());
}

// Three names are in play: the catalogue's path, the newer version beside it, and a hard link that
// keeps the old file. The newer one takes over the path in the middle of an open. Were its rows
// stored under the key of the old file, putting the old file back would bring up the wrong rows.
TEST_F(CacheTest, AFileMovedOverTheCatalogueDuringTheOpenIsNotStoredUnderTheOldKey) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    const QString sql =
        QStringLiteral("SELECT BEMERKUNG FROM STELVARN WHERE SCHLÜSSEL = 'ROHR' AND ID = 101");
    const QStringList original = rows(*Database::Open(sqlite, std::nullopt), sql);
    ASSERT_EQ(original.size(), 1);
    // A new version of the catalogue, made beside it.
    const QString newer = copy(sqlite, QStringLiteral("neu.sqlite"));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(newer.toUtf8().constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "UPDATE STELVARN SET BEMERKUNG = 'neue Fassung' WHERE SCHLÜSSEL = "
                           "'ROHR' AND ID = 101",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(writer);
    const QString kept = dir.filePath(QStringLiteral("alt.sqlite"));
    // A hard link, not a copy: the rename below takes the path away from the old file, and the
    // link keeps that same file, with its inode and modification time, so it can be put back
    // later.
    ASSERT_EQ(::link(QFile::encodeName(sqlite).constData(), QFile::encodeName(kept).constData()),
              0);
    // The old one's time changes, so that it is opened in full; once it is
    // open, before it is read, the new version is moved over it.
    const timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sqlite).constData(), later, 0), 0);
    // The hook renames the newer file over the path. The assertion inside it leaves only the
    // lambda, not the test.
    Database::SetBeforeFullReadForTests([&](const QString&) {
        ASSERT_EQ(
            ::rename(QFile::encodeName(newer).constData(), QFile::encodeName(sqlite).constData()),
            0);
    });
    const auto during = Database::Open(sqlite, std::nullopt);
    // The hook is cleared at once, since it holds references to local variables and a second run
    // would find nothing left to rename.
    Database::SetBeforeFullReadForTests({});
    // Whatever this open stores has to be stored by now; otherwise the last check could pass
    // merely because it came too early.
    during->WaitForCacheImage();

    // The old file put back: it opens with its own rows, never the new one's.
    ASSERT_EQ(::rename(QFile::encodeName(kept).constData(), QFile::encodeName(sqlite).constData()),
              0);
    // The old file could match the image from the first open or need a full read; either way its
    // own rows must appear.
    EXPECT_EQ(rows(*Database::Open(sqlite, std::nullopt), sql), original);
}

// The Jet reader writes its image straight into the new cache file; where
// that file cannot take it, into shared memory, and the open goes on.
TEST_F(CacheTest, TheReaderWritesItsImageIntoTheNewCacheFileElseIntoSharedMemory) {
    REQUIRE_TESTDATA(jetSource, "catalogue/katalog.mdb");
    const QString jet = copy(jetSource, QStringLiteral("katalog.mdb"));
    const auto header = [](const unsigned char* data) {
        return QByteArray(reinterpret_cast<const char*>(data), 16);
    };
    // The length is given because the last of the 16 bytes is a zero: 15 characters of text and
    // the terminator. Built from the text alone, the array would end before it.
    const QByteArray sqliteMagic("SQLite format 3\0", 16);

    const auto file = engine::CatalogueCache::NewImage::Create();
    ASSERT_TRUE(file);
    // The Jet file comes out as an SQLite database image, as the header check below shows. The
    // reader gets just the descriptor, so the NewImage object must stay alive until the last read
    // through it.
    const engine::ReaderImage inFile = engine::RunJetReader(jet, file->fd());
    ASSERT_FALSE(inFile.image.isNull());
    EXPECT_TRUE(inFile.inImageFile);
    EXPECT_EQ(header(inFile.image.data()), sqliteMagic);
    // The checksum the reader took beside its write is the image's.
    EXPECT_EQ(inFile.hash,
              engine::CatalogueCache::ImageHash(inFile.image.data(), inFile.image.size()));
    char written[16] = {};
    // Reads the file itself, not the memory handed back, to prove that the bytes arrived there.
    // The image starts at ImageOffset, not at the first byte, and pread leaves the descriptor's
    // position alone.
    ASSERT_EQ(::pread(file->fd(), written, sizeof written, engine::CatalogueCache::ImageOffset),
              16);
    EXPECT_EQ(QByteArray(written, 16), sqliteMagic);

    // A descriptor the reader cannot write to stands for a full disk.
    const QString readOnly = dir.filePath(QStringLiteral("nur-lesen"));
    QFile(readOnly).open(QIODevice::WriteOnly);
    // Writing through a descriptor opened read-only fails for root as well, which file permissions
    // would not ensure.
    const int fd = ::open(QFile::encodeName(readOnly).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const engine::ReaderImage inMemory = engine::RunJetReader(jet, fd);
    ::close(fd);
    ASSERT_FALSE(inMemory.image.isNull());
    EXPECT_FALSE(inMemory.inImageFile);
    EXPECT_EQ(inMemory.hash, inFile.hash);
    // Both ways must give the same bytes, not just the same hash. This needs a conversion that
    // depends on nothing but the source file, as two separate runs are compared.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(inMemory.image.data()),
                         static_cast<qsizetype>(inMemory.image.size())),
              QByteArray(reinterpret_cast<const char*>(inFile.image.data()),
                         static_cast<qsizetype>(inFile.image.size())));
    EXPECT_EQ(QFileInfo(readOnly).size(), 0);
}

// The new image file of an open whose catalogue was replaced meanwhile goes,
// and no image is stored.
TEST_F(CacheTest, AJetFileReplacedDuringTheOpenLeavesNeitherImageNorTemporaryFile) {
    REQUIRE_TESTDATA(jetSource, "catalogue/katalog.mdb");
    const QString jet = copy(jetSource, QStringLiteral("katalog.mdb"));
    // A second copy of the same source: its content equals the first one's, so only the file's
    // identity or times can tell that it was replaced.
    const QString other = copy(jetSource, QStringLiteral("anders.mdb"));
    Database::SetBeforeFullReadForTests([&](const QString&) {
        ASSERT_EQ(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(jet).constData()), 0);
    });
    const auto during = Database::Open(jet, std::nullopt);
    Database::SetBeforeFullReadForTests({});
    during->WaitForCacheImage();
    // Holds whichever of the two files was read, as both have the same 50 rows. The open itself
    // must succeed although nothing is cached.
    EXPECT_EQ(rows(*during, QStringLiteral("SELECT COUNT(*) FROM STELVARN")),
              QStringList{QStringLiteral("50")});
    // Hidden files are included because unfinished images have names that begin with a dot, which
    // images() would pass over.
    EXPECT_TRUE(QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// One way to spoil a stored image. The function is a plain pointer, so the lambdas given for it
// cannot capture anything; they work on the open file they receive.
struct DamageCase {
    const char* name;
    void (*damage)(QFile& image);
};

class CacheDamage : public CacheTest, public ::testing::WithParamInterface<DamageCase> {};

// Three opens: the first stores the image that is then damaged, the second must notice and read
// the catalogue in full, and the third must find the replacement. The rows are compared each time,
// as a wrong result would be worse than a slow one.
TEST_P(CacheDamage, DamagedImageGivesAFullOpenAndANewImage) {
    REQUIRE_TESTDATA(jetSource, "catalogue/katalog.mdb");
    const QString jet = copy(jetSource, QStringLiteral("katalog.mdb"));
    const QStringList expected = rows(*Database::Open(jet, std::nullopt), AllRecords);
    {
        // The block ends the file's life before the next open, so buffered changes are written out
        // by then.
        QFile image(onlyImage());
        ASSERT_TRUE(image.open(QIODevice::ReadWrite));
        GetParam().damage(image);
    }
    const auto reopened = Database::Open(jet, std::nullopt);
    EXPECT_FALSE(reopened->fromCache());
    reopened->WaitForCacheImage();
    EXPECT_EQ(rows(*reopened, AllRecords), expected);
    const auto again = Database::Open(jet, std::nullopt);
    EXPECT_TRUE(again->fromCache());
    EXPECT_EQ(rows(*again, AllRecords), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheDamage,
    ::testing::Values(DamageCase{"ByteInTheImage",
                                 [](QFile& f) {
                                     // peek does not move the position, so the write hits the byte
                                     // just read. XOR with a value other than zero changes any
                                     // byte: 0x00 becomes 0x55 and 0xFF becomes 0xAA.
                                     f.seek(f.size() / 2);
                                     const char b = f.peek(1).at(0);
                                     f.write(QByteArray(1, static_cast<char>(b ^ 0x55)));
                                 }},
                      DamageCase{"CutShort", [](QFile& f) { f.resize(f.size() - 4096); }},
                      DamageCase{"OtherFormatVersion",
                                 [](QFile& f) {
                                     // Replaces four bytes ahead of the image. The length is
                                     // stated because the text holds zero bytes and would
                                     // otherwise end after the first.
                                     f.seek(16);
                                     f.write(QByteArray("\x01\x00\x00\x00", 4));
                                 }},
                      DamageCase{"NotAnImage",
                                 [](QFile& f) {
                                     f.resize(0);
                                     f.write(QByteArray(20000, 'x'));
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SchemaCase {
    const char* name;
    const char* sql; ///< run on the image before it is stored again, whole and hashed
};

class CacheSchema : public CacheTest, public ::testing::WithParamInterface<SchemaCase> {};

// The altered image goes through Store, so it is whole, has a matching hash and lies under the
// right key. Only a look at its schema can tell it from one the loader made.
TEST_P(CacheSchema, AnImageWithWhatTheLoaderDoesNotBuildIsNotAdopted) {
    REQUIRE_TESTDATA(jetSource, "catalogue/katalog.mdb");
    const QString jet = copy(jetSource, QStringLiteral("katalog.mdb"));
    const auto first = Database::Open(jet, std::nullopt);
    first->WaitForCacheImage();
    const QStringList expected = rows(*first, AllRecords);
    QFile file(jet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The key comes from the open file and its path. The later open must arrive at the same key to
    // meet the altered image, so the catalogue stays untouched from here on.
    const auto key = engine::CatalogueCache::KeyOf(file.handle(), jet);
    ASSERT_TRUE(key);
    const auto image = engine::CatalogueCache::Find(*key);
    ASSERT_TRUE(image);

    // The image as someone with access to the cache folder might rewrite it.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Closes the connection on each way out, including a failed assertion, and with it releases
    // the image buffer it has taken over.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // A bare connection does not know the Jet text rules, so they are installed before the image
    // is loaded and the case's statement is run on it.
    engine::JetText::Install(raw);
    // The buffer must come from SQLite's own allocator: with FREEONCLOSE the connection frees it,
    // and with RESIZEABLE it may reallocate it when a statement needs more pages. Memory from new
    // or malloc would not do.
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image->size()));
    std::memcpy(bytes, image->data(), static_cast<size_t>(image->size()));
    ASSERT_EQ(sqlite3_deserialize(raw, "main", bytes, image->size(), image->size(),
                                  SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_int64 size = 0;
    // Without flags this returns a separate copy of the changed database, owned by the caller and
    // released with sqlite3_free after storing.
    unsigned char* changed = sqlite3_serialize(raw, "main", &size, 0);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(engine::CatalogueCache::Store(*key, changed, size));
    sqlite3_free(changed);

    const auto reopened = Database::Open(jet, std::nullopt);
    // This check carries the test. The view returns the same rows as the table it hides, and a
    // trigger or an index alters none, so the row comparison below could not reveal those cases.
    EXPECT_FALSE(reopened->fromCache());
    EXPECT_EQ(rows(*reopened, AllRecords), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CacheSchema,
    ::testing::Values(
        SchemaCase{"ViewInTheTablesPlace", "ALTER TABLE STELVARN RENAME TO ALT; "
                                           "CREATE VIEW STELVARN AS SELECT * FROM ALT"},
        SchemaCase{"Trigger", "CREATE TRIGGER t AFTER DELETE ON STELVARN BEGIN SELECT 1; END"},
        SchemaCase{"ColumnTheFileDoesNotHave",
                   "ALTER TABLE STELVARN ADD COLUMN extra INTEGER DEFAULT 7"},
        SchemaCase{"IndexOverAnExpression",
                   "CREATE INDEX \"stelvarn_index_99\" ON STELVARN (ID + 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheTest, AQueryThatRunsOnIsStoppedWithAnError) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    const auto db = Database::Open(sqlite, std::nullopt);
    // Set after the open, so the short limit meets the query and not the opening of the catalogue.
    Database::SetQueryTimeLimitMsForTests(200);
    try {
        // 50 rows to the sixth power: hours.
        db->Query(QStringLiteral("SELECT COUNT(*) FROM STELVARN a, STELVARN b, STELVARN c, "
                                 "STELVARN d, STELVARN e, STELVARN f"));
        // Reached only if the query returns. The join has 50 to the sixth power, about 15.6
        // billion, combinations to count, so it cannot be done within 200 ms.
        ADD_FAILURE() << "the query ran to its end";
    } catch (const DatabaseError& e) {
        // The 200 ms appear in seconds with a decimal comma: 200 / 1000 gives 0,2.
        EXPECT_EQ(
            e.Description(),
            QStringLiteral("Die Abfrage wurde nach 0,2 s abgebrochen; sie braucht zu lange."));
    }
    // The limit is set by a static call and not on this database, so left at 200 ms it would carry
    // over into later tests.
    Database::SetQueryTimeLimitMsForTests(0);
    // The next query runs as ever.
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT COUNT(*) FROM STELVARN")),
              QStringList{QStringLiteral("50")});
}

TEST_F(CacheTest, ProtectedCatalogueOpensFromItsImageOnlyWithItsPassword) {
    REQUIRE_TESTDATA(source, "catalogue/katalog-passwort.mdb");
    const QString file = copy(source, QStringLiteral("katalog-passwort.mdb"));
    // Leaves an image behind, so the wrong passwords below are tried while one exists. A password
    // checked only during a full read would go unnoticed there.
    EXPECT_FALSE(Database::Open(file, QStringLiteral("stahl"))->fromCache());
    for (const std::optional<QString>& wrong :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("eisen"))}) {
        // Both a missing and a wrong password must raise the same error number.
        try {
            Database::Open(file, wrong);
            ADD_FAILURE() << "opened without its password";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.Number(), engine::PasswordErrorNumber);
        }
    }
    const auto db = Database::Open(file, QStringLiteral("stahl"));
    EXPECT_TRUE(db->fromCache());
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT COUNT(*) FROM STELVARN")),
              QStringList{QStringLiteral("50")});
}

TEST_F(CacheTest, UnwritableCacheChangesNothingButSpeed) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    // The cache home is a file, so no folder can be made in it (root too).
    const QString blocker = dir.filePath(QStringLiteral("datei"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker));
    // The second round matters: had the first stored an image anywhere, this one would report that
    // it came from the cache.
    for (int i = 0; i < 2; ++i) {
        const auto db = Database::Open(sqlite, std::nullopt);
        EXPECT_FALSE(db->fromCache());
        EXPECT_EQ(rows(*db, QStringLiteral("SELECT COUNT(*) FROM STELVARN")),
                  QStringList{QStringLiteral("50")});
    }
}

TEST_F(CacheTest, AbandonedTemporaryImagesAreCountedAndGoWithTheNextStore) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    Database::Open(sqlite, std::nullopt)->WaitForCacheImage();
    const int64_t imageBytes = QFileInfo(onlyImage()).size();
    // One left by a writer ended hours ago, one being written now.
    const auto leave = [this](const QString& name, qint64 secondsAgo) {
        QFile file(QDir(cacheFolder()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
        // The content is flushed before the time is set; a write reaching the file afterwards,
        // such as on closing, would make it look new again.
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
        return file.fileName();
    };
    const QString abandoned = leave(QStringLiteral(".neu-AbC123"), 3 * 3600);
    const QString writing = leave(QStringLiteral(".neu-XyZ789"), 1);
    // Two leftovers of 1000 bytes each come on top of the image, so unfinished files count towards
    // the size.
    EXPECT_EQ(engine::CatalogueCache::Describe().bytes, imageBytes + 2000);

    // A changed catalogue is stored anew.
    const timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sqlite).constData(), later, 0), 0);
    // The new modification time forces a full open and with it a store, which is when leftovers
    // are cleared.
    Database::Open(sqlite, std::nullopt)->WaitForCacheImage();
    // Age decides: the file of three hours ago goes, while the one of a second ago may still be in
    // use by its writer and stays.
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(writing));
}

TEST_F(CacheTest, DescribeCountsAndClearRemovesTheImages) {
    REQUIRE_KATALOG_SQLITE(sqlite, dir);
    Database::Open(sqlite, std::nullopt);
    const auto summary = engine::CatalogueCache::Describe();
    EXPECT_EQ(summary.folder, cacheFolder());
    EXPECT_EQ(summary.images, 1);
    EXPECT_EQ(summary.bytes, QFileInfo(onlyImage()).size());
    // Clear returns how many images it removed, here the one that Describe counted.
    EXPECT_EQ(engine::CatalogueCache::Clear(), 1);
    EXPECT_TRUE(images().isEmpty());
    EXPECT_FALSE(Database::Open(sqlite, std::nullopt)->fromCache());
}

// Uses no fixture, since it needs particular values in both variables, and so saves and restores
// them itself. The checks are EXPECTs, so a failing one does not skip the restoring at the end.
TEST(CacheFolder, FollowsXdgCacheHomeElseHome) {
    const QByteArray savedXdg = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("XDG_CACHE_HOME", "/x/cache");
    EXPECT_EQ(engine::CatalogueCache::Folder(), QStringLiteral("/x/cache/stelvarn"));
    // A relative value is invalid and ignored.
    qputenv("XDG_CACHE_HOME", "relativ");
    // The folder has to follow variables changed between two calls, so it cannot be worked out
    // once and kept.
    qputenv("HOME", "/home/konstrukteur");
    EXPECT_EQ(engine::CatalogueCache::Folder(),
              QStringLiteral("/home/konstrukteur/.cache/stelvarn"));
    qputenv("XDG_CACHE_HOME", savedXdg);
    qputenv("HOME", savedHome);
}

} // namespace
