/*
 * Writes the catalogue into a PostgreSQL schema over one session and in one transaction.
 * ServerTarget is driven table by table: CreateTable makes the table, InsertRow only adds a line
 * of COPY text to rows_, and EndTable sends the collected lines and queues a trigger. Indexes go
 * to the server at once, while the queued triggers wait for Finish, which creates them and
 * commits; a target destroyed before that rolls back. ServerColumnType and AppendCopyValue have to
 * agree, since the server parses each text by the type of its column.
 */
#include "tools/katalog/ServerExport.h"

#include "app/Errors.h"
#include "catalogue/engine/ColumnType.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/ServerReader.h"
#include "catalogue/engine/TableLoader.h"
#include "tools/katalog/CatalogueExport.h"

#include <QDateTime>
#include <QStringList>

#include <charconv>

namespace katalog {

using engine::ColumnType;

// Only the text at the end needs escaping, as the other branches produce no tab, line end or stray
// backslash. A text that consists of the two characters \N leaves as \\N and so stays distinct
// from Null, which is the bare \N.
void AppendCopyValue(QByteArray& out, const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        out += "\\N";
        return;
    case Variant::Type::Boolean:
        out += value.toBool() ? "t" : "f";
        return;
    case Variant::Type::Integer:
    case Variant::Type::Long:
        out += QByteArray::number(static_cast<qlonglong>(value.toLong()));
        return;
    case Variant::Type::Double: {
        char buffer[64];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, whatever the locale; that is at most 24 characters, so the buffer suffices and
        // the result needs no error check.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble());
        QByteArray number(buffer, static_cast<int>(result.ptr - buffer));
        // to_chars spells the special values inf and nan; they are turned into PostgreSQL's names,
        // and the sign of a NaN is dropped.
        if (number == "inf") {
            number = "Infinity";
        } else if (number == "-inf") {
            number = "-Infinity";
        } else if (number == "nan" || number == "-nan") {
            number = "NaN";
        }
        out += number;
        return;
    }
    case Variant::Type::Date:
        out += value.toDate().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    case Variant::Type::Array: {
        // bytea in hex; the backslash itself is escaped for COPY.
        out += "\\\\x";
        for (const Variant& byte : value.array()) {
            // The mask keeps one byte, so -1 becomes ff, and the padding keeps two digits per
            // byte: 10 gives "0a". A single digit would shift all the digits after it.
            out += QByteArray::number(static_cast<int>(byte.toLong()) & 0xFF, 16)
                       .rightJustified(2, '0');
        }
        return;
    }
    default:
        break;
    }
    // A text in a column of another type (an SQLite file allows it) is
    // handed over as it is; the server reads it as that type or refuses it.
    const QByteArray utf8 = value.toText().toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

QString ServerColumnType(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return QStringLiteral("boolean");
    // PostgreSQL has no unsigned one-byte integer, so the domain made in the constructor narrows
    // smallint to 0 to 255.
    case ColumnType::Byte:
        return QStringLiteral("stelvarn_byte");
    case ColumnType::Integer:
        return QStringLiteral("smallint");
    case ColumnType::Long:
        return QStringLiteral("integer");
    case ColumnType::Currency:
        return QStringLiteral("numeric(19,4)");
    case ColumnType::Single:
        return QStringLiteral("real");
    case ColumnType::Double:
        return QStringLiteral("double precision");
    case ColumnType::Decimal:
        return QStringLiteral("numeric");
    // Three decimal places hold the milliseconds that AppendCopyValue writes.
    case ColumnType::Date:
        return QStringLiteral("timestamp(3)");
    case ColumnType::Text:
    case ColumnType::Any:
        return QStringLiteral("varchar COLLATE stelvarn_text");
    case ColumnType::Memo:
        return QStringLiteral("text COLLATE stelvarn_text");
    case ColumnType::Guid:
        return QStringLiteral("uuid");
    case ColumnType::Binary:
        return QStringLiteral("bytea");
    }
    // Reached only by a value that is none of the enumerators above.
    return QStringLiteral("text COLLATE stelvarn_text");
}

