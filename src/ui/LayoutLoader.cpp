/*
 * Turns a JSON layout into a tree of widgets and ties it to the object that owns it. The text is
 * parsed, each view object is made by the factory registered for its class and then filled in from
 * its keys, with LayoutContext checking and converting the values. Outlets met on the way are only
 * recorded by scope; they are bound to their owners after the whole tree stands and no declared
 * outlet is missing. The first error ends the load, deletes what was built and comes back as a
 * message naming the file and, where there is one, the view.
 */
#include "ui/LayoutLoader.h"

#include "platform/Resources.h"
#include "ui/Font.h"
#include "ui/Gesture.h"
#include "ui/StyleSheet.h"
#include "ui/ViewBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <list>
#include <mutex>

namespace ui {

// A view may outlive its owner. Cutting the connections keeps the view's destroyed signal from
// running a callback into an owner that is gone.
LayoutOwner::~LayoutOwner() { releaseOutlets(); }

void LayoutOwner::releaseOutlets()
{
    for (const QMetaObject::Connection& c : outletWatches_)
        QObject::disconnect(c);
    outletWatches_.clear();
}

void registerBuiltinViewClasses();  // BuiltinClasses.cpp

namespace {

// The bare table, without the built-in classes being filled in. registerClass writes here and not
// through registry(), because a registration made while registry() is inside its call_once would
// otherwise enter the same once_flag again and never return. Registering a name a second time
// replaces its factory.
QHash<QString, LayoutLoader::Factory>& rawRegistry()
{
    static QHash<QString, LayoutLoader::Factory> r;
    return r;
}
// The table for lookups: the first call registers the built-in classes, so no start-up step has to
// come before a load.
QHash<QString, LayoutLoader::Factory>& registry()
{
    static std::once_flag once;
    std::call_once(once, [] { registerBuiltinViewClasses(); });
    return rawRegistry();
}

// Names a value's type for the "wants ..., not ..." messages. The default case is an undefined
// value, which is what reading a missing key gives.
QString kindOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "nothing";
    }
}

} // namespace

// ---- LayoutContext ---------------------------------------------------------------------

bool LayoutContext::fail(QString* error, const QString& message) const
{
    // The result is false in each case, so a converter can report and leave in one statement. A
    // null error pointer just drops the message.
    if (error)
        *error = message;
    return false;
}

// Like the other converters here, calls set once and returns true when the value fits, or writes
// the error and returns false without calling set, so a refused value leaves the view as it was. A
// plain text is used as written; an object with a "key" is looked up among the localized strings.
bool LayoutContext::text(const QJsonValue& v, QString* error, const std::function<void(const QString&)>& set) const
{
    if (v.isString()) {
        set(v.toString());
        return true;
    }
    if (v.isObject() && v.toObject().value("key").isString()) {
        set(Resources::localizedString(v.toObject().value("key").toString()));
        return true;
    }
    return fail(error, "wants a text or {\"key\": ...}, not " + kindOf(v));
}

bool LayoutContext::number(const QJsonValue& v, QString* error, const std::function<void(double)>& set) const
{
    if (!v.isDouble())
        return fail(error, "wants a number, not " + kindOf(v));
    set(v.toDouble());
    return true;
}

bool LayoutContext::boolean(const QJsonValue& v, QString* error, const std::function<void(bool)>& set) const
{
    if (!v.isBool())
        return fail(error, "wants true or false, not " + kindOf(v));
    set(v.toBool());
    return true;
}

