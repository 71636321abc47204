// Installs the window layer's side of the platform seams: the real message
// box (QMessageBox), the mouse pointer (the application's override cursor)
// and the help viewer (HelpWindow).
#pragma once

namespace ui {
void InstallQtSeams();

/// The toolkit's own texts (the context menu of a text box, standard
/// buttons) in German, as every other text the user sees; false when the
/// toolkit's German translation is not installed (its texts stay English).
bool InstallToolkitTexts();
} // namespace ui
