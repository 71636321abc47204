/*
 * Compares an opened catalogue with what the program expects of it and returns the deviations as
 * findings with German texts. A Checker made for the call holds the database and the growing list.
 * The presence of tables and columns is tested first, and the results decide which checks of the
 * contents can run. Contents are read through the checker's own queries, where a failure becomes a
 * finding, so that one unreadable table doesn't end the run. Hints, which voice a suspicion, are
 * moved behind the other findings at the end.
 */
#include "tools/katalog/KatalogCheck.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/CatalogueLayout.h"
#include "catalogue/engine/Database.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace katalog {

using engine::ColumnInfo;
using engine::ColumnType;
using engine::QueryResult;
using engine::TableInfo;

// A hint consists of its text alone. For the rest the place goes in front and empty parts drop
// out: table T, row "ID 7" and no column give "T, ID 7: ...". The local `text` hides the member of
// that name, hence this->text.
QString Finding::line() const {
    if (hint) {
        return this->text;
    }
    QString text = table;
    if (!row.isEmpty()) {
        text += QStringLiteral(", ") + row;
    }
    if (!column.isEmpty()) {
        text += QStringLiteral(", Spalte ") + column;
    }
    return text + QStringLiteral(": ") + this->text;
}

// Decides by the name alone: "Biegewinkel" and "WINKEL" are angles. checkType uses it to keep
// angles out of the test for lengths given in millimetres, where ordinary values such as 90 would
// all be suspicious.
bool IsAngleDimension(const QString& name) {
    return name.contains(QStringLiteral("winkel"), Qt::CaseInsensitive);
}

namespace {

using namespace CatalogueLayout;

/// A number as the user reads it in German ("48,3").
QString germanNumber(double value) {
    // Without the group separator 1500 is written "1500" and not "1.500", which could be taken for
    // one and a half. Fifteen significant digits keep the binary rounding of a double out of the
    // text, so 0.1 appears as "0,1".
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value, 'g', 15);
}

QString kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Text:
        return QStringLiteral("Text");
    case ValueKind::Number:
        return QStringLiteral("Zahl");
    case ValueKind::YesNo:
        return QStringLiteral("Ja/Nein");
    }
    return QString();
}

// Tells whether a column of this type can be read as the wanted kind. A column without a type
// passes for each kind, since its values carry their own types. Yes/no also accepts numeric
// columns, matching isTrue, which takes a number other than 0 as true.
bool fits(ColumnType type, ValueKind kind) {
    if (type == ColumnType::Any) {
        return true;
    }
    switch (kind) {
    case ValueKind::Text:
        return type == ColumnType::Text || type == ColumnType::Memo || type == ColumnType::Guid;
    case ValueKind::Number:
        return engine::IsNumeric(type);
    case ValueKind::YesNo:
        return type == ColumnType::Boolean || engine::IsNumeric(type);
    }
    return false;
}

// Makes any cell printable for a finding. Null and Empty are both shown as "Null", and a value
// that refuses conversion becomes "?", so that describing a bad value doesn't abort the check that
// found it.
QString valueText(const Variant& v) {
    if (v.isNull() || v.isEmpty()) {
        return QStringLiteral("Null");
    }
    try {
        return v.toText();
    } catch (const ConversionError&) {
        return QStringLiteral("?");
    }
}

/// A whole number held by `v`, or nothing (Null, text, fraction).
std::optional<long long> wholeNumber(const Variant& v) {
    // Booleans are turned away explicitly: True must not pass as an ID, a count or a level.
    if (!v.isNumber() || v.type() == Variant::Type::Boolean) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    // 3.0 passes as 3, while 2.5 is refused. The bound of 2147483647 on the magnitude makes the
    // cast below well defined and lets callers count up to the result with an int.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 2147483647.0) {
        return std::nullopt;
    }
    return static_cast<long long>(d);
}

// Reads a flag from either a Boolean or a numeric column: True, 1 and -1 are set; False, 0, Null
// and text are not.
bool isTrue(const Variant& v) {
    if (v.type() == Variant::Type::Boolean) {
        return v.toBool();
    }
    return v.isNumber() && v.toDouble() != 0.0;
}

// Covers only the absence of a value. Callers that also refuse blank text add their own test after
// it with ||, so toText() isn't reached for Null or Empty.
bool isMissingText(const Variant& v) {
    return v.isNull() || v.isEmpty();
}

// Holds the state of one check. The methods append to findings_ as they go and don't stop at the
// first deviation, so a single run shows as much as can be judged. Neither findings_ nor
// reportedColumns_ is cleared, so a second run on the same object would repeat the earlier
// findings; CheckCatalogue makes a new object for each call.
class Checker {
public:
    explicit Checker(const engine::Database& db) : db_(db) {}

