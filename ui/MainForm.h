// MainForm: the program's one instance of the two forms. LoadMainForm is the
// last step of the start-up: it creates frmImage and frmMain and runs the
// main window's load handler, which shows the window.
#pragma once

namespace ui {

class frmMain;
class frmImage;

/// Creates both forms (once) and runs frmMain's load handler.
void LoadMainForm();
/// The loaded main window; null before LoadMainForm.
frmMain* MainForm();

} // namespace ui
