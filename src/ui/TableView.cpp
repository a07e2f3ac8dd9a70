/*
 * Shows rows in sections and keeps cells just for the rows that meet the viewport. computeLayout
 * turns the counts and heights from the data source and delegate into absolute positions; the rect
 * and hit-test methods read these, and updateVisible compares them with the scroll offset to
 * recycle cells that left and make those that came. After a change in the data, the layout must be
 * recomputed before cells are placed. Cells report touches back to the table, which stores the
 * selected, pressed and confirming rows as index paths, not as cells, because a cell moves from
 * row to row.
 */
#include "ui/TableView.h"

#include "ui/Animator.h"
#include "ui/Font.h"
#include "ui/MainThread.h"

#include <QLoggingCategory>
#include <QMouseEvent>

Q_LOGGING_CATEGORY(lcTable, "pavo.ui.table")

namespace ui {

// An index title equal to this string is drawn as a magnifier instead of as text.
const QString TableView::kIndexSearch = QStringLiteral("{search}");

// The section index along the right edge.
class SectionIndexView : public View {
public:
    explicit SectionIndexView(TableView* table) : table_(table) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        View::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (tracking_)
            p.fillRect(bounds(), table_->indexTracking_);
        const QStringList titles = table_->indexTitles_;
        if (titles.isEmpty())
            return;
        const QRectF b = bounds();
        // Titles get 16 points each, or less when they would not fit in the height minus 8. With
        // 27 titles in 480 points, step is 16 and top is (480 - 432) / 2 = 24; in 300 points step
        // shrinks to about 10.8. touchSectionIndex repeats this arithmetic, so the two must change
        // together or touches will hit the wrong title.
        const double step = std::min(16.0, (b.height() - 8) / titles.size());
        const double top = (b.height() - step * titles.size()) / 2;
        QFont f = Font::boldSystem(std::min(12.0, step));
        p.setFont(f);
        p.setPen(table_->indexColour_);
        for (int i = 0; i < titles.size(); ++i) {
            const QRectF r(0, top + i * step, b.width(), step);
            if (titles[i] == TableView::kIndexSearch) {
                // The magnifier.
                const QPointF c = r.center() - QPointF(1.5, 1.5);
                // The pen is not put back afterwards: the remaining titles are text, which uses
                // just the pen's colour, and that is the same.
                p.setPen(QPen(table_->indexColour_, 1.6));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 3.5, 3.5);
                p.drawLine(c + QPointF(2.6, 2.6), c + QPointF(5.5, 5.5));
                continue;
            }
            p.drawText(r, Qt::AlignCenter, titles[i]);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        tracking_ = true;
        update();
        table_->touchSectionIndex(e->position().y());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { table_->touchSectionIndex(e->position().y()); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        tracking_ = false;
        update();
    }

private:
    TableView* table_;
    bool tracking_ = false;
};

namespace {
// A plain table's section header for a title.
View* titleHeader(const QString& title, TableStyle style)
{
    auto* v = new View;
    auto* l = new Label;
    l->setText(title);
    // A plain table's header is pinned over the rows that scroll beneath it, so it gets a solid
    // background; a grouped one moves with its section.
    if (style == TableStyle::Plain) {
        v->setBackgroundColor(QColor(150, 163, 174));
        l->setFont(Font::boldSystem(17));
        l->setTextColor(Qt::white);
        l->setShadow(QColor(0, 0, 0, 90), QPointF(0, 1));
    } else {
        l->setFont(Font::boldSystem(17));
        l->setTextColor(QColor(76, 86, 108));
    }
    l->setFrame(QRectF(12, 0, 290, 22));
    l->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->addSubview(l);
    return v;
}
} // namespace

TableView::TableView(TableStyle style, QWidget* parent) : ScrollView(parent), style_(style)
{
    setBackgroundColor(style == TableStyle::Grouped ? QColor(215, 217, 223) : QColor(Qt::white));
    setShowsHorizontalScrollIndicator(false);
    setAlwaysBounceVertical(true);
    index_ = new SectionIndexView(this);
    // The index becomes a child of the table itself and not of the scrolled content, so it stays
    // at the right edge while the rows move.
    index_->setParent(this);
    index_->setBackgroundColor(indexBackground_);
    index_->hide();
}

TableView::TableView(const QRectF& frame, TableStyle style, QWidget* parent) : TableView(style, parent) { setFrame(frame); }

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* ds)
{
    dataSource_ = ds;
}