    std::vector<Finding> run(const QString& settingsTable) {
        // All four tables are tested before any contents are read, so the missing parts of each
        // are reported even when another is unusable. The flags guard what follows: quoted()
        // dereferences the table it looks up and relies on them.
        const bool types = requireTable(Types::Table, FixedColumns(Table::Types));
        const bool items = requireTable(Items::Table, FixedColumns(Table::Items));
        const bool properties = requireTable(Properties::Table, FixedColumns(Table::Properties));
        const bool bends = requireTable(Bends::Table, FixedColumns(Table::Bends));
        // The check of the types reads both tables: the type row says how many levels and
        // dimensions there are, and the item records must supply them.
        if (types && items) {
            checkTypes();
        }
        if (properties) {
            checkProperties(items);
        }
        if (bends) {
            checkBends();
        }
        checkSettings(settingsTable, types);
        // The partition is stable, so findings and hints each stay in the order in which they were
        // found; for example hint A, finding B, hint C becomes B, A, C.
        std::stable_partition(findings_.begin(), findings_.end(),
                              [](const Finding& f) { return !f.hint; });
        return findings_;
    }

private:
    // Records an ordinary finding. An empty row or column means that the finding concerns the
    // whole table or row. checkMetres pushes its entries itself, because it has to set the hint
    // flag.
    void add(const QString& table, const QString& row, const QString& column, const QString& text) {
        findings_.push_back(Finding{table, row, column, text});
    }

    const TableInfo* table(const QString& name) const { return db_.findTable(name); }

    // Finds a column whatever its letter case, so "default" finds "Default". A null table gives a
    // null result, which lets callers pass on an unsuccessful lookup. The pointer leads into the
    // table's own column list and is valid only as long as that list is unchanged.
    static const ColumnInfo* column(const TableInfo* table, const QString& name) {
        if (table == nullptr) {
            return nullptr;
        }
        const QString key = name.toCaseFolded();
        for (const ColumnInfo& c : table->columns) {
            if (c.name.toCaseFolded() == key) {
                return &c;
            }
        }
        return nullptr;
    }

    /// Checks that the table and its columns are there with readable types;
    /// false when the table or one of its columns is missing.
    bool requireTable(const QString& name, const std::vector<FixedColumn>& columns) {
        const TableInfo* t = table(name);
        if (t == nullptr) {
            add(name, QString(), QString(), QStringLiteral("Die Tabelle fehlt."));
            return false;
        }
        // The loop goes on after a missing column, so that one run names all of them.
        bool complete = true;
        for (const FixedColumn& r : columns) {
            const QString& columnName = r.name;
            const ColumnInfo* c = column(t, columnName);
            if (c == nullptr) {
                add(t->name, QString(), columnName, QStringLiteral("Die Spalte fehlt."));
                complete = false;
            } else if (!fits(c->type, r.kind)) {
                // An unsuitable type is reported but leaves `complete` as it is: the column can
                // still be queried, and the later checks judge its values one by one.
                add(t->name, QString(), c->name,
                    QStringLiteral("Die Spalte hat den Typ %1; das Programm liest sie als %2.")
                        .arg(engine::TypeDisplayName(c->type), kindName(r.kind)));
            }
        }
        return complete;
    }

    /// Runs one of the checker's own queries; a failure becomes a finding.
    std::optional<QueryResult> query(const QString& tableName, const QString& sql) {
        // An empty result means that the finding is already recorded, so callers simply return.
        // Only AppError and what derives from it is caught; other exceptions leave the run.
        try {
            return db_.Query(sql);
        } catch (const AppError& e) {
            add(tableName, QString(), QString(),
                QStringLiteral("Die Abfrage scheitert: %1").arg(e.Description()));
            return std::nullopt;
        }
    }

    // Gives the position of a column in a query result, without regard to letter case, or -1. The
    // -1 can go straight into value(), which reads it as Null.
    static int field(const QueryResult& r, const QString& name) {
        const QString key = name.toCaseFolded();
        for (int i = 0; i < r.names.size(); ++i) {
            if (r.names[i].toCaseFolded() == key) {
                return i;
            }
        }
        return -1;
    }

    // Reads a cell by reference, so the result set must outlive the use. A negative column yields
    // a shared Null, which makes an absent column look like an absent value; the row isn't checked
    // and must be below rows.size().
    static const Variant& value(const QueryResult& r, size_t row, int column) {
        static const Variant missing = Variant::Null();
        return column < 0 ? missing : r.rows[row][static_cast<size_t>(column)];
    }

    // Takes the spelling from the catalogue and not from the constant. The table must exist,
    // because the lookup result is dereferenced; callers come here only after requireTable
    // returned true for it.
    QString quoted(const QString& tableName) const {
        return engine::QuoteIdentifier(table(tableName)->name);
    }

