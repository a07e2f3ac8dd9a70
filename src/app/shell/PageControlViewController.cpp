/*
 * Shows the introduction pictures over a window and removes them after the last swipe. showOn
 * makes the controller hold itself, and showing its view runs loadView, which fills a
 * PageScrollView that reports page changes back here. The report of a page past the last ends both
 * the view and that hold.
 */
#include "app/shell/PageControlViewController.h"

#include "app/shell/PavoClientDelegate.h"
#include "ui/ImageView.h"
#include "ui/StyleSheet.h"
#include "ui/Window.h"

using namespace ui;

PageControlViewController::PageControlViewController(int pageCount)
    : pageCount_(pageCount < 0 ? configuredPageCount() : pageCount)
{
}

int PageControlViewController::configuredPageCount()
{
    const QVariantMap section = PavoClientDelegate::clientConfigurationWithKey(QStringLiteral("ios_function_start"));
    // A missing or non-numeric value becomes 0, which means no pages.
    return section.value(QStringLiteral("ios_start_page_count")).toString().trimmed().toInt();
}

QString PageControlViewController::pageImageName(int index, bool tallScreen)
{
    return tallScreen ? QStringLiteral("slidingscreen0%1-os5.png").arg(index)
                      : QStringLiteral("slidingscreen0%1.png").arg(index);
}

void PageControlViewController::loadView()
{
    const Window* window = Window::mainWindow();
    // Without a main window the short layout is used.
    const bool tall = window && style::isTallHeight(window->frame().height());
    const double h = style::windowHeightFor(tall);
    QList<QWidget*> pages;
    for (int i = 1; i <= pageCount_; ++i) {
        auto* page = new ImageView(QRectF(0, 0, style::windowWidth, h));
        page->setImage(Image::named(pageImageName(i, tall)));
        pages.append(page);
    }
    auto* scroll = new PageScrollView(QRectF(0, 0, style::windowWidth, h));
    scroll->setPages(pages);
    scroll->setDelegate(this);
    setView(scroll);
}

PageScrollView* PageControlViewController::pageScrollView() const
{
    // Checked first so that merely asking does not build the view.
    return isViewLoaded() ? dynamic_cast<PageScrollView*>(const_cast<PageControlViewController*>(this)->view()) : nullptr;
}

std::shared_ptr<PageControlViewController> PageControlViewController::showOn(Window* window, int pageCount)
{
    auto vc = std::make_shared<PageControlViewController>(pageCount);
    // This cycle keeps the controller alive until pageScrollViewDidChangeCurrentPage breaks it.
    vc->self_ = vc;
    if (window) {
        QWidget* v = vc->view();
        window->presentView(v);
        vc->beginAppearanceTransition(true, false);
        vc->endAppearanceTransition();
    }
    return vc;
}

void PageControlViewController::pageScrollViewDidChangeCurrentPage(PageScrollView* view, int currentPage)
{
    (void)view;
    // Pages count from 0: with three pictures, 0 to 2 are pictures and 3 is past the last.
    if (currentPage < pageCount_)
        return;
    // Emptying self_ first makes isShowing() false, and a repeated report finds nothing left to
    // release.
    std::shared_ptr<ViewController> keep = std::move(self_);
    if (isViewLoaded()) {
        beginAppearanceTransition(false, false);
        if (AbstractView* v = viewOf(this->view()))
            v->removeFromSuperview();
        endAppearanceTransition();
    }
    // Released later because the scroll view that is calling belongs to this controller.
    if (keep)
        releaseLater(std::move(keep));
}
