#pragma once

// A test that judges what a process does from its start (the lines it prints, a store it
// opens once for the process), or that works services made to live as long as their
// process, needs a process of its own, as ctest gives every test. Where its program runs
// all its tests in one process, such a test runs the program again for itself alone and
// takes that run's outcome:
//
//   void SetUp() override
//   {
//       if (!pavo::test::runsAlone()) {
//           pavo::test::runAlone();
//           GTEST_SKIP() << "ran in a process of its own";
//       }
//       ...
//   }
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace pavo::test {

// Whether the running test is the only one its process runs.
inline bool runsAlone() { return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1; }

// Runs the running test again in a process of its own (for `timeoutMs` at most) and fails
// here, with that process's output, when it fails there.
inline void runAlone(int timeoutMs = 110000)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name());
    QProcess alone;
    alone.setProcessChannelMode(QProcess::MergedChannels);
    alone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    const bool ended = alone.waitForFinished(timeoutMs);
    if (!ended) {
        alone.kill();
        alone.waitForFinished(5000);
    }
    const QByteArray output = alone.readAll();
    EXPECT_TRUE(ended) << name.toStdString() << " did not end in " << timeoutMs << " ms:\n" << output.toStdString();
    EXPECT_TRUE(ended && alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0)
        << name.toStdString() << " failed in a process of its own:\n"
        << output.toStdString();
}

} // namespace pavo::test
