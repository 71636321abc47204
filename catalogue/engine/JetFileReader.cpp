#include "catalogue/engine/JetFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/TableLoader.h"

#include "catalogue/engine/JetText.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mdbtools.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

// Memo texts longer than this (in UTF-8 bytes) are cut by libmdb; Access
// itself accepts 65535 characters in a memo typed in.
constexpr size_t BindSize = 256 * 1024;

struct MdbCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

[[noreturn]] void damaged(const QString& path, const QString& detail) {
    throw DamagedError(path, detail);
}

ColumnType typeOf(int jetType) {
    switch (jetType) {
    case MDB_BOOL:
        return ColumnType::Boolean;
    case MDB_BYTE:
        return ColumnType::Byte;
    case MDB_INT:
        return ColumnType::Integer;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return ColumnType::Long;
    case MDB_MONEY:
        return ColumnType::Currency;
    case MDB_FLOAT:
        return ColumnType::Single;
    case MDB_DOUBLE:
        return ColumnType::Double;
    case MDB_NUMERIC:
        return ColumnType::Decimal;
    case MDB_DATETIME:
        return ColumnType::Date;
    case MDB_TEXT:
        return ColumnType::Text;
    case MDB_MEMO:
        return ColumnType::Memo;
    case MDB_REPID:
        return ColumnType::Guid;
    case MDB_BINARY:
    case MDB_OLE:
        return ColumnType::Binary;
    default:
        return ColumnType::Binary;
    }
}

/// Columns whose value libmdb must convert for us (memo and OLE pages,
/// decimals). Text is decoded from the row's bytes.
bool bound(int jetType) {
    return jetType == MDB_MEMO || jetType == MDB_NUMERIC || jetType == MDB_OLE;
}

/// Writes `c` as UTF-8 at `out` and returns the end.
char* putUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

