// The order in which the engine sorts values, for the recordset's Sort and
// for the rows of SELECT DISTINCT (which Jet delivers sorted): Null first,
// then numbers (Yes/No, dates and every numeric kind by their value), then
// text by Jet's text order (JetText::Compare), then anything else.
#pragma once

#include "app/Variant.h"

#include <QByteArray>

#include <vector>

namespace engine {

/// A value prepared for repeated comparison.
struct SortKey {
    int rank = 0;
    double number = 0;
    QByteArray text;
};

SortKey MakeSortKey(const Variant& value);

/// <0, 0 or >0.
int CompareSortKeys(const SortKey& a, const SortKey& b);

/// One sort column: its position in the row and its direction.
struct SortColumn {
    int field = 0;
    bool descending = false;
};

/// Orders `rows` stably by the given columns.
void SortRows(std::vector<std::vector<Variant>>& rows, const std::vector<SortColumn>& columns);

} // namespace engine
