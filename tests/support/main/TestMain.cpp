// Test entry for the layers below the window: a QCoreApplication (event loop,
// application folder) around GoogleTest. The window tests have their own
// entry with a QApplication.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
