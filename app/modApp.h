// Start-up after Main, the database settings of the settings file, and the
// one way the program ends.
//
// InitApp's steps that belong to higher layers (the catalogue connection, the
// settings lookup, the main window) are reached through StartupSteps, which
// the program fills when it is assembled (see main/main.cpp); tests fill
// them with fakes. The order of the steps stays in InitApp.
#pragma once

#include <QString>

#include <functional>

namespace modApp {

struct StartupSteps {
    /// Creates DbConnection and connects it to the catalogue at the path;
    /// true when open.
    std::function<bool(const QString& dbPath)> CreateConnectionAndConnect;
    /// Creates DbRecordset, not yet open.
    std::function<void()> CreateRecordset;
    /// Looks up a catalogue setting ("Abmass", "Blechstärke") with its kind;
    /// on true the value is in LookupValue.
    std::function<bool(const QString& name, int kind)> LookupSetting;
    /// Fills the toolbar's button table.
    std::function<void()> InitToolbarButtons;
    /// Loads and shows the main window.
    std::function<void()> LoadMainForm;
};

/// Installs the steps of the higher layers; missing ones are skipped (the
/// connection and the lookups then fail as a failed connection or lookup would).
void SetStartupSteps(StartupSteps steps);
const StartupSteps& GetStartupSteps();

/// Fills ToolbarButtons with its three rows: "do", "help", "exit" and their
/// tooltips. The program installs it as the InitToolbarButtons step.
void InitToolbarButtons();

/// Start-up after Main; ends the program through QuitApp on failure.
void InitApp();

/// Reads DbPath and SettingsTable; false (with LastMessage) when unusable.
bool ReadDbSettings();

/// Releases the settings object and the connection, shows LastMessage when it
/// holds text, and ends the process. Does not return.
/// The exit status of a start that failed (no settings file, no catalogue, a
/// missing setting, the stock-type definition not loaded): non-zero, so that
/// a script or the desktop sees the failure after its message box.
constexpr int ExitStartFailed = 1;

[[noreturn]] void QuitApp(int exitStatus = 0);

} // namespace modApp