void TableView::setDelegate(TableViewDelegate* d)
{
    delegate_ = d;
    // The base class gets the same object, so one delegate serves both the scrolling and the table
    // callbacks.
    ScrollView::setDelegate(d);
}

void TableView::setRowHeight(double h) { rowHeight_ = h; }
void TableView::setSectionHeaderHeight(double h) { headerHeight_ = h; }
void TableView::setSectionFooterHeight(double h) { footerHeight_ = h; }

void TableView::setSeparatorStyle(SeparatorStyle s)
{
    separatorStyle_ = s;
    // Just the cells on screen need telling; pooled and new ones get the current style in
    // makeCell.
    for (TableViewCell* c : visible_)
        c->setSeparator(s == SeparatorStyle::SingleLine, separatorColour_);
}

void TableView::setSeparatorColor(const QColor& c)
{
    separatorColour_ = c;
    setSeparatorStyle(separatorStyle_);
}

void TableView::setTableHeaderView(QWidget* view)
{
    // Without this check, setting the same view again would dispose it and then add the disposed
    // view.
    if (tableHeader_ == view)
        return;
    if (tableHeader_)
        viewOf(tableHeader_)->dispose();
    tableHeader_ = view;
    if (view)
        addSubview(view);
    computeLayout();
    // The rows on screen move under the new header.
    placeVisibleCells();
    updateVisible();
}

void TableView::setTableFooterView(QWidget* view)
{
    if (tableFooter_ == view)
        return;
    if (tableFooter_)
        viewOf(tableFooter_)->dispose();
    tableFooter_ = view;
    if (view)
        addSubview(view);
    // The footer lies below all the rows, so unlike a new header it moves no visible cell.
    computeLayout();
    updateVisible();
}

void TableView::setSectionIndexColor(const QColor& c)
{
    indexColour_ = c;
    index_->update();
}

void TableView::setSectionIndexBackgroundColor(const QColor& c)
{
    indexBackground_ = c;
    index_->setBackgroundColor(c);
}

void TableView::setSectionIndexTrackingBackgroundColor(const QColor& c) { indexTracking_ = c; }

double TableView::rowHeightAt(const IndexPath& ip) const
{
    // A negative height from the delegate means no opinion and falls back to rowHeight_; zero is
    // taken as a real height.
    const double h = delegate_ ? delegate_->heightForRowAtIndexPath(const_cast<TableView*>(this), ip) : -1;
    return h >= 0 ? h : rowHeight_;
}

