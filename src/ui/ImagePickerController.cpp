/*
 * Runs a screen that picks one picture and gives it to a delegate. Three panels share the area
 * under the bar (list, camera, crop frame), and showLibrary, showCamera and showEditing each show
 * one and hide the other two. A path, typed, tapped or from the desktop's chooser, goes through
 * openPicture, and a photo through takePhoto; both then lead to the crop frame or straight to
 * finish. The outcome leaves by finish or cancel, which share finished_ so that only one is
 * reported. Answers that arrive later check alive_ before they touch the picker. loadView must
 * have run before a panel is shown.
 */
#include "ui/ImagePickerController.h"

#include "platform/media/CameraCapture.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TableViewCell.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPicker, "pavo.ui.imagepicker")

namespace ui {

namespace {

constexpr double kBarHeight = style::navigationBarHeight;
// Holds the 36 point buttons placed at the foot of a panel with 10 points above and below them: 10
// + 36 + 10 = 56.
constexpr double kToolbarHeight = 56;
// Counts from the smallest scale that covers the frame, not from the picture's own pixels.
constexpr double kMaxZoom = 4.0;
const QString kCellId = QStringLiteral("ImagePickerFile");

// Guards configuredFolders(): hold it for each read or write of that list. Both are function-local
// statics, so they are built on first use, whatever the order of static initialisation.
QMutex& foldersLock()
{
    static QMutex m;
    return m;
}
QStringList& configuredFolders()
{
    static QStringList folders;
    return folders;
}

Button* toolButton(const QString& title, const QRectF& frame, QWidget* parent)
{
    auto* b = new Button(frame, ButtonType::Custom, parent);
    b->setTitle(title);
    b->setTitleFont(Font::boldSystem(style::typeBody));
    b->setTitleColor(Qt::white);
    b->setTitleColor(rgb(200, 200, 200), StateHighlighted);
    b->setBackgroundColor(style::accent.color());
    b->setCornerRadius(style::buttonCornerRadius);
    return b;
}

} // namespace

// The picture under the square frame: dragged it moves, the wheel scales it; it always
// covers the frame.
class ImagePickerController::CropView : public View {
public:
    explicit CropView(const QRectF& frame, QWidget* parent) : View(frame, parent)
    {
        setBackgroundColor(Qt::black);
        setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        setObjectName(QStringLiteral("imagePickerCrop"));
    }

    // Starts at the smallest covering scale with the picture centred on the frame. The square is
    // measured from the view's present size; resizeEvent corrects for later changes.
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        scale_ = minScale();
        const QRectF f = square();
        offset_ = QPointF(f.center().x() - picture_.width() * scale_ / 2, f.center().y() - picture_.height() * scale_ / 2);
        clamp();
        update();
    }
    const QImage& picture() const { return picture_; }

    // The square of the view that becomes the photo.
    QRectF square() const
    {
        const double side = std::min({kCropSide, double(width()) - 20, double(height()) - 20});
        return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
    }

    // Scales about the centre of the frame: the picture point under it is worked out with the old
    // scale, then put back under it with the new one. The order matters, since `at` needs the old
    // scale_ and offset_. Near an edge clamp() may still shift the picture, because covering the
    // frame comes first.
    void zoom(double factor)
    {
        if (picture_.isNull())
            return;
        const QPointF centre = square().center();
        const QPointF at = (centre - offset_) / scale_;  // the picture's point under the centre
        scale_ = std::clamp(scale_ * factor, minScale(), minScale() * kMaxZoom);
        offset_ = centre - at * scale_;
        clamp();
        update();
    }

