// stelvarn-jetedit: edits the test and demo catalogues in Jet form in place,
// for the changes their keepers make by hand in the desktop database program:
//
//   stelvarn-jetedit DATEI shift TABELLE SPALTE N
//       moves the decimal point of every value of the Double column by N
//       places (N = -3: millimetres to metres), read as the shortest decimal
//       text of the stored double and written as the double nearest to the
//       shifted text (48.3 becomes 0.0483, not 0.048299999999999996);
//   stelvarn-jetedit DATEI delete TABELLE SPALTE WERT
//       deletes the rows whose text column equals WERT (letter case free),
//       as the Jet engine deletes a row: its entry in the page's row table is
//       marked deleted and the table's row count goes down by one.
//
// Rows keep their size and place, so only Jet 4 files without page
// encryption and tables without indexes are edited; anything else is refused.
// The file is read with libmdb and written with plain writes at the offsets
// libmdb reports, after the whole edit is planned.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

// After the standard headers: glib, which it includes, needs <type_traits>
// outside its extern "C".
#include <mdbtools.h>

namespace {

constexpr int PageSize = 4096;

struct Patch {
    off_t offset;
    std::vector<unsigned char> bytes;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "stelvarn-jetedit: %s\n", message.c_str());
    std::exit(1);
}

std::vector<unsigned char> readPage(int fd, uint32_t page) {
    std::vector<unsigned char> buffer(PageSize);
    if (::pread(fd, buffer.data(), PageSize, static_cast<off_t>(page) * PageSize) != PageSize) {
        fail("Seite " + std::to_string(page) + " nicht lesbar");
    }
    return buffer;
}

uint16_t get16(const std::vector<unsigned char>& page, int at) {
    return static_cast<uint16_t>(page[at] | (page[at + 1] << 8));
}

/// The start and end of row `row` on a data page (Jet 4: the row count at
/// 12, the row table from 14; a row ends where the one before it starts).
void rowBounds(const std::vector<unsigned char>& page, int row, int& start, int& end) {
    start = get16(page, 14 + 2 * row) & 0x1FFF;
    end = row == 0 ? PageSize : (get16(page, 14 + 2 * (row - 1)) & 0x1FFF);
}

