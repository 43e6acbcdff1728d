#include <QCoreApplication>

#include <gtest/gtest.h>

// The watcher delivers through the event loop, so the tests run inside a QCoreApplication.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