ServerTarget::ServerTarget(const QString& uri, const std::optional<QString>& password)
    : session_(std::make_unique<engine::ServerSession>(uri, password)) {
    const QString marker = QString::fromLatin1(engine::ChangeMarkerTable);
    // The order matters: BEGIN comes first so that all the rest can be rolled back, and SET LOCAL
    // lasts only until that transaction ends. The domain is tested for with to_regtype because
    // CREATE DOMAIN knows no IF NOT EXISTS. The marker is created without such a test, so a schema
    // that already has one stops the export here.
    const QStringList setup{
        QStringLiteral("BEGIN"),
        // Copying a large catalogue may take longer than a reading statement.
        QStringLiteral("SET LOCAL statement_timeout = 0"),
        QStringLiteral("CREATE COLLATION IF NOT EXISTS stelvarn_text (provider = icu, locale = "
                       "'und-u-ks-level2', deterministic = false)"),
        QStringLiteral("DO $$ BEGIN IF to_regtype('stelvarn_byte') IS NULL THEN CREATE DOMAIN "
                       "stelvarn_byte AS smallint CHECK (VALUE BETWEEN 0 AND 255); END IF; END $$"),
        QStringLiteral("CREATE TABLE %1 (stand bigint NOT NULL, geaendert timestamptz NOT NULL)")
            .arg(marker),
        QStringLiteral("INSERT INTO %1 VALUES (1, clock_timestamp())").arg(marker),
        // The function finds the marker in the schema it was made in, whatever
        // the writer's search path.
        QStringLiteral("CREATE OR REPLACE FUNCTION stelvarn_stand_zaehlen() RETURNS trigger "
                       "LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN UPDATE %1 SET "
                       "stand = stand + 1, geaendert = clock_timestamp(); RETURN NULL; END $$")
            .arg(marker)};
    // The statements travel as one text; the semicolons inside the DO block and the function are
    // protected by their $$ quotes.
    session_->Execute(setup.join(QStringLiteral("; ")).toUtf8());
}

ServerTarget::~ServerTarget() {
    // Finish sets done_ only after its COMMIT went through. A destructor must not throw, and the
    // session may already be broken, so a failing ROLLBACK is ignored.
    if (!done_) {
        IgnoreFailure("the server rolls back on its own when the connection ends",
                      [this] { session_->Execute("ROLLBACK"); });
    }
}

void ServerTarget::CreateTable(const ExportTable& table) {
    QStringList columns;
    for (const ExportColumn& column : table.columns) {
        columns << engine::QuoteIdentifier(column.name) + QLatin1Char(' ') +
                       ServerColumnType(column.type);
    }
    // Both names go into one arg() call, which replaces the places in a single pass; with chained
    // calls, a "%2" inside a table name would be taken for a place.
    session_->Execute(
        QStringLiteral("CREATE TABLE %1 (%2)")
            .arg(engine::QuoteIdentifier(table.name), columns.join(QStringLiteral(", ")))
            .toUtf8());
    rows_.clear();
}

// Values are written in the order of the row, which must be that of the table's columns, because
// the COPY in EndTable names no columns.
void ServerTarget::InsertRow(const ExportTable&, const std::vector<Variant>& row) {
    for (size_t c = 0; c < row.size(); ++c) {
        if (c > 0) {
            rows_ += '\t';
        }
        AppendCopyValue(rows_, row[c]);
    }
    rows_ += '\n';
}

void ServerTarget::EndTable(const ExportTable& table) {
    const QString name = engine::QuoteIdentifier(table.name);
    // The whole table is held in rows_ until this point, so memory use grows with the largest
    // table.
    session_->CopyIn(QStringLiteral("COPY %1 FROM STDIN").arg(name).toUtf8(), rows_);
    rows_.clear();
    // The triggers are numbered from 1 in table order: the first table gets stelvarn_stand_1. They
    // fire once per statement, so an UPDATE of 500 rows raises the marker by one.
    triggers_ << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                                "ON %2 FOR EACH STATEMENT EXECUTE FUNCTION "
                                "stelvarn_stand_zaehlen()")
                     .arg(engine::QuoteIdentifier(
                              QStringLiteral("stelvarn_stand_%1").arg(triggers_.size() + 1)),
                          name);
}

void ServerTarget::CreateIndex(const ExportIndex& index) {
    QStringList columns;
    for (const QString& column : index.columns) {
        columns << engine::QuoteIdentifier(column);
    }
    session_->Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                          .arg(engine::QuoteIdentifier(index.name),
                               engine::QuoteIdentifier(index.table),
                               columns.join(QStringLiteral(", ")))
                          .toUtf8());
}

// COPY fires insert triggers too, so triggers made earlier would raise the marker while the tables
// are filled. Made here, they leave it at 1.
void ServerTarget::Finish() {
    // The triggers come last, so that the copy itself counts as one state.
    session_->Execute((triggers_.join(QStringLiteral("; ")) + QStringLiteral("; COMMIT")).toUtf8());
    done_ = true;
}

long long ExportToServer(const engine::Database& source, const QString& uri,
                         const std::optional<QString>& password) {
    // If ExportCatalogue throws, the target's destructor rolls the transaction back on the way
    // out.
    ServerTarget target(uri, password);
    return ExportCatalogue(source, target);
}

} // namespace katalog