double shifted(double value, int places) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text - 8, value);
    std::string decimal(text, written.ptr);
    decimal += 'e';
    decimal += std::to_string(places);
    // to_chars may already have written an exponent: fold both into one.
    const size_t e = decimal.find('e');
    if (e != decimal.rfind('e')) {
        const int first = std::atoi(decimal.c_str() + e + 1);
        decimal.resize(e + 1);
        decimal += std::to_string(first + places);
    }
    double result = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), result);
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 6 || (std::strcmp(argv[2], "shift") != 0 && std::strcmp(argv[2], "delete") != 0)) {
        std::fprintf(stderr, "Aufruf: stelvarn-jetedit DATEI shift TABELLE SPALTE N\n"
                             "        stelvarn-jetedit DATEI delete TABELLE SPALTE WERT\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool shift = std::strcmp(argv[2], "shift") == 0;
    const std::string tableName = argv[3];
    const std::string columnName = argv[4];
    const std::string argument = argv[5];

    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (mdb == nullptr) {
        fail(path + " ist keine lesbare Jet-Datei");
    }
    if (!IS_JET4(mdb) || mdb->f->db_key != 0) {
        fail(path + ": nur Jet-4-Dateien ohne Seitenverschlüsselung");
    }
    MdbTableDef* table =
        mdb_read_table_by_name(mdb, const_cast<char*>(tableName.c_str()), MDB_TABLE);
    if (table == nullptr) {
        fail("Tabelle " + tableName + " fehlt");
    }
    mdb_read_columns(table);
    mdb_read_indices(table);
    if (table->num_real_idxs != 0) {
        fail("Tabelle " + tableName + " hat Indizes");
    }
    MdbColumn* column = nullptr;
    int columnIndex = -1;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (strcasecmp(c->name, columnName.c_str()) == 0) {
            column = c;
            columnIndex = static_cast<int>(i);
        }
    }
    if (column == nullptr) {
        fail("Spalte " + columnName + " fehlt");
    }
    if (shift ? column->col_type != MDB_DOUBLE || !column->is_fixed
              : column->col_type != MDB_TEXT) {
        fail("Spalte " + columnName +
             (shift ? " ist keine Double-Spalte" : " ist keine Textspalte"));
    }
    std::vector<char> bound(MDB_BIND_SIZE);
    int boundLength = 0;
    mdb_bind_column(table, columnIndex + 1, bound.data(), &boundLength);

    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) {
        fail(path + " nicht zu schreiben");
    }
    std::vector<Patch> patches;
    int deleted = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        const uint32_t pageNumber = table->cur_phys_pg;
        const int row = static_cast<int>(table->cur_row) - 1;
        const std::vector<unsigned char> page = readPage(fd, pageNumber);
        int start = 0;
        int end = 0;
        rowBounds(page, row, start, end);
        if (shift) {
            if (boundLength == 0) {
                continue; // Null
            }
            const int at = start + 2 + column->fixed_offset;
            double value = 0;
            std::memcpy(&value, page.data() + at, sizeof value);
            // The place must hold what libmdb reads there.
            if (std::fabs(value - std::strtod(bound.data(), nullptr)) >
                1e-6 * std::max(1.0, std::fabs(value))) {
                fail("Wert an Seite " + std::to_string(pageNumber) + " Zeile " +
                     std::to_string(row) + " stimmt nicht mit libmdb überein");
            }
            const double next = shifted(value, std::atoi(argument.c_str()));
            Patch patch{static_cast<off_t>(pageNumber) * PageSize + at,
                        std::vector<unsigned char>(8)};
            std::memcpy(patch.bytes.data(), &next, sizeof next);
            patches.push_back(patch);
        } else if (strcasecmp(std::string(bound.data(), static_cast<size_t>(boundLength)).c_str(),
                              argument.c_str()) == 0) {
            const uint16_t entry = get16(page, 14 + 2 * row) | 0x4000;
            patches.push_back(Patch{static_cast<off_t>(pageNumber) * PageSize + 14 + 2 * row,
                                    {static_cast<unsigned char>(entry & 0xFF),
                                     static_cast<unsigned char>(entry >> 8)}});
            ++deleted;
        }
    }
    const auto definitionPage = static_cast<uint32_t>(table->entry->table_pg);
    const int rowCountAt = mdb->fmt->tab_num_rows_offset;
    const uint32_t rows = table->num_rows;
    mdb_free_tabledef(table);
    mdb_close(mdb);

    if (deleted > 0) {
        // The table's row count in its definition page.
        const std::vector<unsigned char> definition = readPage(fd, definitionPage);
        uint32_t stored = 0;
        std::memcpy(&stored, definition.data() + rowCountAt, sizeof stored);
        if (stored != rows) {
            fail("Zeilenzahl der Tabellendefinition nicht gefunden");
        }
        const uint32_t left = rows - static_cast<uint32_t>(deleted);
        Patch patch{static_cast<off_t>(definitionPage) * PageSize + rowCountAt,
                    std::vector<unsigned char>(4)};
        std::memcpy(patch.bytes.data(), &left, sizeof left);
        patches.push_back(patch);
    }
    for (const Patch& patch : patches) {
        if (::pwrite(fd, patch.bytes.data(), patch.bytes.size(), patch.offset) !=
            static_cast<ssize_t>(patch.bytes.size())) {
            fail("Schreiben gescheitert");
        }
    }
    ::fsync(fd);
    ::close(fd);
    std::printf("%s: %zu Änderungen\n", path.c_str(),
                shift ? patches.size() : static_cast<size_t>(deleted));
    return 0;
}