    // Maps the frame back to picture pixels by undoing offset_ and scale_. A centred 600 x 400
    // picture at scale 0.75 under a 300 point frame gives 300 / 0.75 = 400 pixels a side, from x =
    // 75 / 0.75 = 100.
    QImage framed() const
    {
        if (picture_.isNull())
            return QImage();
        const QRectF f = square();
        const QRectF source((f.left() - offset_.x()) / scale_, (f.top() - offset_.y()) / scale_, f.width() / scale_,
                            f.height() / scale_);
        // toAlignedRect() rounds outwards to whole pixels and may step past the picture's edge;
        // QImage::copy would fill such pixels with blank ones, so the rectangle is cut to the
        // picture first.
        return picture_.copy(source.toAlignedRect().intersected(picture_.rect()));
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        View::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!picture_.isNull())
            p.drawImage(QRectF(offset_, QSizeF(picture_.width() * scale_, picture_.height() * scale_)), picture_);
        // The frame: dim outside it, a thin white line on it.
        const QRectF f = square();
        // Subtracting the square leaves a ring, so one fill dims the surroundings and leaves the
        // framed part at full brightness. It comes after the picture in order to lie over it.
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRect(f);
        p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));
        p.setPen(QPen(Qt::white, 1));
        // Half a point inwards puts the whole one-point pen within the square instead of astride
        // its edge.
        p.drawRect(f.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        dragFrom_ = e->position();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_)
            return;
        offset_ += e->position() - dragFrom_;
        // Moved on even when clamp() held the picture back, so that a drag past the edge answers
        // at once when it turns round.
        dragFrom_ = e->position();
        clamp();
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
    void wheelEvent(QWheelEvent* e) override
    {
        // Qt reports 120 units for one notch of a common wheel. The power makes steps add up: two
        // notches give 1.15 * 1.15 = 1.3225, a notch back undoes one forward, and finer wheels
        // give fractions of a step.
        const double steps = e->angleDelta().y() / 120.0;
        if (steps != 0)
            zoom(std::pow(1.15, steps));
        e->accept();
    }
    // A larger frame may need a larger scale to stay covered; a scale already big enough is kept,
    // so the subscriber's zoom survives. Without a picture the width is 0 and the bounds in
    // clamp() would cross, hence the check.
    void resizeEvent(QResizeEvent* e) override
    {
        View::resizeEvent(e);
        if (!picture_.isNull()) {
            scale_ = std::max(scale_, minScale());
            clamp();
        }
    }

private:
    // The larger of the two ratios, so that both sides cover the frame: 600 x 400 under 300 points
    // gives max(0.5, 0.75) = 0.75, drawn as 450 x 300. The smaller ratio would leave a gap above
    // and below.
    double minScale() const
    {
        if (picture_.isNull())
            return 1;
        const QRectF f = square();
        return std::max(f.width() / picture_.width(), f.height() / picture_.height());
    }
    // The picture keeps covering the frame.
    void clamp()
    {
        const QRectF f = square();
        const double w = picture_.width() * scale_, h = picture_.height() * scale_;
        offset_.setX(std::clamp(offset_.x(), f.right() - w, f.left()));
        offset_.setY(std::clamp(offset_.y(), f.bottom() - h, f.top()));
    }

    QImage picture_;
    // View points for each picture pixel.
    double scale_ = 1;
    // The top left corner of the scaled picture, in the view's coordinates.
    QPointF offset_;
    QPointF dragFrom_;
    bool dragging_ = false;
};

ImagePickerController::ImagePickerController() = default;

// The flag is cleared first, so an answer that comes while the camera is being stopped already
// finds the picker gone. Once the members are destroyed, the weak pointers held by the callbacks
// expire as well.
ImagePickerController::~ImagePickerController()
{
    *alive_ = false;
    if (camera_)
        camera_->stop();
}

// Applies to all pickers, from their next listing on. An empty list brings the default folders
// back.
void ImagePickerController::setPictureFolders(const QStringList& folders)
{
    QMutexLocker g(&foldersLock());
    configuredFolders() = folders;
}

// The configured list is copied out while the lock is held; the default folders are looked up
// after it is released, so no disk access happens under it.
QStringList ImagePickerController::pictureFolders()
{
    {
        QMutexLocker g(&foldersLock());
        if (!configuredFolders().isEmpty())
            return configuredFolders();
    }
    QStringList folders;
    for (auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Two locations may name the same folder, which would list its pictures twice. A location
        // that is the home folder itself is left out too.
        if (!folder.isEmpty() && !folders.contains(folder) && QFileInfo(folder).isDir() && folder != QDir::homePath())
            folders << folder;
    }
    return folders;
}

// Looks only at files directly in each folder, not in subfolders. All are sorted together before
// the cut: folders with 150 and 120 pictures give the newest 200 of the 270, whichever folder they
// lie in.
QStringList ImagePickerController::picturesIn(const QStringList& folders)
{
    QFileInfoList found;
    for (const QString& folder : folders)
        found += QDir(folder).entryInfoList(ImagePicker::imageFilePatterns(), QDir::Files | QDir::Readable);
    std::sort(found.begin(), found.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo& f : found) {
        if (paths.size() >= kMaxListed)
            break;
        paths << f.absoluteFilePath();
    }
    return paths;
}

// Defined here because turning a CropView pointer into a View pointer needs the full class, which
// the header only declares.
View* ImagePickerController::cropView() const { return crop_; }

