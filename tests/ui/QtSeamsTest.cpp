// The window layer's mouse-pointer seam: the hourglass is one override of
// the application's cursor, and the default pointer always comes back with
// one call, however the calls pair up.
#include "ui/QtSeams.h"

#include "app/Seams.h"
#include "tests/support/TestSupport.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(QtSeams, HourglassAndDefaultPointer) {
    testsupport::SeamRecorder seams;
    ui::InstallQtSeams();

    Seams::SetMousePointer(MousePointer::Hourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // A second hourglass stacks no second override.
    Seams::SetMousePointer(MousePointer::Hourglass);
    Seams::SetMousePointer(MousePointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A default pointer without an hourglass removes nobody else's override.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    Seams::SetMousePointer(MousePointer::Default);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
}

} // namespace
