#include "catalogue/engine/ValueOrder.h"

#include "catalogue/engine/JetText.h"

#include <algorithm>
#include <numeric>

namespace engine {

namespace {

/// Null first, then numbers, then text, then anything else.
int rankOf(const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return 0;
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double:
    case Variant::Type::Date:
        return 1;
    case Variant::Type::String:
        return 2;
    default:
        return 3;
    }
}

/// The order of CompareSortKeys on the values themselves, without making
/// their keys: for comparing once.
int compareValues(const Variant& a, const Variant& b) {
    const int rank = rankOf(a);
    const int other = rankOf(b);
    if (rank != other) {
        return rank < other ? -1 : 1;
    }
    if (rank == 1) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x != y ? (x < y ? -1 : 1) : 0;
    }
    if (rank == 2) {
        return JetText::Compare(a.toText(), b.toText());
    }
    return 0;
}

} // namespace

SortKey MakeSortKey(const Variant& v) {
    SortKey key;
    key.rank = rankOf(v);
    if (key.rank == 1) {
        key.number = v.toDouble();
    } else if (key.rank == 2) {
        key.text = v.toText().toUtf8();
    }
    return key;
}

int CompareSortKeys(const SortKey& a, const SortKey& b) {
    if (a.rank != b.rank) {
        return a.rank < b.rank ? -1 : 1;
    }
    if (a.rank == 1 && a.number != b.number) {
        return a.number < b.number ? -1 : 1;
    }
    if (a.rank == 2) {
        return JetText::Compare(
            std::string_view(a.text.constData(), static_cast<size_t>(a.text.size())),
            std::string_view(b.text.constData(), static_cast<size_t>(b.text.size())));
    }
    return 0;
}

void SortRows(std::vector<std::vector<Variant>>& rows, const std::vector<SortColumn>& columns) {
    if (columns.empty() || rows.size() < 2) {
        return;
    }
    // Rows read along an index often come in order already (the distinct
    // values of a choice level do): that is checked on the values
    // themselves, and then nothing is made and nothing moves.
    const auto rowBefore = [&](size_t a, size_t b) {
        for (const SortColumn& column : columns) {
            const auto field = static_cast<size_t>(column.field);
            const int c = compareValues(rows[a][field], rows[b][field]);
            if (c != 0) {
                return column.descending ? c > 0 : c < 0;
            }
        }
        return false;
    };
    bool ordered = true;
    for (size_t r = 1; r < rows.size() && ordered; ++r) {
        ordered = !rowBefore(r, r - 1);
    }
    if (ordered) {
        return;
    }
    // One key a row and column, row after row, in one block.
    const size_t width = columns.size();
    std::vector<SortKey> keys;
    keys.reserve(rows.size() * width);
    for (const std::vector<Variant>& row : rows) {
        for (const SortColumn& column : columns) {
            keys.push_back(MakeSortKey(row[static_cast<size_t>(column.field)]));
        }
    }
    const auto before = [&](size_t a, size_t b) {
        for (size_t p = 0; p < width; ++p) {
            const int c = CompareSortKeys(keys[a * width + p], keys[b * width + p]);
            if (c != 0) {
                return columns[p].descending ? c > 0 : c < 0;
            }
        }
        return false;
    };
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<std::vector<Variant>> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

} // namespace engine