    // Walks the rows of the type table and hands each distinct key to checkType. Rows without a
    // key and repeated keys end with their own finding, because nothing further could be tied to
    // them clearly.
    void checkTypes() {
        const TableInfo* items = table(Items::Table);
        const auto types =
            query(Types::Table, QStringLiteral("SELECT * FROM ") + quoted(Types::Table));
        if (!types) {
            return;
        }
        const int keyField = field(*types, Types::Key);
        QSet<QString> seen;
        for (size_t r = 0; r < types->rows.size(); ++r) {
            const Variant& keyValue = value(*types, r, keyField);
            if (isMissingText(keyValue) || keyValue.toText().trimmed().isEmpty()) {
                // With no key to name the row by, its position in the result is given, counted
                // from 1.
                add(Types::Table, QStringLiteral("Zeile %1").arg(r + 1), Types::Key,
                    QStringLiteral("Der Schlüssel fehlt."));
                continue;
            }
            const QString key = keyValue.toText();
            const QString row = QStringLiteral("Schlüssel %1").arg(key);
            // Keys are compared in folded case: "Blech" and "BLECH" count as the same type, and
            // the later row is only reported as a repetition.
            if (seen.contains(key.toCaseFolded())) {
                add(Types::Table, row, Types::Key,
                    QStringLiteral("Der Schlüssel kommt mehrfach vor; das Programm liest nur die "
                                   "erste Zeile."));
                continue;
            }
            seen.insert(key.toCaseFolded());
            checkType(*types, r, key, row, items);
        }
    }

    // Checks one type. The level and dimension counts come first, since they bound the loops over
    // the numbered columns; then the type's records are read, the default record is located among
    // them, and the checks of the records use both. `items` must not be null for the findings
    // about its columns to make sense; checkTypes runs only when that table is present.
    void checkType(const QueryResult& types, size_t r, const QString& key, const QString& row,
                   const TableInfo* items) {
        const TableInfo* typesTable = table(Types::Table);
        const Variant& awValue = value(types, r, field(types, Types::LevelCount));
        const auto levels = wholeNumber(awValue);
        // Later steps run over the levels only when the count is valid. A count that is Null or
        // too large thus gives one finding here and not a series of findings about levels that
        // nobody intended.
        bool levelsValid = levels && *levels >= 1 && *levels <= MaxChoiceLevels;
        if (!levelsValid) {
            add(Types::Table, row, Types::LevelCount,
                QStringLiteral("AWCount ist %1; erlaubt sind 1 bis %2 Auswahlebenen.")
                    .arg(valueText(awValue), QString::number(MaxChoiceLevels)));
        }
        const Variant& dimValue = value(types, r, field(types, Types::DimCount));
        const auto dims = wholeNumber(dimValue);
        // Zero is a valid count and means a type without dimensions; only Null, text, fractions
        // and negative numbers are reported.
        if (!dims || *dims < 0) {
            add(Types::Table, row, Types::DimCount,
                QStringLiteral("DimCount ist %1; erlaubt ist eine ganze Zahl ab 0.")
                    .arg(valueText(dimValue)));
        }

        if (levelsValid) {
            for (int i = 1; i <= *levels; ++i) {
                const QString name = Types::LevelCaption(i);
                if (column(typesTable, name) == nullptr) {
                    add(Types::Table, row, name,
                        QStringLiteral("Die Spalte fehlt; der Typ hat %1 Auswahlebenen.")
                            .arg(*levels));
                } else if (value(types, r, field(types, name)).isNull()) {
                    // The value is looked at only when the column exists. Otherwise the Null that
                    // value() returns for an unknown column would be reported as a missing
                    // caption.
                    add(Types::Table, row, name,
                        QStringLiteral("Die Beschriftung der Auswahlebene %1 fehlt.").arg(i));
                }
            }
        }
        // The cap bounds the loops and the narrowing to int: 3 stays 3, 5000 becomes 99, and a
        // missing, invalid or negative count becomes 0, which skips the dimension checks.
        const int dimCount =
            dims && *dims > 0 ? static_cast<int>(std::min<long long>(*dims, 99)) : 0;
        for (int i = 1; i <= dimCount; ++i) {
            const QString name = Types::DimName(i);
            if (column(typesTable, name) == nullptr) {
                add(Types::Table, row, name,
                    QStringLiteral("Die Spalte fehlt; der Typ hat %1 Abmessungen.").arg(dimCount));
            } else if (value(types, r, field(types, name)).isNull()) {
                add(Types::Table, row, name,
                    QStringLiteral("Der Name der Abmessung %1 fehlt.").arg(i));
            }
            // A dimension needs two columns, its name in the type table and its value in the item
            // table. The two are tested independently, so both can be reported for the same
            // number.
            if (column(items, Items::DimValue(i)) == nullptr) {
                add(Items::Table, row, Items::DimValue(i),
                    QStringLiteral("Die Spalte fehlt; der Typ %1 hat %2 Abmessungen.")
                        .arg(key, QString::number(dimCount)));
            }
        }

        // The key goes into the statement as a literal made by SqlString, because it is data from
        // the catalogue and may contain characters with a meaning in SQL.
        const auto records =
            query(Items::Table, QStringLiteral("SELECT * FROM ") + quoted(Items::Table) +
                                    QStringLiteral(" WHERE ") + Items::Key + QStringLiteral(" = ") +
                                    AdditionalDB::SqlString(key));
        if (!records) {
            return;
        }
        const int idField = field(*records, Items::Id);

        // The default record.
        const Variant& defaultValue = value(types, r, field(types, Types::Default));
        const auto defaultId = wholeNumber(defaultValue);
        std::optional<size_t> defaultRow;
        if (!defaultId) {
            add(Types::Table, row, Types::Default,
                QStringLiteral("Default ist %1; erwartet wird die ID eines Datensatzes.")
                    .arg(valueText(defaultValue)));
        } else {
            for (size_t i = 0; i < records->rows.size(); ++i) {
                // Two optionals are compared. defaultId holds a value in this branch, so a record
                // without a whole-number ID can't match. The first match wins: with Default 7 and
                // the IDs 4, 7, 7 the default row is index 1.
                if (wholeNumber(value(*records, i, idField)) == defaultId) {
                    defaultRow = i;
                    break;
                }
            }
            if (!defaultRow) {
                add(Types::Table, row, Types::Default,
                    QStringLiteral("Der Standarddatensatz mit der ID %1 fehlt in STELVARN.")
                        .arg(*defaultId));
            }
        }

        if (levelsValid) {
            for (int i = 1; i <= *levels; ++i) {
                // defaultRow may still be empty here; checkLevel then judges by the majority of
                // the records.
                checkLevel(*records, i, key, row, defaultRow, items);
            }
        }
        checkRecords(*records, key, dimCount);
        for (int i = 1; i <= dimCount; ++i) {
            // valueText turns a missing name into "Null", which doesn't contain "winkel", so a
            // dimension without a name is treated as a length.
            const Variant& name = value(types, r, field(types, Types::DimName(i)));
            if (!IsAngleDimension(valueText(name))) {
                checkMetres(*records, key, Items::DimValue(i));
            }
        }
        checkSort(value(types, r, field(types, Types::Sort)), row, items);
    }

