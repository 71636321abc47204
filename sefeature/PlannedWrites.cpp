// PlannedWrites: reading each value a write of "do" replaces, and the
// entries' comparison and texts.
#include "sefeature/PlannedWrites.h"

#include "sefeature/PartNames.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/SEBlechItemcls.h"
#include "catalogue/SEPropColcls.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/SEPropTablecls.h"
#include "seservices/SEPropcls.h"
#include "seservices/automation/DispIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using automation::AsObject;
using automation::Call;
using automation::CallRef;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;

namespace PlannedWrites {
namespace {

// PlanBendValues looks these three up by exact name through Variables::Item, whereas a part's
// variables are found with a query in firstQueried.
const QString kThicknessVariable = QStringLiteral("MaterialThickness_");
const QString kRadiusVariable = QStringLiteral("BendRadius_");
const QString kFactorVariable = QStringLiteral("NeutralFactor_");
const QString kUnknown = QStringLiteral("?");

/// Bend values closer than this are not written (and count as unchanged).
constexpr double kBendTolerance = 1e-6;
/// Other numbers count as equal within this share of their size.
constexpr double kRelativeTolerance = 1e-9;

// Automation index as a 16-bit integer. The collections read here count from 1, so position(1) is
// the first item.
Variant position(int index) {
    return Variant(static_cast<int16_t>(index));
}

// Takes the first match and ignores further ones. It catches nothing itself, so callers run it
// inside tryRead.
ObjectPtr firstQueried(const ObjectPtr& variables, const QString& pattern) {
    const ObjectPtr list = AsObject(Call(variables, seid::Variables::Query, {Variant(pattern)}));
    return GetObject(list, seid::VariableList::Item, {position(1)});
}

/// `read()`, or unknown when it fails.
template <class F> std::optional<Variant> tryRead(F&& read) {
    // Only AppError turns into "unknown"; other exceptions pass through. An optional that holds an
    // Empty Variant is something else: the read succeeded and there was no value.
    try {
        return read();
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The scale never drops below 1, so for small numbers the relative share acts as a fixed 1e-9:
// 0.05 and 0.0500000005 are equal. For a density of 7850 the allowance grows to about 7.85e-6. The
// larger of this and `absolute` decides, so passing 0.0 leaves the relative share alone.
bool nearlyEqual(double a, double b, double absolute) {
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= std::max(absolute, kRelativeTolerance * scale);
}

/// A number when the value reads as one, else empty.
std::optional<double> asNumber(const Variant& value) {
    // Tested before the conversion, so that a missing value cannot pass for a number such as 0.
    if (value.isEmpty() || value.isNull()) {
        return std::nullopt;
    }
    try {
        return value.toDouble();
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// Compares in three stages: presence, number, text. Empty and Null both mean "no value" and equal
// each other, but neither equals a present value, not even 0 or an empty text.
bool sameValue(const Variant& a, const Variant& b, double absolute) {
    const bool aNone = a.isEmpty() || a.isNull();
    const bool bNone = b.isEmpty() || b.isNull();
    if (aNone || bNone) {
        return aNone == bNone;
    }
    const auto x = asNumber(a);
    const auto y = asNumber(b);
    if (x && y) {
        return nearlyEqual(*x, *y, absolute);
    }
    // Reached when at least one side is no number. The text comparison is exact, and a value that
    // has no text counts as different, so its entry shows up as a change.
    try {
        return a.toText() == b.toText();
    } catch (const AppError&) {
        return false;
    }
}

// No value gives an empty text, while a value that cannot be converted gives "?", so the user can
// tell the two apart.
QString valueText(const Variant& value, Unit unit) {
    if (value.isEmpty() || value.isNull()) {
        return QString();
    }
    try {
        if (unit == Unit::None) {
            return value.toText();
        }
        // Metres become millimetres and radians become degrees: 0.002 reads as 2 mm, and half of
        // pi as 90 °.
        const double factor = unit == Unit::Millimetre ? 1000.0 : 180.0 / std::numbers::pi;
        // Rounded to a millionth, so 0.0483 m reads "48,3" and not "48,300000000000004".
        const double shown = std::round(value.toDouble() * factor * 1e6) / 1e6;
        return UserLocale::FormatDouble(shown) +
               (unit == Unit::Millimetre ? QStringLiteral(" mm") : QStringLiteral(" °"));
    } catch (const AppError&) {
        return kUnknown;
    }
}

// The entry starts out in millimetres and turns to degrees only when the variable itself reports
// angle units. The new value is stored as given, in the part's own metres or radians.
Entry variableEntry(Kind kind, const ObjectPtr& variables, const QString& name,
                    const Variant& newValue) {
    Entry entry;
    entry.kind = kind;
    entry.name = name;
    entry.newValue = newValue;
    entry.written = newValue;
    entry.unit = Unit::Millimetre;
    ObjectPtr variable;
    // The variable is assigned to the outer pointer before its value is read. If only the value
    // read fails, the units can still be asked for below.
    entry.oldValue = tryRead([&]() {
        variable = firstQueried(variables, name);
        return Get(variable, seid::Variable::ValueByName);
    });
    if (variable) {
        // A dimension answers no units code: it is a distance.
        const auto units = tryRead([&]() { return Get(variable, seid::Variable::UnitsType); });
        if (units && units->toLong() == secode::UnitsAngle) {
            entry.unit = Unit::Degree;
        }
    }
    return entry;
}

// Callers fetch the collection outside tryRead, so an AppError escaping from here would end the
// whole plan instead of leaving single values unknown.
ObjectPtr documentVariables(const Target& target) {
    try {
        return GetObject(target.document, seid::Document::Variables);
    } catch (const AppError&) {
        return nullptr;
    }
}

/// The density the target holds now: the physical properties of its first
/// model, or its density variable(s).
Variant readDensity(const Target& target) {
    // Tries three sources in turn: the first model's physical properties, the density variable by
    // name, then a scan of the variables. Errors are left to PlanDensity, whose tryRead turns them
    // into an unknown old value.
    const ObjectPtr models = GetObject(target.document, seid::Document::Models);
    if (Get(models, seid::Collection::Count).toLong() > 0) {
        const ObjectPtr model = GetObject(models, seid::Collection::Item, {position(1)});
        // Status, density, accuracy, three results, six arrays, one more result.
        std::vector<Variant> slots{Variant(int32_t(0)), Variant(0.0), Variant(0.0),
                                   Variant(0.0),        Variant(0.0), Variant(0.0)};
        for (int i = 0; i < 6; ++i) {
            slots.emplace_back(std::vector<Variant>{});
        }
        slots.emplace_back(0.0);
        // The thirteen slots are passed by reference and matched by position, so their order and
        // types must stay as built above. The call fills them, and the density comes back in slot
        // 1.
        CallRef(model, seid::Model::GetPhysicalProperties, slots);
        return Variant(slots.at(1).toDouble());
    }
    const ObjectPtr variables = GetObject(target.document, seid::Document::Variables);
    const ObjectPtr list =
        AsObject(Call(variables, seid::Variables::Query, {Variant(partnames::DensityVariable)}));
    // The named variable is used only when the query gives exactly one match. With none or
    // several, the scan below decides by type and units instead.
    if (Get(list, seid::VariableList::Count).toLong() == 1) {
        return Get(GetObject(list, seid::VariableList::Item, {position(1)}),
                   seid::Variable::ValueByName);
    }
    const Variant items = Get(variables, seid::NewEnum);
    for (const Variant& item : items.array()) {
        const ObjectPtr variable = AsObject(item);
        // The type is tested first, so units are read only from object variables. The first one
        // with density units wins.
        if (Get(variable, seid::Variable::Type).toLong() == secode::ObjectVariable &&
            Get(variable, seid::Variable::UnitsType).toLong() == secode::UnitsDensity) {
            return Get(variable, seid::Variable::ValueByName);
        }
    }
    // Nothing holds a density: the write finds nothing to set either.
    return Variant();
}

} // namespace

// --- Entries ------------------------------------------------------------------------

bool Entry::changed() const {
    // An unreadable old value counts as a change, because nothing shows that the write would leave
    // it as it is.
    if (!oldValue) {
        return true;
    }
    // Removing a property that is already absent changes nothing; removing one that holds a value
    // does.
    if (kind == Kind::Property && remove) {
        return !(oldValue->isEmpty() || oldValue->isNull());
    }
    // Bend values get the wider absolute tolerance: a thickness of 0.0020005 m against 0.002 m
    // differs by 5e-7 and counts as unchanged. The other kinds pass 0.0 and rely on the relative
    // tolerance.
    return !sameValue(*oldValue, newValue, kind == Kind::BendValue ? kBendTolerance : 0.0);
}

// "?" stands for a failed read, an empty text for a value that is known to be missing.
QString Entry::OldText() const {
    return oldValue ? valueText(*oldValue, unit) : kUnknown;
}

// `remove` is tested first because a removed property's newValue is Empty and would otherwise show
// as a blank.
QString Entry::NewText() const {
    return remove ? QStringLiteral("(entfernt)") : valueText(newValue, unit);
}

QString Entry::KindText() const {
    switch (kind) {
    case Kind::Dimension:
        return QStringLiteral("Maß");
    case Kind::Length:
        return QStringLiteral("Länge");
    case Kind::Record:
        return QStringLiteral("Datensatz");
    case Kind::Density:
        return QStringLiteral("Dichte");
    case Kind::BendValue:
        return QStringLiteral("Biegewert");
    case Kind::SheetTable:
        return QStringLiteral("Blechwerte");
    case Kind::Property:
        return QStringLiteral("Eigenschaft");
    }
    return QString();
}

// Returns copies, so changing them does not alter the plan.
std::vector<Entry> Plan::Of(Kind kind) const {
    std::vector<Entry> result;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(result),
                 [kind](const Entry& e) { return e.kind == kind; });
    return result;
}

// The pointer refers into `entries` and becomes invalid when that vector reallocates or the plan
// is destroyed. A bend entry is filed under the variable name its formula gave, so a search for
// the sheet variable's own name can miss it.
const Entry* Plan::Find(Kind kind, const QString& name) const {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.kind == kind && e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

// Entries with an unknown old value are included, since changed() is true for them.
int Plan::ChangedCount() const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.changed(); }));
}

// --- Requests -------------------------------------------------------------------------

std::optional<BendChoice> BendFrom(const SEBlechItemcls* record, const QString& thicknessText,
                                   bool wholeRecord) {
    BendChoice choice;
    choice.wholeRecord = wholeRecord;
    // A whole record supplies every field and the text is ignored. Lengths are converted from
    // millimetres to metres, so a Blechstärke of 2 becomes 0.002; the neutral factor is taken
    // unscaled.
    if (wholeRecord) {
        if (!record) {
            return std::nullopt;
        }
        choice.thickness = record->Blechstärke / 1000.0;
        choice.radius = record->Biegeradius / 1000.0;
        choice.factor = record->NeutralFaktor;
        choice.bendId = record->ID;
        return choice;
    }
    // Here the record is ignored and may be null. Radius, factor and bendId keep their 0, and
    // readers must check wholeRecord before using them.
    double millimetres = 0;
    if (!UserLocale::ParseDouble(thicknessText, millimetres)) {
        return std::nullopt;
    }
    choice.thickness = millimetres / 1000.0;
    return choice;
}

// Null definitions give an empty list, which plans no property at all, neither written nor
// removed.
std::vector<PropertyValue> PropertiesOf(const SEPropColcls* definitions) {
    std::vector<PropertyValue> result;
    if (!definitions) {
        return result;
    }
    for (const auto& d : definitions->NewEnum()) {
        result.push_back({d->SetName, d->PropName, d->SEPropType, d->HasVal, d->PropVal});
    }
    return result;
}

std::vector<PropertyValue> PropertiesOf(const SEPropColcls* definitions,
                                        const modApp::ChosenItem& item) {
    // Starts from the definitions for set, name and type, then replaces the values they hold with
    // those of `item`. Values are matched by position, so item.PropertyValues must follow the
    // order of the definitions.
    std::vector<PropertyValue> result = PropertiesOf(definitions);
    for (std::size_t i = 0; i < result.size(); ++i) {
        // A definition beyond the end of the item's values gets an Empty one. It then has hasValue
        // false, which PlanProperties turns into a removal.
        const Variant value = i < item.PropertyValues.size() ? item.PropertyValues[i] : Variant();
        result[i].hasValue = !value.isNull() && !value.isEmpty();
        result[i].value = result[i].hasValue ? value : Variant();
    }
    return result;
}

Request RequestFor(const modApp::ChosenItem& item, const SEPropColcls* definitions, bool sheetMetal,
                   std::optional<double> length, std::optional<BendChoice> bend) {
    Request request;
    request.sheetMetal = sheetMetal;
    request.itemId = item.Id;
    // A sheet has no dimension variables to write, so its list stays empty.
    if (!sheetMetal) {
        for (std::size_t i = 0; i < item.Dimensions.size(); ++i) {
            // The names count from 1 and the values from 0: Dimensions[0] belongs to
            // DimensionNames(1). The names come from the shared state, so the current stock type
            // there must be the one `item` belongs to.
            request.dimensions.emplace_back(modApp::DimensionNames(static_cast<int>(i) + 1),
                                            item.Dimensions[i]);
        }
    }
    request.lengthName = modApp::LengthVariableName;
    request.length = length;
    request.density = item.Density;
    request.properties = PropertiesOf(definitions, item);
    request.bend = bend;
    return request;
}

Request LoadedRequest(const SEPropColcls* definitions, std::optional<BendChoice> bend) {
    Request request;
    request.sheetMetal = modApp::IsSheetMetalMode;
    request.itemId = modApp::ChosenItemId;
    // In sheet-metal mode the condition fails before the first pass, so no dimensions are
    // collected. DimensionNames and DimensionValues share the same index from 1.
    for (int i = 1; !request.sheetMetal && i <= modApp::DimensionCount; ++i) {
        request.dimensions.emplace_back(modApp::DimensionNames(i),
                                        modApp::DimensionValues(i).Chosen);
    }
    request.lengthName = modApp::LengthVariableName;
    request.length = modApp::CurrentLength;
    request.density = modApp::CurrentDensity;
    request.properties = PropertiesOf(definitions);
    request.bend = bend;
    return request;
}

// --- The steps ----------------------------------------------------------------------------

std::vector<Entry> PlanDimensions(const Target& target, const Request& request) {
    // The entries come out in the order of writing: dimensions, length, then the record ID. This
    // is the one step that reads target.stockFeature; the others need only the document.
    std::vector<Entry> entries;
    const ObjectPtr variables = documentVariables(target);
    for (const auto& [name, value] : request.dimensions) {
        entries.push_back(variableEntry(Kind::Dimension, variables, name, Variant(value)));
    }
    Entry length = variableEntry(Kind::Length, variables, request.lengthName,
                                 request.length ? Variant(*request.length) : Variant());
    // With an old length of 1.5 the new value is 1.5 too, and the entry counts as unchanged. If
    // the old length could not be read, the new value is Empty and the entry still counts as
    // changed.
    if (!request.length) {
        // The part keeps its own length: written back as it is.
        length.newValue = length.oldValue.value_or(Variant());
        length.written = length.newValue;
    }
    entries.push_back(length);

    Entry record;
    record.kind = Kind::Record;
    record.set = partnames::StockSet;
    record.name = partnames::DefaultAttribute;
    record.newValue = Variant(request.itemId);
    record.written = record.newValue;
    // The whole chain from feature to attribute value sits in one tryRead, so an AppError at any
    // link makes the stored ID unknown and the plan goes on.
    record.oldValue = tryRead([&]() {
        const ObjectPtr sets = GetObject(target.stockFeature, seid::Feature::AttributeSets);
        const ObjectPtr set =
            GetObject(sets, seid::AttributeSets::Item, {Variant(partnames::StockSet)});
        const ObjectPtr attribute =
            GetObject(set, seid::AttributeSet::Item, {Variant(partnames::DefaultAttribute)});
        return Get(attribute, seid::Attribute::Value);
    });
    entries.push_back(record);
    return entries;
}

// The name stays empty because the density may come from a model or from a variable. The unit is
// None, so the number is shown without conversion.
Entry PlanDensity(const Target& target, const Request& request) {
    Entry entry;
    entry.kind = Kind::Density;
    entry.newValue = Variant(request.density);
    entry.written = entry.newValue;
    entry.oldValue = tryRead([&]() { return readDensity(target); });
    return entry;
}

std::vector<Entry> PlanBendValues(const Target& target, const Request& request) {
    std::vector<Entry> entries;
    // Without a bend choice there is nothing to plan, and the document is not touched.
    if (!request.bend) {
        return entries;
    }
    const ObjectPtr variables = documentVariables(target);
    // Builds one entry from a sheet variable in two lookups. The captured `entries` receives it
    // even when the reads fail, so each requested bend value keeps its row.
    const auto entry = [&](const QString& sheetVariable, double value, Unit unit) {
        Entry e;
        e.kind = Kind::BendValue;
        e.name = sheetVariable;
        e.newValue = Variant(value);
        e.written = e.newValue;
        e.unit = unit;
        e.oldValue = tryRead([&]() {
            // The sheet-metal variable names, in its formula, the variable
            // that holds the value.
            const auto item = [&](const QString& name) {
                return GetObject(variables, seid::Variables::Item, {Variant(name)});
            };
            // The name is replaced before the value is read. With the formula "V12" the entry is
            // called V12 and its value comes from V12; if that second read fails, the name V12
            // remains. If the formula itself cannot be read, the sheet variable's name stays.
            e.name = Get(item(sheetVariable), seid::Variable::Formula).toText();
            return Get(item(e.name), seid::Variable::ValueByName);
        });
        entries.push_back(e);
    };
    entry(kThicknessVariable, request.bend->thickness, Unit::Millimetre);
    // A thickness alone gives one entry, a whole record three. Planning radius and factor without
    // a record would set them to the 0 that BendFrom leaves there.
    if (request.bend->wholeRecord) {
        entry(kRadiusVariable, request.bend->radius, Unit::Millimetre);
        entry(kFactorVariable, request.bend->factor, Unit::None);
    }
    return entries;
}

std::vector<Entry> PlanSheetTable(const Target& target, const Request& request) {
    std::vector<Entry> entries;
    if (!request.bend) {
        return entries;
    }
    // Both rows carry the text type code although their values are integers. sameValue tries a
    // numeric comparison before it falls back to text.
    const auto row = [&](const QString& name, const Variant& value) {
        Entry e;
        e.kind = Kind::SheetTable;
        e.set = partnames::SheetTable;
        e.name = name;
        e.written = value;
        e.newValue = value;
        e.typeCode = secode::TablePropertyText;
        // When ReadProp returns false the old value is a known Empty; only an AppError makes it
        // unknown.
        e.oldValue = tryRead([&]() {
            SEPropTablecls reader;
            return reader.ReadProp(target.document, partnames::SheetTable, name) ? reader.Value()
                                                                                 : Variant();
        });
        entries.push_back(e);
    };
    row(partnames::SheetItemProperty, Variant(request.itemId));
    // A thickness without a bend record is stored as BlechID 0, which replaces the ID of a bend
    // record chosen earlier.
    row(partnames::SheetBendProperty,
        request.bend->wholeRecord ? Variant(request.bend->bendId) : Variant(int16_t(0)));
    return entries;
}

std::vector<Entry> PlanProperties(const Target& target,
                                  const std::vector<PropertyValue>& properties) {
    std::vector<Entry> entries;
    SEPropcls reader;
    // Every definition gives an entry. One without a value becomes a removal, with both newValue
    // and written left Empty.
    for (const PropertyValue& p : properties) {
        Entry e;
        e.kind = Kind::Property;
        e.set = p.set;
        e.name = p.name;
        e.typeCode = p.typeCode;
        e.remove = !p.hasValue;
        e.written = p.hasValue ? p.value : Variant();
        if (p.hasValue) {
            try {
                // newValue is converted to the property's type so that it compares with what the
                // target will hold, while `written` keeps the raw value.
                e.newValue = SEPropcls::ConvertPropValue(p.value, p.typeCode);
            } catch (const AppError&) {
                // The write converts it again and reports its own failure.
                e.newValue = p.value;
            }
        }
        e.oldValue = tryRead([&]() { return reader.ReadProp(target.document, p.set, p.name); });
        entries.push_back(e);
    }
    return entries;
}

// Reads everything while building the plan, so the old values are those at the time of this call.
// Later changes to the target do not show in it.
Plan Compute(const Target& target, const Request& request) {
    Plan plan;
    plan.sheetMetal = request.sheetMetal;
    const auto append = [&plan](std::vector<Entry> more) {
        plan.entries.insert(plan.entries.end(), std::make_move_iterator(more.begin()),
                            std::make_move_iterator(more.end()));
    };
    // The two branches differ in order as well as content: a part gets its density before the
    // properties, a sheet gets it last. A sheet without a bend choice gives an empty plan, without
    // properties or density.
    if (!request.sheetMetal) {
        append(PlanDimensions(target, request));
        plan.entries.push_back(PlanDensity(target, request));
        append(PlanProperties(target, request.properties));
    } else if (request.bend) {
        append(PlanBendValues(target, request));
        append(PlanProperties(target, request.properties));
        append(PlanSheetTable(target, request));
        plan.entries.push_back(PlanDensity(target, request));
    }
    return plan;
}

} // namespace PlannedWrites
