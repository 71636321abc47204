// The main window's controls for the tests that drive it as the user does.
// The window keeps its controls to itself; a test finds each one by its
// object name (findChild), clicks it and presses keys on it with QTest.
#pragma once

#include "ui/ChoiceCheckBox.h"
#include "ui/ChoiceComboBox.h"
#include "ui/ChoiceListBox.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace windowtest {

/// The child of `parent` named `name`. When there is none the test fails and
/// an exception ends it, so that no test goes on with a null control.
template <class T> T* FindControl(const QObject& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    if (!found) {
        ADD_FAILURE() << "no control " << name.toStdString();
        throw std::runtime_error("control not found");
    }
    return found;
}

/// The controls of the window a fixture runs, by their object names.
class WindowControls {
public:
    virtual ~WindowControls() = default;

    /// The window the fixture runs.
    virtual ui::frmMain& form() const = 0;

    ui::ChoiceComboBox* cmbAW(int index) const;
    QLabel* lblAW(int index) const;
    QFrame* Frame1(int index) const;
    ui::ChoiceListBox* List1() const;
    ui::ChoiceComboBox* cmbBiegewerte() const;
    ui::ChoiceCheckBox* chkShowAll() const;
    QLineEdit* txtLänge() const;
    QLabel* lblLänge() const;
    QLabel* lblList() const;
    QPlainTextEdit* txtBemerkungen() const;
    QToolBar* tlbAction() const;
    QTimer* Timer1() const;
    QMenu* mnuPopup() const;
    QAction* mnuAddIcon() const;
    /// The text of status panel `panel` (1 the messages, 2 the catalogue's note).
    QString status(int panel = 1) const;

    /// Clicks toolbar button `index` (1 "do", 2 "help", 3 "exit"), for a
    /// command that leaves the program running.
    void clickToolbar(int index) const;
    /// Presses toolbar button `index` for a command that may end the program
    /// ("do", "exit"): the button is found as for a click and must be shown
    /// and enabled, but its handler runs directly. The tests' end of the
    /// process is an exception, which must not pass through the toolkit's
    /// delivery of a mouse event.
    void pressToolbarEnding(int index) const;
    /// Chooses the entry `text` of a drop-down list with the arrow keys, as a
    /// user does; each step runs the level's click handling.
    static void choose(ui::ChoiceComboBox& box, const QString& text);
    /// Clicks the entry `text` of the list.
    static void choose(ui::ChoiceListBox& list, const QString& text);
    /// Clicks the check box "Alle einblenden".
    void clickShowAll() const;
    /// A point of the window's bare surface, below the remarks box and above
    /// the status bar, where no control covers the form.
    QPoint barePoint() const;
    /// A point that no control covers, wherever the layout of the current
    /// document leaves the form free (searched from the bottom up); (-1, -1)
    /// when there is none.
    QPoint freePoint() const;
    /// Opens the pop-up menu with a right click on `at`, a point no control
    /// covers.
    void openPopupMenuAt(QPoint at) const;
    /// Opens the pop-up menu with a right click on a free point of the form.
    void openPopupMenu() const { openPopupMenuAt(freePoint()); }
    /// Opens the pop-up menu with a right click on the bare surface and
    /// clicks its entry `entry`.
    void clickPopupMenuEntry(QAction* entry) const;
};

} // namespace windowtest