void DecodeJet4Text(const unsigned char* p, int size, std::string& out) {
    // Room for the longest text the bytes can give: a byte of a compressed
    // text gives at most two UTF-8 bytes, a UTF-16 unit at most three, and a
    // surrogate left open at the end three more.
    out.resize(static_cast<size_t>(std::max(size, 0)) * 2 + 3);
    char* o = out.data();
    int i = 0;
    bool compressed = false;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        compressed = true;
        i = 2;
    }
    char16_t high = 0; // a pending high surrogate
    const auto put = [&](char16_t unit) {
        if (high != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                o = putUtf8(o, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                return;
            }
            o = putUtf8(o, 0xFFFD);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            o = putUtf8(o, 0xFFFD);
        } else {
            o = putUtf8(o, unit);
        }
    };
    // In a compressed text a zero byte switches between one-byte characters
    // (the low byte of the UTF-16 unit) and two-byte UTF-16LE units.
    const bool toggles = compressed;
    while (i < size) {
        if (compressed && p[i] < 0x80 && p[i] != 0) {
            *o++ = static_cast<char>(p[i]);
            ++i;
            continue;
        }
        if (!compressed && i + 1 < size && p[i] < 0x80 && p[i] != 0 && p[i + 1] == 0 && high == 0) {
            *o++ = static_cast<char>(p[i]);
            i += 2;
            continue;
        }
        if (toggles && p[i] == 0) {
            compressed = !compressed;
            ++i;
            continue;
        }
        if (compressed) {
            put(p[i]);
            ++i;
        } else if (i + 1 < size) {
            put(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
            i += 2;
        } else {
            break;
        }
    }
    if (high != 0) {
        o = putUtf8(o, 0xFFFD);
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

namespace {

int fixedSize(int jetType) {
    switch (jetType) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return 8;
    case MDB_REPID:
        return 16;
    default:
        return 0;
    }
}

template <class T> T readLittleEndian(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

/// The whole catalogue file mapped once, read-only, shared by every thread:
/// a data page is copied from it into a handle's page buffer instead of
/// being read by libmdb (a size check, a seek and a read for every page).
/// Empty (libmdb reads) when the file cannot be mapped or its pages are
/// encoded (libmdb decodes them on reading).
class FileMapping {
public:
    FileMapping(const QString& path, MdbHandle* mdb, int pageSize) : pageSize_(pageSize) {
        if (mdb->f == nullptr || mdb->f->db_key != 0 || pageSize <= 0) {
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size >= pageSize) {
            void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(p);
                size_ = static_cast<size_t>(size);
                ::madvise(p, size_, MADV_WILLNEED);
            }
        }
        ::close(fd);
    }
    ~FileMapping() {
        if (data_ != nullptr) {
            ::munmap(const_cast<unsigned char*>(data_), size_);
        }
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool usable() const { return data_ != nullptr; }
    /// Page `page` of the file, or null when the file has no such page.
    const unsigned char* page(unsigned long page) const {
        if (data_ == nullptr || page >= size_ / static_cast<size_t>(pageSize_)) {
            return nullptr;
        }
        return data_ + page * static_cast<size_t>(pageSize_);
    }
    /// Puts page `page` into the handle's page buffer as mdb_read_pg does;
    /// false when the file has no such page.
    bool load(MdbHandle* mdb, unsigned long page) const {
        const unsigned char* p = this->page(page);
        if (p == nullptr) {
            return false;
        }
        std::memcpy(mdb->pg_buf, p, static_cast<size_t>(pageSize_));
        mdb->cur_pg = static_cast<guint32>(page);
        mdb->cur_pos = 0;
        return true;
    }

private:
    int pageSize_;
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

/// One user table opened on a libmdb handle: its definition, its columns as
/// the loader takes them, and how its rows are read.
class OpenTable {
public:
    OpenTable(MdbCatalogEntry* entry, const QString& path)
        : name_(QString::fromUtf8(entry->object_name)), table_(mdb_read_table(entry)) {
        if (!table_) {
            damaged(path, QStringLiteral("Tabelle '%1' nicht lesbar").arg(name_));
        }
        if (mdb_read_columns(table_.get()) == nullptr || table_->num_cols == 0 ||
            table_->num_cols > MDB_MAX_COLS || table_->columns == nullptr ||
            table_->columns->len != table_->num_cols) {
            damaged(path, QStringLiteral("Spalten der Tabelle '%1' nicht lesbar").arg(name_));
        }
        for (unsigned c = 0; c < table_->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, c));
            mdbColumns_.push_back(col);
            columns_.push_back(ColumnInfo{QString::fromUtf8(col->name), typeOf(col->col_type)});
        }
    }

    const QString& name() const { return name_; }
    MdbTableDef* table() const { return table_.get(); }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    const std::vector<MdbColumn*>& mdbColumns() const { return mdbColumns_; }

    /// Decimal and OLE values need libmdb's binding, which cracks every row
    /// once more; a table without them is walked page by page and each row
    /// is decoded once.
    bool direct() const {
        return std::none_of(mdbColumns_.begin(), mdbColumns_.end(), [](MdbColumn* col) {
            return col->col_type == MDB_NUMERIC || col->col_type == MDB_OLE;
        });
    }

    /// A damaged page chain could repeat rows without end.
    qint64 rowLimit() const { return static_cast<qint64>(table_->num_rows) * 4 + 100000; }

private:
    QString name_;
    std::unique_ptr<MdbTableDef, TableFreer> table_;
    std::vector<ColumnInfo> columns_;
    std::vector<MdbColumn*> mdbColumns_;
};

/// Decodes the rows of one open table on its handle into a loader whose
/// current table has the table's columns.
class TableReader {
public:
    TableReader(MdbHandle* mdb, const OpenTable& table, const QString& path, TableLoader& loader)
        : mdb_(mdb), table_(table), path_(path), loader_(loader),
          jet3_(mdb->f->jet_version == MDB_VER_JET3), direct_(table.direct()),
          pageSize_(static_cast<int>(mdb->fmt->pg_size)), rowLimit_(table.rowLimit()),
          buffers_(table.columns().size()), lengths_(table.columns().size(), 0),
          texts_(table.columns().size()), fields_(MDB_MAX_COLS) {}

    /// Every row of the table.
    void readAll() {
        mdb_rewind_table(table_.table());
        if (direct_) {
            while (mdb_read_next_dpg(table_.table()) != 0) {
                readPage();
            }
            return;
        }
        const auto& columns = table_.mdbColumns();
        for (unsigned c = 0; c < columns.size(); ++c) {
            if (bound(columns[c]->col_type)) {
                buffers_[c].assign(BindSize + 1, '\0');
                mdb_bind_column(table_.table(), static_cast<int>(c) + 1, buffers_[c].data(),
                                &lengths_[c]);
            }
        }
        while (mdb_fetch_row(table_.table())) {
            int start = 0;
            size_t length = 0;
            const auto current = static_cast<int>(table_.table()->cur_row);
            if (current == 0 || mdb_find_row(mdb_, current - 1, &start, &length) != 0) {
                damaged(path_,
                        QStringLiteral("Tabelle '%1', Zeile %2").arg(table_.name()).arg(row_ + 1));
            }
            takeRow(start & 0x1FFF, length);
        }
    }

    /// The rows of the data pages `pages` (as mdb_read_next_dpg finds them)
    /// of a table read directly.
    void readPages(const long* pages, size_t count, const FileMapping& mapping) {
        for (size_t i = 0; i < count; ++i) {
            const auto page = static_cast<unsigned long>(pages[i]);
            const bool read =
                mapping.usable() ? mapping.load(mdb_, page) : mdb_read_pg(mdb_, page) > 0;
            if (!read) {
                damaged(path_, QStringLiteral("Tabelle '%1', Seite %2 nicht lesbar")
                                   .arg(table_.name())
                                   .arg(pages[i]));
            }
            readPage();
        }
    }

private:
    /// The rows of the data page in the handle's page buffer, as
    /// mdb_fetch_row walks them: empty and deleted rows are skipped, the
    /// flags of the row offset removed.
    void readPage() {
        const int rows = mdb_get_int16(mdb_->pg_buf, static_cast<int>(mdb_->fmt->row_count_offset));
        for (int r = 0; r < rows; ++r) {
            int start = 0;
            size_t length = 0;
            if (mdb_find_row(mdb_, r, &start, &length) != 0 || length == 0 ||
                (start & 0x4000) != 0) {
                continue;
            }
            takeRow(start & 0x1FFF, length);
        }
    }

    void takeRow(int start, size_t length) {
        ++row_;
        const QString& name = table_.name();
        if (row_ > rowLimit_) {
            damaged(path_, QStringLiteral("Tabelle '%1' hat mehr Zeilen als angegeben").arg(name));
        }
        if (start < 0 || static_cast<size_t>(start) + length > static_cast<size_t>(pageSize_)) {
            damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row_));
        }
        const auto& columns = table_.mdbColumns();
        const int cracked = mdb_crack_row(table_.table(), start, length, fields_.data());
        if (cracked != static_cast<int>(columns.size())) {
            damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row_));
        }
        for (unsigned c = 0; c < columns.size(); ++c) {
            setValue(c, columns[c], fields_[c], buffers_[c], lengths_[c], name, row_, pageSize_,
                     direct_);
        }
        loader_.endRow();
    }

    void setValue(unsigned c, MdbColumn* col, const MdbField& field, std::vector<char>& buffer,
                  int length, const QString& table, qint64 row, int pageSize, bool direct) {
        const int column = static_cast<int>(c);
        const int type = col->col_type;
        if (type == MDB_BOOL) {
            // Jet keeps Yes/No in the row's null mask: a set bit is Yes.
            loader_.setInteger(column, field.is_null ? 0 : -1);
            return;
        }
        if (field.is_null) {
            loader_.setNull(column);
            return;
        }
        if (type == MDB_MEMO && direct) {
            // The memo's text, from the row or its own pages (libmdb keeps
            // the row's page in place).
            char* text = mdb_col_to_string(mdb_, mdb_->pg_buf, field.start, MDB_MEMO, field.siz);
            if (text == nullptr) {
                loader_.setNull(column);
                return;
            }
            const size_t bytes = std::min(std::strlen(text), BindSize - 1);
            loader_.setText(column, text, static_cast<int>(bytes));
            g_free(text);
            return;
        }
        if (type == MDB_MEMO) {
            const int bytes = std::clamp(length, 0, static_cast<int>(BindSize));
            loader_.setTextNoCopy(column, buffer.data(), bytes);
            return;
        }
        if (type == MDB_NUMERIC) {
            const int bytes = std::clamp(length, 0, static_cast<int>(BindSize));
            QString text = QString::fromUtf8(buffer.data(), bytes).trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (ok) {
                loader_.setDouble(column, value);
            } else {
                loader_.setNull(column);
            }
            return;
        }
        if (type == MDB_OLE) {
            size_t size = 0;
            void* data = mdb_ole_read_full(mdb_, col, &size);
            if (data == nullptr) {
                loader_.setNull(column);
                return;
            }
            loader_.setBlob(column, data, static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF)));
            g_free(data);
            return;
        }
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize) {
            damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2, Spalte '%3'")
                               .arg(table)
                               .arg(row)
                               .arg(QString::fromUtf8(col->name)));
        }
        const auto* p = mdb_->pg_buf + field.start;
        if (type == MDB_TEXT) {
            std::string& text = texts_[c];
            if (jet3_) {
                // Jet 3 keeps text in the file's code page; libmdb converts it.
                text.resize(static_cast<size_t>(field.siz) * 4 + 4);
                const int bytes =
                    mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(p),
                                      static_cast<size_t>(field.siz), text.data(), text.size());
                text.resize(static_cast<size_t>(std::clamp(bytes, 0, int(text.size()))));
            } else {
                DecodeJet4Text(p, field.siz, text);
            }
            loader_.setTextNoCopy(column, text.data(), static_cast<int>(text.size()));
            return;
        }
        if (type == MDB_BINARY) {
            loader_.setBlob(column, p, field.siz);
            return;
        }
        const int expected = fixedSize(type);
        if (expected == 0 || field.siz != expected) {
            damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2, Spalte '%3'")
                               .arg(table)
                               .arg(row)
                               .arg(QString::fromUtf8(col->name)));
        }
        switch (type) {
        case MDB_BYTE:
            loader_.setInteger(column, p[0]);
            break;
        case MDB_INT:
            loader_.setInteger(column, readLittleEndian<int16_t>(p));
            break;
        case MDB_LONGINT:
        case MDB_COMPLEX:
            loader_.setInteger(column, readLittleEndian<int32_t>(p));
            break;
        case MDB_MONEY:
            loader_.setDouble(column, static_cast<double>(readLittleEndian<int64_t>(p)) / 10000.0);
            break;
        case MDB_FLOAT: {
            // A Single holds about 7 digits; as a double it keeps those, not
            // the binary tail (0.1 stays 0.1, not 0.100000001490116).
            const float value = readLittleEndian<float>(p);
            loader_.setDouble(column, QString::number(value, 'g', 7).toDouble());
            break;
        }
        case MDB_DOUBLE:
        case MDB_DATETIME:
            loader_.setDouble(column, readLittleEndian<double>(p));
            break;
        case MDB_REPID: {
            char* text = mdb_uuid_to_string(mdb_->pg_buf, field.start);
            if (text == nullptr) {
                loader_.setNull(column);
            } else {
                loader_.setText(column, text, static_cast<int>(std::strlen(text)));
                g_free(text);
            }
            break;
        }
        default:
            loader_.setNull(column);
            break;
        }
    }

    MdbHandle* mdb_;
    const OpenTable& table_;
    const QString& path_;
    TableLoader& loader_;
    bool jet3_;
    bool direct_;
    int pageSize_;
    qint64 rowLimit_;
    qint64 row_ = 0;
    std::vector<std::vector<char>> buffers_; // bound columns' values
    std::vector<int> lengths_;
    std::vector<std::string> texts_; // decoded text of the current row, per column
    std::vector<MdbField> fields_;
};

