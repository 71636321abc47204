#include "catalogue/engine/JetFileReader.h"

#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/JetHeader.h"
#include "catalogue/engine/TableLoader.h"

#include "catalogue/engine/JetText.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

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
        // Decimal and OLE values need libmdb's binding, which cracks every
        // row once more; a table without them is walked page by page and
        // each row is decoded once.
        const bool direct = std::none_of(mdbColumns.begin(), mdbColumns.end(), [](MdbColumn* col) {
            return col->col_type == MDB_NUMERIC || col->col_type == MDB_OLE;
        });
        std::vector<std::vector<char>> buffers(count);
        std::vector<int> lengths(count, 0);
        for (unsigned c = 0; c < count && !direct; ++c) {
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
        const auto takeRow = [&](int start, size_t length) {
            ++row;
            if (row > rowLimit) {
                damaged(path_,
                        QStringLiteral("Tabelle '%1' hat mehr Zeilen als angegeben").arg(name));
            }
            if (start < 0 || static_cast<size_t>(start) + length > static_cast<size_t>(pageSize)) {
                damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row));
            }
            const int cracked = mdb_crack_row(table.get(), start, length, fields.data());
            if (cracked != static_cast<int>(count)) {
                damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row));
            }
            for (unsigned c = 0; c < count; ++c) {
                setValue(c, mdbColumns[c], fields[c], buffers[c], lengths[c], name, row, pageSize,
                         direct);
            }
            loader_.endRow();
        };
        if (direct) {
            // The rows of each data page of the table, as mdb_fetch_row walks
            // them: empty and deleted rows are skipped, the flags of the row
            // offset removed.
            const int rowCountOffset = static_cast<int>(mdb_->fmt->row_count_offset);
            while (mdb_read_next_dpg(table.get()) != 0) {
                const int rows = mdb_get_int16(mdb_->pg_buf, rowCountOffset);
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
        } else {
            while (mdb_fetch_row(table.get())) {
                int start = 0;
                size_t length = 0;
                if (table->cur_row == 0 || mdb_find_row(mdb_, static_cast<int>(table->cur_row) - 1,
                                                        &start, &length) != 0) {
                    damaged(path_, QStringLiteral("Tabelle '%1', Zeile %2").arg(name).arg(row + 1));
                }
                takeRow(start & 0x1FFF, length);
            }
        }
        loader_.endTable();
    }

private:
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
