// Installs the real message box (QMessageBox) behind the message-box seam.
#pragma once

namespace ui {
void InstallQtSeams();
}
