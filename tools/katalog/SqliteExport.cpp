/*
 * Writes an export in SQLite's form, either as SQL text or directly into a database file. Both
 * targets share the CREATE statements and the mapping in stored(), which reduces a Variant to one
 * of SQLite's storage classes; the text target then spells it as a literal, the file target binds
 * it to a prepared INSERT. Each table needs CreateTable, its rows and EndTable in that order, and
 * Finish must come last. The file target works on a temporary file throughout, and only Finish
 * gives it the final name; if Finish does not complete, the destructor removes the temporary file.
 */
#include "tools/katalog/SqliteExport.h"

#include "app/Errors.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/TableLoader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <variant>

namespace katalog {

namespace {

/// A value in SQLite's storage classes.
using Stored = std::variant<std::monostate, long long, double, QString, QByteArray>;

/// "2021-03-15 10:30:00", with milliseconds when there are any.
QString isoDate(const QDateTime& date) {
    const QTime time = date.time();
    return date.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz")
                                          : QStringLiteral("HH:mm:ss"));
}

// The alternative chosen here decides the storage class in both targets, so a value is stored
// alike whether it comes from the file or from the SQL text. An Object has no counterpart and
// becomes NULL.
Stored stored(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Object:
        return std::monostate{};
    case Variant::Type::Boolean:
        return value.toBool() ? 1LL : 0LL;
    case Variant::Type::Integer:
    case Variant::Type::Long:
        return static_cast<long long>(value.toLong());
    case Variant::Type::Double: {
        const double d = value.toDouble();
        // SQLite has no NaN: a bound one is stored as NULL, and there is no literal for it.
        // Mapping it here keeps both targets the same.
        if (std::isnan(d)) {
            return std::monostate{};
        }
        return d;
    }
    case Variant::Type::Date: {
        const QDateTime date = value.toDate();
        // The ISO text has a four-digit year, and such texts sort in date order. A date in the
        // year 12000 would break that, so it is stored as the number from DateToSerial instead.
        if (date.isValid() && date.date().year() >= 1 && date.date().year() <= 9999) {
            return isoDate(date);
        }
        return DateToSerial(date);
    }
    case Variant::Type::Array: {
        QByteArray bytes;
        for (const Variant& b : value.array()) {
            bytes.append(static_cast<char>(b.toLong()));
        }
        return bytes;
    }
    case Variant::Type::String:
        break;
    }
    return value.toText();
}

QString realLiteral(double d) {
    // SQLite has no word for infinity, but a literal too large for a double, such as 9e999, is
    // read as infinity.
    if (std::isinf(d)) {
        return d > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    }
    char buffer[64];
    // The shortest digits that read back as the same double: 2 gives "2", which becomes "2.0"
    // below, while 1e16 gives "1e+16" and stays as it is.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A number without a point or exponent would be read as an integer.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString textLiteral(const QString& text) {
    QString escaped = text;
    // Doubling is the only escape SQLite knows inside quotes; a backslash stands for itself there.
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

// The column order fixed here is the order the values of a row must have, because the INSERT
// statements of both targets name no columns.
QString SqliteCreateTable(const ExportTable& table) {
    QString sql = QStringLiteral("CREATE TABLE ") + engine::QuoteIdentifier(table.name) +
                  QStringLiteral(" (");
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ExportColumn& column = table.columns[i];
        if (i > 0) {
            sql += QStringLiteral(", ");
        }
        sql += engine::QuoteIdentifier(column.name);
        // An empty name leaves the column without a declared type, and SQLite then stores values
        // in it unconverted.
        const char* declared = engine::DeclaredName(column.type);
        if (*declared != '\0') {
            sql += QLatin1Char(' ') + QLatin1String(declared);
        }
        if (IsTextType(column.type)) {
            sql += QStringLiteral(" COLLATE NOCASE");
        }
    }
    return sql + QLatin1Char(')');
}

