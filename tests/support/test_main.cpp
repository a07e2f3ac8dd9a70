#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No display in tests; the packaged resources of this source tree.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PAVO_RESOURCES", PAVO_TEST_RESOURCES, 0);
    pavo::test::testHome();
    // A widget application for every test folder: screens and views need one, and the
    // services run on it as on a core application. The web view wants shared GL contexts
    // set before the application exists, unless the folder runs the client as its program
    // does (which makes them with its first web page).
    if (!std::getenv("PAVO_TEST_GL_AS_THE_PROGRAM"))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
