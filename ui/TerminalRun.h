// Stands in for the main window until the window exists: runs the window's
// load and "do" sequence on the terminal. It reports what start-up found,
// attaches to the CAD application, identifies the target, fixes and loads the
// stock type, shows the choice levels with the stored record preselected,
// then runs "do" with that record and ends the program the one way it ends.
#pragma once

namespace ui {
/// The load handler and the "do" command on the terminal; ends with QuitApp.
void RunOnTerminal();
} // namespace ui
