// engine::Recordset: the ADO-shaped recordset that runs one SQL text on a
// Connection and walks its rows. Rows are read completely on Open (a client
// cursor); Sort orders the rows of the next Open by the named fields with the
// Jet comparison rules. Values come back as the Jet engine delivers them:
// text, 16/32-bit integers, double, Boolean (Yes/No), date, or Null.
#pragma once

#include "app/Variant.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace engine {

class Connection;

/// ADO's cursor locations, cursor type, lock type and command type used here.
enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum : int { adOpenForwardOnly = 0 };
enum LockTypeEnum : int { adLockReadOnly = 1 };
enum CommandTypeEnum : int { adCmdText = 1 };

/// One field of the current row.
class Field {
public:
    Field(QString name, Variant value) : name_(std::move(name)), value_(std::move(value)) {}
    const QString& Name() const { return name_; }
    const Variant& Value() const { return value_; }

private:
    QString name_;
    Variant value_;
};

class Recordset {
public:
    Recordset() = default;

    /// adStateOpen after a successful Open, adStateClosed otherwise.
    int State() const;
    void Close();

    /// Comma-separated field names (each may be followed by ASC or DESC);
    /// empty for the order the database delivers. Set while closed, it orders
    /// the rows of the next Open; set while open, it reorders the rows at
    /// once. A non-empty sort needs the client cursor.
    void setSort(const QString& sort);
    QString Sort() const { return sort_; }

    void setCursorLocation(int location);
    int CursorLocation() const { return cursorLocation_; }

    /// The SQL text of the last Open, also after Close and when it failed;
    /// empty before the first Open.
    QString Source() const { return source_; }

    /// Runs one SQL statement. Throws DatabaseError when the engine rejects
    /// it, when the connection is closed, or when the recordset is open.
    void Open(const QString& sql, Connection& connection, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly, int options = adCmdText);

    /// Before the first row / after the last row (both true for no rows).
    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveNext();

    /// The field of the current row by name (letter case free) or by
    /// position from 0. Throws DatabaseError when there is no such field or
    /// no current row.
    Field Fields(const QString& name) const;
    Field Fields(int index) const;
    int FieldCount() const;
    QStringList FieldNames() const;

private:
    int checkedRow() const;
    void applySort();

    int state_ = 0;
    QString source_;
    QString sort_;
    int cursorLocation_ = adUseServer;
    QStringList names_;
    std::vector<std::vector<Variant>> rows_;
    int position_ = 0; // index into rows_; rows_.size() means EOF
};

} // namespace engine
