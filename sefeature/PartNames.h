// PartNames: the names in a part that "do" writes to and the preview and the
// drift check read back: the stock item's attribute set, the sheet's table of
// the chosen record, the density variable. One place, so that what is
// planned and what is written cannot name different things.
#pragma once

#include <QString>

namespace partnames {

/// The attribute set of the stock feature and its attribute holding the
/// record's ID.
inline const QString StockSet = QStringLiteral("Stelvarn");
inline const QString DefaultAttribute = QStringLiteral("Default");
/// The sheet-metal document's property table of the chosen record and
/// bend record, and its two properties.
inline const QString SheetTable = QStringLiteral("Blechwerte");
inline const QString SheetItemProperty = QStringLiteral("ID");
inline const QString SheetBendProperty = QStringLiteral("BlechID");
/// The variable the CAD application keeps the density in.
inline const QString DensityVariable = QStringLiteral("PhysicalProperties_Density");

} // namespace partnames
