#include "app/SharedState.h"

#include "app/INIcls.h"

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

    DimfrmMain::MinWindowWidth = 0;
    DimfrmMain::MinWindowHeight = 0;
    DimfrmMain::MaxWindowWidth = 0;
    DimfrmMain::MaxWindowHeight = 0;
    DimfrmMain::IsRefreshing = false;
    modApp::ToolbarButtons.Clear();

    DimFrame0::ItemSortOrder.clear();
    DimFrame0::ShowAll = false;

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
    modApp::LastMessage.clear();

    Profiler::LoggingOff = false;
    Profiler::StartTime = QDateTime();
    Profiler::LogBuffer.clear();
}
