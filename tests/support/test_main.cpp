#include "support/TestHome.h"

#include <gtest/gtest.h>

#ifdef PAVO_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pavo::test::testHome();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
