#include "catalogue/engine/JetFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/TableLoader.h"

#include "catalogue/engine/JetText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <mdbtools.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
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
    throw EngineError(
        QStringLiteral("Die Datenbank '%1' ist beschädigt und kann nicht gelesen werden (%2).")
            .arg(path, detail));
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

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

void DecodeJet4Text(const unsigned char* p, int size, std::string& out) {
    out.clear();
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
                appendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                return;
            }
            appendUtf8(out, 0xFFFD);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    };
    // In a compressed text a zero byte switches between one-byte characters
    // (the low byte of the UTF-16 unit) and two-byte UTF-16LE units.
    const bool toggles = compressed;
    out.reserve(static_cast<size_t>(size) * 2);
    while (i < size) {
        if (compressed && p[i] < 0x80 && p[i] != 0) {
            out.push_back(static_cast<char>(p[i]));
            ++i;
            continue;
        }
        if (!compressed && i + 1 < size && p[i] < 0x80 && p[i] != 0 && p[i + 1] == 0 && high == 0) {
            out.push_back(static_cast<char>(p[i]));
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
        appendUtf8(out, 0xFFFD);
    }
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

class TableReader {
public:
    TableReader(MdbHandle* mdb, const QString& path, TableLoader& loader)
        : mdb_(mdb), path_(path), loader_(loader), jet3_(mdb->f->jet_version == MDB_VER_JET3) {}

    void read(MdbCatalogEntry* entry) {
        const QString name = QString::fromUtf8(entry->object_name);
        std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
        if (!table) {
            damaged(path_, QStringLiteral("Tabelle '%1' nicht lesbar").arg(name));
        }
        if (mdb_read_columns(table.get()) == nullptr || table->num_cols == 0 ||
            table->num_cols > MDB_MAX_COLS || table->columns == nullptr ||
            table->columns->len != table->num_cols) {
            damaged(path_, QStringLiteral("Spalten der Tabelle '%1' nicht lesbar").arg(name));
        }
        const unsigned count = table->num_cols;
        std::vector<ColumnInfo> columns;
        std::vector<MdbColumn*> mdbColumns;
        for (unsigned c = 0; c < count; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            mdbColumns.push_back(col);
            columns.push_back(ColumnInfo{QString::fromUtf8(col->name), typeOf(col->col_type)});
        }
        std::vector<std::vector<char>> buffers(count);
        std::vector<int> lengths(count, 0);
        for (unsigned c = 0; c < count; ++c) {
            if (bound(mdbColumns[c]->col_type)) {
                buffers[c].assign(BindSize + 1, '\0');
                mdb_bind_column(table.get(), static_cast<int>(c) + 1, buffers[c].data(),
                                &lengths[c]);
            }
        }
        texts_.assign(count, std::string());
        loader_.beginTable(name, columns);
        mdb_rewind_table(table.get());

        std::vector<MdbField> fields(MDB_MAX_COLS);
        // A damaged page chain could repeat rows without end.
        const qint64 rowLimit = static_cast<qint64>(table->num_rows) * 4 + 100000;
        qint64 row = 0;
        const int pageSize = static_cast<int>(mdb_->fmt->pg_size);
        while (mdb_fetch_row(table.get())) {
            ++row;
            if (row > rowLimit) {
                damaged(path_,
                        QStringLiteral("Tabelle '%1' hat mehr Zeilen als angegeben").arg(name));
            }
            int start = 0;
            size_t length = 0;
            if (table->cur_row == 0 ||
                mdb_find_row(mdb_, static_cast<int>(table->cur_row) - 1, &start, &length) != 0 ||
                start < 0 || static_cast<size_t>(start) + length > static_cast<size_t>(pageSize)) {
                damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row));
            }
            const int cracked = mdb_crack_row(table.get(), start, length, fields.data());
            if (cracked != static_cast<int>(count)) {
                damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row));
            }
            for (unsigned c = 0; c < count; ++c) {
                setValue(c, mdbColumns[c], fields[c], buffers[c], lengths[c], name, row, pageSize);
            }
            loader_.endRow();
        }
        loader_.endTable();
    }

private:
    void setValue(unsigned c, MdbColumn* col, const MdbField& field, std::vector<char>& buffer,
                  int length, const QString& table, qint64 row, int pageSize) {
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
    const QString& path_;
    TableLoader& loader_;
    bool jet3_;
    std::vector<std::string> texts_; // decoded text of the current row, per column
};

} // namespace

void LoadJetFile(const QString& path, const FileHeader& header, TableLoader& loader) {
    const qint64 size = QFileInfo(path).size();
    if (header.pageSize <= 0 || size < 2 * header.pageSize) {
        damaged(path, QStringLiteral("die Datei ist zu kurz"));
    }
    if (size % header.pageSize != 0) {
        damaged(path, QStringLiteral("die Datei endet mitten in einer Seite"));
    }
    std::unique_ptr<MdbHandle, MdbCloser> mdb(
        mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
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
    TableReader reader(mdb.get(), path, loader);
    for (unsigned i = 0; i < mdb->num_catalog && i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry == nullptr || entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) {
            continue;
        }
        reader.read(entry);
    }
}

} // namespace engine

