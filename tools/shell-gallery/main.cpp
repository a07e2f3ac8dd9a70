// Renders each page of the application shell's gallery into <folder>/<page>.png.
//
//   pavo-shell-gallery <folder> [page...]
#include "ShellPages.h"

#include "ui/Animator.h"
#include "ui/Window.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

// Each requested page gets a new window, and names on the command line act as a filter, so with
// none given all pages are rendered. The first picture that can't be saved ends the run with exit
// code 1; pages already written stay in the folder.
int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, because Qt picks its platform plugin there. A
    // non-empty value from the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pavo-shell-gallery <folder> [page...]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    for (const ShellGalleryPage& page : shellGalleryPages()) {
        if (!wanted.isEmpty() && !wanted.contains(page.name))
            continue;
        auto window = std::make_unique<ui::Window>(QSizeF(320, 480));
        window->show();
        auto keep = page.build(*window);
        ui::Animator::shared().finishAll();
        QApplication::processEvents();
        const QString path = QDir(dir).filePath(page.name + ".png");
        if (!window->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s  %s\n", qPrintable(path), qPrintable(page.description));
        // Taken down from the inside out: the root controller, then the object build() returned,
        // then the window.
        window->setRootViewController(nullptr);
        keep.reset();
        window.reset();
        QApplication::processEvents();
    }
    return 0;
}
