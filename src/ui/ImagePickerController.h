#pragma once

#include "platform/media/ImagePicker.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"
#include "ui/Weak.h"

#include <QImage>
#include <QStringList>

#include <memory>

class CameraCapture;

namespace ui {

class Button;
class ImagePickerController;
class ImageView;
class Label;
class View;

class ImagePickerControllerDelegate : public Referent {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // The picture chosen (with editing allowed, the square the subscriber framed).
    virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController* picker, const QImage& image) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController* picker) = 0;
};

// The handset's image picker, presented by a screen. Its photo library is the desktop's file
// chooser (ImagePicker: the portal's dialog where one runs); where none runs, or it failed,
// the picker shows its own: the pictures of the subscriber's picture folders, newest first,
// and a field for a file's path. Its camera shows the live picture and a shutter button.
// With editing allowed, the picture then lies under a square frame: dragging moves it, the
// wheel (or the zoom buttons) scales it, and "选取" hands the framed square to the delegate;
// without editing the whole picture goes. The presenter dismisses the picker when the
// delegate hears the outcome.
class ImagePickerController : public ViewController, public TableViewDataSource, public TableViewDelegate,
                              public TextFieldDelegate {
public:
    using SourceType = ImagePicker::SourceType;
    static constexpr double kCropSide = 300;
    static constexpr int kMaxListed = 200;

    ImagePickerController();
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(SourceType type) { return ImagePicker::shared().isSourceTypeAvailable(type); }

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    void setDelegate(ImagePickerControllerDelegate* d) { delegate_ = d; }

    // The folders whose pictures the picker's own library lists (the desktop's picture
    // folder, downloads and desktop unless set; tests set their own).
    static void setPictureFolders(const QStringList& folders);
    static QStringList pictureFolders();
    // The picture files of the folders, newest first, at most kMaxListed.
    static QStringList picturesIn(const QStringList& folders);

    // ---- actions ----
    void cancel();
    // Opens a picture file, read off the main thread: editing (or the delegate) once it is
    // read; a message when it is none. A later choice takes the place of one being read.
    void openPicture(const QString& path);
    void openTypedPath();
    void takePhoto();
    // Editing: the framed square goes to the delegate; back to the list (or cancel).
    void useEditedImage();
    void zoom(double factor);
    // What the frame holds now, at the picture's own resolution.
    QImage editedImage() const;

    // ---- parts, for tests and the tour ----
    View* bar() const { return bar_; }
    Button* cancelButton() const { return cancel_; }
    Label* titleLabel() const { return title_; }
    TableView* fileList() const { return list_; }
    TextField* pathField() const { return pathField_; }
    Button* openButton() const { return open_; }
    Label* noteLabel() const { return note_; }
    View* cropView() const;
    Button* chooseButton() const { return choose_; }
    Button* shutterButton() const { return shutter_; }
    QStringList listedFiles() const { return files_; }
    bool isEditing() const;
    bool isAskingDesktop() const { return askingDesktop_; }
    bool isReadingPicture() const { return !reading_.isNull(); }

    // ---- ViewController ----
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleBack() override;

    // ---- table and field ----
    int numberOfRowsInSection(TableView* table, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    bool textFieldShouldReturn(TextField* field) override;

private:
    class CropView;
    void showLibrary(const QString& note = QString());
    void showCamera();
    void showEditing(const QImage& picture);
    void finish(const QImage& image);
    void askDesktopChooser();

    SourceType sourceType_ = SourceType::PhotoLibrary;
    bool allowsEditing_ = true;
    Weak<ImagePickerControllerDelegate> delegate_;
    bool finished_ = false;
    bool askedDesktop_ = false;
    bool askingDesktop_ = false;
    bool framingDesktopChoice_ = false;
    QString reading_;  // the picture being read, null when none
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QStringList files_;
    std::unique_ptr<CameraCapture> camera_;

    View* bar_ = nullptr;
    Button* cancel_ = nullptr;
    Label* title_ = nullptr;
    View* library_ = nullptr;
    TextField* pathField_ = nullptr;
    Button* open_ = nullptr;
    Label* note_ = nullptr;
    TableView* list_ = nullptr;
    View* cameraPanel_ = nullptr;
    ImageView* preview_ = nullptr;
    Button* shutter_ = nullptr;
    View* editing_ = nullptr;
    CropView* crop_ = nullptr;
    Button* choose_ = nullptr;
};

} // namespace ui
