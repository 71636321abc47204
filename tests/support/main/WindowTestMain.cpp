// Test entry for the tests that show windows (the tool's window, the CAD
// host's window, the program end to end): a QApplication around GoogleTest.
// The windows are drawn offscreen unless a platform is named, so that the
// tests (and CTest's listing of them at build time) need no desktop. The
// catalogues the tests open leave their images in a cache folder of the run's
// own, not in the user's.
#include "PrivateCacheFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    const testsupport::PrivateCacheFolder cache;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
