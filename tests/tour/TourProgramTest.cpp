// The tour of the real client as ./run runs it without a display: the demo operator on
// loopback, the client offscreen, every step ok, one PNG of the window per step.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <filesystem>

#ifdef PAVO_TOUR_PATH

TEST(TourProgram, EveryStepPassesAndLeavesItsPicture)
{
    const std::string dir = localplatform::make_run_dir("pavo-tour-test");
    ASSERT_FALSE(dir.empty());
    localplatform::PeerProcess tour;
    ASSERT_TRUE(tour.start({PAVO_TOUR_PATH, "--out", dir + "/pictures"}, dir + "/tour.log", dir));
    const int status = tour.wait_exit(150000);
    const QString log = QString::fromStdString(tour.log());
    EXPECT_EQ(status, 0) << log.toStdString();

    QStringList steps;
    const QRegularExpression line(QStringLiteral("^step (\\d\\d+) (\\S+): (ok|FAILED)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        EXPECT_EQ(m.captured(3), "ok") << m.captured(0).toStdString();
        steps << m.captured(1) + "-" + m.captured(2) + ".png";
    }
    // This steps at least, in their order.
    ASSERT_GE(steps.size(), 9) << log.toStdString();
    EXPECT_EQ(steps.first(), "01-launch.png");
    EXPECT_TRUE(steps.contains("05-first-run-pages-gone.png")) << steps.join(' ').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("tour: %1 steps, 0 failed; pictures in %2/pictures")
                                 .arg(steps.size())
                                 .arg(QString::fromStdString(dir))))
        << log.toStdString();
    const QStringList pictures = QDir(QString::fromStdString(dir + "/pictures")).entryList({"*.png"}, QDir::Files, QDir::Name);
    QStringList byName = steps;  // a hundredth step's number has three digits
    byName.sort();
    EXPECT_EQ(pictures, byName);
    for (const QString& p : pictures)
        EXPECT_EQ(QImage(QString::fromStdString(dir + "/pictures/") + p).size(), QSize(320, 480)) << p.toStdString();
    // The tour keeps only its pictures.
    EXPECT_FALSE(std::filesystem::exists(dir + "/client"));
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

#endif
