#pragma once

#include "app/shell/PageScrollView.h"
#include "ui/ViewController.h"

#include <memory>

namespace ui {
class Window;
}

// The first-run pages: full-screen introduction pictures over the main window, swiped
// through once. Swiping past the last picture removes them; until then the controller
// keeps itself alive (whoever shows it need not hold it).
class PageControlViewController : public ui::ViewController, public PageScrollViewDelegate {
public:
    // `pageCount` below 0: "ios_start_page_count" of the configuration section
    // "ios_function_start".
    explicit PageControlViewController(int pageCount = -1);

    // Lays the pages over everything in `window` and keeps the controller until they go.
    static std::shared_ptr<PageControlViewController> showOn(ui::Window* window, int pageCount = -1);

    // The number of pages of the configuration.
    static int configuredPageCount();
    // "slidingscreen0%d-os5.png" on a 640 x 1136 screen (568 points high), else
    // "slidingscreen0%d.png".
    static QString pageImageName(int index, bool tallScreen);

    void loadView() override;
    int pageCount() const { return pageCount_; }
    PageScrollView* pageScrollView() const;
    bool isShowing() const { return self_ != nullptr; }

    void pageScrollViewDidChangeCurrentPage(PageScrollView* view, int currentPage) override;

private:
    int pageCount_;
    std::shared_ptr<ViewController> self_;
};