// No collation is given, so each index column takes over that of its table column; for text this
// is NOCASE, and comparisons under that collation can use the index.
QString SqliteCreateIndex(const ExportIndex& index) {
    QStringList columns;
    for (const QString& column : index.columns) {
        columns << engine::QuoteIdentifier(column);
    }
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(engine::QuoteIdentifier(index.name), engine::QuoteIdentifier(index.table),
             columns.join(QStringLiteral(", ")));
}

// Null is the alternative left over when none of the four tests matches.
QString SqliteLiteral(const Variant& value) {
    const Stored s = stored(value);
    if (const auto* i = std::get_if<long long>(&s)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&s)) {
        return realLiteral(*d);
    }
    if (const auto* t = std::get_if<QString>(&s)) {
        return textLiteral(*t);
    }
    if (const auto* b = std::get_if<QByteArray>(&s)) {
        return QStringLiteral("X'") + QString::fromLatin1(b->toHex().toUpper()) + QLatin1Char('\'');
    }
    return QStringLiteral("NULL");
}

// Opens the transaction that Finish commits. A text that ends early has no COMMIT, so SQLite
// discards its contents when the connection closes.
SqlTextTarget::SqlTextTarget(QTextStream& out) : out_(out) {
    out_ << "-- Stelvarn-Katalog in SQLite-Form; laden mit: sqlite3 DATEI < DIESE_DATEI\n"
         << "BEGIN;\n";
}

void SqlTextTarget::CreateTable(const ExportTable& table) {
    out_ << SqliteCreateTable(table) << ";\n";
    // Kept for all rows of this table, so that the name is quoted only once; the next CreateTable
    // replaces it.
    insertHead_ = QStringLiteral("INSERT INTO ") + engine::QuoteIdentifier(table.name) +
                  QStringLiteral(" VALUES (");
}

void SqlTextTarget::InsertRow(const ExportTable&, const std::vector<Variant>& row) {
    out_ << insertHead_;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            out_ << ", ";
        }
        out_ << SqliteLiteral(row[i]);
    }
    out_ << ");\n";
}

// Nothing is left open here, as each row was written as a complete statement.
void SqlTextTarget::EndTable(const ExportTable&) {}

void SqlTextTarget::CreateIndex(const ExportIndex& index) {
    out_ << SqliteCreateIndex(index) << ";\n";
}

void SqlTextTarget::Finish() {
    out_ << "COMMIT;\n";
    // QTextStream buffers its output, so a full disk may show only on writing the rest; the status
    // is therefore read after the flush.
    out_.flush();
    if (out_.status() != QTextStream::Ok) {
        throw AppError(-2147467259,
                       QStringLiteral("Die SQL-Ausgabe kann nicht geschrieben "
                                      "werden."),
                       QStringLiteral("stelvarn-katalog"));
    }
}