using MdbPointer = std::unique_ptr<MdbHandle, MdbCloser>;

/// Opens the file in libmdb with its table catalogue read.
MdbPointer openFile(const QString& path, const FileHeader& header) {
    MdbPointer mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb) {
        throw EngineError(QStringLiteral("Nicht erkanntes Datenbankformat '%1'.").arg(path));
    }
    if (mdb->fmt == nullptr || mdb->fmt->pg_size != header.pageSize) {
        damaged(path, QStringLiteral("unbekannte Seitengröße"));
    }
    mdb_set_bind_size(mdb.get(), BindSize);
    if (mdb_read_catalog(mdb.get(), MDB_TABLE) == nullptr || mdb->catalog == nullptr) {
        damaged(path, QStringLiteral("Tabellenverzeichnis nicht lesbar"));
    }
    return mdb;
}

MdbCatalogEntry* userTable(MdbHandle* mdb, unsigned i) {
    if (i >= mdb->num_catalog || i >= mdb->catalog->len) {
        return nullptr;
    }
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry == nullptr || entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) {
        return nullptr;
    }
    return entry;
}

/// The pages a usage map marks as used, ascending, that are data pages of
/// the table whose definition is page `owner`, read from the mapping: a map
/// of kind 0 holds a first page number and a bitmap, one of kind 1 the
/// numbers of the pages holding the bitmaps (each after a 4-byte header,
/// covering (page size - 4) * 8 pages). False for a map of another kind or
/// a bitmap page outside the file.
bool mappedUsage(const unsigned char* map, size_t size, const FileMapping& mapping, int pageSize,
                 guint32 owner, std::vector<long>& pages) {
    const auto take = [&](uint64_t page) {
        const unsigned char* p = mapping.page(static_cast<unsigned long>(page));
        if (p != nullptr && p[0] == MDB_PAGE_DATA && readLittleEndian<guint32>(p + 4) == owner) {
            pages.push_back(static_cast<long>(page));
        }
    };
    const auto scan = [&](const unsigned char* bitmap, size_t bits, uint64_t first) {
        for (size_t i = 0; i < bits; ++i) {
            if ((bitmap[i / 8] & (1U << (i % 8))) != 0) {
                take(first + i);
            }
        }
    };
    if (size >= 5 && map[0] == 0) {
        scan(map + 5, (size - 5) * 8, readLittleEndian<guint32>(map + 1));
        return true;
    }
    if (size >= 1 && map[0] == 1 && pageSize > 4) {
        const size_t bits = static_cast<size_t>(pageSize - 4) * 8;
        for (size_t index = 0; index < (size - 1) / 4; ++index) {
            const guint32 bitmapPage = readLittleEndian<guint32>(map + 1 + index * 4);
            if (bitmapPage == 0) {
                continue;
            }
            const unsigned char* bitmap = mapping.page(bitmapPage);
            if (bitmap == nullptr) {
                return false;
            }
            scan(bitmap + 4, bits, static_cast<uint64_t>(index) * bits);
        }
        return true;
    }
    return false;
}