    /// Every record of a type keeps the level in the same column: T (text) or
    /// Z (number), the one its default record uses.
    void checkLevel(const QueryResult& records, int level, const QString& key, const QString& row,
                    std::optional<size_t> defaultRow, const TableInfo* items) {
        const QString t = Items::TextLevel(level);
        const QString z = Items::NumberLevel(level);
        const ColumnInfo* tColumn = column(items, t);
        const ColumnInfo* zColumn = column(items, z);
        // One of the two columns is enough for a level; only the lack of both makes it unusable
        // and ends the check.
        if (tColumn == nullptr && zColumn == nullptr) {
            add(Items::Table, row, t,
                QStringLiteral("Weder %1 noch %2 gibt es; der Typ %3 braucht die Auswahlebene %4.")
                    .arg(t, z, key, QString::number(level)));
            return;
        }
        if (zColumn != nullptr && !engine::IsNumeric(zColumn->type) &&
            zColumn->type != ColumnType::Any) {
            // Reported once per column by the first type that needs it.
            if (!reportedColumns_.contains(z.toCaseFolded())) {
                reportedColumns_.insert(z.toCaseFolded());
                add(Items::Table, QString(), zColumn->name,
                    QStringLiteral("Die Spalte hat den Typ %1; eine Zahlenebene braucht eine Zahl.")
                        .arg(engine::TypeDisplayName(zColumn->type)));
            }
        }
        // The columns were looked up in the table, but the values come from the query result,
        // which has its own positions. A column that isn't there gets -1 and counts as not filled.
        const int tField = field(records, t);
        const int zField = field(records, z);
        const int idField = field(records, Items::Id);
        // 0: text in T, 1: number in Z, 2: neither.
        const auto kindOf = [&](size_t i) {
            // Text is tested first, so a record with values in both columns counts as text.
            if (tField >= 0 && !value(records, i, tField).isNull()) {
                return 0;
            }
            return (zField >= 0 && !value(records, i, zField).isNull()) ? 1 : 2;
        };
        int counts[3] = {0, 0, 0};
        for (size_t i = 0; i < records.rows.size(); ++i) {
            ++counts[kindOf(i)];
        }
        // Without records there is nothing to compare, and defaultRow is necessarily empty too.
        if (records.rows.empty()) {
            return;
        }
        // The default record decides if there is one. Otherwise the more frequent kind does, and a
        // tie goes to text: 1 text and 4 numbers give 1, while 3 and 3 give 0. Records with
        // neither value don't vote but are counted as deviating below.
        const int expected = defaultRow ? kindOf(*defaultRow) : (counts[1] > counts[0] ? 1 : 0);
        const QString used = expected == 0 ? t : z;
        // The value 2 can come only from kindOf(*defaultRow), since the majority rule yields 0 or
        // 1. That is why defaultRow may be dereferenced here. The check ends because the default
        // record offers no column to measure the others by.
        if (expected == 2) {
            add(Items::Table,
                QStringLiteral("ID %1").arg(valueText(value(records, *defaultRow, idField))), t,
                QStringLiteral("Der Standarddatensatz des Typs %1 hat weder in %2 noch in %3 einen "
                               "Wert für die Auswahlebene %4.")
                    .arg(key, t, z, QString::number(level)));
            return;
        }
        QStringList others;
        int otherCount = 0;
        for (size_t i = 0; i < records.rows.size(); ++i) {
            if (kindOf(i) != expected) {
                ++otherCount;
                // The list of IDs stops at ten while the count goes on: 12 deviating records show
                // ten IDs, then ", ..." and the number 12.
                if (others.size() < 10) {
                    others << valueText(value(records, i, idField));
                }
            }
        }
        if (otherCount > 0) {
            const QString ids = others.join(QStringLiteral(", ")) +
                                (otherCount > others.size() ? QStringLiteral(", ...") : QString());
            // One pass of arg() per text: a value inserted earlier is never
            // searched for place markers again, and each text gets exactly the
            // values it has places for.
            add(Items::Table, row, used,
                otherCount == 1
                    ? QStringLiteral("Die Auswahlebene %1 liest %2, aber 1 Datensatz hat dort "
                                     "keinen Wert (ID %3).")
                          .arg(QString::number(level), used, ids)
                    : QStringLiteral("Die Auswahlebene %1 liest %2, aber %4 Datensätze haben "
                                     "dort keinen Wert (ID %3).")
                          .arg(QString::number(level), used, ids, QString::number(otherCount)));
        }
    }

