// The camera's module: Qt Multimedia comes into the process only when a camera is first
// asked for, and then the answer comes from it.
#include "platform/media/CameraCapture.h"
#include "support/UiHarness.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

TEST(CameraCapture, QtMultimediaIsLoadedOnlyWhenACameraIsFirstAskedFor)
{
    pavo::test::UiHarness h;
    CameraCapture capture;
    EXPECT_FALSE(mapped("libQt6Multimedia")) << "a camera capture made is not a camera asked for";
    const bool available = CameraCapture::isAvailable();
    EXPECT_TRUE(mapped("pavo-camera.so")) << "the camera module was not loaded";
    EXPECT_TRUE(mapped("libQt6Multimedia"));
    // Asked again, the same answer; without a camera nothing starts.
    EXPECT_EQ(CameraCapture::isAvailable(), available);
    if (!available) {
        EXPECT_FALSE(capture.start([](const QImage&) {}));
        EXPECT_FALSE(capture.isRunning());
        EXPECT_TRUE(capture.takePhoto().isNull());
    }
}
