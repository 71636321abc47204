// The one conversion of twips and pixels, and the remembered twips of a
// placed widget.
#include "ui/Twips.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// `name` becomes the suffix of the generated test, so it must be unique and made of letters and
// digits.
struct Conversion {
    const char* name;
    int twips;
    double dpi;
    int pixels;
};

class TwipsConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(TwipsConversionTest, ToPixels) {
    EXPECT_EQ(Twips::ToPixels(GetParam().twips, GetParam().dpi), GetParam().pixels);
}

// Expected pixels are twips * dpi / 1440, rounded to the nearest: 15 at 144 dpi is 1.5 and gives
// 2, -20 at 96 dpi is -1.33 and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwipsConversionTest,
    ::testing::Values(Conversion{"Inch96", 1440, 96, 96}, Conversion{"Pixel96", 15, 96, 1},
                      Conversion{"Design96", 8205, 96, 547}, Conversion{"Inch144", 1440, 144, 144},
                      Conversion{"Fifteen144", 15, 144, 2}, Conversion{"Negative96", -20, 96, -1},
                      Conversion{"Nearest96", 3800, 96, 253}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwipsTest, APlacedWidgetReadsBackItsTwipsUntilMovedFromOutside) {
    QWidget parent;
    QWidget child(&parent);
    // At 96 dpi 470 twips are 31.33 pixels, so only remembered twips can read back exactly.
    Twips::SetGeometry(child, QRect(-20, 470, 1475, 3000));
    EXPECT_EQ(Twips::Geometry(child), QRect(-20, 470, 1475, 3000));
    Twips::SetLeft(child, 50);
    EXPECT_EQ(Twips::Geometry(child), QRect(50, 470, 1475, 3000));
    // A move past Twips makes the remembered 1475 stale; the width must now come from the 100
    // pixels.
    child.setGeometry(10, 10, 100, 20);
    const double dpi = child.logicalDpiX();
    EXPECT_EQ(Twips::Geometry(child).width(), Twips::FromPixels(100, dpi));
}

} // namespace
