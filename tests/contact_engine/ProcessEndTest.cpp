// The process-wide contact engine at the program's end: a load still under way when the
// program returns from main is finished before exit() destroys the statics it reads (a
// load left running read freed tables: 3 programs in 60 ended on SIGSEGV).
#include "support/TestHome.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProcessEnd, AProgramThatEndsWhileTheEngineLoadsEndsCleanly)
{
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(pavo::test::helperProgram("engine_end_probe"), {folder.path()});
        ASSERT_TRUE(child.waitForFinished(60000)) << "run " << run;
        const std::string out = child.readAll().right(2000).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run << ": " << out;
        EXPECT_EQ(child.exitCode(), 0) << "run " << run << ": " << out;
    }
}

} // namespace
