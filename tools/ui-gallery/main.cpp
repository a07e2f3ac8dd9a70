// ui-gallery: the view toolkit's sample screens, built from layout files.
//   ui-gallery --out DIR     write DIR/<sample>.png for every sample
//   ui-gallery --window      show the samples in a window, one tab each
#include "Gallery.h"
#ifdef GALLERY_WITH_SHELL
#include "ShellPages.h"
#endif

#include "ui/Animator.h"
#include "ui/TabBarController.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

const char* kUsage =
    "usage: ui-gallery --out DIR | --window\n"
    "  --out DIR   render the sample screens (navigation, table, textfield, buttons, alert, hud)\n"
    "              to DIR/<name>.png, 320 x 480 each\n"
    "  --window    show the samples in a window, one tab each\n"
    "  --help      this text\n";

// A bad argument: what is wrong and the usage, exit status 64.
int refuse(const QString& message)
{
    std::fprintf(stderr, "ui-gallery: %s\n%s", qPrintable(message), kUsage);
    return 64;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "ui-gallery: %s\n", qPrintable(message));
    return 1;
}

// The toolkit's samples, then the application shell's pages when they are built in.
QList<gallery::Sample> allSamples()
{
    QList<gallery::Sample> all = gallery::samples();
#ifdef GALLERY_WITH_SHELL
    for (const ShellGalleryPage& page : shellGalleryPages()) {
        auto build = page.build;
        all.append({page.name, [build](ui::Window& w) { build(w); }});  // the window keeps what it shows
    }
#endif
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    QString out;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--window") {
            window = true;
        } else if (a == "--out") {
            if (i + 1 >= argc || QString::fromLocal8Bit(argv[i + 1]).startsWith("--"))
                return refuse("--out needs a folder");
            out = QString::fromLocal8Bit(argv[++i]);
        } else {
            return refuse("unknown argument '" + a + "'");
        }
    }
    if (out.isEmpty() == !window)
        return refuse(window ? "give either --out DIR or --window, not both" : "nothing to do");
    if (!window)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication app(argc, argv);
    if (!out.isEmpty()) {
        if (!QDir().mkpath(out))
            return fail("cannot make the folder '" + out + "'");
        for (const gallery::Sample& s : allSamples()) {
            ui::Window w;
            w.show();
            s.show(w);
            ui::Animator::shared().finishAll();
            QCoreApplication::processEvents();
            const QString path = QDir(out).filePath(s.name + ".png");
            if (!w.grab().save(path))
                return fail("cannot write '" + path + "'");
            std::printf("%s\n", qPrintable(path));
            w.setRootViewController(nullptr);
            QCoreApplication::processEvents();
        }
        return 0;
    }

    // One tab per sample, each a window-sized host of its own.
    ui::Window w;
    w.setTitleBase(QStringLiteral("Pavo ui-gallery"));
    auto tabs = std::make_shared<ui::TabBarController>();
    QList<std::shared_ptr<ui::ViewController>> hosts;
    QList<std::shared_ptr<ui::Window>> inner;
    for (const gallery::Sample& s : allSamples()) {
        auto host = std::make_shared<ui::ViewController>();
        host->tabBarItem().title = s.name;
        auto win = std::make_shared<ui::Window>(&w, ui::Window::LevelNormal);
        ui::viewOf(host->view())->addSubview(win.get());
        win->setFrame(QRectF(0, 0, 320, 480 - ui::TabBar::kHeight));
        s.show(*win);
        hosts.append(host);
        inner.append(win);
    }
    tabs->setViewControllers(hosts);
    w.setRootViewController(tabs);
    w.show();
    return app.exec();
}
