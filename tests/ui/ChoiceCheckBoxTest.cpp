// The event rule on the check-box wrapper.
#include "ui/ChoiceCheckBox.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Records the box's value at each click. Setting false on a fresh box adds nothing, setting true
// twice adds one entry, and the mouse click near the left edge toggles it back to false.
TEST(ChoiceCheckBoxTest, CodeChangesClickOnlyWhenTheStateChangesAndUserClicksToo) {
    ui::ChoiceCheckBox box(QStringLiteral("Alle einblenden"));
    std::vector<bool> clicks;
    box.SetClickHandler([&] { clicks.push_back(box.Value()); });
    box.SetValue(false);
    EXPECT_TRUE(clicks.empty());
    box.SetValue(true);
    box.SetValue(true);
    EXPECT_EQ(clicks, std::vector<bool>({true}));
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(clicks, std::vector<bool>({true, false}));
}

} // namespace