// A text is tried as one of the fixed names, then as a colour of the style, then as hex digits. A
// fixed name therefore hides a style colour of the same name.
bool LayoutContext::colour(const QJsonValue& v, QString* error, const std::function<void(const QColor&)>& set) const
{
    static const QHash<QString, QColor> named = {
        {"clear", clearColor()}, {"white", Qt::white}, {"black", Qt::black}, {"red", Qt::red}, {"blue", Qt::blue},
        {"gray", QColor(128, 128, 128)}, {"lightGray", QColor(170, 170, 170)}, {"darkGray", QColor(85, 85, 85)},
        {"green", Qt::green}, {"yellow", Qt::yellow}};
    if (v.isString()) {
        const QString s = v.toString();
        if (named.contains(s)) {
            set(named.value(s));
            return true;
        }
        if (const auto styled = style::colourNamed(s)) {
            set(styled->color());
            return true;
        }
        static const QRegularExpression hex("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$");
        const auto m = hex.match(s);
        if (m.hasMatch()) {
            // Alpha comes last here, whereas QColor reads eight digits with alpha first, so the
            // two parts are read apart: "#FF000080" is red FF0000 with an alpha of 0x80, that is
            // 128.
            QColor c("#" + m.captured(1));
            if (!m.captured(2).isEmpty())
                c.setAlpha(m.captured(2).toInt(nullptr, 16));
            set(c);
            return true;
        }
        return fail(error, "unknown colour '" + s + "'");
    }
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        // Three or four numbers, the fourth being alpha as a fraction that counts as 1.0 when left
        // out: [255, 0, 0, 0.5] is half-transparent red. A list of another length or with other
        // values falls through to the error below.
        if ((a.size() == 3 || a.size() == 4) && std::all_of(a.begin(), a.end(), [](const QJsonValue& x) { return x.isDouble(); })) {
            set(rgb(a[0].toInt(), a[1].toInt(), a[2].toInt(), a.size() == 4 ? a[3].toDouble() : 1.0));
            return true;
        }
    }
    return fail(error, "wants a colour (\"#RRGGBB\", [r, g, b] or [r, g, b, alpha]), not " + kindOf(v));
}

bool LayoutContext::font(const QJsonValue& v, QString* error, const std::function<void(const QFont&)>& set) const
{
    const QJsonObject o = v.toObject();
    // A size in points, or the name of one of the style's type sizes.
    auto size = [](const QJsonValue& x) -> std::optional<double> {
        if (x.isDouble())
            return x.toDouble();
        if (x.isString())
            return style::typeSizeNamed(x.toString());
        return std::nullopt;
    };
    if (v.isObject()) {
        // The first key present decides, in the order system, boldSystem, name. If "system" is
        // there but its size cannot be read, the other forms are not tried and the font is
        // refused.
        if (o.contains("system")) {
            if (const auto points = size(o.value("system"))) {
                set(Font::system(*points));
                return true;
            }
        } else if (o.contains("boldSystem")) {
            if (const auto points = size(o.value("boldSystem"))) {
                set(Font::boldSystem(*points));
                return true;
            }
        } else if (o.value("name").isString()) {
            if (const auto points = size(o.value("size"))) {
                set(Font::named(o.value("name").toString(), *points));
                return true;
            }
        }
    }
    return fail(error, "wants a font ({\"name\": ..., \"size\": ...}, {\"system\": size} or {\"boldSystem\": size}; "
                       "a size in points or a type size of the style: title, body...)");
}

bool LayoutContext::image(const QJsonValue& v, QString* error, const std::function<void(const Image&)>& set) const
{
    QString name;
    // -1 stands for a cap that was not given, which keeps it apart from a cap of 0.
    int left = -1, top = -1;
    if (v.isString()) {
        name = v.toString();
    } else if (v.isObject() && v.toObject().value("name").isString()) {
        name = v.toObject().value("name").toString();
        left = v.toObject().value("leftCap").toInt(-1);
        top = v.toObject().value("topCap").toInt(-1);
    } else {
        return fail(error, "wants an image name, not " + kindOf(v));
    }
    Image img = Image::named(name);
    if (img.isNull())
        return fail(error, "no image '" + name + "' in the package");
    // One cap is enough to make the image stretchable, and the other then counts as 0: a leftCap
    // of 12 alone gives stretchable(12, 0). With neither, the image is passed on as loaded.
    if (left >= 0 || top >= 0)
        img = img.stretchable(std::max(0, left), std::max(0, top));
    set(img);
    return true;
}

bool LayoutContext::alignment(const QJsonValue& v, QString* error, const std::function<void(TextAlignment)>& set) const
{
    static const QHash<QString, TextAlignment> names = {{"left", TextAlignment::Left},
                                                        {"center", TextAlignment::Center},
                                                        {"right", TextAlignment::Right},
                                                        {"justified", TextAlignment::Justified},
                                                        {"natural", TextAlignment::Natural}};
    // toString() gives an empty text for a value that is not a text, and the table has no such
    // name, so a wrong type is refused by the same test as a wrong name. lineBreak and contentMode
    // rely on this too.
    if (!names.contains(v.toString()))
        return fail(error, "wants left, center, right, justified or natural");
    set(names.value(v.toString()));
    return true;
}

