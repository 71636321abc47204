// PlannedWrites: every value that "do" writes into a target, read before the
// write, old -> new. One request (the record's values, the length, the bend
// choice of a sheet) gives the entries in the order "do" writes them; "do"
// carries out the entries of its steps, the preview shows them, and the
// drift check compares a part with its stored record through them.
//
// Nothing here writes. A value that cannot be read becomes an entry whose
// old value is unknown; the plan goes on. Reads go through the late-bound
// automation layer and may run over the session bus. User-interface thread
// only.
#pragma once

#include "app/Variant.h"
#include "seservices/automation/Automation.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class SEPropColcls;
class SEBlechItemcls;
namespace modApp {
struct ChosenItem;
}

namespace PlannedWrites {

/// What an entry writes.
enum class Kind {
    Dimension,  ///< a dimension variable of a part
    Length,     ///< the length variable of a part
    Record,     ///< the record ID stored in the stock feature ("Default")
    Density,    ///< the density handed to the physical properties
    BendValue,  ///< thickness, bend radius or neutral factor of a sheet
    SheetTable, ///< a row of the property table "Blechwerte"
    Property    ///< a document property written or removed
};

/// How a value reads for the user.
enum class Unit {
    None,       ///< as it is
    Millimetre, ///< metres in the part, shown in mm
    Degree      ///< radians in the part, shown in degrees
};

struct Entry {
    Kind kind = Kind::Dimension;
    /// The property set, the table "Blechwerte", the attribute set of the
    /// record; empty for variables.
    QString set;
    /// The variable, property or table entry; empty when its name itself
    /// could not be read.
    QString name;
    /// The value in the target now; empty when it could not be read. A
    /// property or table row that does not exist reads as Empty.
    std::optional<Variant> oldValue;
    /// The value the target holds after the write (a property removed: Empty).
    Variant newValue;
    /// The value handed to the write (a property's value before its type's
    /// conversion; otherwise newValue).
    Variant written;
    /// A property removed instead of written.
    bool remove = false;
    /// Type code of the write: a property's (0 text, 1 number, 3 date, other
    /// yes/no) or a table row's (1 double, 2 text, 3 integer).
    int32_t typeCode = 0;
    Unit unit = Unit::None;

    bool known() const { return oldValue.has_value(); }
    /// True when the write changes the value, and when the old value is unknown.
    bool changed() const;
    /// The old and new values as the user reads them; "?" for unknown.
    QString OldText() const;
    QString NewText() const;
    /// "Maß", "Länge", "Dichte", ... for the table's first column.
    QString KindText() const;
};

/// The bend choice of a sheet: a whole bend record, or only a thickness.
struct BendChoice {
    bool wholeRecord = false;
    double thickness = 0; ///< metres
    double radius = 0;    ///< metres, with wholeRecord
    double factor = 0;    ///< with wholeRecord
    int32_t bendId = 0;   ///< BlechID, with wholeRecord
};

/// The bend choice that a bend record (`wholeRecord`) or a thickness text
/// (millimetres, the user's locale) gives; empty without a record or when the
/// text is no number.
std::optional<BendChoice> BendFrom(const SEBlechItemcls* record, const QString& thicknessText,
                                   bool wholeRecord);

/// One property definition with the record's value.
struct PropertyValue {
    QString set;
    QString name;
    int32_t typeCode = 0;
    bool hasValue = false;
    Variant value;
};

/// What a write takes into its target.
struct Request {
    bool sheetMetal = false;
    int32_t itemId = 0;
    /// Name and value (metres, radians) of each dimension variable of a part.
    std::vector<std::pair<QString, double>> dimensions;
    QString lengthName;
    /// Metres; empty keeps the part's own length.
    std::optional<double> length;
    double density = 0;
    std::vector<PropertyValue> properties;
    /// The sheet's bend choice; empty when there is none to write.
    std::optional<BendChoice> bend;
};

/// The document and the stock feature written into.
struct Target {
    automation::ObjectPtr document;
    automation::ObjectPtr stockFeature;
};

struct Plan {
    bool sheetMetal = false;
    std::vector<Entry> entries;

    /// The entries of one kind, in order.
    std::vector<Entry> Of(Kind kind) const;
    /// The first entry of `kind` named `name`, or null.
    const Entry* Find(Kind kind, const QString& name) const;
    /// Number of entries that change.
    int ChangedCount() const;
};

/// The properties of `definitions` with the values they hold now (HasVal,
/// PropVal); none without definitions.
std::vector<PropertyValue> PropertiesOf(const SEPropColcls* definitions);
/// The properties of `definitions` with the values of `item`.
std::vector<PropertyValue> PropertiesOf(const SEPropColcls* definitions,
                                        const modApp::ChosenItem& item);
/// A request from the record `item` for the current stock type (the
/// dimension names and length variable of the shared state).
Request RequestFor(const modApp::ChosenItem& item, const SEPropColcls* definitions, bool sheetMetal,
                   std::optional<double> length, std::optional<BendChoice> bend);
/// A request from the record loaded into the shared state by LoadChosenItem
/// (DimensionValues' chosen values, CurrentLength, CurrentDensity,
/// ChosenItemId) and the values `definitions` hold.
Request LoadedRequest(const SEPropColcls* definitions, std::optional<BendChoice> bend);

// --- The steps of "do", each in the order it writes -------------------------------

/// A part's dimension variables, the length, the record ID.
std::vector<Entry> PlanDimensions(const Target& target, const Request& request);
/// The density.
Entry PlanDensity(const Target& target, const Request& request);
/// A sheet's bend values (all three, or the thickness alone).
std::vector<Entry> PlanBendValues(const Target& target, const Request& request);
/// A sheet's rows "ID" and "BlechID" of "Blechwerte".
std::vector<Entry> PlanSheetTable(const Target& target, const Request& request);
/// Every property written or removed.
std::vector<Entry> PlanProperties(const Target& target,
                                  const std::vector<PropertyValue>& properties);

/// Every entry of `request`, in the order "do" writes them: for a part the
/// dimensions, length, record, density, properties; for a sheet the bend
/// values, properties, the table rows (when there is a bend choice), density.
Plan Compute(const Target& target, const Request& request);

} // namespace PlannedWrites
