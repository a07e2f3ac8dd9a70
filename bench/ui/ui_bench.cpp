// Times, offscreen, on this machine (medians of many runs):
//  - drawing a 320 x 480 screen of about 40 views (bar, labels, buttons, images, fields);
//  - one frame of a running scale animation (the animator's step and the drawing);
//  - one frame of scrolling a table of 50,000 rows and of one of 50 (cells are reused, so
//    the two should cost the same).
//   ui_bench [runs]
#include "cli/Arguments.h"
#include "support/VirtualTime.h"
#include "ui/Animator.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ui;

namespace {

// Takes the times by value, so sorting leaves the caller's vector alone. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Draws the window into a picture, as the screen would be drawn.
void draw(Window& w, QImage& target)
{
    // The same image takes frame after frame, so it is cleared first; otherwise see-through parts
    // would blend with the previous drawing.
    target.fill(Qt::transparent);
    QPainter p(&target);
    w.render(&p);
}

// Builds the screen under the window and returns how many views it added: the screen, bar, title
// and back button are 4, and 8 rows of 5 views make 44.
int buildScreen(Window& w)
{
    int views = 0;
    auto add = [&](QWidget* parent, QWidget* v) {
        viewOf(parent)->addSubview(v);
        ++views;
        return v;
    };
    auto* screen = new View(QRectF(0, 0, 320, 480));
    screen->setBackgroundColor(rgb(235, 235, 236));
    add(&w, screen);
    auto* bar = new View(QRectF(0, 0, 320, 44));
    bar->setBackgroundColor(rgb(48, 119, 205));
    add(screen, bar);
    auto* title = new Label(QRectF(60, 0, 200, 44));
    title->setText(QStringLiteral("联系人详情"));
    title->setFont(Font::named("STHeitiSC-Medium", 20));
    title->setTextColor(Qt::white);
    title->setTextAlignment(TextAlignment::Center);
    add(bar, title);
    auto* back = new Button(QRectF(5, 7, 60, 30));
    back->setTitle(QStringLiteral("返回"));
    back->setBackgroundColor(rgb(255, 255, 255, 0.2));
    back->setCornerRadius(5);
    add(bar, back);
    QPixmap pm(60, 60);
    pm.fill(QColor(210, 225, 245));
    for (int i = 0; i < 8; ++i) {
        // Rows are 48 apart and 46 high, which leaves a gap of 2. The last starts at 54 + 7 * 48 =
        // 390 and ends at 436, inside the 480 high screen.
        const double y = 54 + i * 48;
        auto* row = new View(QRectF(0, y, 320, 46));
        row->setBackgroundColor(Qt::white);
        add(screen, row);
        auto* icon = new ImageView(QRectF(10, 8, 30, 30));
        icon->setImage(Image(pm));
        add(row, icon);
        auto* name = new Label(QRectF(50, 4, 180, 22));
        name->setText(QStringLiteral("张伟 Zhang Wei %1").arg(i));
        name->setFont(Font::boldSystem(16));
        add(row, name);
        auto* number = new Label(QRectF(50, 24, 180, 18));
        number->setText(QStringLiteral("138 0013 80%1").arg(i, 2, 10, QChar('0')));
        number->setFont(Font::system(13));
        number->setTextColor(QColor(120, 120, 120));
        add(row, number);
        auto* call = new Button(QRectF(250, 8, 60, 30));
        call->setTitle(QStringLiteral("拨打"));
        call->setBackgroundColor(rgb(60, 160, 90));
        call->setCornerRadius(4);
        add(row, call);
    }
    return views;
}

// Holds only a row count and makes each row's text from its index, so a table of 50,000 rows needs
// no more data than one of 50.
class Rows : public TableViewDataSource {
public:
    explicit Rows(int n) : n_(n) {}
    int numberOfRowsInSection(TableView*, int) override { return n_; }
    TableViewCell* cellForRowAtIndexPath(TableView* t, const IndexPath& ip) override
    {
        // A cell is created only when the table has none to hand back. Both texts are set either
        // way, because a reused cell still carries those of its former row.
        TableViewCell* c = t->dequeueReusableCellWithIdentifier("row");
        if (!c)
            c = new TableViewCell(CellStyle::Subtitle, "row");
        c->textLabel()->setText(QStringLiteral("联系人 %1").arg(ip.row));
        c->detailTextLabel()->setText(QStringLiteral("1380013%1").arg(ip.row, 4, 10, QChar('0')));
        return c;
    }

private:
    int n_;
};

// Scrolls a fresh table for the given number of frames, returns the median milliseconds per frame
// and puts the table's cell count in cells.
double scrollFrame(int rows, int runs, int* cells)
{
    Window w;
    w.show();
    Rows data(rows);
    auto* t = new TableView(QRectF(0, 0, 320, 480));
    t->setRowHeight(60);
    t->setDataSource(&data);
    w.addSubview(t);
    t->reloadData();
    QImage target(320, 480, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    double y = 0;
    const double maxY = t->maximumOffset().y();
    for (int i = 0; i < runs; ++i) {
        y += 37;  // a bit more than half a row per frame
        // Starting again at the top keeps a short table moving for the whole run. If the limit is
        // content height less view height, 50 rows of 60 allow 2520, so the offset returns to 0
        // after 68 steps.
        if (y > maxY)
            y = 0;
        // The timed part covers the offset change as well as the drawing, since moving the offset
        // is where cells can be swapped.
        QElapsedTimer timer;
        timer.start();
        t->setContentOffset(QPointF(0, y));
        draw(w, target);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    *cells = t->cellCount();
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 400;
    const int status = cli::read_numbers(argc, argv,
                                         "usage: ui_bench [RUNS]\n"
                                         "  medians over RUNS (default 400) of drawing a 40-view screen, a frame of a\n"
                                         "  scale animation, and scrolling tables of 50,000 and 50 rows\n",
                                         {{"RUNS", 10, 1000000, &runs}});
    // A negative status means the arguments were read and the run goes on; any other value is the
    // exit code.
    if (status >= 0)
        return status;
    // The last argument 0 keeps a platform the user has already chosen. It must come before
    // QApplication, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const pavo::test::VirtualTime time;

    QImage target(320, 480, QImage::Format_ARGB32_Premultiplied);
    {
        Window w;
        w.show();
        const int views = buildScreen(w);
        // Handles events left over from showing and filling the window, so that they don't wait
        // behind the timed loop.
        QCoreApplication::processEvents();
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            draw(w, target);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("screen of %d views, 320x480: median %.3f ms per drawing\n", views, median(times));

        // A box popping in: scale 0.001 to 1 over a long time, one frame at a time.
        auto* box = new View(QRectF(20, 140, 280, 180));
        box->setBackgroundColor(Qt::white);
        box->setCornerRadius(8);
        auto* text = new Label(QRectF(20, 20, 240, 40));
        text->setText(QStringLiteral("确定要清空通话记录吗？"));
        box->addSubview(text);
        w.addSubview(box);
        // Sets the starting scale at once, so that the next call has only the way from 0.001 to
        // full size to animate.
        Animator::performWithoutAnimation([&] { box->setTransform(Transform::scale(0.001)); });
        Animator::animate(1000.0, [&] { box->setTransform(Transform::identity()); });
        std::vector<double> frames;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            // Moves virtual time by exactly one frame, so every pass takes an equal step however
            // long the drawing really took.
            time.scheduler->advance(Animator::kFrameMs);
            draw(w, target);
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("running scale animation: median %.3f ms per frame (step and drawing)\n", median(frames));
        // Ends whatever is still animating before this block destroys the window and the box in
        // it.
        Animator::shared().finishAll();
    }
    int cellsLong = 0, cellsShort = 0;
    // Both tables get the same number of frames, so a ratio near 1 shows that the row count
    // doesn't affect the cost.
    const double longTable = scrollFrame(50000, runs, &cellsLong);
    const double shortTable = scrollFrame(50, runs, &cellsShort);
    std::printf("scrolling a table of 50000 rows: median %.3f ms per frame, %d cells\n", longTable, cellsLong);
    std::printf("scrolling a table of 50 rows:    median %.3f ms per frame, %d cells\n", shortTable, cellsShort);
    std::printf("ratio 50000 / 50: %.2f\n", shortTable > 0 ? longTable / shortTable : 0.0);
    return 0;
}
