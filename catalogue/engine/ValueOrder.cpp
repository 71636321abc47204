#include "catalogue/engine/ValueOrder.h"

#include "catalogue/engine/JetText.h"

#include <algorithm>
#include <numeric>

namespace engine {

SortKey MakeSortKey(const Variant& v) {
    SortKey key;
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        key.rank = 0;
        break;
    case Variant::Type::Boolean:
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double:
    case Variant::Type::Date:
        key.rank = 1;
        key.number = v.toDouble();
        break;
    case Variant::Type::String:
        key.rank = 2;
        key.text = v.toText().toUtf8();
        break;
    default:
        key.rank = 3;
        break;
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
    // Rows read along an index often come in order already (the distinct
    // values of a choice level do): then nothing moves.
    bool ordered = true;
    for (size_t r = 1; r < rows.size() && ordered; ++r) {
        ordered = !before(r, r - 1);
    }
    if (ordered) {
        return;
    }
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