/// A large table read directly is split into runs of its data pages, more
/// runs than threads. Each thread, on a libmdb handle of its own (a handle is
/// not safe to share), takes the next run and decodes it into an in-memory
/// database of its own; meanwhile the caller's thread appends the finished
/// runs in page order, each as soon as it and the runs before it are read, so
/// the rows keep the order of a read on one thread and the appending goes on
/// beside the decoding.
class PartedRead {
public:
    PartedRead(const QString& path, const FileHeader& header, unsigned entryIndex,
               const OpenTable& table, const FileMapping& mapping, int integerKey)
        : path_(path), header_(header), entryIndex_(entryIndex), table_(table), mapping_(mapping),
          integerKey_(integerKey) {}

    /// The table's data pages, in the order mdb_read_next_dpg finds them:
    /// the pages its usage map names that are data pages of this table.
    /// With the file mapped, the map and the pages' headers are read from
    /// the mapping (libmdb would read a page of the map for every page it
    /// finds, and then the page); a map of another kind makes libmdb walk
    /// the pages itself.
    static std::vector<long> dataPages(MdbHandle* mdb, const OpenTable& table,
                                       const FileMapping& mapping) {
        MdbTableDef* def = table.table();
        std::vector<long> pages;
        if (mapping.usable() && def->usage_map != nullptr &&
            mappedUsage(def->usage_map, def->map_sz, mapping, static_cast<int>(mdb->fmt->pg_size),
                        static_cast<guint32>(def->entry->table_pg), pages)) {
            return pages;
        }
        pages.clear();
        mdb_rewind_table(def);
        while (mdb_read_next_dpg(def) != 0) {
            pages.push_back(static_cast<long>(def->cur_phys_pg));
        }
        return pages;
    }

