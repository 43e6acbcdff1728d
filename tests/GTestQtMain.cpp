#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Some Qt file and path services expect an application object.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
