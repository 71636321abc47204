/*
 * Holds the catalogue's column layout: names built from a prefix and a number, and for each table
 * the fixed columns and the numbered column families with their value kinds and units. The lists
 * are built once, on the first call, and handed out by reference, so callers may keep the
 * reference but cannot change the content. A numbered family names the column that holds its count
 * instead of a fixed number of columns.
 */
#include "catalogue/CatalogueLayout.h"

namespace CatalogueLayout {
namespace {

// The number is appended without padding or a range check: "Dim" and 3 give "Dim3", and 0 would
// give "Dim0".
QString Numbered(const char* prefix, int n) {
    return QLatin1String(prefix) + QString::number(n);
}

} // namespace

QString Types::DimName(int n) {
    return Numbered("Dim", n);
}

QString Types::LevelCaption(int n) {
    return Numbered("AW", n);
}

// Upper case here, unlike DimName: number 2 is "Dim2" in the types table and "DIM2" in the items
// table.
QString Items::DimValue(int n) {
    return Numbered("DIM", n);
}

QString Items::TextLevel(int n) {
    return Numbered("T", n);
}

QString Items::NumberLevel(int n) {
    return Numbered("Z", n);
}

// Looks at the first letter alone and minds its case: "Z2" is numeric, "z2" and "T1" are not.
// AdditionalDB::LevelCondition relies on this to choose between a number range and a quoted text.
bool Items::IsNumberLevel(const QString& column) {
    return column.startsWith(QLatin1Char('Z'));
}

const QStringList& Properties::TypeFlags() {
    static const QStringList flags{QStringLiteral("Text"), QStringLiteral("Zahl"),
                                   QStringLiteral("Boolean"), QStringLiteral("Datum")};
    return flags;
}

// Kinds 1 and 2 are the values modApp passes as KindText and KindInteger, so the numbering must
// stay in step with that enum. An unknown kind gives an empty name, which callers have to check
// before building SQL from it.
QString Settings::ValueColumn(int kind) {
    switch (kind) {
    case 0:
        return YesNoValue;
    case 1:
        return TextValue;
    case 2:
        return IntegerValue;
    case 3:
        return NumberValue;
    default:
        return QString();
    }
}

const std::vector<FixedColumn>& FixedColumns(Table table) {
    using enum ValueKind;
    static const std::vector<FixedColumn> types{{Types::Key, Text},
                                                {Types::DimCount, Number},
                                                {Types::LevelCount, Number},
                                                {Types::Default, Number},
                                                {Types::Sort, Text}};
    static const std::vector<FixedColumn> items{{Items::Id, Number},
                                                {Items::Key, Text},
                                                {Items::Status, Text},
                                                {Items::Density, Number, Units::Density},
                                                {Items::Remark, Text}};
    // Built in a lambda because the flag columns are taken from TypeFlags: a flag added there
    // appears here as a yes/no column without a second edit. With four flags the list has eight
    // columns.
    static const std::vector<FixedColumn> properties = [] {
        std::vector<FixedColumn> columns{{Properties::ForProgram, YesNo},
                                         {Properties::Name, Text},
                                         {Properties::SetName, Text},
                                         {Properties::PropKey, Text}};
        for (const QString& flag : Properties::TypeFlags()) {
            columns.push_back({flag, YesNo});
        }
        return columns;
    }();
    static const std::vector<FixedColumn> bends{{Bends::Id, Number},
                                                {Bends::Designation, Text},
                                                {Bends::Thickness, Number, Units::Millimetres},
                                                {Bends::Radius, Number, Units::Millimetres},
                                                {Bends::NeutralFactor, Number},
                                                {Bends::Default, YesNo}};
    static const std::vector<FixedColumn> settings{
        {Settings::Program, Text},        {Settings::Name, Text},
        {Settings::TextValue, Text},      {Settings::YesNoValue, YesNo},
        {Settings::IntegerValue, Number}, {Settings::NumberValue, Number}};
    switch (table) {
    case Table::Types:
        return types;
    case Table::Items:
        return items;
    case Table::Properties:
        return properties;
    case Table::Bends:
        return bends;
    case Table::Settings:
        // Leaves the switch for the return below, so a value outside the enumeration also gets a
        // valid reference.
        break;
    }
    return settings;
}

// Each row gives prefix, value kind, unit and the types column holding the count. The items
// families name types columns too, so their count has to be read from the types table. The
// prefixes repeat those in the name functions above, and both places must change together.
const std::vector<NumberedColumn>& NumberedColumns(Table table) {
    using enum ValueKind;
    static const std::vector<NumberedColumn> types{
        {QStringLiteral("Dim"), Text, Units::None, Types::DimCount},
        {QStringLiteral("AW"), Text, Units::None, Types::LevelCount}};
    static const std::vector<NumberedColumn> items{
        {QStringLiteral("T"), Text, Units::AsShown, Types::LevelCount},
        {QStringLiteral("Z"), Number, Units::AsShown, Types::LevelCount},
        {QStringLiteral("DIM"), Number, Units::Dimension, Types::DimCount}};
    static const std::vector<NumberedColumn> none;
    switch (table) {
    case Table::Types:
        return types;
    case Table::Items:
        return items;
    // Tables without numbered columns get an empty list, so callers can loop over the result
    // without a special case.
    default:
        return none;
    }
}

QString DocumentName(Table table) {
    switch (table) {
    case Table::Types:
        return Types::Table;
    case Table::Items:
        return Items::Table;
    case Table::Properties:
        return Properties::Table;
    case Table::Bends:
        return Bends::Table;
    case Table::Settings:
        break;
    }
    // The settings table has no fixed name, as ReadDbSettings takes it from the key Info. This
    // text is therefore a description for a reader and cannot serve as a table name in a query.
    return QStringLiteral("settings table (`Info`)");
}

} // namespace CatalogueLayout
