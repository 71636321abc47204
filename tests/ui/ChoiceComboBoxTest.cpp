// The event rule on the drop-down wrapper: adding and clearing run no click
// and select nothing, selecting from code runs the click at once and only on
// a change, a user's choice runs it too.
#include "ui/ChoiceComboBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The handler set in SetUp records the selected index at each click, so `clicks` shows how often a
// click ran and that the new selection was already in place when it did. The tests fill the box
// themselves and then compare the record. The nesting test replaces the handler with one that logs
// names instead.
class ChoiceComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.SetClickHandler([this] { clicks.push_back(box.ListIndex()); });
    }
    ui::ChoiceComboBox box;
    std::vector<int> clicks; ///< the selection each click handler saw
};

TEST_F(ChoiceComboBoxTest, AddingAndClearingRunNoClickAndSelectNothing) {
    box.AddItem(QStringLiteral("DIN EN 10220"));
    box.AddItem(QStringLiteral("DIN EN 10216-1"), 7);
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.Text(), QString());
    // Row 1 was added with a number and row 0 without one, which reads as no value rather than as
    // 0.
    EXPECT_EQ(box.ItemData(1), 7);
    EXPECT_EQ(box.ItemData(0), std::nullopt);
    box.SetListIndex(1);
    box.Clear();
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(clicks, std::vector<int>({1})) << "only the selection clicked";
}

TEST_F(ChoiceComboBoxTest, SelectingFromCodeClicksSynchronouslyOnlyOnAChange) {
    for (const char* text : {"a", "b", "c"}) {
        box.AddItem(QLatin1String(text));
    }
    box.SetListIndex(2);
    EXPECT_EQ(clicks, std::vector<int>({2}));
    box.SetListIndex(2);
    EXPECT_EQ(clicks.size(), 1u) << "the same entry again is no change";
    box.SetListIndex(0);
    // Going from entry 0 to none is a change, hence the -1 in the record.
    box.SetListIndex(-1);
    box.SetListIndex(7); // no such entry: none, already so
    EXPECT_EQ(clicks, std::vector<int>({2, 0, -1}));
    // Adding while an entry is selected keeps it.
    box.SetListIndex(1);
    box.AddItem(QStringLiteral("d"));
    EXPECT_EQ(box.Text(), QStringLiteral("b"));
}

TEST_F(ChoiceComboBoxTest, AUserChoiceClicks) {
    for (const char* text : {"a", "b"}) {
        box.AddItem(QLatin1String(text));
    }
    box.show();
    // With nothing selected yet, the first Down lands on entry 0 and the next one on entry 1.
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_EQ(clicks, std::vector<int>({0}));
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(clicks, std::vector<int>({0, 1}));
    EXPECT_EQ(box.Text(), QStringLiteral("b"));
}

TEST_F(ChoiceComboBoxTest, TheWheelChangesTheSelectionOnlyWhenTheBoxHasTheFocus) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    box.setParent(&window);
    box.move(0, 40);
    for (const char* text : {"a", "b", "c"}) {
        box.AddItem(QLatin1String(text));
    }
    box.SetListIndex(1);
    // Drops the click caused by selecting entry 1, so that only the wheel's clicks are counted.
    clicks.clear();
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without the wait, hasFocus() could fail for a reason
    // unrelated to the wheel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    const auto wheel = [this] {
        const QPointF at(box.width() / 2.0, box.height() / 2.0);
        // An angle delta of -120 is one notch downwards, which moves the selection from 1 to 2.
        QWheelEvent event(at, box.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &event);
    };
    wheel();
    EXPECT_EQ(box.ListIndex(), 1) << "the wheel passing over the box";
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(other->hasFocus()) << "the wheel gives no focus";
    box.setFocus();
    wheel();
    EXPECT_EQ(box.ListIndex(), 2);
    EXPECT_EQ(clicks, std::vector<int>({2}));
    // The box is a member of the fixture, while the window deletes its children when it goes out
    // of scope, so the box has to leave it first.
    box.setParent(nullptr);
}

TEST_F(ChoiceComboBoxTest, AClickHandlerThatSelectsElsewhereNests) {
    ui::ChoiceComboBox other;
    other.AddItem(QStringLiteral("x"));
    std::vector<QString> order;
    other.SetClickHandler([&] { order.push_back(QStringLiteral("other")); });
    box.SetClickHandler([&] {
        order.push_back(QStringLiteral("box"));
        // The other box's handler runs to its end inside this call, so its entry stands between
        // the two of this box.
        other.SetListIndex(0);
        order.push_back(QStringLiteral("box done"));
    });
    box.AddItem(QStringLiteral("a"));
    box.SetListIndex(0);
    EXPECT_EQ(order, std::vector<QString>({"box", "other", "box done"}));
}

} // namespace