SqliteFileTarget::SqliteFileTarget(const QString& path) : path_(path) {
    // exists() follows a link and is false when the link's target is missing, hence the second
    // test, which refuses such a link too.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        fail(QStringLiteral("die Datei gibt es schon; sie wird nicht überschrieben"));
    }
    // The temporary file lies in the same folder as the final one because link() in Finish cannot
    // cross file systems.
    QTemporaryFile placeholder(path + QStringLiteral(".XXXXXX"));
    // The placeholder object ends with this constructor, but its file must remain for SQLite to
    // fill.
    placeholder.setAutoRemove(false);
    if (!placeholder.open()) {
        fail(QStringLiteral("im Ordner kann keine Datei angelegt werden (%1)")
                 .arg(placeholder.errorString()));
    }
    temporary_ = placeholder.fileName();
    placeholder.close();
    // The file exists and is empty, which SQLite accepts as a new database, so no create flag is
    // needed. NOMUTEX requires that no two threads use the connection at once.
    if (sqlite3_open_v2(QFile::encodeName(temporary_).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    // Both settings must precede BEGIN, as they cannot be changed inside a transaction. Without a
    // journal there is no dependable ROLLBACK, so an unfinished export is undone by deleting its
    // file.
    exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    exec(QStringLiteral("PRAGMA synchronous = OFF"));
    exec(QStringLiteral("BEGIN"));
}

SqliteFileTarget::~SqliteFileTarget() {
    // Still set when an export stopped between CreateTable and EndTable.
    if (insert_ != nullptr) {
        sqlite3_finalize(insert_);
    }
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
    if (!done_ && !temporary_.isEmpty()) {
        QFile::remove(temporary_);
    }
}

void SqliteFileTarget::fail(const QString& what) const {
    throw AppError(
        -2147467259,
        QStringLiteral("Die SQLite-Datei '%1' kann nicht geschrieben werden: %2.").arg(path_, what),
        QStringLiteral("stelvarn-katalog"));
}

void SqliteFileTarget::exec(const QString& sql) {
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
}

void SqliteFileTarget::CreateTable(const ExportTable& table) {
    exec(SqliteCreateTable(table));
    QString insert = QStringLiteral("INSERT INTO ") + engine::QuoteIdentifier(table.name) +
                     QStringLiteral(" VALUES (");
    for (size_t i = 0; i < table.columns.size(); ++i) {
        insert += i > 0 ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    insert += QLatin1Char(')');
    // The table must exist already, since SQLite resolves its name while preparing. insert_ must
    // be free at this point, so EndTable has to come before the next CreateTable.
    if (sqlite3_prepare_v2(db_, insert.toUtf8().constData(), -1, &insert_, nullptr) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
}

void SqliteFileTarget::InsertRow(const ExportTable&, const std::vector<Variant>& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        // SQLite numbers parameters from 1.
        const int n = static_cast<int>(i) + 1;
        const Stored s = stored(row[i]);
        if (const auto* v = std::get_if<long long>(&s)) {
            sqlite3_bind_int64(insert_, n, *v);
        } else if (const auto* d = std::get_if<double>(&s)) {
            sqlite3_bind_double(insert_, n, *d);
        } else if (const auto* t = std::get_if<QString>(&s)) {
            const QByteArray utf8 = t->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 ends
            // with this branch, before the statement runs.
            sqlite3_bind_text(insert_, n, utf8.constData(), static_cast<int>(utf8.size()),
                              SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&s)) {
            sqlite3_bind_blob(insert_, n, b->constData(), static_cast<int>(b->size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert_, n);
        }
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) {
        fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    // The reset readies the statement for the next row but keeps the bound values, so each row has
    // to supply a value for every column.
    sqlite3_reset(insert_);
}

void SqliteFileTarget::EndTable(const ExportTable&) {
    sqlite3_finalize(insert_);
    // Cleared so that the destructor does not finalize the statement a second time.
    insert_ = nullptr;
}

void SqliteFileTarget::CreateIndex(const ExportIndex& index) {
    exec(SqliteCreateIndex(index));
}

void SqliteFileTarget::Finish() {
    exec(QStringLiteral("COMMIT"));
    // Unlike sqlite3_close_v2, this call refuses while a statement is still open, so the last
    // table must have been ended. On refusal db_ stays set and the destructor closes it.
    if (sqlite3_close(db_) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    db_ = nullptr;
    // The file reaches the disk before it takes its name, and gets the
    // permissions of a new file (the temporary one is the user's alone), so
    // that a catalogue on a share can be read by the designers.
    QFile written(temporary_);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With synchronous off, SQLite never asked for the data to be flushed; this fsync does it for
    // the whole file.
    if (!written.open(QIODevice::ReadWrite) || ::fchmod(written.handle(), 0666 & ~mask) != 0 ||
        ::fsync(written.handle()) != 0) {
        fail(written.errorString());
    }
    written.close();
    // link() never replaces a file that appeared meanwhile.
    const QByteArray from = QFile::encodeName(temporary_);
    const QByteArray to = QFile::encodeName(path_);
    // The link adds the final name to the finished file and fails if that name is taken; the
    // temporary name is dropped afterwards.
    if (::link(from.constData(), to.constData()) != 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile::remove(temporary_);
    // Set last: if a step above throws, the destructor still removes the temporary file.
    done_ = true;
}

} // namespace katalog