// Also answers before loadView has run, when editing_ is still null.
bool ImagePickerController::isEditing() const { return editing_ && !editing_->isHidden(); }

void ImagePickerController::loadView()
{
    auto* root = new View(QRectF(0, 0, style::windowWidth, style::windowHeight));
    root->setBackgroundColor(rgb(244, 244, 246));
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    bar_ = new View(QRectF(0, 0, style::windowWidth, kBarHeight), root);
    bar_->setBackgroundColor(style::accent.color());
    bar_->setAutoresizingMask(FlexibleWidth);
    title_ = new Label(QRectF(80, 0, 160, kBarHeight), bar_);
    title_->setFont(Font::boldSystem(18));
    title_->setTextColor(Qt::white);
    title_->setTextAlignment(TextAlignment::Center);
    // Shares handleBack() with the back action, so while a picture is framed it may return to the
    // list or camera instead of closing the picker.
    cancel_ = makeBarButton(QStringLiteral("取消"), [this] { handleBack(); });
    bar_->addSubview(cancel_);
    cancel_->setFrame(QRectF(8, 7, cancel_->frame().width(), 30));

    const double below = style::windowHeight - kBarHeight;
    library_ = new View(QRectF(0, kBarHeight, style::windowWidth, below), root);
    library_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    pathField_ = new TextField(QRectF(10, 8, 232, 32), library_);
    pathField_->setBorderStyle(BorderStyle::RoundedRect);
    pathField_->setBackgroundColor(Qt::white);
    pathField_->setFont(Font::system(style::typeSmall));
    pathField_->setPlaceholder(QStringLiteral("图片文件的路径"));
    pathField_->setClearButtonMode(ClearButtonMode::WhileEditing);
    pathField_->setReturnKeyType(ReturnKeyType::Go);
    pathField_->setDelegate(this);
    open_ = toolButton(QStringLiteral("打开"), QRectF(250, 8, 60, 32), library_);
    open_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { openTypedPath(); });
    note_ = new Label(QRectF(10, 44, 300, 34), library_);
    note_->setFont(Font::system(style::typeCaption));
    note_->setTextColor(style::secondaryTitle.color());
    note_->setNumberOfLines(2);
    note_->setLineBreakMode(LineBreakMode::CharWrap);
    list_ = new TableView(TableStyle::Plain, library_);
    // The note above ends at 44 + 34 = 78, which leaves 4 points before the list.
    list_->setFrame(QRectF(0, 82, style::windowWidth, below - 82));
    list_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    list_->setRowHeight(50);
    list_->setDataSource(this);
    list_->setDelegate(this);

    cameraPanel_ = new View(QRectF(0, kBarHeight, style::windowWidth, below), root);
    cameraPanel_->setBackgroundColor(Qt::black);
    cameraPanel_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    preview_ = new ImageView(cameraPanel_);
    preview_->setFrame(QRectF(0, 0, style::windowWidth, below - kToolbarHeight));
    preview_->setContentMode(ContentMode::ScaleAspectFit);
    preview_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    shutter_ = toolButton(QStringLiteral("拍照"), QRectF(110, below - kToolbarHeight + 10, 100, 36), cameraPanel_);
    shutter_->setAutoresizingMask(FlexibleTopMargin | FlexibleLeftMargin | FlexibleRightMargin);
    shutter_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { takePhoto(); });
    cameraPanel_->setHidden(true);

    editing_ = new View(QRectF(0, kBarHeight, style::windowWidth, below), root);
    editing_->setBackgroundColor(Qt::black);
    editing_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    crop_ = new CropView(QRectF(0, 0, style::windowWidth, below - kToolbarHeight), editing_);
    auto* smaller = toolButton(QStringLiteral("－"), QRectF(10, below - kToolbarHeight + 10, 44, 36), editing_);
    smaller->setAutoresizingMask(FlexibleTopMargin);
    // The inverse of the larger button's factor, so one press of each restores the scale unless a
    // limit stopped it.
    smaller->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { zoom(1 / 1.25); });
    auto* larger = toolButton(QStringLiteral("＋"), QRectF(62, below - kToolbarHeight + 10, 44, 36), editing_);
    larger->setAutoresizingMask(FlexibleTopMargin);
    larger->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { zoom(1.25); });
    choose_ = toolButton(QStringLiteral("选取"), QRectF(210, below - kToolbarHeight + 10, 100, 36), editing_);
    choose_->setAutoresizingMask(FlexibleTopMargin | FlexibleLeftMargin);
    choose_->addTarget(ControlEvent::TouchUpInside, [this](QWidget*) { useEditedImage(); });
    editing_->setHidden(true);
    setView(root);
}

