// The layout of the catalogue in one place: the tables, the columns the
// program reads, the numbered column families (Dim1..., AW1..., T1.../Z1...,
// DIM1...), the settings table's value columns and the release states. The
// loaders (modAppCatalogue), the window's level queries and the catalogue
// check of stelvarn-katalog all take their names from here, so what the
// check demands is what the program reads.
//
// Names are matched without regard to letter case by the engine; the
// spellings here are the ones the program's SQL texts use.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace CatalogueLayout {

/// The most choice levels a stock type may have (AWCount 1 to 5).
constexpr int MaxChoiceLevels = 5;

/// Table STELVARN_EINSTELLUNGEN: one row per stock type.
namespace Types {
inline const QString Table = QStringLiteral("STELVARN_EINSTELLUNGEN");
inline const QString Key = QStringLiteral("SCHLÜSSEL");
inline const QString DimCount = QStringLiteral("DimCount");
inline const QString LevelCount = QStringLiteral("AWCount");
inline const QString Default = QStringLiteral("Default");
inline const QString Sort = QStringLiteral("SORT");
/// "Dim" + n: the name of dimension n (its marker and variable name).
QString DimName(int n);
/// "AW" + n: the caption of choice level n.
QString LevelCaption(int n);
} // namespace Types

/// Table STELVARN: the catalogue records of every stock type.
namespace Items {
inline const QString Table = QStringLiteral("STELVARN");
inline const QString Id = QStringLiteral("ID");
inline const QString Key = QStringLiteral("SCHLÜSSEL");
inline const QString Status = QStringLiteral("STATUS");
inline const QString Density = QStringLiteral("Dichte");
inline const QString Remark = QStringLiteral("BEMERKUNG");
/// STATUS of a released record, always offered.
inline const QString Released = QStringLiteral("L");
/// STATUS of a record offered only while "Alle einblenden" is ticked.
inline const QString OfferedOnRequest = QStringLiteral("A");
/// "DIM" + n: the value of dimension n.
QString DimValue(int n);
/// "T" + n: the text column of choice level n.
QString TextLevel(int n);
/// "Z" + n: the numeric column of choice level n.
QString NumberLevel(int n);
/// True for a numeric level's column: it begins with a capital "Z".
bool IsNumberLevel(const QString& column);
} // namespace Items

/// Table SOLIDEDGE_EIGENSCHAFTEN: the document properties to write.
namespace Properties {
inline const QString Table = QStringLiteral("SOLIDEDGE_EIGENSCHAFTEN");
/// The Yes/No column that marks this program's definitions.
inline const QString ForProgram = QStringLiteral("STELVARN");
inline const QString Name = QStringLiteral("Bezeichnung");
inline const QString SetName = QStringLiteral("SetName");
inline const QString PropKey = QStringLiteral("PropKey");
/// The Yes/No columns of the data type (Text, Zahl, Boolean, Datum): at
/// least one must be TRUE.
const QStringList& TypeFlags();
} // namespace Properties

/// Table BIEGEWERTE: the sheet-metal bend values.
namespace Bends {
inline const QString Table = QStringLiteral("BIEGEWERTE");
inline const QString Id = QStringLiteral("BlechID");
inline const QString Designation = QStringLiteral("Typ");
inline const QString Thickness = QStringLiteral("Blechstärke");
inline const QString Radius = QStringLiteral("Biegeradius");
inline const QString NeutralFactor = QStringLiteral("Neutralfaktor");
inline const QString Default = QStringLiteral("Default");
} // namespace Bends

/// The settings table, named by key Info of the settings file.
namespace Settings {
inline const QString Program = QStringLiteral("MAKRO");
inline const QString Name = QStringLiteral("BEZEICHNUNG");
inline const QString TextValue = QStringLiteral("Wert_Text");
inline const QString YesNoValue = QStringLiteral("Wert_Bool");
inline const QString IntegerValue = QStringLiteral("Wert_Ganzzahl");
inline const QString NumberValue = QStringLiteral("Wert_Zahl");
/// The setting that names the length variable (Wert_Text).
inline const QString LengthVariable = QStringLiteral("Abmass");
/// The setting that names the sheet-thickness level (Wert_Ganzzahl).
inline const QString ThicknessLevel = QStringLiteral("Blechstärke");
/// The value column of a setting kind: 0 Wert_Bool, 1 Wert_Text,
/// 2 Wert_Ganzzahl, 3 Wert_Zahl; an empty text for any other kind.
QString ValueColumn(int kind);
} // namespace Settings

/// How the program reads a column's values.
enum class ValueKind { Text, Number, YesNo };

/// The units of the values, as the layout document states them.
namespace Units {
inline const QString None;
/// DIM n: lengths in metres and angles in radians, as the CAD system holds
/// them; the program writes them into the part unchanged.
inline const QString Dimension = QStringLiteral("m (angle: rad)");
inline const QString Density = QStringLiteral("kg/m³");
inline const QString Millimetres = QStringLiteral("mm");
/// T n / Z n: the choice values as the user reads them (sizes in mm).
inline const QString AsShown = QStringLiteral("as shown (mm)");
} // namespace Units

struct FixedColumn {
    QString name;
    ValueKind kind;
    QString unit = Units::None;
};

/// A numbered column family: `prefix` followed by 1, 2, ... up to the count
/// that `countColumn` of the type table holds (DimCount or AWCount).
struct NumberedColumn {
    QString prefix;
    ValueKind kind;
    QString unit;
    QString countColumn;
};

/// The tables whose columns do not depend on a stock type.
enum class Table { Types, Items, Properties, Bends, Settings };

/// The columns of `table` that the program reads whatever the stock type,
/// with the kind it reads them as. The numbered families (Dim, AW, T/Z, DIM)
/// and the property columns of STELVARN depend on the catalogue's contents
/// and are not listed.
const std::vector<FixedColumn>& FixedColumns(Table table);

/// The numbered column families of `table` (Dim and AW of the type table,
/// T, Z and DIM of the record table; none elsewhere).
const std::vector<NumberedColumn>& NumberedColumns(Table table);

/// The table's name as the layout document writes it: the fixed name, or
/// "settings table (`Info`)" for the settings table, whose name the
/// settings file gives.
QString DocumentName(Table table);

} // namespace CatalogueLayout
