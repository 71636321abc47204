#include "catalogue/modAppCatalogue.h"

#include "app/Errors.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/CatalogueLayout.h"
#include "catalogue/ChoiceControls.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/SEPropColcls.h"

namespace modApp {
namespace {

using AdditionalDB::AddSqlCondition;
using AdditionalDB::SqlString;
using namespace CatalogueLayout;

const QString kAnd = QStringLiteral("AND");

/// Runs `sql` unsorted on the shared recordset; -1 without a connection.
int32_t RunQuery(const QString& sql) {
    if (!DbConnection) {
        return -1;
    }
    return DbConnection->GetRecordset(DbRecordset, sql, false);
}

void CloseRecordset() {
    if (DbRecordset && DbRecordset->State() == engine::adStateOpen) {
        DbRecordset->Close();
    }
}

/// The value of column `name` in the current row; throws DatabaseError when
/// there is no such column (or no recordset).
Variant Value(const QString& name) {
    if (!DbRecordset) {
        throw DatabaseError(QStringLiteral("Kein Recordset vorhanden"), AppTitle);
    }
    return DbRecordset->Fields(name).Value();
}

/// A Yes/No column as the type test reads it: Null counts as not TRUE.
bool IsTrue(const Variant& value) {
    return !value.isNull() && value.toBool();
}

/// A new table for `count` entries; a count below 1 cannot be dimensioned.
template <class T> OneBasedList<T> NewTable(int count) {
    if (count < 1) {
        throw SubscriptError();
    }
    return OneBasedList<T>(count);
}

// The phases of one run of LoadTypeDefinition, in the order they run. Each
// returns false with the message it leaves in LastMessage; a failure to read
// (a missing column, a Null where a value is read) is thrown and becomes
// "Fehler beim Lesen der Datenbankinformationen" at the run's boundary.

/// The type's row of STELVARN_EINSTELLUNGEN (`key` as an SQL literal): the
/// dimension names (part mode), the level captions, and the Default record
/// id when CurrentItemId is below 1. Leaves "Tabelle Stelvarn_Einstellungen
/// überprüfen" when the type has no row.
bool ReadTypeRow(const QString& key) {
    if (RunQuery(QStringLiteral("SELECT * FROM ") + Types::Table + QStringLiteral(" WHERE ") +
                 Types::Key + QStringLiteral(" = ") + key) != 1) {
        LastMessage = QStringLiteral("Tabelle Stelvarn_Einstellungen überprüfen");
        return false;
    }
    if (IsPartMode) {
        DimensionCount = Value(Types::DimCount).toInteger();
        DimensionNames = NewTable<QString>(DimensionCount);
        for (int i = 1; i <= DimensionCount; ++i) {
            DimensionNames(i) = Value(Types::DimName(i)).toText();
        }
    }
    ChoiceCount = Value(Types::LevelCount).toInteger();
    ChoiceTable = NewTable<ChoiceRow>(ChoiceCount);
    for (int i = 1; i <= ChoiceCount; ++i) {
        ChoiceTable(i).Caption = Value(Types::LevelCaption(i)).toText();
    }
    if (CurrentItemId < 1) {
        CurrentItemId = Value(Types::Default).toLong();
    }
    CloseRecordset();
    return true;
}

/// A new PropertyDefinitions from the rows of SOLIDEDGE_EIGENSCHAFTEN with
/// STELVARN = TRUE. Leaves "Tabelle SolidEdge_Eigenschaften überprüfen" when
/// there is none, "Datentyp für NAME in SolidEdge_Eigenschaften festlegen"
/// for a row without data type (the rows before it stay added).
bool ReadPropertyDefinitions() {
    PropertyDefinitions = std::make_shared<SEPropColcls>();
    if (RunQuery(QStringLiteral("SELECT * FROM ") + Properties::Table + QStringLiteral(" WHERE ") +
                 Properties::ForProgram + QStringLiteral(" = TRUE")) != 1) {
        LastMessage = QStringLiteral("Tabelle SolidEdge_Eigenschaften überprüfen");
        return false;
    }
    while (!DbRecordset->Eof()) {
        bool typed = false;
        for (const QString& flag : Properties::TypeFlags()) {
            typed = typed || IsTrue(Value(flag));
        }
        if (!typed) {
            // The data type is the finding; a missing name leaves a gap.
            const Variant unnamed = Value(Properties::Name);
            LastMessage = QStringLiteral("Datentyp für ") +
                          (unnamed.isNull() ? QString() : unnamed.toText()) +
                          QStringLiteral(" in SolidEdge_Eigenschaften festlegen");
            return false;
        }
        const QString name = Value(Properties::Name).toText();
        PropertyDefinitions->Add(name, Value(Properties::SetName).toText(),
                                 Value(Properties::PropKey).toText(), true, false, false, 0,
                                 nullptr, name);
        DbRecordset->MoveNext();
    }
    CloseRecordset();
    return true;
}

/// The current record CurrentItemId of the type (`key` as an SQL literal):
/// its dimension values (part mode), each level's column and value, and
/// ItemReleased. False, leaving no message, when the catalogue lacks it.
bool ReadCurrentRecord(const QString& key) {
    if (RunQuery(QStringLiteral("SELECT * FROM ") + Items::Table + QStringLiteral(" WHERE ((") +
                 Items::Id + QStringLiteral(" = ") + QString::number(CurrentItemId) +
                 QStringLiteral(" ) AND ( ") + Items::Key + QStringLiteral(" = ") + key +
                 QStringLiteral("))")) != 1) {
        return false;
    }
    if (IsPartMode) {
        DimensionValues = NewTable<DimensionValuePair>(DimensionCount);
        for (int i = 1; i <= DimensionCount; ++i) {
            DimensionValues(i).Current = Value(Items::DimValue(i)).toDouble();
        }
    }
    // A level is numeric when the current record has no text for it.
    for (int i = 1; i <= ChoiceCount; ++i) {
        const Variant text = Value(Items::TextLevel(i));
        ChoiceRow& row = ChoiceTable(i);
        if (text.isNull()) {
            row.Column = Items::NumberLevel(i);
            row.Value = Value(row.Column).toText();
        } else {
            row.Column = Items::TextLevel(i);
            row.Value = text.toText();
        }
    }
    const Variant status = Value(Items::Status);
    ItemReleased = !status.isNull() && status.toText() == Items::Released;
    return true;
}

bool LoadTypeDefinitionRun(bool mayRetry);

/// The current record is missing. When the record id came from the document
/// (StoredItemFound) and `mayRetry`: one message box, then the type's
/// Default record is loaded by a run that may not retry itself, and the
/// result is true whatever that run found. Otherwise
/// leaves "Eintragung ID in Stelvarn_Einstellungen in DbPath überprüfen".
bool ReplaceMissingRecord(bool mayRetry) {
    if (!StoredItemFound || !mayRetry) {
        LastMessage = QStringLiteral("Eintragung ID in Stelvarn_Einstellungen in ") + DbPath +
                      QStringLiteral(" überprüfen");
        return false;
    }
    // The document names a record the catalogue no longer has: say so once
    // and show the type's default record instead. The second run leaves its
    // state and its message; its result is not used, so that a missing
    // default record as well leaves the window open with empty levels (the
    // designer can select another part), and this run goes on with the bend
    // values.
    Seams::ShowMessageBox(QStringLiteral("Der gesuchte Datensatz wurde nicht gefunden!\r\n"
                                         "Die Anzeige wird auf den Standardwert eingestellt.\r\n"
                                         "Dimensionen überprüfen und richtigstellen!!"),
                          MsgIcon::Critical, AppTitle);
    CurrentItemId = 0;
    LoadTypeDefinitionRun(false);
    return true;
}

/// Sheet-metal mode: a new BendTable from every row of BIEGEWERTE, ExistID
/// set when CurrentBendId is among them. Leaves "Tabelle Biegewerte
/// überprüfen" and no BendTable when the table has no rows. DbRecordset
/// stays open at EOF.
bool ReadBendValues() {
    BendTable = std::make_shared<SEBlechcls>();
    if (RunQuery(QStringLiteral("SELECT * FROM ") + Bends::Table) != 1) {
        LastMessage = QStringLiteral("Tabelle Biegewerte überprüfen");
        BendTable.reset();
        return false;
    }
    while (!DbRecordset->Eof()) {
        const int32_t id = Value(Bends::Id).toLong();
        BendTable->Add(id, Value(Bends::Designation).toText(), Value(Bends::Thickness).toDouble(),
                       Value(Bends::Radius).toDouble(), Value(Bends::NeutralFactor).toDouble(),
                       Value(Bends::Default).toBool(), QString::number(id));
        if (id == CurrentBendId) {
            BendTable->setExistID(id);
        }
        DbRecordset->MoveNext();
    }
    return true;
}

/// One run of LoadTypeDefinition: the phases above in order, stopping at the
/// first that fails. `mayRetry`: a stored record that the catalogue lacks may
/// be replaced by the type's default record (ReplaceMissingRecord).
bool LoadTypeDefinitionRun(bool mayRetry) {
    if (!IsPartMode && !IsSheetMetalMode) {
        return false;
    }
    DefinitionTypeKey = CurrentTypeKey;
    try {
        const QString key = SqlString(CurrentTypeKey);
        if (!ReadTypeRow(key) || !ReadPropertyDefinitions()) {
            return false;
        }
        if (!ReadCurrentRecord(key) && !ReplaceMissingRecord(mayRetry)) {
            return false;
        }
        CloseRecordset();
        return IsPartMode || ReadBendValues();
    } catch (const AppError&) {
        if (LastMessage.isEmpty()) {
            LastMessage = QStringLiteral("Fehler beim Lesen der Datenbankinformationen");
        }
        return false;
    }
}

} // namespace

bool LookupSetting(const QString& name, int kind) {
    try {
        // The table name comes from the settings file: only a plain name may
        // become part of the query; anything else fails as a bad query would.
        if (kind < SettingBool || kind > SettingNumber ||
            !AdditionalDB::IsPlainName(SettingsTable)) {
            CloseRecordset();
            return false;
        }
        const QString column = Settings::ValueColumn(kind);
        QString sql = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + SettingsTable;
        sql = AddSqlCondition(
            sql, Settings::Program + QStringLiteral(" LIKE ") + SqlString(AppTitle), kAnd);
        sql =
            AddSqlCondition(sql, Settings::Name + QStringLiteral(" LIKE ") + SqlString(name), kAnd);
        if (RunQuery(sql) == 1) {
            const Variant value = Value(column);
            CloseRecordset();
            LookupValue = value;
            return true;
        }
        CloseRecordset();
    } catch (const AppError&) {
        IgnoreFailure("the lookup has failed already; the next query closes the recordset "
                      "before it opens it",
                      [] { CloseRecordset(); });
    }
    return false;
}

bool LoadTypeDefinition() {
    return LoadTypeDefinitionRun(true);
}

namespace {

/// Runs `sql` and reads its first row into `item`, field by field; true
/// when all were read. After a failure `item` holds what was read before it
/// (`densityRead` says whether the density was).
bool readItemRow(const QString& sql, ChosenItem& item, bool& densityRead);
/// Takes the values read into `item` (the density only when `densityRead`)
/// into DimensionValues (value 2), CurrentDensity and the definitions.
void takeItemValues(const ChosenItem& item, bool densityRead);

/// Reads the chosen record (the one the window's selections designate) as
/// readItemRow does.
bool readChosenItem(const ChoiceControls& controls, ChosenItem& item, bool& densityRead) {
    Q_ASSERT(DefinitionTypeKey == CurrentTypeKey);
    densityRead = false;
    if (!controls.ListHasSelection()) {
        LastMessage = QStringLiteral("Listenfeld auswählen");
        return false;
    }
    QString sql = QStringLiteral("SELECT * FROM ") + Items::Table + QStringLiteral(" WHERE ") +
                  Items::Key + QStringLiteral(" = ") + SqlString(CurrentTypeKey);
    try {
        for (int i = 1; i <= ChoiceCount; ++i) {
            const QString value =
                i < ChoiceCount ? controls.SelectedChoiceText(i - 1) : controls.SelectedListText();
            sql = AddSqlCondition(sql, AdditionalDB::LevelCondition(ChoiceTable(i).Column, value),
                                  kAnd);
        }
    } catch (const AppError&) {
        // A value that is no number on a numeric level: no such record.
        if (LastMessage.isEmpty()) {
            LastMessage = QStringLiteral("Datensatz nicht gefunden");
        }
        return false;
    }
    return readItemRow(sql, item, densityRead);
}

bool readItemRow(const QString& sql, ChosenItem& item, bool& densityRead) {
    densityRead = false;
    try {
        if (RunQuery(sql) == 1) {
            // Only a part has dimensions to write. In sheet-metal mode the
            // dimension table is still the one of a part looked at before,
            // whose columns a sheet's row leaves empty.
            for (int f = 1; IsPartMode && f <= DimensionCount; ++f) {
                item.Dimensions.push_back(Value(Items::DimValue(f)).toDouble());
            }
            item.Density = Value(Items::Density).toDouble();
            densityRead = true;
            if (!PropertyDefinitions) {
                throw DatabaseError(QStringLiteral("Keine Eigenschaftsdefinitionen geladen"),
                                    AppTitle);
            }
            for (int32_t g = 1; g <= PropertyDefinitions->Count(); ++g) {
                item.PropertyValues.push_back(
                    Value(PropertyDefinitions->Item(Variant(g))->PropName));
            }
            item.Id = Value(Items::Id).toLong();
            return true;
        }
    } catch (const AppError&) {
        // Reported below like a missing record.
    }
    if (LastMessage.isEmpty()) {
        LastMessage = QStringLiteral("Datensatz nicht gefunden");
    }
    return false;
}

} // namespace

std::optional<ChosenItem> ReadChosenItem(const ChoiceControls& controls) {
    ChosenItem item;
    bool densityRead = false;
    if (!readChosenItem(controls, item, densityRead)) {
        return std::nullopt;
    }
    return item;
}

bool LoadChosenItem(const ChoiceControls& controls) {
    // A value of the record chosen by an earlier "do" must not be written
    // for a record that has none.
    if (PropertyDefinitions) {
        for (const auto& item : PropertyDefinitions->NewEnum()) {
            item->HasVal = false;
            item->PropVal = Variant();
        }
    }
    ChosenItem item;
    bool densityRead = false;
    const bool read = readChosenItem(controls, item, densityRead);
    // What was read before a failure is kept, as each value was taken.
    takeItemValues(item, densityRead);
    if (read) {
        ChosenItemId = item.Id;
    }
    return read;
}

std::optional<ChosenItem> ReadStoredItem() {
    ChosenItem item;
    bool densityRead = false;
    if (!readItemRow(QStringLiteral("SELECT * FROM ") + Items::Table + QStringLiteral(" WHERE ") +
                         Items::Id + QStringLiteral(" = ") + QString::number(CurrentItemId) +
                         QStringLiteral(" AND ") + Items::Key + QStringLiteral(" = ") +
                         SqlString(CurrentTypeKey),
                     item, densityRead)) {
        return std::nullopt;
    }
    return item;
}

void UseChosenItem(const ChosenItem& item) {
    if (PropertyDefinitions) {
        for (const auto& definition : PropertyDefinitions->NewEnum()) {
            definition->HasVal = false;
            definition->PropVal = Variant();
        }
    }
    takeItemValues(item, true);
    ChosenItemId = item.Id;
}

namespace {

void takeItemValues(const ChosenItem& item, bool densityRead) {
    for (int f = 1; f <= static_cast<int>(item.Dimensions.size()); ++f) {
        DimensionValues(f).Chosen = item.Dimensions[static_cast<std::size_t>(f - 1)];
    }
    if (densityRead) {
        CurrentDensity = item.Density;
    }
    for (int32_t g = 1; g <= static_cast<int32_t>(item.PropertyValues.size()); ++g) {
        const Variant& value = item.PropertyValues[static_cast<std::size_t>(g - 1)];
        if (!value.isNull()) {
            const auto definition = PropertyDefinitions->Item(Variant(g));
            definition->PropVal = value;
            definition->HasVal = true;
        }
    }
}

} // namespace

StoredItemState FindStoredItem() {
    try {
        const int32_t found =
            RunQuery(QStringLiteral("SELECT ") + Items::Status + QStringLiteral(" FROM ") +
                     Items::Table + QStringLiteral(" WHERE ") + Items::Id + QStringLiteral(" = ") +
                     QString::number(CurrentItemId) + QStringLiteral(" AND ") + Items::Key +
                     QStringLiteral(" = ") + SqlString(CurrentTypeKey));
        if (found == 0) {
            CloseRecordset();
            return StoredItemState::Missing;
        }
        if (found == 1) {
            const Variant status = Value(Items::Status);
            CloseRecordset();
            // Released as the window takes it: "L" exactly, Null is not.
            return !status.isNull() && status.toText() == Items::Released
                       ? StoredItemState::Released
                       : StoredItemState::NotReleased;
        }
    } catch (const AppError&) {
        // Reported below like a failed query.
    }
    if (LastMessage.isEmpty()) {
        LastMessage = QStringLiteral("Fehler beim Lesen der Datenbankinformationen");
    }
    return StoredItemState::Unreadable;
}

} // namespace modApp