    /// Reads the rows of `pages` in `runs` runs on at most `threads` threads
    /// and appends them to the loader's current table. Once the integer key
    /// no longer holds (see TableLoader::keyHeld) nothing more is read. False
    /// when a run fails or no thread could be started: rows of earlier runs
    /// may have been appended, so the caller begins the table anew and reads
    /// it on one thread, which reports the fault with its row as always.
    bool run(const std::vector<long>& pages, unsigned runs, unsigned threads, TableLoader& loader) {
        static std::atomic<unsigned> serial{0};
        id_ = serial++;
        runs_ = std::vector<Run>(runs);
        const size_t per = (pages.size() + runs - 1) / runs;
        for (unsigned r = 0; r < runs; ++r) {
            runs_[r].first = std::min(pages.size(), r * per);
            runs_[r].count = std::min(pages.size(), runs_[r].first + per) - runs_[r].first;
        }
        workers_ = std::vector<Worker>(threads);
        std::vector<std::thread> started;
        // Whatever way this ends, the threads are stopped and joined first.
        struct Joiner {
            PartedRead& read;
            std::vector<std::thread>& threads;
            ~Joiner() {
                read.stop();
                for (std::thread& thread : threads) {
                    thread.join();
                }
            }
        } joiner{*this, started};
        // Each thread starts as soon as its handle is ready, so the set-up of
        // the later ones goes on beside the reading of the first runs.
        try {
            for (unsigned w = 0; w < threads; ++w) {
                prepare(workers_[w]);
                started.emplace_back([this, w, &pages] { work(workers_[w], pages); });
            }
        } catch (const AppError&) {
            // No further handle to be had: those started read every run.
        } catch (const std::system_error&) {
            // No further thread to be had: those started read every run.
        }
        if (started.empty()) {
            return false;
        }
        for (Run& run : runs_) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                finished_.wait(lock, [&run] { return run.state != State::Reading; });
                if (run.state == State::Failed) {
                    return false;
                }
            }
            loader.appendRowsFrom(run.uri, run.range);
            run.db.reset();
            if (!loader.keyHeld()) {
                break;
            }
        }
        return true;
    }

