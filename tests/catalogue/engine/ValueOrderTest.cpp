// The order of sorted rows: the recordset's Sort and the rows of SELECT
// DISTINCT, which come in order most of the time and then stay as they are.
#include "catalogue/engine/ValueOrder.h"

#include <gtest/gtest.h>

namespace {

using engine::SortColumn;
using Rows = std::vector<std::vector<Variant>>;

/// The rows as "a/b" texts, one a row, joined by "|".
QString shown(const Rows& rows) {
    QStringList out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const Variant& v : row) {
            cells << (v.isNull() ? QStringLiteral("Null") : v.toText());
        }
        out << cells.join(QLatin1Char('/'));
    }
    return out.join(QLatin1Char('|'));
}

struct SortCase {
    const char* name;
    Rows rows;
    std::vector<SortColumn> columns;
    const char* sorted;
};

class SortRowsCases : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortRowsCases, OrdersStablyByTheColumns) {
    const SortCase& c = GetParam();
    Rows rows = c.rows;
    engine::SortRows(rows, c.columns);
    EXPECT_EQ(shown(rows), QString::fromUtf8(c.sorted));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortRowsCases,
    ::testing::Values(
        // Null before numbers before text, whatever the order they come in.
        SortCase{"Kinds",
                 {{Variant("b")}, {Variant(2.0)}, {Variant::Null()}, {Variant(int32_t{1})}},
                 {{0, false}},
                 "Null|1|2|b"},
        // In order but for the last pair: the whole order is checked.
        SortCase{"LastPairOutOfOrder",
                 {{Variant("DIN EN 10210")},
                  {Variant("DIN EN 10211")},
                  {Variant("DIN EN 10213")},
                  {Variant("DIN EN 10212")}},
                 {{0, false}},
                 "DIN EN 10210|DIN EN 10211|DIN EN 10212|DIN EN 10213"},
        // Letter case does not order; equal texts keep their order.
        SortCase{"CaseKeepsOrder",
                 {{Variant("b"), Variant(int32_t{1})},
                  {Variant("B"), Variant(int32_t{2})},
                  {Variant("a"), Variant(int32_t{3})}},
                 {{0, false}},
                 "a/3|b/1|B/2"},
        // Umlauts beside their base letters.
        SortCase{"Umlauts",
                 {{Variant("geschliffen")}, {Variant("geölt")}, {Variant("Geolt")}},
                 {{0, false}},
                 "Geolt|geölt|geschliffen"},
        // The second column decides on ties of the first, descending.
        SortCase{"TieThenDescending",
                 {{Variant(1.0), Variant(1.0)},
                  {Variant(1.0), Variant(2.0)},
                  {Variant(0.0), Variant(9.0)}},
                 {{0, false}, {1, true}},
                 "0/9|1/2|1/1"}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

} // namespace
