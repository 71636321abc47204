// Stands in for loading the main window until the window exists: reports on
// the terminal what start-up found in the program folder and the catalogue,
// then ends the program the one way it ends.
#pragma once

namespace ui {
/// Prints the start-up result and calls QuitApp.
void ReportStartupAndQuit();
} // namespace ui