bool LayoutContext::lineBreak(const QJsonValue& v, QString* error, const std::function<void(LineBreakMode)>& set) const
{
    static const QHash<QString, LineBreakMode> names = {
        {"wordWrap", LineBreakMode::WordWrap}, {"charWrap", LineBreakMode::CharWrap}, {"clip", LineBreakMode::Clip},
        {"truncateHead", LineBreakMode::TruncateHead}, {"truncateTail", LineBreakMode::TruncateTail},
        {"truncateMiddle", LineBreakMode::TruncateMiddle}};
    if (!names.contains(v.toString()))
        return fail(error, "wants wordWrap, charWrap, clip, truncateHead, truncateTail or truncateMiddle");
    set(names.value(v.toString()));
    return true;
}

bool LayoutContext::contentMode(const QJsonValue& v, QString* error, const std::function<void(ContentMode)>& set) const
{
    static const QHash<QString, ContentMode> names = {
        {"scaleToFill", ContentMode::ScaleToFill}, {"scaleAspectFit", ContentMode::ScaleAspectFit},
        {"scaleAspectFill", ContentMode::ScaleAspectFill}, {"redraw", ContentMode::Redraw}, {"center", ContentMode::Center},
        {"top", ContentMode::Top}, {"bottom", ContentMode::Bottom}, {"left", ContentMode::Left}, {"right", ContentMode::Right},
        {"topLeft", ContentMode::TopLeft}, {"topRight", ContentMode::TopRight}, {"bottomLeft", ContentMode::BottomLeft},
        {"bottomRight", ContentMode::BottomRight}};
    if (!names.contains(v.toString()))
        return fail(error, "wants a content mode (scaleToFill, scaleAspectFit, center...)");
    set(names.value(v.toString()));
    return true;
}

bool LayoutContext::insets(const QJsonValue& v, QString* error, const std::function<void(const EdgeInsets&)>& set) const
{
    const QJsonArray a = v.toArray();
    // The order is top, left, bottom, right, unlike the x, y, width, height of rect. Negative
    // insets are let through.
    if (!v.isArray() || a.size() != 4 || !std::all_of(a.begin(), a.end(), [](const QJsonValue& x) { return x.isDouble(); }))
        return fail(error, "wants [top, left, bottom, right]");
    set(EdgeInsets{a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()});
    return true;
}

bool LayoutContext::rect(const QJsonValue& v, QString* error, const std::function<void(const QRectF&)>& set) const
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4 || !std::all_of(a.begin(), a.end(), [](const QJsonValue& x) { return x.isDouble(); }))
        return fail(error, "wants [x, y, width, height]");
    // A size of zero is allowed. The message has no subject because the caller puts one in front,
    // as fill does with "frame ".
    if (a[2].toDouble() < 0 || a[3].toDouble() < 0)
        return fail(error, "has a negative width or height");
    set(QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()));
    return true;
}

// ---- The properties every view takes ----------------------------------------------------

bool AbstractView::setLayoutProperty(const QString& name, const QJsonValue& value, LayoutContext& c, QString* error)
{
    // The end of the chain: a subclass tests its own names first and hands on the rest, so its
    // meaning of a name goes before the one here. A name that nobody takes is an error, which
    // makes a misspelled property stop the load instead of being ignored.
    if (name == "backgroundColor")
        return c.colour(value, error, [this](const QColor& col) { setBackgroundColor(col); });
    if (name == "backgroundImage")
        return c.image(value, error, [this](const Image& i) { setBackgroundPattern(i); });
    if (name == "alpha")
        return c.number(value, error, [this](double a) { setAlpha(a); });
    if (name == "hidden")
        return c.boolean(value, error, [this](bool b) { widget()->setHidden(b); });
    if (name == "userInteractionEnabled")
        return c.boolean(value, error, [this](bool b) { setUserInteractionEnabled(b); });
    if (name == "enabled")
        return c.boolean(value, error, [this](bool b) { widget()->setEnabled(b); });
    if (name == "clipsToBounds")
        return c.boolean(value, error, [this](bool b) { setClipsToBounds(b); });
    if (name == "cornerRadius")
        return c.number(value, error, [this](double r) { setCornerRadius(r); });
    if (name == "borderWidth")
        return c.number(value, error, [this](double w) { setBorderWidth(w); });
    if (name == "borderColor")
        return c.colour(value, error, [this](const QColor& col) { setBorderColor(col); });
    if (name == "contentMode")
        return c.contentMode(value, error, [this](ContentMode m) { setContentMode(m); });
    if (name == "autoresizesSubviews")
        return c.boolean(value, error, [this](bool b) { setAutoresizesSubviews(b); });
    if (name == "opaque")
        return c.boolean(value, error, [this](bool b) { setOpaque(b); });
    return c.fail(error, "unknown property");
}

