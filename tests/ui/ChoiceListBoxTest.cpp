// The event rule on the list wrapper, and that the keyboard cursor of the
// toolkit is no selection.
#include "ui/ChoiceListBox.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The list gets three entries before each test, and the handler records the selected row at each
// click. The handler is set before the entries are added, so a click caused by adding would show
// in the record. The tests then select from code, by mouse or by focus.
class ChoiceListBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.SetClickHandler([this] { clicks.push_back(list.ListIndex()); });
        for (const char* text : {"33,7 x 2,6", "42,4 x 2,6", "48,3 x 2,9"}) {
            list.AddItem(QString::fromUtf8(text));
        }
    }
    ui::ChoiceListBox list;
    std::vector<int> clicks;
};

TEST_F(ChoiceListBoxTest, CodeSelectionClicksOnlyOnAChangeAddAndClearNever) {
    EXPECT_EQ(list.ListIndex(), -1);
    list.SetListIndex(1);
    list.SetListIndex(1);
    list.AddItem(QStringLiteral("60,3 x 2,9"));
    EXPECT_EQ(list.Text(), QStringLiteral("42,4 x 2,6"));
    list.Clear();
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(clicks, std::vector<int>({1}));
}

TEST_F(ChoiceListBoxTest, AUserClickSelectsAndClicks) {
    list.resize(200, 200);
    list.show();
    // Rows count from 0, so this is the third entry, 48,3 x 2,9.
    const QRect second = list.visualItemRect(list.item(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(clicks, std::vector<int>({2}));
    EXPECT_EQ(list.Text(), QStringLiteral("48,3 x 2,9"));
}

TEST_F(ChoiceListBoxTest, AUserClickBesideTheEntriesOrACtrlClickKeepsTheSelection) {
    list.resize(200, 200);
    list.show();
    list.SetListIndex(1);
    clicks.clear();
    const QRect last = list.visualItemRect(list.item(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, last.bottom() + 40));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(20, last.bottom() + 40));
    // In Qt's single selection, Ctrl and a click on the selected row would deselect it; here row 1
    // has to stay selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualItemRect(list.item(1)).center());
    EXPECT_EQ(list.Text(), QStringLiteral("42,4 x 2,6"));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ChoiceListBoxTest, FocusPutsNoSelection) {
    list.show();
    list.setFocus(Qt::TabFocusReason);
    // Handles pending focus events before the check, as the toolkit may set its current item on
    // focus.
    QApplication::processEvents();
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_TRUE(clicks.empty());
}

} // namespace
