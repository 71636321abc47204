// PreviewTable: the planned writes of "do" as a small HTML table for the
// "do" button's tooltip and the preview window: one row per value, old ->
// new, unchanged rows dimmed and changed ones in bold, "?" for a value that
// could not be read; the reason instead of the table when there is no plan.
#pragma once

#include "sefeature/SEFEBcls.h"

#include <QString>

namespace PreviewTable {

/// The table of `preview` as an HTML fragment (a table and a line under it,
/// or one line with the reason).
QString Html(const SEFEBcls::Preview& preview);

} // namespace PreviewTable
