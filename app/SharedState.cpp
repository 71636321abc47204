/*
 * Keeps a list of reset functions that modules add themselves to, and runs it after the shared
 * variables are back at their start values, so a registered reset already finds them cleared. The
 * variables are listed by hand: a new one in the header needs its line here.
 */
#include "app/SharedState.h"

#include "app/INIcls.h"

#include <vector>

namespace {

// The list is built on the first call, so a static initialiser in another file can register before
// this file's own statics are set up.
std::vector<void (*)()>& registeredResets() {
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

bool RegisterStateReset(void (*reset)()) {
    // Duplicates are not filtered: a function registered twice runs twice.
    registeredResets().push_back(reset);
    return true;
}

void ResetSharedState() {
    // The connection first: its clean-up closes the shared recordset.
    modApp::DbConnection.reset();
    modApp::DbRecordset.reset();
    modApp::PropertyDefinitions.reset();
    modApp::BendTable.reset();

    modMain::AppPath.clear();
    modMain::IniPath.clear();
    modMain::IniFile.reset();
    modMain::SavedWindowRect = WindowRect{};
    modMain::KeepWindowAfterDo = false;

    modApp::ToolbarButtons.Clear();

    modApp::DbPath.clear();
    modApp::SettingsTable.clear();
    modApp::LookupValue = Variant();
    modApp::LengthVariableName.clear();
    modApp::ThicknessLevel = 0;
    modApp::CurrentTypeKey.clear();
    modApp::IsPartMode = false;
    modApp::IsSheetMetalMode = false;
    modApp::StoredItemFound = false;
    modApp::StockFixed = false;
    modApp::CurrentItemId = 0;
    modApp::CurrentBendId = 0;
    modApp::ChosenItemId = 0;
    modApp::ItemReleased = false;
    modApp::ChoiceCount = 0;
    modApp::ChoiceTable.Clear();
    modApp::DimensionCount = 0;
    modApp::DimensionNames.Clear();
    modApp::DimensionValues.Clear();
    modApp::CurrentLength = 0;
    modApp::CurrentDensity = 0;
    modApp::DefinitionTypeKey.reset();
    modApp::LastMessage.clear();
    modApp::CatalogueNotice.clear();

    Profiler::LoggingOff = false;
    Profiler::StartTime = QDateTime();
    Profiler::LogBuffer.clear();

    for (void (*reset)() : registeredResets()) {
        reset();
    }
}
