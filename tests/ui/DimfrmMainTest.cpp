// Window layout: the figures of the smallest window, the size limits of a
// resize, the frame's left edge before and after the first resize, and the
// first placement without a saved rectangle.
#include "ui/DimfrmMain.h"
#include "app/SharedState.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Twips.h"

namespace windowtest {
namespace {

// Compares window and widget rectangles in twips with figures derived from the window's outer
// size. The frame is 650 narrower and 1200 lower than the window, and a resize first brings the
// size within 3800 to 20000 in width and 4200 to 20000 in height, then lays out and refills the
// levels. The rectangles are read straight after SetOuterSize, so all of this has to be finished
// when that call returns.
class DimfrmMainTest : public WindowTest {
protected:
    QRect twips(const QWidget* w) const { return Twips::Geometry(*w); }
};

TEST_F(DimfrmMainTest, WithoutSavedRectangleTheWindowHasTheDesignSizeAndFrameLeft20) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    EXPECT_EQ(Twips::OuterSize(form()), QSize(8205, 6660));
    // The left edge of 20 holds only until the first resize, which moves it to 50; the top stays
    // at -20.
    EXPECT_EQ(twips(Frame1(0)), QRect(20, -20, 8205 - 650, 6660 - 1200));
    EXPECT_EQ(twips(tlbAction()), QRect(8205 - 600, 50, 500, 1500));
    EXPECT_EQ(DimfrmMain::PanelWidth(form(), 1), 8205 - 650 + 50);
    // The position depends on the screen, so the check asks only that some part of the window can
    // be seen.
    EXPECT_TRUE(form().frameGeometry().intersects(form().screen()->availableGeometry()));
}

TEST_F(DimfrmMainTest, TheSmallestWindowGivesTheFiguresOfTheLayout) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    Twips::SetOuterSize(form(), QSize(3800, 4200));
    EXPECT_EQ(Twips::OuterSize(form()), QSize(3800, 4200));
    // 3800 - 650 = 3150 and 4200 - 1200 = 3000. Half of 3150 is 1575, the left edge of the list's
    // column; its width of 1475 leaves 100 free on the right. The panel is 50 wider than the
    // frame, 3200.
    EXPECT_EQ(twips(Frame1(0)), QRect(50, -20, 3150, 3000));
    EXPECT_EQ(twips(tlbAction()).left(), 3200);
    EXPECT_EQ(DimfrmMain::PanelWidth(form(), 1), 3200);
    EXPECT_EQ(twips(List1()), QRect(1575, 470, 1475, 1900));
    EXPECT_EQ(twips(lblLänge()), QRect(1575, 2400, 1475, 230));
    EXPECT_EQ(twips(txtLänge()), QRect(1575, 2650, 1475, 300));
    EXPECT_EQ(twips(chkShowAll()), QRect(50, 2700, 1475, 250));
    EXPECT_EQ(twips(txtBemerkungen()), QRect(0, 3050, 3680, 450));
    EXPECT_EQ(twips(lblAW(1)), QRect(50, 820, 1475, 230));
    EXPECT_EQ(twips(cmbAW(1)).topLeft(), QPoint(50, 1090));
}

// A size asked for and the outer size that must come of it, both in twips. The name becomes the
// suffix of the test.
struct ResizeCase {
    const char* name;
    QSize asked;
    QSize result;
};

class ResizeLimitTest : public DimfrmMainTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeLimitTest, AResizeSnapsToTheLimits) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    Twips::SetOuterSize(form(), GetParam().asked);
    EXPECT_EQ(Twips::OuterSize(form()), GetParam().result);
    EXPECT_EQ(twips(Frame1(0)).size(),
              QSize(GetParam().result.width() - 650, GetParam().result.height() - 1200));
    EXPECT_FALSE(DimfrmMain::IsRefreshing);
}

// WideButLow shows that each side is limited on its own: 25000 falls to 20000 while 3000 rises to
// 4200.
INSTANTIATE_TEST_SUITE_P(Cases, ResizeLimitTest,
                         ::testing::Values(ResizeCase{"TooSmall", {3000, 3000}, {3800, 4200}},
                                           ResizeCase{"TooLarge", {25000, 25000}, {20000, 20000}},
                                           ResizeCase{"WideButLow", {25000, 3000}, {20000, 4200}},
                                           ResizeCase{"Within", {5000, 6000}, {5000, 6000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DimfrmMainTest, TheToolkitKeepsADragWithinTheLimits) {
    // The window manager reads the limits from the toolkit while the user
    // drags; they are the outer limits less the frame.
    ASSERT_TRUE(Start("RohrAlt.par"));
    // The title bar and borders, which frameGeometry() includes and geometry() does not. Qt's size
    // limits apply without them, so they are added back before comparing.
    const QSize frame = form().frameGeometry().size() - form().geometry().size();
    // Each side is converted with its own resolution, as the horizontal and vertical dpi may
    // differ.
    const auto pixels = [this](int w, int h) {
        return QSize(Twips::ToPixels(w, form().logicalDpiX()),
                     Twips::ToPixels(h, form().logicalDpiY()));
    };
    EXPECT_EQ(form().minimumSize() + frame, pixels(3800, 4200));
    EXPECT_EQ(form().maximumSize() + frame, pixels(20000, 20000));
    // A size outside them is not even shown for a moment.
    form().resize(40, 30);
    EXPECT_EQ(form().frameGeometry().size(), pixels(3800, 4200));
}

TEST_F(DimfrmMainTest, AResizeSetsTheCheckBoxBackAndRefills) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // Moves the check box and the selection away from the stored record, so that the resize has
    // something to set back.
    chkShowAll()->SetValue(true);
    List1()->SetListIndex(0);
    Twips::SetOuterSize(form(), QSize(6000, 6000));
    EXPECT_FALSE(chkShowAll()->Value()) << "the stored record is released";
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6"));
}

TEST_F(DimfrmMainTest, ShowStatusSetsAndClearsPanelOne) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    DimfrmMain::ShowStatus(form(), QStringLiteral("Formelemente überprüfen"), 1);
    EXPECT_EQ(status(), QStringLiteral("Formelemente überprüfen"));
    DimfrmMain::ShowStatus(form(), QString(), 1);
    EXPECT_EQ(status(), QString());
    // A panel the status bar does not have changes nothing (and does not crash).
    DimfrmMain::ShowStatus(form(), QStringLiteral("x"), 9);
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(form().StatusPanel(9), nullptr);
    // Panel 2 may or may not exist; in either case the text sent to panel 9 must not land in it.
    const QLabel* second = form().StatusPanel(2);
    EXPECT_TRUE(second == nullptr || second->text() != QStringLiteral("x"));
}

} // namespace
} // namespace windowtest
