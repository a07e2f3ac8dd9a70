// The picture generator paints every committed picture of the package as it stands, pixel for
// pixel: a drawing changed without the images painted again, or a feature's picture file the
// generator no longer finds, fails here.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "tool_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <filesystem>

TEST(PaintedPictures, TheGeneratorPaintsEveryCommittedPictureAsItIs)
{
    const auto program = kBuiltPrograms.find("pavo-paint-images");
    ASSERT_NE(program, kBuiltPrograms.end());
    const std::string dir = localplatform::make_run_dir("pavo-painted");
    ASSERT_FALSE(dir.empty());
    localplatform::PeerProcess paint;
    ASSERT_TRUE(paint.start({program->second, dir + "/images"}, dir + "/paint.log", dir));
    ASSERT_EQ(paint.wait_exit(50000), 0) << paint.log();

    const QDir painted(QString::fromStdString(dir + "/images"));
    const QDir committed(QString::fromLatin1(kSourceDir) + QStringLiteral("/resources/images"));
    const QStringList files = painted.entryList({QStringLiteral("*.png"), QStringLiteral("*.gif")}, QDir::Files);
    ASSERT_GT(files.size(), 100) << paint.log();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(committed.exists(file)) << "painted, not committed";
        if (file.endsWith(QLatin1String(".gif"))) {
            QFile a(painted.filePath(file)), b(committed.filePath(file));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_TRUE(a.readAll() == b.readAll()) << "the animation differs";
            continue;
        }
        const QImage mine = QImage(painted.filePath(file)).convertToFormat(QImage::Format_ARGB32);
        const QImage theirs = QImage(committed.filePath(file)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(mine.size(), theirs.size());
        EXPECT_TRUE(mine == theirs) << "the picture differs from the committed one";
    }
    std::filesystem::remove_all(dir);
}