// Walks down the content with y and records where everything starts. With no table header, a 22
// point section header and three 44 point rows, the section gets top 0 and rowTop {22, 66, 110,
// 154}.
void TableView::computeLayout()
{
    sections_.clear();
    double y = 0;
    if (AbstractView* h = viewOf(tableHeader_)) {
        h->setFrame(QRectF(0, 0, bounds().width(), h->frame().height()));
        y = h->frame().height();
    }
    if (dataSource_) {
        auto* self = const_cast<TableView*>(this);
        const int n = std::max(0, dataSource_->numberOfSectionsInTableView(self));
        sections_.reserve(n);
        for (int s = 0; s < n; ++s) {
            Section sec;
            sec.top = y;
            double hh = delegate_ ? delegate_->heightForHeaderInSection(self, s) : -1;
            // Without a height from the delegate the title decides: headerHeight_ if there is one,
            // otherwise a 10 point gap in a grouped table and nothing in a plain one.
            if (hh < 0)
                hh = dataSource_->titleForHeaderInSection(self, s).isEmpty() ? (style_ == TableStyle::Grouped ? 10 : 0) : headerHeight_;
            sec.headerHeight = hh;
            y += hh;
            const int rows = std::max(0, dataSource_->numberOfRowsInSection(self, s));
            sec.rowTop.reserve(rows + 1);
            for (int r = 0; r < rows; ++r) {
                sec.rowTop.push_back(y);
                y += rowHeightAt({s, r});
            }
            // One entry more than there are rows: the bottom of the last row. Row r's height is
            // rowTop[r + 1] - rowTop[r], and an empty section still has an entry, so front() and
            // back() can be used without a check.
            sec.rowTop.push_back(y);
            double fh = delegate_ ? delegate_->heightForFooterInSection(self, s) : -1;
            if (fh < 0)
                fh = dataSource_->titleForFooterInSection(self, s).isEmpty() ? (style_ == TableStyle::Grouped ? 10 : footerHeight_) : 22;
            sec.footerHeight = fh;
            y += fh;
            sections_.push_back(std::move(sec));
        }
        indexTitles_ = dataSource_->sectionIndexTitlesForTableView(self);
    } else {
        indexTitles_.clear();
    }
    if (AbstractView* f = viewOf(tableFooter_)) {
        // The table sets the footer's position and width; the height stays the one the view came
        // with.
        f->setFrame(QRectF(0, y, bounds().width(), f->frame().height()));
        y += f->frame().height();
    }
    // Set last, since y now includes the table footer; the scroll range follows from it.
    setContentSize(QSizeF(bounds().width(), y));
    layoutIndex();
}

void TableView::layoutIndex()
{
    index_->setHidden(indexTitles_.isEmpty());
    index_->setFrame(QRectF(bounds().width() - kIndexWidth, 0, kIndexWidth, bounds().height()));
    index_->raise();
    index_->update();
}

int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= int(sections_.size()))
        return 0;
    // Less one for the closing entry in rowTop. The count comes from the last computed layout and
    // not from the data source, which deleteRowsAtIndexPaths depends on.
    return int(sections_[section].rowTop.size()) - 1;
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath& ip) const
{
    // An unknown row gives a null rectangle, which scrollToRowAtIndexPath takes as a reason to do
    // nothing.
    if (ip.section < 0 || ip.section >= int(sections_.size()) || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
        return {};
    const Section& s = sections_[ip.section];
    // Grouped rows are inset on both sides: in a 320 point table they start at 10 and are 300
    // wide.
    const double inset = style_ == TableStyle::Grouped ? 10 : 0;
    return QRectF(inset, s.rowTop[ip.row], bounds().width() - 2 * inset, s.rowTop[ip.row + 1] - s.rowTop[ip.row]);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= int(sections_.size()))
        return {};
    const Section& s = sections_[section];
    return QRectF(0, s.top, bounds().width(), s.headerHeight);
}

QRectF TableView::rectForSection(int section) const
{
    if (section < 0 || section >= int(sections_.size()))
        return {};
    const Section& s = sections_[section];
    return QRectF(0, s.top, bounds().width(), s.bottom() - s.top);
}

IndexPath TableView::indexPathForRowAtPoint(const QPointF& p) const
{
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        // The range excludes its end, so points in a header or footer, and sections without rows,
        // match nothing.
        if (p.y() < sec.rowTop.front() || p.y() >= sec.rowTop.back())
            continue;
        // Finds the first top beyond the point and steps back one. With tops {22, 66, 110, 154}, y
        // = 70 finds 110 at index 2, so the row is 1.
        auto it = std::upper_bound(sec.rowTop.begin(), sec.rowTop.end(), p.y());
        return {s, int(it - sec.rowTop.begin()) - 1};
    }
    return IndexPath::invalid();
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& ip) const { return visible_.value(ip, nullptr); }

QList<TableViewCell*> TableView::visibleCells() const { return visible_.values(); }

QList<IndexPath> TableView::indexPathsForVisibleRows() const { return visible_.keys(); }

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto it = visible_.begin(); it != visible_.end(); ++it)
        if (it.value() == cell)
            return it.key();
    return IndexPath::invalid();
}

QWidget* TableView::headerViewForSection(int section) const { return headers_.value(section); }

int TableView::cellCount() const
{
    // Counts cells on screen and in the pool; cells still fading out after a deletion are in
    // neither.
    int n = int(visible_.size());
    for (const auto& q : reuse_)
        n += int(q.size());
    return n;
}

