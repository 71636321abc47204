// The window layer's side of the platform seams: the real message box
// (QMessageBox), the mouse pointer (the application's override cursor) and
// the help viewer (HelpWindow). What else must happen while a box waits (the
// CAD application's events held) the program's wiring adds around
// ShowQtMessageBox.
#pragma once

#include "app/Seams.h"

#include <QString>

namespace ui {

/// Shows `text` in a modal message box above every window and waits until
/// the user closes it.
void ShowQtMessageBox(const QString& text, MsgIcon icon, const QString& caption);

/// Installs ShowQtMessageBox as the message box, the pointer and the help
/// viewer.
void InstallQtSeams();

} // namespace ui