// The source type is read here to pick the first panel, so set it before the view loads:
// setSourceType only stores the value and switches nothing.
void ImagePickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (sourceType_ == SourceType::Camera)
        showCamera();
    else
        showLibrary();
}

// The view can appear more than once, but the desktop's chooser is asked for just the first time.
// The picker's own list was already filled by viewDidLoad and stays behind it as the fallback.
void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (sourceType_ == SourceType::PhotoLibrary && !askedDesktop_) {
        askedDesktop_ = true;
        if (ImagePicker::shared().hasDesktopChooser())
            askDesktopChooser();
    }
}

// The camera may already have been stopped by takePhoto or cancel, so stop() has to bear repeated
// calls.
void ImagePickerController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (camera_)
        camera_->stop();
}

void ImagePickerController::askDesktopChooser()
{
    askingDesktop_ = true;
    note_->setText(QStringLiteral("请在桌面的文件选择窗口中选取照片。"));
    // Held weakly, so a pending question does not keep the flag alive after the picker is
    // destroyed.
    std::weak_ptr<bool> alive = alive_;
    ImagePicker::shared().chooseImageFile(QStringLiteral("选取照片"), [this, alive](const ImagePicker::Choice& choice) {
        const auto live = alive.lock();
        if (!live || !*live)
            return;
        askingDesktop_ = false;
        // Cancelling the desktop's dialog closes the whole picker, while a missing or failed
        // chooser falls back to the picker's own list.
        switch (choice.status) {
        case ImagePicker::Choice::Status::Chosen:
            // Framed, the picture came from the desktop's chooser, not from our list (a
            // picture that cannot be read shows the list, which clears this).
            framingDesktopChoice_ = true;
            openPicture(choice.path);
            break;
        case ImagePicker::Choice::Status::Cancelled:
            cancel();
            break;
        case ImagePicker::Choice::Status::NoChooser:
            showLibrary();
            break;
        case ImagePicker::Choice::Status::Failed:
            qCInfo(lcPicker).noquote() << "the desktop's file chooser failed:" << choice.error;
            showLibrary(QStringLiteral("桌面的文件选择窗口无法打开，请在下面选取照片。"));
            break;
        }
    });
}

// Reads the folders anew each time, so files added meanwhile appear. A note passed in, such as a
// read error, wins over the standard texts. files_ must be filled before reloadData(), as the
// table's rows come from it.
void ImagePickerController::showLibrary(const QString& note)
{
    title_->setText(QStringLiteral("照片"));
    framingDesktopChoice_ = false;
    cameraPanel_->setHidden(true);
    editing_->setHidden(true);
    library_->setHidden(false);
    files_ = picturesIn(pictureFolders());
    if (!note.isEmpty())
        note_->setText(note);
    else if (files_.isEmpty())
        note_->setText(QStringLiteral("图片文件夹中没有照片，可输入图片文件的路径。"));
    else
        note_->setText(QStringLiteral("选取一张照片，或输入图片文件的路径。"));
    list_->reloadData();
}

void ImagePickerController::showCamera()
{
    title_->setText(QStringLiteral("拍照"));
    library_->setHidden(true);
    editing_->setHidden(true);
    cameraPanel_->setHidden(false);
    // A new capture each time, also when coming back from the frame, where the earlier one was
    // already stopped by takePhoto.
    camera_ = std::make_unique<CameraCapture>();
    // The frame callback holds only this guarded pointer, which turns null when the preview is
    // destroyed; a late frame is then dropped.
    QPointer<ImageView> preview = preview_;
    if (!camera_->start([preview](const QImage& frame) {
            if (preview)
                preview->setImage(Image(QPixmap::fromImage(frame)));
        })) {
        qCInfo(lcPicker) << "no camera to take a photo with";
        shutter_->setEnabled(false);
    }
}

void ImagePickerController::showEditing(const QImage& picture)
{
    title_->setText(QStringLiteral("移动和缩放"));
    library_->setHidden(true);
    cameraPanel_->setHidden(true);
    editing_->setHidden(false);
    if (pathField_)
        pathField_->resignFirstResponder();
    crop_->setPicture(picture);
}

