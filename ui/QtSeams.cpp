/*
 * Connects the program's seams to Qt: InstallQtSeams hands over the handlers, and requests made
 * through the seams then reach the message box, the override cursor and the help window. The
 * pointer handler and the state reset share one flag, which keeps override and restore in pairs.
 */
#include "ui/QtSeams.h"

#include "app/Seams.h"
#include "app/SharedState.h"
#include "ui/HelpWindow.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace ui {
namespace {

/// Whether the hourglass overrides the pointer. One override at a time, so
/// that the default pointer always comes back with a single restore.
bool pointerOverridden = false;

// Qt stacks override cursors, so each restore must match one override. The flag makes a repeated
// call harmless.
void restorePointer() {
    if (pointerOverridden) {
        QGuiApplication::restoreOverrideCursor();
        pointerOverridden = false;
    }
}

// Initialising this constant does the registration; its value is not needed.
[[maybe_unused]] const bool kStateReset = RegisterStateReset(&restorePointer);

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    }
    // Reached only by a value outside the listed enumerators.
    return QMessageBox::NoIcon;
}
} // namespace

void ShowQtMessageBox(const QString& text, MsgIcon icon, const QString& caption) {
    QMessageBox box(toQtIcon(icon), caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void InstallQtSeams() {
    Seams::SetMessageBoxHandler(&ShowQtMessageBox);
    Seams::SetMousePointerHandler([](MousePointer shape) {
        // A second Hourglass request changes nothing, so one Default undoes any number of them.
        // Other shapes leave the pointer as it is.
        if (shape == MousePointer::Hourglass && !pointerOverridden) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            pointerOverridden = true;
        } else if (shape == MousePointer::Default) {
            restorePointer();
        }
    });
    Seams::SetOpenHelpHandler(&HelpWindow::OpenHelp);
    Seams::SetCloseAllHelpHandler(&HelpWindow::CloseAllHelp);
}
} // namespace ui
