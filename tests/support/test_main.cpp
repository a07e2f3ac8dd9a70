#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    // No display in tests; the packaged resources of this source tree.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PAVO_RESOURCES", PAVO_TEST_RESOURCES, 0);
    pavo::test::testHome();
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