// Returns null when the pool has no cell of this kind, and the data source must then make one. The
// cell leaves the pool here, so the data source has to hand it back from cellForRowAtIndexPath or
// it belongs to no list.
TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->isEmpty())
        return nullptr;
    TableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    cell->setHidden(false);
    return cell;
}

void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    // A cell without an identifier could not be asked for again, so it is disposed instead of
    // pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->dispose();
        return;
    }
    // Pooled cells are hidden but stay in the content container, which lets makeCell skip adding
    // them again.
    cell->setHidden(true);
    reuse_[cell->reuseIdentifier()].append(cell);
}

TableViewCell* TableView::makeCell(const IndexPath& ip)
{
    TableViewCell* cell = dataSource_->cellForRowAtIndexPath(this, ip);
    if (!cell) {
        qCWarning(lcTable) << "no cell for row" << ip.section << ip.row;
        // An empty cell stands in, so that the row still has an entry in visible_ and the callers
        // get a usable pointer.
        cell = new TableViewCell;
    }
    cell->setTable(this);
    if (cell->parentWidget() != contentContainer())
        addSubview(cell);
    cell->setHidden(false);
    // A reused cell still has its former row's frame; inside a running animation it would
    // otherwise slide in from there.
    Animator::performWithoutAnimation([&] { cell->setFrame(rectForRowAtIndexPath(ip)); });
    // The state below belongs to the table or the row and not to the cell, so it is set each time:
    // a reused cell may have been another row's, selected or in another mode.
    cell->setEditing(editing_);
    cell->setSeparator(separatorStyle_ == SeparatorStyle::SingleLine, separatorColour_);
    cell->setContentRightInset(indexTitles_.isEmpty() ? 0 : kIndexWidth);
    cell->setSelected(ip == selected_);
    // Called after the table has set up the cell, so that what the delegate changes is not
    // overwritten above.
    if (delegate_)
        delegate_->willDisplayCell(this, cell, ip);
    return cell;
}

QWidget* TableView::makeHeader(int section, bool footer)
{
    QWidget* v = nullptr;
    // The delegate's view comes first, then a label made from the data source's title, then null.
    // updateVisible stores the null as well, so it does not ask again while the section stays on
    // screen.
    if (delegate_)
        v = footer ? delegate_->viewForFooterInSection(this, section) : delegate_->viewForHeaderInSection(this, section);
    if (!v) {
        const QString title = footer ? dataSource_->titleForFooterInSection(this, section)
                                     : dataSource_->titleForHeaderInSection(this, section);
        if (title.isEmpty())
            return nullptr;
        v = titleHeader(title, style_);
    }
    if (!viewOf(v)) {
        qCWarning(lcTable) << "a section header must be a view of the toolkit";
        // The table has taken the view over by now, so one it cannot use is deleted here. This
        // also means that a non-null entry in headers_ or footers_ has a valid viewOf.
        delete v;
        return nullptr;
    }
    addSubview(v);
    return v;
}

void TableView::dropHeaders()
{
    for (auto& h : headers_)
        if (h)
            viewOf(h)->dispose();
    for (auto& f : footers_)
        if (f)
            viewOf(f)->dispose();
    headers_.clear();
    footers_.clear();
}