// ---- Loader --------------------------------------------------------------------------------

void LayoutLoader::registerClass(const QString& name, Factory factory) { rawRegistry().insert(name, std::move(factory)); }

// Asks registry() and not the bare table, so the built-in classes count even before the first
// load.
bool LayoutLoader::isRegistered(const QString& name) { return registry().contains(name); }

QString LayoutLoader::pathFor(const QString& layoutName)
{
    // An unacceptable name and a file that does not exist both give a null path, which leaves load
    // a single case to report. A layout called "login" becomes layouts/login.json under the
    // resource root.
    if (layoutName.isEmpty() || layoutName.contains("..") || layoutName.contains('/'))
        return {};
    const QString path = QDir(Resources::rootPath()).filePath("layouts/" + layoutName + ".json");
    return QFileInfo::exists(path) ? path : QString();
}

LayoutLoader::Result LayoutLoader::load(const QString& layoutName, LayoutOwner* owner)
{
    const QString path = pathFor(layoutName);
    if (path.isNull())
        return Result{nullptr, {}, layoutName + ".json: no such layout in the package"};
    return loadFile(path, owner);
}

LayoutLoader::Result LayoutLoader::loadFile(const QString& path, LayoutOwner* owner)
{
    QFile f(path);
    // Messages carry the bare file name, not the whole path.
    const QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly))
        return Result{nullptr, {}, name + ": cannot be read (" + f.errorString() + ")"};
    return loadJson(f.readAll(), name, owner);
}

namespace {

// The names one owner declares and the views met for them so far. The file's owner has the root
// scope; each nested view that is itself a LayoutOwner and has subviews in the file gets one of
// its own, so two owners can use the same outlet name.
struct Scope {
    LayoutOwner* owner = nullptr;
    QString ownerName;
    LayoutBindings bindings;
    QHash<QString, QWidget*> found;
    bool checkMissing = true;
};

// The state of one load: build makes a view and calls fill, which calls build again for the
// subviews. A failure is written to error once, at the place where it is found, and the callers
// above only pass the null or false on.
struct Loader {
    QString file;
    LayoutContext context;
    // A list because scopes are added while references to earlier ones are in use further up the
    // recursion, and root points at the first. A vector would move its elements as it grows and
    // leave those dangling.
    std::list<Scope> scopes;
    Scope* root = nullptr;
    QString error;

    bool failAt(const QString& view, const QString& message)
    {
        error = file + ": view '" + view + "': " + message;
        return false;
    }

    // Gives the address of out when the name is known, or null with out left untouched, so that
    // the caller can test and fill in one expression.
    static ControlEvent* eventNamed(const QString& n, ControlEvent& out)
    {
        static const QHash<QString, ControlEvent> names = {
            {"touchDown", ControlEvent::TouchDown}, {"touchUpInside", ControlEvent::TouchUpInside},
            {"touchUpOutside", ControlEvent::TouchUpOutside}, {"touchCancel", ControlEvent::TouchCancel},
            {"valueChanged", ControlEvent::ValueChanged}, {"editingDidBegin", ControlEvent::EditingDidBegin},
            {"editingChanged", ControlEvent::EditingChanged}, {"editingDidEnd", ControlEvent::EditingDidEnd},
            {"editingDidEndOnExit", ControlEvent::EditingDidEndOnExit}};
        if (!names.contains(n))
            return nullptr;
        out = names.value(n);
        return &out;
    }

