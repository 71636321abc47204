// Reads the user tables of a Jet or ACE file through libmdb into the engine's
// in-memory database, keeping each column's Jet type:
//
//   Text, Memo          -> text (UTF-8), an empty text stays empty, Null stays Null
//   Byte, Integer        -> Integer (16 bit);  Long Integer -> Long
//   Single, Double       -> Double (a Single as its 7 significant digits)
//   Currency, Decimal    -> Double
//   Yes/No               -> Boolean (-1 / 0)
//   Date/Time            -> Date (the day count Jet stores, unchanged)
//   Replication ID       -> text "{xxxxxxxx-...}"
//   Binary, OLE object   -> bytes
//
// Numbers and dates are read from the row's bytes, not through libmdb's text
// formatting, so nothing is rounded or depends on the locale. The caller has
// checked the header (format and password) already; what libmdb cannot read
// ends in a DatabaseError naming the file and, where known, the table.
#pragma once

#include <QString>

#include <string>

namespace engine {

class TableLoader;
struct FileHeader;

/// Copies every user table of the Jet/ACE file at `path` through `loader`.
/// Runs libmdb in this process: a damaged file can crash it or make it loop,
/// so only the reader helper calls this (see ReaderProcess.h).
///
/// A large table without decimal or OLE columns is split into runs of its
/// data pages, which several threads decode, each taking the next run, while
/// this thread appends the finished runs in page order; the rows end up in
/// the same order as on one thread. `parts` sets how many runs: 0 chooses by
/// the table's size and the machine's cores, 1 reads every table on one
/// thread, more splits every such table into that many runs (at most one a
/// page), read on as many threads up to 8.
/// A table with a SCHLÜSSEL and a whole-number ID whose IDs come ascending
/// gets the ID as its integer primary key (it is kept in that order, and a
/// record is found by its ID without an index); otherwise it is read again
/// without.
/// Returns how many tables were read in runs.
int LoadJetFile(const QString& path, const FileHeader& header, TableLoader& loader, int parts = 0);

/// Decodes a Jet 4 text value (UTF-16LE, or "compressed": FF FE, then one
/// byte a character, a zero byte switching to two-byte units and back) into
/// UTF-8. Unpaired surrogates become U+FFFD.
void DecodeJet4Text(const unsigned char* bytes, int size, std::string& utf8);

} // namespace engine
