// Installs the window layer's side of the platform seams: the real message
// box (QMessageBox), the mouse pointer (the application's override cursor)
// and the help viewer (HelpWindow).
#pragma once

namespace ui {
void InstallQtSeams();
} // namespace ui
