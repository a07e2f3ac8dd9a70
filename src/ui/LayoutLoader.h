#pragma once

#include "ui/Image.h"
#include "ui/Types.h"

#include <QFont>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

class GestureRecognizer;

// What an owner of a layout (a screen, or a custom view that has subviews of its own in the
// file) offers the loader: outlets to fill and actions to call, by name.
class LayoutBindings {
public:
    using Action = std::function<void(QWidget* sender)>;
    using GestureAction = std::function<void(GestureRecognizer& gesture)>;

    // `slot` receives the view named `name` in the file; the view must be a T. The slot
    // reads null again once that view is destroyed (while its owner lives), so an owner
    // whose views went first never reaches a deleted one through its outlets.
    template <typename T>
    void outlet(const QString& name, T*& slot)
    {
        outlets_.insert(name, Outlet{[&slot](QWidget* w) -> std::function<void()> {
                                         T* t = dynamic_cast<T*>(w);
                                         if (!t)
                                             return {};
                                         slot = t;
                                         return [&slot, t] {
                                             if (slot == t)
                                                 slot = nullptr;
                                         };
                                     },
                                     [&slot] { slot = nullptr; }});
    }
    void action(const QString& name, Action fn) { actions_.insert(name, std::move(fn)); }
    void gestureAction(const QString& name, GestureAction fn) { gestureActions_.insert(name, std::move(fn)); }

    // For the loader.
    struct Outlet {
        // Fills the slot; returns what empties it when that view goes, or nothing when the
        // view is not of the slot's class.
        std::function<std::function<void()>(QWidget*)> set;
        std::function<void()> clear;
    };
    const QHash<QString, Outlet>& outlets() const { return outlets_; }
    const QHash<QString, Action>& actions() const { return actions_; }
    const QHash<QString, GestureAction>& gestureActions() const { return gestureActions_; }

private:
    QHash<QString, Outlet> outlets_;
    QHash<QString, Action> actions_;
    QHash<QString, GestureAction> gestureActions_;
};

class LayoutOwner {
public:
    LayoutOwner() = default;
    LayoutOwner(const LayoutOwner&) = delete;
    LayoutOwner& operator=(const LayoutOwner&) = delete;
    virtual ~LayoutOwner();
    // Declares the owner's outlets and actions.
    virtual void bindLayout(LayoutBindings& bindings) { (void)bindings; }
    // The class a layout file names for this owner (the file's "class").
    virtual QString layoutClassName() const = 0;

protected:
    // Stops watching the outlets' views: for an owner about to delete them itself, whose
    // outlet members are already gone.
    void releaseOutlets();

private:
    friend class LayoutLoader;
    QList<QMetaObject::Connection> outletWatches_;
};

// Reading property values of a layout file: a setter gets the converted value, or the call
// fails with a message. Texts may be {"key": "..."} for the string table.
class LayoutContext {
public:
    bool fail(QString* error, const QString& message) const;
    bool text(const QJsonValue& v, QString* error, const std::function<void(const QString&)>& set) const;
    bool number(const QJsonValue& v, QString* error, const std::function<void(double)>& set) const;
    bool boolean(const QJsonValue& v, QString* error, const std::function<void(bool)>& set) const;
    // "#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, alpha 0..1] (0-255 components), or
    // "clear", "white", "black", "red", "blue", "gray", "lightGray", "darkGray".
    bool colour(const QJsonValue& v, QString* error, const std::function<void(const QColor&)>& set) const;
    // {"name": "STHeitiSC-Light", "size": 15}, {"system": 15}, {"boldSystem": 17}.
    bool font(const QJsonValue& v, QString* error, const std::function<void(const QFont&)>& set) const;
    // An image name, or {"name": "...", "leftCap": 10, "topCap": 10}.
    bool image(const QJsonValue& v, QString* error, const std::function<void(const Image&)>& set) const;
    bool alignment(const QJsonValue& v, QString* error, const std::function<void(TextAlignment)>& set) const;
    bool lineBreak(const QJsonValue& v, QString* error, const std::function<void(LineBreakMode)>& set) const;
    bool contentMode(const QJsonValue& v, QString* error, const std::function<void(ContentMode)>& set) const;
    // [top, left, bottom, right]
    bool insets(const QJsonValue& v, QString* error, const std::function<void(const EdgeInsets&)>& set) const;
    // [x, y, width, height]
    bool rect(const QJsonValue& v, QString* error, const std::function<void(const QRectF&)>& set) const;
};

// Loads resources/layouts/<name>.json into views and binds them to an owner.
//
//   { "class": "DialViewController",            -- the owner's class (checked)
//     "view": { "class": "View", "frame": [0, 0, 320, 480],
//               "properties": { "backgroundColor": [235, 235, 236] },
//               "subviews": [
//                 { "class": "Label", "outlet": "dialTitleLabel", "tag": 5,
//                   "frame": [60, 0, 200, 44], "autoresizing": ["flexibleWidth"],
//                   "properties": { "text": { "key": "dial_title" }, "font": { "name": "STHeitiSC-Medium", "size": 20 } } },
//                 { "class": "Button", "frame": [...], "actions": [ { "event": "touchUpInside", "action": "editCallList" } ],
//                   "gestures": [ { "type": "longPress", "action": "clearAll", "minimumDuration": 0.8 } ] } ] } }
//
// A file may instead hold "objects": [ ...views... ] (several top-level views). A view of a
// class that is itself a LayoutOwner (a custom view) takes the outlets and actions of its
// own subviews. Every outlet in the file must be declared by its owner and every outlet an
// owner declares must be in the file; otherwise, or for any other fault, nothing is bound,
// no view is kept and the error names the file and the view.
class LayoutLoader {
public:
    using Factory = std::function<QWidget*()>;

    // Custom view classes, by the name layout files give them.
    static void registerClass(const QString& name, Factory factory);
    template <typename T>
    static void registerClass(const QString& name)
    {
        registerClass(name, [] { return new T; });
    }
    static bool isRegistered(const QString& name);

    struct Result {
        QWidget* view = nullptr;   // the "view" (or the last of "objects")
        QList<QWidget*> objects;   // the top-level views, in file order
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    // The owner may be null (a layout without outlets). The caller owns the views.
    static Result load(const QString& layoutName, LayoutOwner* owner);
    static Result loadFile(const QString& path, LayoutOwner* owner);
    static Result loadJson(const QByteArray& json, const QString& fileName, LayoutOwner* owner);
    // The path of resources/layouts/<name>.json, or null when there is none.
    static QString pathFor(const QString& layoutName);
};

} // namespace ui

// Registers a custom view class under its own name, from the file that defines it.
#define UI_REGISTER_VIEW_CLASS(Class) \
    static const bool ui_registered_##Class = (::ui::LayoutLoader::registerClass<Class>(QStringLiteral(#Class)), true)