    // Builds one view (and its subviews) into `parent`; null on error.
    QWidget* build(const QJsonValue& value, Scope& scope, const QString& path)
    {
        if (!value.isObject()) {
            failAt(path, "is " + kindOf(value) + ", not a view object");
            return nullptr;
        }
        const QJsonObject o = value.toObject();
        const QString cls = o.value("class").toString();
        const QString outlet = o.value("outlet").toString();
        // The name used in messages: the outlet if there is one, otherwise the path from the top,
        // with the class added, such as "title (Label)" or "view/subviews[2] (Label)".
        QString name = !outlet.isEmpty() ? outlet : path;
        if (!cls.isEmpty())
            name += " (" + cls + ")";
        // A key outside this list stops the load, so a misspelled one is not passed over.
        // "comment" is accepted but not read, leaving room for notes in the file.
        static const QSet<QString> keys = {"class", "outlet", "tag", "frame", "autoresizing", "properties",
                                           "actions", "gestures", "subviews", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!keys.contains(it.key())) {
                failAt(name, "unknown key '" + it.key() + "'");
                return nullptr;
            }
        }
        if (cls.isEmpty()) {
            failAt(name, "has no \"class\"");
            return nullptr;
        }
        // Tested before the lookup, because value() of a missing name would give an empty factory
        // to call.
        if (!registry().contains(cls)) {
            failAt(name, "unknown class '" + cls + "'");
            return nullptr;
        }
        QWidget* w = registry().value(cls)();
        AbstractView* v = viewOf(w);
        if (!v) {
            // The new widget has not been handed to anyone at this point, so each failure from
            // here on has to delete it.
            delete w;
            failAt(name, "class '" + cls + "' is not a view");
            return nullptr;
        }
        if (!fill(o, w, v, scope, name)) {
            delete w;
            return nullptr;
        }
        return w;
    }

