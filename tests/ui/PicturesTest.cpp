// The image list of frmImage: 35 pictures of 26 x 26 with keys, the four the
// system uses at their positions and really drawn.
#include "ui/Pictures.h"
#include "ui/frmImage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

int paintedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return n;
}

TEST(PicturesTest, Imldefault) {
    ui::frmImage images;
    const ui::ImageList& list = images.Imldefault;
    ASSERT_EQ(list.Count(), 35);
    EXPECT_EQ(list.Key(12), QStringLiteral("do"));
    EXPECT_EQ(list.Key(13), QStringLiteral("exit"));
    EXPECT_EQ(list.Key(24), QStringLiteral("akt"));
    EXPECT_EQ(list.Key(25), QStringLiteral("help"));
    std::set<QString> keys;
    for (int i = 1; i <= list.Count(); ++i) {
        const QImage picture = list.Picture(i);
        EXPECT_EQ(picture.size(), QSize(26, 26)) << i;
        EXPECT_GT(paintedPixels(picture), 40) << "picture " << i << " is drawn";
        keys.insert(list.Key(i));
    }
    EXPECT_EQ(keys.size(), 35u) << "keys are unique";
    EXPECT_EQ(list.Picture(QStringLiteral("HELP")), list.Picture(25));
    EXPECT_TRUE(list.Picture(36).isNull());
    EXPECT_TRUE(list.Picture(QStringLiteral("fehlt")).isNull());
    // The installed button's picture has a pure white ground to recolour.
    EXPECT_EQ(list.Picture(24).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(ui::Pictures::WindowIcon().isNull());
}

} // namespace

namespace {

// The desktop's icon files that the build writes are the window icon's
// picture, pixel for pixel, at every size the package installs.
TEST(PicturesTest, TheDesktopIconsAreTheWindowIconsPicture) {
    for (const int size : {16, 32, 48, 256}) {
        const QString path =
            QStringLiteral(STELVARN_ICON_FOLDER "/%1x%1/apps/stelvarn.png").arg(size);
        QImage written(path);
        ASSERT_FALSE(written.isNull()) << path.toStdString();
        const QImage painted = ui::Pictures::WindowIconPicture(size);
        EXPECT_EQ(written.size(), QSize(size, size));
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), painted) << size;
        // A real picture: not one colour.
        EXPECT_NE(painted.pixel(0, 0), painted.pixel(size / 2, size / 2));
    }
}

} // namespace
