/*
 * Finds the main window's controls by object name and drives them with real key presses and mouse
 * clicks, except where a command may end the program. Control arrays carry their index in the
 * name, such as "cmbAW_2". The input helpers check their preconditions with ASSERT, which leaves
 * only the helper itself: a caller that must not go on after a failure has to wrap the call in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/ui/WindowControls.h"

#include <QTest>

namespace windowtest {

ui::ChoiceComboBox* WindowControls::cmbAW(int index) const {
    return FindControl<ui::ChoiceComboBox>(form(), QStringLiteral("cmbAW_%1").arg(index));
}

QLabel* WindowControls::lblAW(int index) const {
    return FindControl<QLabel>(form(), QStringLiteral("lblAW_%1").arg(index));
}

QFrame* WindowControls::Frame1(int index) const {
    return FindControl<QFrame>(form(), QStringLiteral("Frame1_%1").arg(index));
}

ui::ChoiceListBox* WindowControls::List1() const {
    return FindControl<ui::ChoiceListBox>(form(), QStringLiteral("List1"));
}

ui::ChoiceComboBox* WindowControls::cmbBiegewerte() const {
    return FindControl<ui::ChoiceComboBox>(form(), QStringLiteral("cmbBiegewerte"));
}

ui::ChoiceCheckBox* WindowControls::chkShowAll() const {
    return FindControl<ui::ChoiceCheckBox>(form(), QStringLiteral("chkShowAll"));
}

QLineEdit* WindowControls::txtLänge() const {
    return FindControl<QLineEdit>(form(), QStringLiteral("txtLänge"));
}

QLabel* WindowControls::lblLänge() const {
    return FindControl<QLabel>(form(), QStringLiteral("lblLänge"));
}

QLabel* WindowControls::lblList() const {
    return FindControl<QLabel>(form(), QStringLiteral("lblList"));
}

QPlainTextEdit* WindowControls::txtBemerkungen() const {
    return FindControl<QPlainTextEdit>(form(), QStringLiteral("txtBemerkungen"));
}

QToolBar* WindowControls::tlbAction() const {
    return FindControl<QToolBar>(form(), QStringLiteral("tlbAction"));
}

QTimer* WindowControls::Timer1() const {
    return FindControl<QTimer>(form(), QStringLiteral("Timer1"));
}

QMenu* WindowControls::mnuPopup() const {
    return FindControl<QMenu>(form(), QStringLiteral("mnuPopup"));
}

QAction* WindowControls::mnuAddIcon() const {
    return FindControl<QAction>(form(), QStringLiteral("mnuAddIcon"));
}

QString WindowControls::status(int panel) const {
    return FindControl<QLabel>(form(), QStringLiteral("StatusBar1_Panel%1").arg(panel))->text();
}

void WindowControls::clickToolbar(int index) const {
    QToolBar* toolbar = tlbAction();
    ASSERT_GE(index, 1);
    // `index` counts from 1 but actions() from 0, hence the `index - 1` below.
    ASSERT_LE(index, toolbar->actions().size());
    QWidget* button = toolbar->widgetForAction(toolbar->actions().at(index - 1));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowControls::pressToolbarEnding(int index) const {
    QToolBar* toolbar = tlbAction();
    ASSERT_GE(index, 1);
    ASSERT_LE(index, toolbar->actions().size());
    QWidget* button = toolbar->widgetForAction(toolbar->actions().at(index - 1));
    ASSERT_TRUE(button);
    // The direct call bypasses the button, so a hidden or disabled one, which a user could not
    // press, has to be caught here.
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    form().tlbAction_ButtonClick(index);
}

void WindowControls::choose(ui::ChoiceComboBox& box, const QString& text) {
    const int target = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(target, 0) << text.toStdString();
    box.setFocus();
    // Moves one entry per key, from 0 to 2 with two Downs. The target index is looked up once, so
    // the entries must keep their places while the steps run.
    while (box.currentIndex() != target) {
        const int before = box.currentIndex();
        QTest::keyClick(&box, before < target ? Qt::Key_Down : Qt::Key_Up);
        // Without this check a key that moves nothing would keep the loop running forever.
        ASSERT_NE(box.currentIndex(), before) << "the key did not move to " << text.toStdString();
    }
}

void WindowControls::choose(ui::ChoiceListBox& list, const QString& text) {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << "kein Eintrag " << text.toStdString();
    // Scrolling comes first because the item's rectangle is in viewport coordinates and would
    // otherwise lie outside the visible part.
    list.scrollToItem(found.front());
    const QRect entry = list.visualItemRect(found.front());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entry.center());
    ASSERT_EQ(list.Text(), text);
}

void WindowControls::clickShowAll() const {
    ui::ChoiceCheckBox* box = chkShowAll();
    // Clicks near the left edge, since the middle of a wide check box can lie beyond its label and
    // miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

QPoint WindowControls::barePoint() const {
    return QPoint(form().width() / 2, txtBemerkungen()->geometry().bottom() + 4);
}

QPoint WindowControls::freePoint() const {
    // Steps through a grid of 4 pixels, so a narrower gap between controls can be missed.
    for (int y = form().height() - 1; y >= 0; y -= 4) {
        for (int x = 2; x < form().width(); x += 4) {
            if (form().childAt(QPoint(x, y)) == nullptr) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

void WindowControls::openPopupMenuAt(QPoint at) const {
    // Catches the (-1, -1) of freePoint().
    ASSERT_GE(at.x(), 0) << "no bare surface";
    ASSERT_EQ(form().childAt(at), nullptr);
    QTest::mouseClick(&form(), Qt::RightButton, {}, at);
    ASSERT_TRUE(mnuPopup()->isVisible());
}

void WindowControls::clickPopupMenuEntry(QAction* entry) const {
    // Stops here if the menu did not open, as the click below needs it on screen.
    ASSERT_NO_FATAL_FAILURE(openPopupMenuAt(barePoint()));
    QMenu* menu = mnuPopup();
    const QRect place = menu->actionGeometry(entry);
    // An entry that is not in the menu has no valid rectangle.
    ASSERT_TRUE(place.isValid()) << entry->objectName().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
    EXPECT_FALSE(menu->isVisible());
}

} // namespace windowtest
