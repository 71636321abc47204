/*
 * Turns the shared state in modApp and the user's selections into SQL and runs it on the one
 * shared recordset. A level is filled in two steps: BuildChoiceQuery composes the text and closes
 * the recordset, then ReadChoiceEntries runs it and collects the first column. Errors of type
 * AppError end here and become an empty text, no value or the previous order. BendChoicesFor needs
 * no query, as it searches the loaded BendTable.
 */
#include "catalogue/ChoiceQueries.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/ChoiceControls.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/engine/Recordset.h"

namespace ChoiceQueries {
namespace {

const QString kAnd = QStringLiteral("AND");

void closeRecordset() {
    IgnoreFailure("a recordset that cannot be closed is opened again by the next query", [] {
        if (modApp::DbRecordset && modApp::DbRecordset->State() != 0) {
            modApp::DbRecordset->Close();
        }
    });
}

/// Runs `sql` on the shared recordset: 1 rows, 0 none, -1 failure.
int32_t runQuery(const QString& sql, bool sorted, const QString& sortOrder = QString()) {
    // The -1 fails both tests the callers use, `== 1` and `< 1`, so a missing connection looks to
    // them like a failed query.
    if (!modApp::DbConnection || !modApp::DbRecordset) {
        return -1;
    }
    return modApp::DbConnection->GetRecordset(modApp::DbRecordset, sql, sorted, sortOrder);
}

/// The start of every level and remark query: the type's key and the status
/// pieces that "Alle einblenden" chooses.
QString keyAndStatus(bool showAll) {
    return QStringLiteral(" FROM Stelvarn WHERE (SCHLÜSSEL = ") +
           AdditionalDB::SqlString(modApp::CurrentTypeKey) +
           (showAll ? QStringLiteral(") AND (STATUS IN ('L','A'))")
                    : QStringLiteral(") AND (STATUS = 'L')"));
}

} // namespace

QString ReadItemSortOrder(const QString& previous) {
    const QString sql =
        QStringLiteral("SELECT SORT FROM STELVARN_EINSTELLUNGEN WHERE SCHLÜSSEL = ") +
        AdditionalDB::SqlString(modApp::CurrentTypeKey);
    try {
        if (runQuery(sql, false) == 1) {
            const Variant sort = modApp::DbRecordset->Fields(0).Value();
            // A Null SORT falls through to the previous order. An empty text is returned as it is,
            // and BuildChoiceQuery then adds no sort columns.
            if (!sort.isNull()) {
                return sort.toText();
            }
        }
    } catch (const AppError&) {
        // The previous order stays.
    }
    return previous;
}

QString BuildChoiceQuery(const ChoiceControls& controls, int16_t level, bool fromStored,
                         const QString& sortOrder, bool showAll) {
    try {
        if (level < 1 || level > modApp::ChoiceTable.Count()) {
            return QString();
        }
        QString sql = QStringLiteral("SELECT DISTINCT ") + modApp::ChoiceTable(level).Column;
        // With DISTINCT a query may sort only by columns it selects, so the last level selects
        // them too. Rows then differ by value and sort columns together: a value stored with two
        // sort numbers gives two rows.
        if (level == modApp::ChoiceCount && !sortOrder.isEmpty()) {
            // The sort order is catalogue text that becomes part of the
            // select list: only plain column names may.
            if (!AdditionalDB::IsPlainNameList(sortOrder, false)) {
                return QString();
            }
            sql += QStringLiteral(", ") + sortOrder;
        }
        sql += keyAndStatus(showAll);
        // Level 3 gets conditions for levels 1 and 2, read from control elements 0 and 1; level 1
        // gets none.
        for (int i = 1; i < level; ++i) {
            const QString value =
                fromStored ? modApp::ChoiceTable(i).Value : controls.SelectedChoiceText(i - 1);
            sql = AdditionalDB::AddSqlCondition(
                sql, AdditionalDB::LevelCondition(modApp::ChoiceTable(i).Column, value), kAnd);
        }
        closeRecordset();
        return sql;
    } catch (const AppError&) {
        return QString();
    }
}

std::optional<QStringList> ReadChoiceEntries(const QString& sql, bool sorted,
                                             const QString& sortOrder) {
    try {
        // Both 0 (no rows) and -1 (failure) end here. If there are rows but all hold Null, the
        // result is an empty list instead of none.
        if (runQuery(sql, sorted, sortOrder) < 1) {
            return std::nullopt;
        }
        QStringList entries;
        // There is no move to the first row, so the loop relies on the query leaving the recordset
        // there. Field 0 is the level's column; sort columns behind it are not read.
        for (; !modApp::DbRecordset->Eof(); modApp::DbRecordset->MoveNext()) {
            const Variant value = modApp::DbRecordset->Fields(0).Value();
            // A row without a value on this level cannot be offered.
            if (!value.isNull()) {
                entries << value.toText();
            }
        }
        closeRecordset();
        return entries;
    } catch (const AppError&) {
        return std::nullopt;
    }
}

std::optional<QString> ReadItemRemark(const ChoiceControls& controls, bool showAll) {
    try {
        const int levels = modApp::ChoiceCount;
        if (levels < 1 || levels > modApp::ChoiceTable.Count()) {
            return std::nullopt;
        }
        QString sql = QStringLiteral("SELECT BEMERKUNG") + keyAndStatus(showAll);
        // The levels before the last come from the drop-downs and the last one from List1. With
        // three levels, elements 0 and 1 are read here and the list text below.
        for (int i = 1; i < levels; ++i) {
            sql = AdditionalDB::AddSqlCondition(
                sql,
                AdditionalDB::LevelCondition(modApp::ChoiceTable(i).Column,
                                             controls.SelectedChoiceText(i - 1)),
                kAnd);
        }
        sql = AdditionalDB::AddSqlCondition(
            sql,
            AdditionalDB::LevelCondition(modApp::ChoiceTable(levels).Column,
                                         controls.SelectedListText()),
            kAnd);
        closeRecordset();
        // A result of 1 means that rows were found, not that there is exactly one; if several
        // match, the first supplies the remark.
        if (runQuery(sql, false) != 1) {
            return std::nullopt;
        }
        const Variant remark = modApp::DbRecordset->Fields(0).Value();
        return remark.isNull() ? QString() : remark.toText();
    } catch (const AppError&) {
        // No condition could be formed (a numeric level without a number):
        // the caller keeps its text, as when no row is found.
        return std::nullopt;
    }
}

BendChoices BendChoicesFor(double thickness) {
    BendChoices choices;
    if (!modApp::BendTable) {
        return choices;
    }
    for (const auto& record : modApp::BendTable->NewEnum()) {
        // The comparison is exact: a record of 1.5 is offered for 1.5 and not for 1.5001.
        if (record->Blechstärke != thickness) {
            continue;
        }
        choices.Entries.append({record->Bezeichnung, record->ID});
        if (record->ID == modApp::CurrentBendId) {
            choices.Selected = static_cast<int>(choices.Entries.size()) - 1;
        }
    }
    // The part's own record takes precedence; defaults are looked at only when it is not among the
    // entries.
    if (choices.Selected >= 0) {
        return choices;
    }
    for (int i = 0; i < choices.Entries.size(); ++i) {
        try {
            // The ID is passed as text so that Item looks it up as a key. As a number, 7 would
            // mean the seventh record.
            const auto record =
                modApp::BendTable->Item(Variant(QString::number(choices.Entries.at(i).ID)));
            if (record && record->IsDef) {
                choices.Selected = i;
                return choices;
            }
        } catch (const AppError&) {
            // An entry whose record is not filed under its ID is no default.
        }
    }
    return choices;
}

} // namespace ChoiceQueries
