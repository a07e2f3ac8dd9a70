// The picture downloads at the program's end: a download still under way when the program
// returns from main is ended, and its thread with it, before exit() destroys the statics it
// uses (a download left running saved and announced its picture then, and one program in a
// loaded run ended on a corrupted heap).
#include "support/TestHome.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(ProcessEnd, AProgramThatEndsWhileAPictureDownloadsEndsCleanly)
{
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(pavo::test::helperProgram("image_end_probe"));
        ASSERT_TRUE(child.waitForFinished(20000)) << "run " << run << ": the program did not end";
        const std::string out = child.readAll().right(2000).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run << ": " << out;
        EXPECT_EQ(child.exitCode(), 0) << "run " << run << ": " << out;
    }
}

} // namespace