    // Works through the keys in a fixed order, whatever their order in the file: the view's own
    // settings, then actions and gestures, then subviews, and the outlet last. An outlet is
    // therefore recorded only for a view whose subviews were all built.
    bool fill(const QJsonObject& o, QWidget* w, AbstractView* v, Scope& scope, const QString& name)
    {
        QString err;
        if (o.contains("frame") && !context.rect(o.value("frame"), &err, [v](const QRectF& r) { v->setFrame(r); }))
            return failAt(name, "frame " + err);
        if (o.contains("tag")) {
            if (!o.value("tag").isDouble())
                return failAt(name, "tag wants a number");
            v->setTag(o.value("tag").toInt());
        }
        if (o.contains("autoresizing")) {
            static const QHash<QString, int> bits = {
                {"flexibleLeftMargin", FlexibleLeftMargin}, {"flexibleWidth", FlexibleWidth},
                {"flexibleRightMargin", FlexibleRightMargin}, {"flexibleTopMargin", FlexibleTopMargin},
                {"flexibleHeight", FlexibleHeight}, {"flexibleBottomMargin", FlexibleBottomMargin}};
            const QJsonValue a = o.value("autoresizing");
            int mask = 0;
            // A number is taken as the finished mask; a list has its names combined bit by bit, so
            // flexibleWidth with flexibleHeight sets both bits and an empty list gives 0.
            if (a.isDouble()) {
                mask = a.toInt();
            } else if (a.isArray()) {
                for (const QJsonValue& b : a.toArray()) {
                    if (!bits.contains(b.toString()))
                        return failAt(name, "unknown autoresizing '" + b.toString() + "'");
                    mask |= bits.value(b.toString());
                }
            } else {
                return failAt(name, "autoresizing wants a list of names");
            }
            v->setAutoresizingMask(mask);
        }
        if (o.contains("properties")) {
            if (!o.value("properties").isObject())
                return failAt(name, "properties wants an object");
            const QJsonObject props = o.value("properties").toObject();
            // QJsonObject goes through its keys in sorted order, not in that of the file, so a
            // label's font is set before its text. Setters must not count on the order written in
            // the layout.
            for (auto it = props.begin(); it != props.end(); ++it) {
                err.clear();
                if (!v->setLayoutProperty(it.key(), it.value(), context, &err))
                    return failAt(name, "property '" + it.key() + "': " + err);
            }
        }

        // Subviews of a custom view that owns outlets bind to it.
        Scope* inner = &scope;
        // The new scope serves what lies inside this view, including the names its own actions and
        // gestures look up. Its own outlet still belongs to the scope around it, which is why
        // inner and scope are kept apart. An owner without subviews in the file opens no scope, so
        // its actions are looked up in the surrounding one.
        auto* selfOwner = dynamic_cast<LayoutOwner*>(w);
        if (selfOwner && o.contains("subviews")) {
            scopes.emplace_back();
            inner = &scopes.back();
            inner->owner = selfOwner;
            inner->ownerName = selfOwner->layoutClassName();
            selfOwner->bindLayout(inner->bindings);
        }

        if (o.contains("actions")) {
            if (!o.value("actions").isArray())
                return failAt(name, "actions wants a list");
            for (const QJsonValue& a : o.value("actions").toArray()) {
                const QJsonObject ao = a.toObject();
                ControlEvent ev;
                if (!eventNamed(ao.value("event").toString(), ev))
                    return failAt(name, "unknown event '" + ao.value("event").toString() + "'");
                // "owner" reaches past any nested owners to the owner of the whole file; any other
                // target, or none, means the nearest scope. A button inside a custom view thus
                // calls that view by default and the file's owner when it asks for it.
                Scope& target = ao.value("target").toString() == "owner" ? *root : *inner;
                const QString action = ao.value("action").toString();
                if (!target.bindings.actions().contains(action))
                    return failAt(name, "action '" + action + "' is not declared by " + target.ownerName);
                if (!v->addTarget(ev, target.bindings.actions().value(action)))
                    return failAt(name, "has no event '" + ao.value("event").toString() + "'");
            }
        }
        if (o.contains("gestures")) {
            if (!o.value("gestures").isArray())
                return failAt(name, "gestures wants a list");
            for (const QJsonValue& g : o.value("gestures").toArray()) {
                const QJsonObject go = g.toObject();
                Scope& target = go.value("target").toString() == "owner" ? *root : *inner;
                const QString action = go.value("action").toString();
                // Gesture actions have a table of their own, so a name declared only as a control
                // action is not found here.
                if (!target.bindings.gestureActions().contains(action))
                    return failAt(name, "gesture action '" + action + "' is not declared by " + target.ownerName);
                const auto fn = target.bindings.gestureActions().value(action);
                const QString type = go.value("type").toString();
                // A tap gesture without "taps" wants one tap, and a long press without
                // "minimumDuration" lasts half a second.
                if (type == "tap")
                    new TapGestureRecognizer(w, fn, go.value("taps").toInt(1));
                else if (type == "longPress")
                    new LongPressGestureRecognizer(w, fn, go.value("minimumDuration").toDouble(0.5));
                else if (type == "pan")
                    new PanGestureRecognizer(w, fn);
                else
                    return failAt(name, "unknown gesture '" + type + "' (tap, longPress or pan)");
            }
        }
        if (o.contains("subviews")) {
            if (!o.value("subviews").isArray())
                return failAt(name, "subviews wants a list");
            const QJsonArray subs = o.value("subviews").toArray();
            for (int i = 0; i < subs.size(); ++i) {
                // The class in brackets is cut from the name before the path goes on: "view
                // (View)" gives "view/subviews[0]". Under a view with an outlet, the path starts
                // from the outlet's name.
                QWidget* child = build(subs[i], *inner, (name.section(' ', 0, 0)) + "/subviews[" + QString::number(i) + "]");
                if (!child)
                    return false;
                v->addSubview(child);
            }
        }
        const QString outlet = o.value("outlet").toString();
        if (!outlet.isEmpty()) {
            // Twice means twice in one scope. Without an owner the root scope declares nothing, so
            // an outlet there is refused by the next test.
            if (scope.found.contains(outlet))
                return failAt(name, "outlet '" + outlet + "' is named twice");
            if (!scope.bindings.outlets().contains(outlet))
                return failAt(name, "outlet '" + outlet + "' is not declared by " + scope.ownerName);
            scope.found.insert(outlet, w);
        }
        return true;
    }
};

} // namespace