    /// The values that the program reads as numbers must be there.
    void checkRecords(const QueryResult& records, const QString& key, int dimCount) {
        const int idField = field(records, Items::Id);
        // The density and the value columns of the type's dimensions are what has to be numeric;
        // with dimCount 2 that makes three names.
        QStringList numbers{Items::Density};
        for (int i = 1; i <= dimCount; ++i) {
            numbers << Items::DimValue(i);
        }
        // The set is filled anew for each type, so the same ID under two different types isn't
        // reported.
        QSet<long long> ids;
        for (size_t i = 0; i < records.rows.size(); ++i) {
            const auto id = wholeNumber(value(records, i, idField));
            if (!id) {
                add(Items::Table, QStringLiteral("Schlüssel %1").arg(key), Items::Id,
                    QStringLiteral("Ein Datensatz hat keine ganzzahlige ID (%1).")
                        .arg(valueText(value(records, i, idField))));
                // Without an ID the record can't be named in further findings, so its other values
                // aren't examined.
                continue;
            }
            const QString row = QStringLiteral("ID %1").arg(*id);
            if (ids.contains(*id)) {
                // No `continue` follows, unlike after a missing ID: a repeated record can still be
                // named, so its numbers are checked as well.
                add(Items::Table, row, Items::Id,
                    QStringLiteral("Die ID kommt im Typ %1 mehrfach vor; das Programm liest nur "
                                   "den ersten Datensatz.")
                        .arg(key));
            }
            ids.insert(*id);
            for (const QString& name : numbers) {
                const int f = field(records, name);
                // An absent column is skipped, or each record would repeat the same complaint; for
                // the dimensions checkType has already reported it.
                if (f >= 0 && !value(records, i, f).isNumber()) {
                    add(Items::Table, row, records.names[f],
                        QStringLiteral("Der Wert fehlt oder ist keine Zahl (%1); das Programm "
                                       "liest ihn als Zahl.")
                            .arg(valueText(value(records, i, f))));
                }
            }
        }
    }

