/*
 * Runs one SQL text through the Database behind a Connection, holds the complete result in memory
 * and walks it by row index. Open fills names_ and rows_, has applySort order them and marks the
 * object open as its last step, so a failed Open leaves it closed and empty. The navigation and
 * field methods check the state before anything else and throw DatabaseError with the matching
 * number when there is no open result, no current row or no such field.
 */
#include "catalogue/engine/Recordset.h"

#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/EngineErrors.h"
#include "catalogue/engine/ValueOrder.h"

namespace engine {

namespace {

DatabaseError recordsetError(const QString& text, int32_t number) {
    return DatabaseError(text, RecordsetSource(), number);
}

DatabaseError closedError() {
    return recordsetError(
        QStringLiteral("Der Vorgang ist für ein geschlossenes Objekt nicht zulässig."),
        ObjectClosedNumber);
}

DatabaseError noCurrentRecord() {
    return recordsetError(QStringLiteral("BOF oder EOF hat den Wert True, oder der aktuelle "
                                         "Datensatz wurde gelöscht. Der angeforderte Vorgang "
                                         "erfordert einen aktuellen Datensatz."),
                          NoCurrentRecordNumber);
}

DatabaseError itemNotFound() {
    return recordsetError(QStringLiteral("Das Element wurde in der Auflistung, die dem "
                                         "angeforderten Namen bzw. der angeforderten Ordinalzahl "
                                         "entspricht, nicht gefunden."),
                          ItemNotFoundNumber);
}

// Strips one pair of enclosing brackets, so "[Preis]" and " Preis " both give "Preis". Blanks
// inside the brackets stay part of the name.
QString bare(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) {
        name = name.mid(1, name.size() - 2);
    }
    return name;
}

// Both sides are case-folded; among columns of the same name the first one wins. Returns -1 when
// nothing matches.
int indexOfName(const QStringList& names, const QString& name) {
    const QString key = bare(name).toCaseFolded();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].toCaseFolded() == key) {
            return i;
        }
    }
    return -1;
}

} // namespace

int Recordset::State() const {
    return state_;
}

void Recordset::Close() {
    state_ = adStateClosed;
    names_.clear();
    rows_.clear();
    position_ = 0;
}

// An open recordset starts again at its first row after sorting, because the old index would point
// to some other row.
void Recordset::setSort(const QString& sort) {
    sort_ = sort;
    if (state_ == adStateOpen) {
        applySort();
        position_ = 0;
    }
}

void Recordset::setCursorLocation(int location) {
    cursorLocation_ = location;
}

void Recordset::Open(const QString& sql, Connection& connection, int cursorType, int lockType,
                     int options) {
    Q_UNUSED(cursorType);
    Q_UNUSED(lockType);
    Q_UNUSED(options);
    if (state_ == adStateOpen) {
        throw recordsetError(
            QStringLiteral("Der Vorgang ist für ein geöffnetes Objekt nicht zulässig."),
            ObjectOpenNumber);
    }
    source_ = sql;
    const std::shared_ptr<Database> db = connection.database();
    if (!db) {
        throw recordsetError(QStringLiteral("Die Verbindung kann nicht für diesen Vorgang "
                                            "verwendet werden. Sie ist entweder geschlossen oder "
                                            "in diesem Kontext ungültig."),
                             ConnectionInvalidNumber);
    }
    // Query may throw; nothing has been stored at that point, so the recordset simply stays
    // closed.
    QueryResult result = db->Query(sql);
    names_ = std::move(result.names);
    rows_ = std::move(result.rows);
    position_ = 0;
    // The sort needs the fetched column names, so a bad sort shows only now. The rows are dropped
    // again before the error goes on.
    try {
        applySort();
    } catch (...) {
        names_.clear();
        rows_.clear();
        throw;
    }
    state_ = adStateOpen;
}

void Recordset::applySort() {
    if (sort_.trimmed().isEmpty()) {
        return;
    }
    if (cursorLocation_ != adUseClient) {
        throw recordsetError(QStringLiteral("Der aktuelle Provider unterstützt die zum Sortieren "
                                            "oder Filtern erforderlichen Schnittstellen nicht."),
                             3251);
    }
    // "Preis DESC, [Nr]" becomes two entries: the index of Preis with descending true, then the
    // index of Nr with false. The first entry is the leading sort key.
    std::vector<SortColumn> columns;
    for (const QString& piece : sort_.split(QLatin1Char(','))) {
        QString name = piece.trimmed();
        bool descending = false;
        // The blank belongs to the suffix, so a field that is itself called "DESC" is still taken
        // as a name.
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name.chop(5);
        } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            name.chop(4);
        }
        const int field = indexOfName(names_, name);
        if (field < 0) {
            throw itemNotFound();
        }
        columns.push_back({field, descending});
    }
    // Reached after each name was resolved, so an unknown field leaves the rows in their old
    // order.
    SortRows(rows_, columns);
}

bool Recordset::Bof() const {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    // No move leads in front of the first row, so BOF can hold only for an empty result.
    return rows_.empty();
}

bool Recordset::Eof() const {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    return position_ >= static_cast<int>(rows_.size());
}

void Recordset::MoveFirst() {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    if (rows_.empty()) {
        throw noCurrentRecord();
    }
    position_ = 0;
}

void Recordset::MoveNext() {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    // Stepping off the last row is allowed and reaches EOF: with 3 rows position_ runs 0, 1, 2, 3,
    // and the next call throws.
    if (position_ >= static_cast<int>(rows_.size())) {
        throw noCurrentRecord();
    }
    ++position_;
}

int Recordset::checkedRow() const {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    if (position_ >= static_cast<int>(rows_.size())) {
        throw noCurrentRecord();
    }
    return position_;
}

Field Recordset::Fields(const QString& name) const {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    const int index = indexOfName(names_, name);
    if (index < 0) {
        throw itemNotFound();
    }
    return Fields(index);
}

Field Recordset::Fields(int index) const {
    if (state_ != adStateOpen) {
        throw closedError();
    }
    // The field is checked before the row, so an unknown field is reported as such even at EOF.
    if (index < 0 || index >= names_.size()) {
        throw itemNotFound();
    }
    const int row = checkedRow();
    // Field holds its own copy of name and value and stays usable after a move or Close.
    return Field(names_[index], rows_[static_cast<size_t>(row)][static_cast<size_t>(index)]);
}

int Recordset::FieldCount() const {
    // Unlike the row methods this does not throw when closed; it gives 0, as Close empties names_.
    return static_cast<int>(names_.size());
}

QStringList Recordset::FieldNames() const {
    return names_;
}

} // namespace engine