// ---------------------------------------------------------------------------
// Reading in a child process.

namespace engine {

namespace {

bool writeAll(int fd, const void* data, size_t size) {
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

/// Reads exactly `size` bytes before `deadline`; false on end of data, error
/// or timeout.
bool readAll(int fd, void* data, size_t size, const QDeadlineTimer& deadline) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) {
            return false;
        }
        const int ready = ::poll(
            &pfd, 1, remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, 1 << 30)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, p, size);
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

/// The child's part: load, index, serialize, write. Never returns.
[[noreturn]] void childMain(int fd, const QString& path, const FileHeader& header) {
    // libmdb reports damage on stderr; the parent reports it in German.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        ::dup2(devNull, STDERR_FILENO);
    }
    sqlite3* db = nullptr;
    try {
        if (sqlite3_open_v2(":memory:", &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            JetText::Install(db) != SQLITE_OK) {
            throw EngineError(QStringLiteral("Die Datenbank kann nicht angelegt werden."));
        }
        sqlite3_exec(db, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
        std::vector<TableInfo> tables;
        {
            TableLoader loader(db);
            LoadJetFile(path, header, loader);
            tables = loader.finish();
        }
        CreateCatalogueIndexes(db, tables);
        sqlite3_int64 size = 0;
        unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
        if (data == nullptr) {
            throw EngineError(QStringLiteral("Die Datenbank kann nicht übergeben werden."));
        }
        const char kind = 'D';
        const quint64 length = static_cast<quint64>(size);
        if (writeAll(fd, &kind, 1) && writeAll(fd, &length, sizeof length)) {
            writeAll(fd, data, static_cast<size_t>(size));
        }
    } catch (const AppError& e) {
        const QByteArray text = e.Description().toUtf8();
        const char kind = 'E';
        const qint32 number = e.Number();
        const quint64 length = static_cast<quint64>(text.size());
        if (writeAll(fd, &kind, 1) && writeAll(fd, &number, sizeof number) &&
            writeAll(fd, &length, sizeof length)) {
            writeAll(fd, text.constData(), text.size());
        }
    } catch (const std::exception&) {
        // The parent reports the missing answer as damage.
    }
    ::_exit(0);
}

} // namespace

void LoadJetFileIsolated(const QString& path, const FileHeader& header, sqlite3* target) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw EngineError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden (keine "
                                         "Ressourcen).")
                              .arg(path));
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw EngineError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden (keine "
                                         "Ressourcen).")
                              .arg(path));
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], path, header);
    }
    ::close(fds[1]);

    // Generous for a sound file (about 40 MB per second are read), finite for
    // a damaged one whose page chain runs in circles.
    const qint64 size = QFileInfo(path).size();
    const QDeadlineTimer deadline(60000 + size / 5000);
    char kind = 0;
    QByteArray message;
    qint32 number = EngineErrorNumber;
    unsigned char* data = nullptr;
    quint64 length = 0;
    bool complete = false;
    bool timedOut = false;
    if (readAll(fds[0], &kind, 1, deadline)) {
        if (kind == 'D' && readAll(fds[0], &length, sizeof length, deadline) && length > 0 &&
            length < (quint64(1) << 40)) {
            data = static_cast<unsigned char*>(sqlite3_malloc64(length));
            complete = data != nullptr && readAll(fds[0], data, length, deadline);
        } else if (kind == 'E' && readAll(fds[0], &number, sizeof number, deadline) &&
                   readAll(fds[0], &length, sizeof length, deadline) && length < (1u << 20)) {
            message.resize(static_cast<qsizetype>(length));
            complete = readAll(fds[0], message.data(), length, deadline);
        }
    }
    timedOut = !complete && deadline.hasExpired();
    ::close(fds[0]);
    if (!complete) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (!complete || (kind == 'D' && data == nullptr)) {
        sqlite3_free(data);
        damaged(path, timedOut ? QStringLiteral("das Lesen dauerte zu lange")
                               : QStringLiteral("das Lesen der Tabellen brach ab"));
    }
    if (kind == 'E') {
        throw EngineError(QString::fromUtf8(message), number);
    }
    if (sqlite3_deserialize(target, "main", data, static_cast<sqlite3_int64>(length),
                            static_cast<sqlite3_int64>(length),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK) {
        damaged(path, QStringLiteral("die gelesenen Tabellen sind nicht verwendbar"));
    }
    // Queries then read the pages in place instead of copying them.
    const QByteArray mmap = "PRAGMA mmap_size = " + QByteArray::number(length);
    sqlite3_exec(target, mmap.constData(), nullptr, nullptr, nullptr);
}

} // namespace engine