    /// A length of 1 m or more in a stock catalogue is most likely a value
    /// in millimetres: one hint per type and column, naming the such record
    /// with the lowest ID and how many more there are.
    void checkMetres(const QueryResult& records, const QString& key, const QString& dim) {
        const int f = field(records, dim);
        const int idField = field(records, Items::Id);
        if (f < 0) {
            return;
        }
        std::optional<size_t> first;
        int count = 0;
        for (size_t i = 0; i < records.rows.size(); ++i) {
            const Variant& v = value(records, i, f);
            // The limit includes 1.0 itself and ignores the sign: 0.048 is fine, while 48 and -2
            // are suspicious. Booleans are left out, since they aren't measures.
            if (v.isNumber() && v.type() != Variant::Type::Boolean &&
                std::fabs(v.toDouble()) >= 1.0) {
                // The record with the lowest ID is named, whatever the order
                // the query delivers.
                const auto id = wholeNumber(value(records, i, idField));
                if (!first || (id && id < wholeNumber(value(records, *first, idField)))) {
                    first = i;
                }
                ++count;
            }
        }
        if (!first) {
            return;
        }
        QString text =
            QStringLiteral("%1 = %2 in Datensatz %3: Maße werden in Metern "
                           "geschrieben, ist das ein Wert in mm?")
                .arg(records.names[f], germanNumber(value(records, *first, f).toDouble()),
                     valueText(value(records, *first, idField)));
        // The named record is subtracted from the count: with three suspicious records the text
        // ends with "2 weitere". The suffix gets its values before it is appended, so its place
        // markers can't mix with the text already built.
        if (count > 1) {
            text += QStringLiteral(" (%1 weitere Datensätze des Typs %2)").arg(count - 1).arg(key);
        }
        // The last member marks the entry as a hint. Since line() then prints the text alone, the
        // text itself names the column and the record; run() later moves the entry behind the
        // ordinary findings.
        findings_.push_back(Finding{Items::Table, QString(), records.names[f], text, true});
    }

    void checkSort(const Variant& sort, const QString& row, const TableInfo* items) {
        // No sort order is a valid setting, so there is nothing to check.
        if (sort.isNull() || sort.isEmpty()) {
            return;
        }
        const QString text = sort.toText();
        // The program's own rule decides: a name it would refuse is a finding
        // even when STELVARN has such a column. No ASC or DESC, since the
        // names go into the select list of the last level too.
        for (const QString& part : text.split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            // The list is judged part by part, so that "A, B+1, C" gives a finding for the second
            // part only. A part has to pass this rule before it is looked up as a column, which
            // keeps it to one finding per part.
            if (!AdditionalDB::IsPlainNameList(part, false)) {
                add(Types::Table, row, Types::Sort,
                    QStringLiteral("SORT enthält '%1'; erlaubt sind nur Spaltennamen von STELVARN, "
                                   "durch Kommas getrennt.")
                        .arg(name));
            } else if (column(items, name) == nullptr) {
                add(Types::Table, row, Types::Sort,
                    QStringLiteral("SORT nennt die Spalte %1, die es in STELVARN nicht gibt.")
                        .arg(name));
            }
        }
    }

    // Only the properties marked for this program are read, so rows meant for others don't cause
    // findings. `itemsPresent` is false when the item table is missing or incomplete; the
    // comparison with its columns is then left out, because it would blame the properties for a
    // defect reported elsewhere.
    void checkProperties(bool itemsPresent) {
        const auto rows =
            query(Properties::Table, QStringLiteral("SELECT * FROM ") + quoted(Properties::Table) +
                                         QStringLiteral(" WHERE ") + Properties::ForProgram +
                                         QStringLiteral(" = TRUE"));
        if (!rows) {
            return;
        }
        if (rows->rows.empty()) {
            add(Properties::Table, QString(), Properties::ForProgram,
                QStringLiteral("Keine Eigenschaft hat STELVARN = TRUE; das Programm lädt dann "
                               "keinen Typ."));
            return;
        }
        const TableInfo* items = table(Items::Table);
        const int nameField = field(*rows, Properties::Name);
        QSet<QString> seen;
        for (size_t i = 0; i < rows->rows.size(); ++i) {
            const Variant& nameValue = value(*rows, i, nameField);
            if (isMissingText(nameValue) || nameValue.toText().isEmpty()) {
                add(Properties::Table, QStringLiteral("Zeile %1").arg(i + 1), Properties::Name,
                    QStringLiteral("Die Bezeichnung fehlt."));
                continue;
            }
            const QString name = nameValue.toText();
            const QString row = QStringLiteral("Bezeichnung %1").arg(name);
            bool typed = false;
            for (const QString& flag : Properties::TypeFlags()) {
                // One set flag is enough. An absent flag column reads as Null and therefore as not
                // set, and several flags set at once aren't reported.
                typed = typed || isTrue(value(*rows, i, field(*rows, flag)));
            }
            if (!typed) {
                add(Properties::Table, row, QString(),
                    QStringLiteral("Kein Datentyp festgelegt: eine der Spalten Text, Zahl, Boolean "
                                   "oder Datum muss TRUE sein."));
            }
            // A repeated name is reported without skipping the row, so the comparison with the
            // item columns below still takes place.
            if (seen.contains(name.toCaseFolded())) {
                add(Properties::Table, row, Properties::Name,
                    QStringLiteral("Die Bezeichnung kommt mehrfach vor."));
            }
            seen.insert(name.toCaseFolded());
            if (itemsPresent && column(items, name) == nullptr) {
                add(Properties::Table, row, Properties::Name,
                    QStringLiteral("In STELVARN gibt es keine Spalte %1.").arg(name));
            }
        }
    }