private:
    struct SqliteCloser {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    /// A thread's libmdb handle and the table opened on it.
    struct Worker {
        MdbPointer mdb;
        std::unique_ptr<OpenTable> table;
    };
    enum class State { Reading, Read, Failed };
    struct Run {
        size_t first = 0; // the run's pages, by their index in the page list
        size_t count = 0;
        std::unique_ptr<sqlite3, SqliteCloser> db;
        QByteArray uri;
        TableLoader::KeyRange range; // of the integer key, when there is one
        State state = State::Reading;
    };

    /// Opens a thread's handle and table on this thread: libmdb's set-up is
    /// not known to be safe on several threads at once.
    void prepare(Worker& worker) {
        worker.mdb = openFile(path_, header_);
        MdbCatalogEntry* entry = userTable(worker.mdb.get(), entryIndex_);
        if (entry == nullptr || QString::fromUtf8(entry->object_name) != table_.name()) {
            damaged(path_, QStringLiteral("Tabellenverzeichnis nicht lesbar"));
        }
        worker.table = std::make_unique<OpenTable>(entry, path_);
        if (worker.table->columns().size() != table_.columns().size()) {
            damaged(path_,
                    QStringLiteral("Spalten der Tabelle '%1' nicht lesbar").arg(table_.name()));
        }
    }

    /// Opens the in-memory database run `index` is decoded into.
    void openDatabase(Run& run, unsigned index) {
        // A memdb name starting with "/" is shared by the connections of the
        // process, so the loader's connection can attach it.
        run.uri = "file:/stelvarn-teil-" + QByteArray::number(::getpid()) + '-' +
                  QByteArray::number(id_) + '-' + QByteArray::number(index) + "?vfs=memdb";
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(run.uri.constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        run.db.reset(raw);
        if (rc != SQLITE_OK || JetText::Install(raw) != SQLITE_OK) {
            throw EngineError(QStringLiteral("Die Datenbank kann nicht angelegt werden."));
        }
        sqlite3_exec(raw, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    }

    /// A thread's loop: the next run not taken, until none is left or the
    /// read is stopped.
    void work(Worker& worker, const std::vector<long>& pages) noexcept {
        for (;;) {
            unsigned index = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (stopped_ || next_ >= runs_.size()) {
                    return;
                }
                index = next_++;
            }
            Run& run = runs_[index];
            bool read = false;
            try {
                openDatabase(run, index);
                TableLoader loader(run.db.get(), path_);
                loader.beginTable(table_.name(), table_.columns(), integerKey_);
                TableReader(worker.mdb.get(), *worker.table, path_, loader)
                    .readPages(pages.data() + run.first, run.count, mapping_);
                run.range = loader.keyRange();
                loader.finish();
                read = true;
            } catch (...) {
                // Nothing may leave a thread. After a failed run the table is
                // read whole on the calling thread, where the same failure
                // comes again and takes its ordinary way: reported when it is
                // the program's, passed on when not.
                read = false;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                run.state = read ? State::Read : State::Failed;
                stopped_ = stopped_ || !read;
            }
            finished_.notify_all();
        }
    }

    /// No thread takes another run.
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }

    const QString& path_;
    const FileHeader& header_;
    unsigned entryIndex_;
    const OpenTable& table_;
    const FileMapping& mapping_;
    int integerKey_;
    unsigned id_ = 0;
    std::vector<Worker> workers_;
    std::vector<Run> runs_;
    std::mutex mutex_; // guards next_, stopped_ and the runs' states
    std::condition_variable finished_;
    size_t next_ = 0;
    bool stopped_ = false;
};