// Runs in steps that must keep their order: parse, compare the class, build all views, look for
// missing outlets, bind, and watch the bound views. Owners are not given a view before the binding
// step, so a failure in an earlier one has only widgets to delete.
LayoutLoader::Result LayoutLoader::loadJson(const QByteArray& json, const QString& fileName, LayoutOwner* owner)
{
    Result result;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError) {
        result.error = fileName + ": not valid JSON (" + perr.errorString() + " at offset " + QString::number(perr.offset) + ")";
        return result;
    }
    if (!doc.isObject()) {
        result.error = fileName + ": wants an object at the top";
        return result;
    }
    const QJsonObject top = doc.object();
    const QString cls = top.value("class").toString();
    // Compared only when there is an owner and the file names a class; a layout without "class"
    // loads for any owner.
    if (owner && !cls.isEmpty() && cls != owner->layoutClassName()) {
        result.error = fileName + ": the layout is for " + cls + ", not " + owner->layoutClassName();
        return result;
    }

    Loader loader;
    loader.file = fileName;
    loader.scopes.emplace_back();
    loader.root = &loader.scopes.back();
    loader.root->owner = owner;
    loader.root->ownerName = owner ? owner->layoutClassName() : QStringLiteral("the layout's owner (none)");
    if (owner)
        owner->bindLayout(loader.root->bindings);

    QList<QWidget*> built;
    // Deletes the top objects finished so far. The one that failed is not among them, as build has
    // already deleted it.
    auto cleanup = [&] {
        qDeleteAll(built);
        built.clear();
    };
    // "view" wins when the file has both keys, and "objects" is then not read.
    if (top.contains("view")) {
        QWidget* w = loader.build(top.value("view"), *loader.root, "view");
        if (!w) {
            result.error = loader.error;
            return result;
        }
        built.append(w);
    } else if (top.value("objects").isArray()) {
        const QJsonArray objs = top.value("objects").toArray();
        for (int i = 0; i < objs.size(); ++i) {
            QWidget* w = loader.build(objs[i], *loader.root, "objects[" + QString::number(i) + "]");
            if (!w) {
                cleanup();
                result.error = loader.error;
                return result;
            }
            built.append(w);
        }
    } else {
        result.error = fileName + ": has neither \"view\" nor \"objects\"";
        return result;
    }

    // Every declared outlet must be in the file.
    for (Scope& s : loader.scopes) {
        // Nested owners are held to this as well as the file's owner. It comes before the binding,
        // so no owner is left pointing at a view that cleanup deletes.
        for (auto it = s.bindings.outlets().begin(); it != s.bindings.outlets().end(); ++it) {
            if (!s.found.contains(it.key())) {
                cleanup();
                result.error = fileName + ": outlet '" + it.key() + "' of " + s.ownerName + " is not in the layout";
                return result;
            }
        }
    }
    // Bind; a view of the wrong class undoes every binding.
    QList<LayoutBindings::Outlet> bound;
    // Connections are collected here and made only after the last outlet is bound; a failure
    // halfway then has no connections to cut.
    QList<std::pair<LayoutOwner*, std::pair<QWidget*, std::function<void()>>>> watches;
    for (Scope& s : loader.scopes) {
        for (auto it = s.found.begin(); it != s.found.end(); ++it) {
            const LayoutBindings::Outlet out = s.bindings.outlets().value(it.key());
            // An empty function in return means that the outlet does not take this view. Otherwise
            // it is what has to run when the view is destroyed.
            std::function<void()> forget = out.set(it.value());
            if (!forget) {
                // Owners are cleared before cleanup deletes the views they were given. bound holds
                // only outlets that were set, so the refused one is not cleared.
                for (const auto& b : bound)
                    b.clear();
                // Read before cleanup, since the view is gone after it.
                const QString viewClass = QString::fromLatin1(it.value()->metaObject()->className());
                cleanup();
                result.error = fileName + ": view '" + it.key() + "': outlet '" + it.key() + "' of " + s.ownerName +
                               " does not take a " + viewClass;
                return result;
            }
            bound.append(out);
            if (s.owner)
                watches.append({s.owner, {it.value(), std::move(forget)}});
        }
    }
    // Each owner keeps its connections, which lets releaseOutlets cut them when the owner goes
    // first. They are added to those already there, so a second load for the same owner leaves the
    // earlier watches in place.
    for (auto& [watcher, watch] : watches)
        watcher->outletWatches_.append(QObject::connect(watch.first, &QObject::destroyed, std::move(watch.second)));
    result.objects = built;
    // With several objects the main view is the last one: of three, objects[2]. An empty "objects"
    // list gives a null view without an error, so callers cannot take a null view alone as a
    // failure.
    result.view = built.isEmpty() ? nullptr : built.last();
    return result;
}

} // namespace ui
