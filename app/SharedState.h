// The shared state of the program: the module variables through which the
// modules of every layer talk to each other, grouped by the module that
// declares them. All of them live for the whole run and start empty, 0 or
// false; ResetSharedState() brings them back to that for tests.
//
// State that only one module of a higher layer uses lives in that module
// (the window's flags in ui/DimfrmMain.h and ui/DimFrame0.h, the hidden
// singletons of the seams and the automation layer); such a module registers
// its reset with RegisterStateReset, so that ResetSharedState stays the one
// reset for tests.
//
// References to classes of higher layers (the catalogue connection, the
// engine's recordset, the two collections) are held as shared pointers to
// forward-declared classes: this layer can release them without knowing them.
#pragma once

#include "app/OneBasedList.h"
#include "app/Variant.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class INIcls;
class ADOConncls;
class SEPropColcls;
class SEBlechcls;
namespace engine {
class Recordset;
}

/// The application title: names the window section of the settings file, the
/// log file, the catalogue's settings rows and the message-box caption.
inline const QString AppTitle = QStringLiteral("Stelvarn");

/// A window rectangle in screen pixels: left, top, width, height.
struct WindowRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const WindowRect&) const = default;
};

/// One choice level of the current stock type.
struct ChoiceRow {
    QString Caption; ///< field 1: caption of the level
    QString Column;  ///< field 2: "T" or "Z" followed by the level number
    QString Value;   ///< field 3: that column's value in the current record
};

/// The two values of one dimension.
struct DimensionValuePair {
    double Current = 0; ///< value 1: dimension of the current record
    double Chosen = 0;  ///< value 2: dimension of the record chosen in the window
};

/// One toolbar button: its key and tooltip.
struct ToolbarButton {
    QString Key;
    QString Tooltip;
};

namespace modMain {
inline QString AppPath;                 ///< program folder, always ending in "/"
inline QString IniPath;                 ///< AppPath + "VOZevada.ini"
inline std::shared_ptr<INIcls> IniFile; ///< the one settings-file object
inline WindowRect SavedWindowRect;      ///< window rectangle of the last run
/// Setting Weiterarbeiten: after a successful "do" in an assembly the window
/// stays open for the next selection instead of ending the program.
inline bool KeepWindowAfterDo = false;
} // namespace modMain

namespace modApp {
// The recordset comes first, so that at the end of a process that returns
// from main it is destroyed after the connection, whose clean-up closes it.
inline std::shared_ptr<engine::Recordset> DbRecordset;
inline std::shared_ptr<ADOConncls> DbConnection;
inline QString DbPath;
inline QString SettingsTable;
inline Variant LookupValue;
inline QString LengthVariableName;
inline int32_t ThicknessLevel = 0;
inline QString CurrentTypeKey;
inline bool IsPartMode = false;
inline bool IsSheetMetalMode = false;
inline bool StoredItemFound = false;
inline bool StockFixed = false;
inline int32_t CurrentItemId = 0;
inline int32_t CurrentBendId = 0;
inline int32_t ChosenItemId = 0;
inline bool ItemReleased = false;
inline int16_t ChoiceCount = 0;
inline OneBasedList<ChoiceRow> ChoiceTable;
inline int16_t DimensionCount = 0;
inline OneBasedList<QString> DimensionNames;
inline OneBasedList<DimensionValuePair> DimensionValues;
inline double CurrentLength = 0; ///< metres
inline double CurrentDensity = 0;
inline std::shared_ptr<SEPropColcls> PropertyDefinitions;
/// The stock type LoadTypeDefinition last ran for: the levels and property
/// definitions above are that type's. Unset before the first run.
inline std::optional<QString> DefinitionTypeKey;
inline std::shared_ptr<SEBlechcls> BendTable;
inline QString LastMessage; ///< the last error or status message, in German
/// Set when the catalogue server could not be reached and the catalogue came
/// from the cache: the lasting note of the status bar's second panel.
inline QString CatalogueNotice;
inline OneBasedList<ToolbarButton> ToolbarButtons; ///< rows 1 to 3: "do", "help", "exit"
} // namespace modApp

namespace Profiler {
inline bool LoggingOff = false;
inline QDateTime StartTime;
inline QString LogBuffer;
} // namespace Profiler

/// Every shared variable back to its start value. Releases the connection
/// (and with it the recordset) and the collections, then runs every reset
/// registered with RegisterStateReset, in the order of registration.
void ResetSharedState();

/// Registers the reset of a module's own state for ResetSharedState. Returns
/// true, so that a module can register from the initialiser of a variable in
/// the file that defines its state (it is linked whenever that state is).
bool RegisterStateReset(void (*reset)());