void TableView::updateVisible()
{
    // Making cells and headers calls out to the data source and delegate, and these may scroll or
    // lay out the table. Such a nested call returns here, so visible_ is not changed while the
    // loops below walk it.
    if (inUpdate_ || !dataSource_)
        return;
    inUpdate_ = true;
    const QPointF o = contentOffset();
    const double top = o.y(), bottom = o.y() + bounds().height();
    QSet<IndexPath> needed;
    QSet<int> shownSections;
    for (int s = 0; s < int(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        // Sections are stored from top to bottom, so the first one below the viewport ends the
        // search.
        if (sec.top > bottom)
            break;
        if (sec.bottom() < top)
            continue;
        shownSections.insert(s);
        const int rows = int(sec.rowTop.size()) - 1;
        // Starts at the row under the top edge instead of testing each row. The closing entry is
        // left out of the search, so the result is a real row: with tops {22, 66, 110, 154} and
        // top = 70 it is row 1. A top edge above the first row would give -1, which max turns into
        // 0.
        auto it = std::upper_bound(sec.rowTop.begin(), sec.rowTop.end() - 1, top);
        int r = std::max(0, int(it - sec.rowTop.begin()) - 1);
        for (; r < rows && sec.rowTop[r] < bottom; ++r)
            if (sec.rowTop[r + 1] > top)
                needed.insert({s, r});
    }
    // Cells that left are recycled before new ones are made, so the data source can dequeue them
    // in the same pass and the number of cells stays small.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!needed.contains(it.key())) {
            recycle(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (const IndexPath& ip : needed) {
        if (!visible_.contains(ip))
            visible_.insert(ip, makeCell(ip));
    }

    // Headers and footers of the sections on screen; a plain table's header sticks to the top.
    for (auto it = headers_.begin(); it != headers_.end();) {
        if (!shownSections.contains(it.key())) {
            // Headers and footers have no pool: they are disposed when their section leaves and
            // built again when it returns.
            if (it.value())
                viewOf(it.value())->dispose();
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = footers_.begin(); it != footers_.end();) {
        if (!shownSections.contains(it.key())) {
            if (it.value())
                viewOf(it.value())->dispose();
            it = footers_.erase(it);
        } else {
            ++it;
        }
    }
    for (int s : shownSections) {
        const Section& sec = sections_[s];
        if (sec.headerHeight > 0) {
            if (!headers_.contains(s))
                headers_.insert(s, makeHeader(s, false));
            if (QWidget* h = headers_.value(s)) {
                double y = sec.top;
                // The header follows the top edge but stops where its section's rows end. For a
                // section at 100 with a 22 point header and rows ending at 254, y stays within 100
                // and 232: a top of 150 gives 150, and 245 gives 232, so the next header seems to
                // push it away. The inner max keeps the upper limit from falling below the lower
                // one, which std::clamp requires.
                if (style_ == TableStyle::Plain)
                    y = std::clamp(top, sec.top, std::max(sec.top, sec.rowTop.back() - sec.headerHeight));
                Animator::performWithoutAnimation([&] { viewOf(h)->setFrame(QRectF(0, y, bounds().width(), sec.headerHeight)); });
                // Cells made above were added later and would cover the header, so it is raised on
                // each pass.
                h->raise();
            }
        }
        if (sec.footerHeight > 0) {
            if (!footers_.contains(s))
                footers_.insert(s, makeHeader(s, true));
            if (QWidget* f = footers_.value(s))
                Animator::performWithoutAnimation([&] { viewOf(f)->setFrame(QRectF(0, sec.rowTop.back(), bounds().width(), sec.footerHeight)); });
        }
    }
    // The raised headers would cover the index, so it goes back on top last.
    index_->raise();
    inUpdate_ = false;
}

void TableView::contentOffsetChanged() { updateVisible(); }

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!dataSource_)
        return;
    // The width may have changed, so the positions are computed first, the existing cells moved
    // next and the missing ones made last.
    computeLayout();
    placeVisibleCells();
    updateVisible();
}

void TableView::placeVisibleCells()
{
    // A row that no longer exists gets a null frame here; the updateVisible that follows recycles
    // its cell.
    for (auto it = visible_.begin(); it != visible_.end(); ++it)
        Animator::performWithoutAnimation([&] { it.value()->setFrame(rectForRowAtIndexPath(it.key())); });
}

void TableView::reloadData()
{
    assertMainThread("TableView::reloadData");
    // All the cells go to the pool first, so the data source can fill them again for the new rows.
    for (TableViewCell* c : visible_)
        recycle(c);
    visible_.clear();
    dropHeaders();
    // Index paths may mean other rows after a reload, so the selection, the press and an open
    // delete button are all forgotten.
    selected_ = pressed_ = confirming_ = IndexPath::invalid();
    computeLayout();
    // Keep the offset where the new content allows it.
    const QPointF o = contentOffset();
    const QPointF max = maximumOffset(), min = minimumOffset();
    const QPointF clamped(std::clamp(o.x(), min.x(), max.x()), std::clamp(o.y(), min.y(), max.y()));
    // The clamping needs the content size that computeLayout has just set: if 1000 points shrink
    // to 600 in a 480 point table without insets, an offset of 400 becomes 120. A drag in progress
    // is left to the finger.
    if (clamped != o && !isDragging())
        setContentOffset(clamped);
    updateVisible();
}

// Reloads the whole table whatever sections are given, so the selection is lost too and no
// animation runs.
void TableView::reloadSections(const QList<int>&, RowAnimation) { reloadData(); }

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation)
{
    for (const IndexPath& ip : paths) {
        // A row off screen needs nothing: its cell is requested anew when it scrolls in. The
        // layout is not recomputed either, so the new cell takes the old frame and a changed
        // height needs reloadData.
        if (!visible_.contains(ip))
            continue;
        // Recycled before the new cell is made, so the data source may get the same cell back.
        recycle(visible_.take(ip));
        visible_.insert(ip, makeCell(ip));
    }
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath>&, RowAnimation)
{
    const IndexPath keep = selected_;
    reloadData();
    selected_ = keep;
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation animation)
{
    // The data source must have removed the rows before this call, since its counts are compared
    // with the old layout below. Surviving cells are kept and renumbered instead of being
    // requested again.
    if (!dataSource_)
        return;
    QMap<int, QList<int>> gone;  // section -> deleted rows
    for (const IndexPath& ip : paths)
        gone[ip.section].append(ip.row);
    // Gives a row's path after the deletion, or an invalid one if it was deleted. With rows 1 and
    // 3 gone, row 0 stays 0, row 2 becomes 1 and row 4 becomes 2.
    auto shifted = [&](const IndexPath& ip) {
        const QList<int>& rows = gone.value(ip.section);
        if (rows.contains(ip.row))
            return IndexPath::invalid();
        int below = 0;
        for (int r : rows)
            below += r < ip.row;
        return IndexPath{ip.section, ip.row - below};
    };

    // The data source must have dropped exactly these rows.
    QList<int> before;
    // The layout has not been recomputed yet, so these are the counts from before the deletion.
    for (int s = 0; s < numberOfSections(); ++s)
        before.append(numberOfRowsInSection(s));
    bool consistent = dataSource_->numberOfSectionsInTableView(this) == numberOfSections();
    // Five rows with two deleted must now be three. A path listed twice counts twice, so it fails
    // this test and leads to a reload.
    for (int s = 0; consistent && s < numberOfSections(); ++s)
        consistent = dataSource_->numberOfRowsInSection(this, s) == before[s] - int(gone.value(s).size());
    if (!consistent) {
        qCWarning(lcTable) << "deleteRowsAtIndexPaths: the data source's rows do not match the deletion; reloading";
        reloadData();
        return;
    }

    const bool fade = animation != RowAnimation::None && Animator::areAnimationsEnabled();
    // Built separately because renumbering in place could overwrite a neighbour that has not been
    // moved yet.
    QMap<IndexPath, TableViewCell*> kept;
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        const IndexPath to = shifted(it.key());
        TableViewCell* cell = it.value();
        if (to.isValid()) {
            kept.insert(to, cell);
            continue;
        }
        if (!fade) {
            recycle(cell);
            continue;
        }
        // Put beneath the others, so the rows that slide up pass over it while it fades.
        cell->lower();
        cell->setUserInteractionEnabled(false);
        // A fading cell is in neither visible_ nor the pool, so it cannot be handed out for
        // another row before the animation ends.
        leaving_.append(cell);
        // The cell or the table may be destroyed during the 0.3 seconds, so the completion checks
        // both.
        QPointer<TableViewCell> guard(cell);
        QPointer<TableView> self(this);
        Animator::animate(QStringLiteral("deleteRow"), 0.3, AnimationOptions{}, [cell] { cell->setAlpha(0); },
                          [guard, self](bool) {
                              if (!guard)
                                  return;
                              // Touch and opacity are restored before pooling; otherwise the next
                              // row to use the cell would be invisible and would not react.
                              guard->setUserInteractionEnabled(true);
                              Animator::performWithoutAnimation([&] { guard->setAlpha(1); });
                              if (self) {
                                  self->leaving_.removeAll(guard);
                                  self->recycle(guard);
                              } else {
                                  guard->dispose();
                              }
                          });
    }
    visible_ = kept;
    // The selection moves with its row, or is cleared if that row was deleted.
    selected_ = selected_.isValid() ? shifted(selected_) : selected_;
    confirming_ = IndexPath::invalid();
    pressed_ = IndexPath::invalid();
    // From here on the rectangles describe the new rows, which matches the new keys in visible_.
    computeLayout();
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        TableViewCell* cell = it.value();
        const QRectF target = rectForRowAtIndexPath(it.key());
        if (fade)
            Animator::animate(0.3, [&] { cell->setFrame(target); });
        else
            cell->setFrame(target);
    }
    // Headers move with their sections.
    dropHeaders();
    // Makes cells for the rows that moved up into view and builds the dropped headers at their new
    // places.
    updateVisible();
}

