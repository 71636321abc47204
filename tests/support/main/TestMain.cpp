// Test entry for the layers below the window: a QCoreApplication (event loop,
// application folder) around GoogleTest. The window tests have their own
// entry with a QApplication.
//
// Opening a catalogue writes its image into the user's cache folder; the
// tests get a cache folder of their own (XDG_CACHE_HOME pointed at a
// temporary folder that is removed at the end), so they never touch the
// user's real cache.
#include "PrivateCacheFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    const testsupport::PrivateCacheFolder cache;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