    // Checks the bend table by itself, without reference to the other tables. An empty table is a
    // finding of its own, since the loop over the rows would otherwise pass in silence.
    void checkBends() {
        const auto rows =
            query(Bends::Table, QStringLiteral("SELECT * FROM ") + quoted(Bends::Table));
        if (!rows) {
            return;
        }
        if (rows->rows.empty()) {
            add(Bends::Table, QString(), QString(),
                QStringLiteral("Die Tabelle ist leer; Blechteile lassen sich dann nicht laden."));
            return;
        }
        const int idField = field(*rows, Bends::Id);
        QSet<long long> ids;
        for (size_t i = 0; i < rows->rows.size(); ++i) {
            const auto id = wholeNumber(value(*rows, i, idField));
            if (!id) {
                add(Bends::Table, QStringLiteral("Zeile %1").arg(i + 1), Bends::Id,
                    QStringLiteral("BlechID ist %1; erwartet wird eine ganze Zahl.")
                        .arg(valueText(value(*rows, i, idField))));
                // The findings below name the row by its ID, so a row without one ends here.
                continue;
            }
            const QString row = QStringLiteral("BlechID %1").arg(*id);
            if (ids.contains(*id)) {
                add(Bends::Table, row, Bends::Id,
                    QStringLiteral("Die BlechID kommt mehrfach vor."));
            }
            // A repeated ID has been reported by now, but the row goes on to the value checks,
            // because the values may differ from those of the first row.
            ids.insert(*id);
            if (isMissingText(value(*rows, i, field(*rows, Bends::Designation)))) {
                add(Bends::Table, row, Bends::Designation, QStringLiteral("Der Wert fehlt."));
            }
            for (const QString& name : {Bends::Thickness, Bends::Radius, Bends::NeutralFactor}) {
                const int f = field(*rows, name);
                // Presence and type are covered by one test: Null isn't a number, and neither is
                // text.
                if (!value(*rows, i, f).isNumber()) {
                    add(Bends::Table, row, name,
                        QStringLiteral("Der Wert fehlt oder ist keine Zahl (%1).")
                            .arg(valueText(value(*rows, i, f))));
                }
            }
        }
    }

    // Settles which table holds the settings: the given one if it can be used, otherwise the only
    // table that looks like it. Returns the name as the catalogue spells it. An empty result means
    // that a finding has been added, so the caller needs no message of its own.
    QString findSettingsTable(const QString& given) {
        if (!given.isEmpty()) {
            // The rule for names comes before the lookup: a name that the program wouldn't query
            // is refused even if such a table exists.
            if (!AdditionalDB::IsPlainName(given)) {
                add(given, QString(), QString(),
                    QStringLiteral("Der Name der Einstellungstabelle ist kein einfacher "
                                   "Tabellenname; das Programm fragt sie nicht ab."));
                return QString();
            }
            const TableInfo* t = table(given);
            if (t == nullptr) {
                add(given, QString(), QString(), QStringLiteral("Die Tabelle fehlt."));
                return QString();
            }
            return t->name;
        }
        QStringList candidates;
        for (const TableInfo& t : db_.tables()) {
            // A table is recognised by two columns, whatever its name. Exactly one candidate is
            // accepted; with none or several, guessing could check the wrong table, so the names
            // found are listed.
            if (column(&t, Settings::Program) != nullptr && column(&t, Settings::Name) != nullptr) {
                candidates << t.name;
            }
        }
        if (candidates.size() == 1) {
            return candidates.front();
        }
        add(QStringLiteral("Einstellungen"), QString(), QString(),
            candidates.isEmpty()
                ? QStringLiteral("Keine Tabelle hat die Spalten MAKRO und BEZEICHNUNG; die "
                                 "Einstellungstabelle fehlt.")
                : QStringLiteral("Mehrere Tabellen kommen als Einstellungstabelle in Frage (%1); "
                                 "mit --info oder --ini angeben.")
                      .arg(candidates.join(QStringLiteral(", "))));
        return QString();
    }