// Selecting from code calls none of the delegate's selection methods; just a tap does, in
// cellReleased.
void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, ScrollPosition position)
{
    if (selected_.isValid() && selected_ != ip)
        if (TableViewCell* c = visible_.value(selected_))
            c->setSelected(false, animated);
    // The path is stored even if the row is off screen; makeCell then marks the cell when it
    // appears.
    selected_ = ip;
    if (TableViewCell* c = visible_.value(ip))
        c->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRowAtIndexPath(ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated)
{
    if (selected_ != ip)
        return;
    selected_ = IndexPath::invalid();
    if (TableViewCell* c = visible_.value(ip))
        c->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, ScrollPosition position, bool animated)
{
    const QRectF r = rectForRowAtIndexPath(ip);
    if (r.isNull())
        return;
    const double h = bounds().height();
    double y = contentOffset().y();
    switch (position) {
    // For a row from 880 to 924 in a 480 point table, Top gives 880, Middle 902 - 240 = 662 and
    // Bottom 444. The clamp below then keeps rows near either end within the scroll range.
    case ScrollPosition::Top: y = r.top(); break;
    case ScrollPosition::Middle: y = r.center().y() - h / 2; break;
    case ScrollPosition::Bottom: y = r.bottom() - h; break;
    case ScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    y = std::clamp(y, minimumOffset().y(), maximumOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

void TableView::setEditing(bool editing, bool animated)
{
    editing_ = editing;
    // An open delete button is closed whether editing starts or ends.
    hideDeleteConfirmation();
    for (TableViewCell* c : visible_)
        c->setEditing(editing, animated);
}

void TableView::hideDeleteConfirmation()
{
    // The confirming row may have scrolled away or there may be none; the lookup then gives null
    // and just the path is reset.
    if (TableViewCell* c = visible_.value(confirming_))
        c->showDeleteConfirmation(false, QString());
    confirming_ = IndexPath::invalid();
}

void TableView::touchSectionIndex(double y)
{
    if (indexTitles_.isEmpty() || !dataSource_)
        return;
    const double h = bounds().height();
    const double step = std::min(16.0, (h - 8) / indexTitles_.size());
    const double top = (h - step * indexTitles_.size()) / 2;
    // With 27 titles in 480 points, y = 100 gives (100 - 24) / 16 = 4.75, so title 4. A finger
    // beyond either end counts as the first or last title.
    const int i = std::clamp(int((y - top) / step), 0, int(indexTitles_.size()) - 1);
    // Titles need not match sections one to one, so the data source translates; an answer outside
    // the sections means no jump.
    const int section = dataSource_->sectionForSectionIndexTitle(this, indexTitles_[i], i);
    if (section < 0 || section >= numberOfSections())
        return;
    // A section near the end may not reach the top of the view, so the offset stops at the
    // maximum. The minimum is applied last and wins when the content is shorter than the table.
    const double target = std::min(rectForHeaderInSection(section).top(), maximumOffset().y());
    setContentOffset(QPointF(contentOffset().x(), std::max(minimumOffset().y(), target)));
}

void TableView::cellPressed(TableViewCell* cell)
{
    const IndexPath ip = indexPathForCell(cell);
    pressed_ = IndexPath::invalid();
    if (!ip.isValid())
        return;
    if (confirming_.isValid()) {
        // A touch elsewhere takes the delete button away and does nothing else.
        hideDeleteConfirmation();
        return;
    }
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_) || cell->selectionStyle() == CellSelectionStyle::None) {
        if (allowsSelection_ && !(editing_ && !allowsSelectionDuringEditing_))
            pressed_ = ip;  // no highlight, still a tap
        return;
    }
    pressed_ = ip;
    cell->setHighlighted(true);
}

// Selects the row only if this is the cell that was pressed; a drag or a dismissed delete button
// has cleared pressed_ before this point.
void TableView::cellReleased(TableViewCell* cell, bool inside)
{
    const IndexPath ip = indexPathForCell(cell);
    if (!pressed_.isValid() || ip != pressed_) {
        pressed_ = IndexPath::invalid();
        return;
    }
    pressed_ = IndexPath::invalid();
    cell->setHighlighted(false);
    if (!inside)
        return;
    // The delegate may send the selection to another row, or refuse it with an invalid path.
    const IndexPath target = delegate_ ? delegate_->willSelectRowAtIndexPath(this, ip) : ip;
    if (!target.isValid())
        return;
    if (selected_.isValid() && selected_ != target) {
        const IndexPath old = selected_;
        // The old row is deselected and reported before the new one is selected. Tapping the
        // selected row again skips this but still reports didSelectRowAtIndexPath.
        deselectRowAtIndexPath(old, false);
        if (delegate_)
            delegate_->didDeselectRowAtIndexPath(this, old);
    }
    // Stored before the delegate is told, so a delegate that calls deselectRowAtIndexPath from its
    // callback finds the row selected and clears it.
    selected_ = target;
    if (TableViewCell* c = visible_.value(target))
        c->setSelected(true);
    if (delegate_)
        delegate_->didSelectRowAtIndexPath(this, target);
}

void TableView::touchTakenByDrag()
{
    if (TableViewCell* c = visible_.value(pressed_))
        c->setHighlighted(false);
    // With the press forgotten, the release that ends the drag selects nothing.
    pressed_ = IndexPath::invalid();
}

void TableView::accessoryTapped(TableViewCell* cell)
{
    const IndexPath ip = indexPathForCell(cell);
    if (ip.isValid() && delegate_)
        delegate_->accessoryButtonTappedForRowWithIndexPath(this, ip);
}

void TableView::deleteControlTapped(TableViewCell* cell)
{
    const IndexPath ip = indexPathForCell(cell);
    if (!ip.isValid() || !dataSource_ || !dataSource_->canEditRowAtIndexPath(this, ip))
        return;
    if (delegate_ && delegate_->editingStyleForRowAtIndexPath(this, ip) != CellEditingStyle::Delete)
        return;
    // Read before hideDeleteConfirmation resets confirming_. A second tap on the same row's
    // control just closes its button; a tap on another row's moves the button there.
    const bool wasThis = confirming_ == ip;
    hideDeleteConfirmation();
    if (wasThis)
        return;
    confirming_ = ip;
    cell->showDeleteConfirmation(true, delegate_ ? delegate_->titleForDeleteConfirmationButton(this, ip) : QStringLiteral("删除"));
}

void TableView::deleteConfirmed(TableViewCell* cell)
{
    const IndexPath ip = indexPathForCell(cell);
    // The button is closed and the path already looked up before the data source is called,
    // because it may delete the row and renumber the rest from inside that call. The table removes
    // nothing itself: the data source has to change its data and then call deleteRowsAtIndexPaths
    // or reloadData.
    cell->showDeleteConfirmation(false, QString());
    confirming_ = IndexPath::invalid();
    if (ip.isValid() && dataSource_)
        dataSource_->commitEditingStyle(this, CellEditingStyle::Delete, ip);
}

} // namespace ui