// reading_ marks the choice that counts. If A is opened and then B, A's answer finds B there and
// is dropped. If A is opened twice, the first answer clears the mark and the second is ignored.
void ImagePickerController::openPicture(const QString& path)
{
    reading_ = path;
    note_->setText(QStringLiteral("正在读取“%1”……").arg(QFileInfo(path).fileName()));
    std::weak_ptr<bool> alive = alive_;
    ImagePicker::readPictureLater(path, [this, alive, path](const QImage& picture, const QString& why) {
        const auto live = alive.lock();
        if (!live || !*live || reading_ != path)
            return;  // the picker went, or another choice took this one's place
        // Cleared before either outcome is handled, so isReadingPicture() is already false when
        // the delegate is called.
        reading_ = QString();
        if (picture.isNull()) {
            qCInfo(lcPicker).noquote() << path << why;
            showLibrary(QStringLiteral("无法读取“%1”：它不是一张照片。").arg(QFileInfo(path).fileName()));
            return;
        }
        if (allowsEditing_)
            showEditing(picture);
        else
            finish(picture);
    });
}

void ImagePickerController::openTypedPath()
{
    QString path = pathField_->text().trimmed();
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (path.isEmpty())
        return;
    openPicture(path);
}

// Without a camera or a frame the photo is null and the live panel simply stays. Past that check
// camera_ is known to be set, and it is stopped before the photo is framed or handed over.
void ImagePickerController::takePhoto()
{
    const QImage photo = camera_ ? camera_->takePhoto() : QImage();
    if (photo.isNull())
        return;
    camera_->stop();
    if (allowsEditing_)
        showEditing(photo);
    else
        finish(photo);
}

// Needs a loaded view, since crop_ is not checked; editedImage() may be asked earlier and then
// gives a null image.
void ImagePickerController::zoom(double factor) { crop_->zoom(factor); }

QImage ImagePickerController::editedImage() const { return crop_ ? crop_->framed() : QImage(); }

void ImagePickerController::useEditedImage()
{
    const QImage edited = editedImage();
    if (!edited.isNull())
        finish(edited);
}

void ImagePickerController::cancel()
{
    if (finished_)
        return;
    // Set before the delegate is called, so a delegate that calls cancel() again from its handler
    // gets no second report. It is not reset, so a picker serves for one outcome.
    finished_ = true;
    if (camera_)
        camera_->stop();
    if (ImagePickerControllerDelegate* d = delegate_.get())
        d->imagePickerControllerDidCancel(this);
    else
        dismissViewController(true);
}

// A delegate has to dismiss the picker itself; with none, the picker closes and the image is
// dropped. The camera needs no stop here, as takePhoto did that already.
void ImagePickerController::finish(const QImage& image)
{
    if (finished_)
        return;
    finished_ = true;
    if (ImagePickerControllerDelegate* d = delegate_.get())
        d->imagePickerControllerDidFinishPickingImage(this, image);
    else
        dismissViewController(true);
}

// Returns true on every path. A picture from the desktop's chooser has no list to go back to, so
// it ends in cancel().
bool ImagePickerController::handleBack()
{
    // From the frame back to the list it came from; anything else closes the picker.
    if (isEditing() && sourceType_ == SourceType::PhotoLibrary && !framingDesktopChoice_) {
        showLibrary();
        return true;
    }
    if (isEditing() && sourceType_ == SourceType::Camera) {
        showCamera();
        return true;
    }
    cancel();
    return true;
}

int ImagePickerController::numberOfRowsInSection(TableView*, int) { return int(files_.size()); }

// Sets every text, font and colour on each call, because a reused cell still carries those of its
// former row. A row outside files_ yields an empty path through value() instead of failing.
TableViewCell* ImagePickerController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    auto* cell = table->dequeueReusableCellWithIdentifier(kCellId);
    if (!cell)
        cell = new TableViewCell(CellStyle::Subtitle, kCellId);
    const QFileInfo file(files_.value(indexPath.row));
    cell->textLabel()->setText(file.fileName());
    cell->textLabel()->setFont(Font::system(style::typeBody));
    cell->detailTextLabel()->setText(QDir::toNativeSeparators(file.absolutePath()));
    cell->detailTextLabel()->setFont(Font::system(style::typeCaption));
    cell->detailTextLabel()->setTextColor(style::secondaryTitle.color());
    cell->setAccessoryType(CellAccessory::DisclosureIndicator);
    return cell;
}

// Deselects first, so the row is not left highlighted if the list is shown again after framing or
// a failed read.
void ImagePickerController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= 0 && indexPath.row < files_.size())
        openPicture(files_.at(indexPath.row));
}

// The keyboard's Go key does the same as the open button beside the field.
bool ImagePickerController::textFieldShouldReturn(TextField*)
{
    openTypedPath();
    return true;
}

} // namespace ui