    // Checks the two settings, for the length variable and for the sheet thickness level. They are
    // independent: a bad length setting doesn't keep the thickness from being checked.
    void checkSettings(const QString& given, bool typesPresent) {
        const QString name = findSettingsTable(given);
        // The order matters: an empty name has already been reported and must not reach
        // requireTable, which would report it a second time as a missing table.
        if (name.isEmpty() || !requireTable(name, FixedColumns(Table::Settings))) {
            return;
        }
        // Fetches one setting by program and name together, so that an equally named setting of
        // another program isn't judged. The parameter hides the lambda's own name inside the body.
        const auto setting = [&](const QString& setting) {
            return query(name, QStringLiteral("SELECT * FROM ") + engine::QuoteIdentifier(name) +
                                   QStringLiteral(" WHERE ") + Settings::Program +
                                   QStringLiteral(" LIKE ") + AdditionalDB::SqlString(AppTitle) +
                                   QStringLiteral(" AND ") + Settings::Name +
                                   QStringLiteral(" LIKE ") + AdditionalDB::SqlString(setting));
        };
        const auto length = setting(Settings::LengthVariable);
        if (length) {
            if (length->rows.empty()) {
                add(name, Settings::Name + QLatin1Char(' ') + Settings::LengthVariable, QString(),
                    QStringLiteral("Die Einstellung Abmass für %1 fehlt.").arg(AppTitle));
            } else {
                // If several rows match, only the first is judged.
                const Variant& v = value(*length, 0, field(*length, Settings::TextValue));
                if (isMissingText(v) || v.toText().isEmpty()) {
                    add(name, Settings::Name + QLatin1Char(' ') + Settings::LengthVariable,
                        Settings::TextValue, QStringLiteral("Der Name der Längenvariablen fehlt."));
                }
            }
        }
        const auto thickness = setting(Settings::ThicknessLevel);
        if (!thickness) {
            return;
        }
        const QString row = Settings::Name + QLatin1Char(' ') + Settings::ThicknessLevel;
        if (thickness->rows.empty()) {
            add(name, row, QString(),
                QStringLiteral("Die Einstellung Blechstärke für %1 fehlt.").arg(AppTitle));
            return;
        }
        const Variant& v = value(*thickness, 0, field(*thickness, Settings::IntegerValue));
        const auto level = wholeNumber(v);
        if (!level) {
            add(name, row, Settings::IntegerValue,
                QStringLiteral("Wert_Ganzzahl ist %1; erwartet wird die Nummer einer "
                               "Auswahlebene des Typs Blech.")
                    .arg(valueText(v)));
            return;
        }
        // Whether the value is a whole number could be told without the type table; whether it is
        // in range can't, so the check ends here if that table is unusable.
        if (!typesPresent) {
            return;
        }
        const auto sheet = query(Types::Table, QStringLiteral("SELECT ") + Types::LevelCount +
                                                   QStringLiteral(" FROM ") + quoted(Types::Table) +
                                                   QStringLiteral(" WHERE ") + Types::Key +
                                                   QStringLiteral(" = 'Blech'"));
        if (!sheet) {
            return;
        }
        if (sheet->rows.empty()) {
            add(Types::Table, QStringLiteral("Schlüssel Blech"), QString(),
                QStringLiteral("Den Typ Blech gibt es nicht; die Einstellung Blechstärke "
                               "verweist auf ihn."));
            return;
        }
        // The query selects a single column, so the count is at position 0 of the first row.
        const auto levels = wholeNumber(sheet->rows[0][0]);
        // The last level isn't counted among the drop-down lists: with 3 levels the setting may be
        // 1 or 2, and 3 is reported. A single level or an unreadable count leaves no valid value,
        // which the first of the two texts below describes.
        const long long dropDowns = levels ? *levels - 1 : 0;
        if (*level < 1 || *level > dropDowns) {
            add(name, row, Settings::IntegerValue,
                dropDowns < 1
                    ? QStringLiteral("Blechstärke nennt die Ebene %1, aber der Typ Blech hat "
                                     "keine Auswahlliste.")
                          .arg(*level)
                    : QStringLiteral("Blechstärke nennt die Ebene %1; Auswahllisten des Typs "
                                     "Blech sind die Ebenen 1 bis %2.")
                          .arg(QString::number(*level), QString::number(dropDowns)));
        }
    }

    // Only a reference, so the database has to outlive the checker.
    const engine::Database& db_;
    std::vector<Finding> findings_;
    // Folded names of the number columns whose type has already been reported. The set is shared
    // by all types, since several types can use the same level column.
    QSet<QString> reportedColumns_;
};

} // namespace

std::vector<Finding> CheckCatalogue(const engine::Database& db, const QString& settingsTable) {
    return Checker(db).run(settingsTable);
}

} // namespace katalog
