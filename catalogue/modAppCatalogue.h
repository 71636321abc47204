// The catalogue loaders of module modApp: the catalogue-wide settings, the
// definition of the current stock type and the record chosen in the window.
// They read and write the shared state (app/SharedState.h) and run their
// queries through modApp::DbConnection on modApp::DbRecordset.
#pragma once

#include "app/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class ChoiceControls;

namespace modApp {

/// Kinds of LookupSetting: the value column read.
enum SettingKind : int { SettingBool = 0, SettingText = 1, SettingInteger = 2, SettingNumber = 3 };

/// Reads setting `name` of this program (MAKRO = the application title) from
/// the settings table SettingsTable. True: the kind's column of the first row
/// is in LookupValue as delivered (it may be Null). False for no row, a
/// failed query, an unknown kind or a table name that is not a plain name;
/// LookupValue is then unchanged. Sets no message; DbRecordset is closed
/// afterwards.
bool LookupSetting(const QString& name, int kind);

/// Loads the definition of the stock type CurrentTypeKey, in phases that
/// stop at the first failure, each with the message it leaves:
///   the type's row: dimensions (part mode), choice levels, Default when
///     CurrentItemId is below 1 - "Tabelle Stelvarn_Einstellungen überprüfen";
///   the property definitions - "Tabelle SolidEdge_Eigenschaften überprüfen",
///     "Datentyp für NAME in SolidEdge_Eigenschaften festlegen";
///   the current record: each level's column and value, ItemReleased - when
///     missing, "Eintragung ID in Stelvarn_Einstellungen in DbPath überprüfen",
///     or for a record named by the document one message box and the type's
///     default record instead;
///   the bend values (sheet-metal mode) - "Tabelle Biegewerte überprüfen".
/// A value that cannot be read leaves "Fehler beim Lesen der
/// Datenbankinformationen" unless an earlier message stands. False when a
/// phase fails; what was read before stays.
bool LoadTypeDefinition();

/// The values of one catalogue record that a write takes into a target.
struct ChosenItem {
    int32_t Id = 0;
    /// The record's dimension values 1..DimensionCount (metres, radians for
    /// an angle), in part mode only; empty in sheet-metal mode.
    std::vector<double> Dimensions;
    double Density = 0;
    /// One value per item of PropertyDefinitions, in its order, as the
    /// database delivered it; Null where the record has none.
    std::vector<Variant> PropertyValues;
};

/// Reads the record that the selections in `controls` designate without
/// changing the shared state (but the shared recordset and, on a failure,
/// LastMessage, with the messages of LoadChosenItem). Empty on a failure.
/// Expects LoadTypeDefinition to have run for the current type.
std::optional<ChosenItem> ReadChosenItem(const ChoiceControls& controls);

/// Reads the catalogue record that the selections in `controls` designate
/// into DimensionValues (value 2), CurrentDensity, the values of
/// PropertyDefinitions and ChosenItemId. False with "Listenfeld auswählen"
/// when the list has no selection, else with "Datensatz nicht gefunden"
/// (only when LastMessage was empty) when the record cannot be read.
/// Every definition first loses the value of an earlier call (HasVal false,
/// PropVal empty), so a Null column leaves its property without a value,
/// which the property pass removes from the part.
/// Expects LoadTypeDefinition to have run for the current type.
bool LoadChosenItem(const ChoiceControls& controls);

/// Reads the record CurrentItemId of the stock type CurrentTypeKey, the
/// record a part stores, as ReadChosenItem reads the record the window
/// designates (the same messages, nothing of the shared state changed).
std::optional<ChosenItem> ReadStoredItem();
/// Takes `item` as the chosen record, as LoadChosenItem takes the one it
/// reads: every definition first loses its value, then DimensionValues
/// (value 2), CurrentDensity, the definitions' values and ChosenItemId.
void UseChosenItem(const ChosenItem& item);

/// What the catalogue holds for the record CurrentItemId of CurrentTypeKey.
enum class StoredItemState {
    Released,    ///< there, STATUS "L"
    NotReleased, ///< there, any other STATUS (also "A" and Null)
    Missing,     ///< not there (any more)
    Unreadable   ///< the query failed; LastMessage says so
};
/// Looks the record up without loading anything; DbRecordset is closed
/// afterwards. Unreadable leaves "Fehler beim Lesen der
/// Datenbankinformationen" unless LastMessage already holds a message.
StoredItemState FindStoredItem();

} // namespace modApp
