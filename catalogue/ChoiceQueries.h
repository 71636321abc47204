// ChoiceQueries: the catalogue queries behind the window's cascade of choice
// levels: the sort order of the current stock type, the distinct values of
// one level among the offered rows matching the earlier levels, the remark
// of the row the choice controls designate, and the bend records offered for
// a thickness. The window (ui/DimFrame0) fills its controls from the results
// and holds the two settings they depend on: the sort order and "Alle
// einblenden" (showAll: offer rows that are not released).
//
// Queries run on the shared recordset modApp::DbRecordset through
// modApp::DbConnection. Values from the catalogue and the controls enter SQL
// only as literals with doubled quotes or as numbers rewritten with a decimal
// point, the sort order only as plain column names.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class ChoiceControls;

namespace ChoiceQueries {

/// SORT of the current stock type (modApp::CurrentTypeKey) from the settings
/// table STELVARN_EINSTELLUNGEN; `previous` when the type has none or the
/// query fails.
QString ReadItemSortOrder(const QString& previous);

/// The query of level `level` (1 to ChoiceCount): its distinct values among
/// the offered rows matching the earlier levels, bound to their stored values
/// (`fromStored`) or to the controls' selections; on the last level the
/// select list adds `sortOrder`. Empty when a value cannot be formed (a
/// numeric level without a number, a sort order that is no plain column list).
QString BuildChoiceQuery(const ChoiceControls& controls, int16_t level, bool fromStored,
                         const QString& sortOrder, bool showAll);

/// Runs a level query (sorted by `sortOrder` when `sorted`) and gives the
/// first column of every row as text, skipping Null. None when the query
/// finds no rows or fails.
std::optional<QStringList> ReadChoiceEntries(const QString& sql, bool sorted,
                                             const QString& sortOrder);

/// The remark (BEMERKUNG) of the row the controls designate, empty text for
/// a row without one. None when there is no such row or no condition can be
/// formed (a numeric level without a number).
std::optional<QString> ReadItemRemark(const ChoiceControls& controls, bool showAll);

/// One entry of the bend list: the record's name and its BlechID.
struct BendChoice {
    QString Bezeichnung;
    int32_t ID = 0;
};

/// The bend records of modApp::BendTable for `thickness`, in the table's
/// order, and the entry to preselect: the part's record (CurrentBendId), else
/// the first default of that thickness; -1 when none. Empty without a table.
struct BendChoices {
    QList<BendChoice> Entries;
    int Selected = -1;
};
BendChoices BendChoicesFor(double thickness);

} // namespace ChoiceQueries