/// The column that may be a table's integer key: a whole-number ID in a
/// table with a SCHLÜSSEL, as the items table has it; -1 for other tables.
int integerKeyOf(const OpenTable& table) {
    int id = -1;
    bool key = false;
    const auto& columns = table.columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        const QString name = columns[c].name.toCaseFolded();
        if (name == QStringLiteral("id") && columns[c].type == ColumnType::Long) {
            id = static_cast<int>(c);
        } else if (name == QStringLiteral("schlüssel")) {
            key = true;
        }
    }
    return key ? id : -1;
}

/// How a directly read table of `pages` data pages is split: into how many
/// runs, on how many threads.
struct Split {
    unsigned runs = 1;
    unsigned threads = 1;
};
Split splitFor(size_t pages, int requested) {
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    if (requested > 0) {
        const auto runs =
            static_cast<unsigned>(std::min<size_t>(static_cast<size_t>(requested), pages));
        return Split{runs, std::max(1U, std::min({runs, cores, 8U}))};
    }
    // Below a few thousand rows, setting up the threads costs more than
    // they save. A few runs a thread keep the appending of the finished ones
    // going while the others are decoded, and leave little behind the last.
    constexpr size_t PagesPerThread = 256;
    constexpr size_t PagesPerRun = 64;
    constexpr size_t RunsPerThread = 3;
    const auto threads =
        static_cast<unsigned>(std::min<size_t>({cores, 8, pages / PagesPerThread}));
    const auto runs =
        static_cast<unsigned>(std::min<size_t>(threads * RunsPerThread, pages / PagesPerRun));
    return Split{std::max(runs, threads), std::max(threads, 1U)};
}

} // namespace

int LoadJetFile(const QString& path, const FileHeader& header, TableLoader& loader, int parts) {
    const qint64 size = QFileInfo(path).size();
    if (header.pageSize <= 0 || size < 2 * header.pageSize) {
        damaged(path, QStringLiteral("die Datei ist zu kurz"));
    }
    if (size % header.pageSize != 0) {
        damaged(path, QStringLiteral("die Datei endet mitten in einer Seite"));
    }
    const MdbPointer mdb = openFile(path, header);
    const FileMapping mapping(path, mdb.get(), header.pageSize);
    int parted = 0;
    for (unsigned i = 0; i < mdb->num_catalog && i < mdb->catalog->len; ++i) {
        MdbCatalogEntry* entry = userTable(mdb.get(), i);
        if (entry == nullptr) {
            continue;
        }
        const OpenTable table(entry, path);
        // Reads the table into the loader; true when on several threads.
        const auto read = [&](int integerKey) {
            loader.beginTable(table.name(), table.columns(), integerKey);
            // The table's own row count is only a hint here: the page list
            // decides.
            if (table.direct() && parts != 1 && (parts > 1 || table.table()->num_rows >= 256 * 8)) {
                const std::vector<long> pages = PartedRead::dataPages(mdb.get(), table, mapping);
                const Split split = splitFor(pages.size(), parts);
                if (split.runs > 1) {
                    if (PartedRead(path, header, i, table, mapping, integerKey)
                            .run(pages, split.runs, split.threads, loader)) {
                        return true;
                    }
                    // The rows of the runs appended before one failed go.
                    loader.dropTable();
                    loader.beginTable(table.name(), table.columns(), integerKey);
                }
            }
            TableReader(mdb.get(), table, path, loader).readAll();
            return false;
        };
        // The ID as the table's integer key keeps every value and the rows'
        // order only when the IDs come ascending, as they mostly do; else
        // the table is read again as it is.
        const int integerKey = integerKeyOf(table);
        bool threaded = read(integerKey);
        if (integerKey >= 0 && !loader.keyHeld()) {
            loader.dropTable();
            threaded = read(-1);
        }
        parted += threaded ? 1 : 0;
        loader.endTable();
    }
    return parted;
}

} // namespace engine
