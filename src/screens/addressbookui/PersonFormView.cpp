/*
 * Draws one person as a column of rows and, in editing mode, reads the text fields back into
 * person_. Structural changes all take the same path: rebuild() disposes the whole content view
 * and lays out a new one from person_, properties_ and editing_. Typed text lives only in the
 * fields until commitFields() copies it, so a method that wants to keep it must commit before it
 * rebuilds. Value rows are matched to the person's lists by index, so the two must change
 * together.
 */
#include "screens/addressbookui/PersonFormView.h"

#include "platform/addressbook/AddressBookLabel.h"
#include "platform/Resources.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"
#include "ui/TextField.h"

#include <algorithm>

using namespace ui;
using Property = PersonFormView::Property;

namespace {
const QColor kGroupBackground = style::groupedBackground.color();
const QColor kLabelGrey = style::inactive.color();
const QColor kLine = rgb(220, 220, 220);
const QColor kBlue = style::accent.color();
constexpr double kMargin = 10;

using Resources::localized;

// Adds a white row at height y with a hairline along its bottom edge, inset on the left by
// kMargin. The row belongs to the content view and goes away with it in rebuild().
View* row(View* content, double y, double height = PersonFormView::kRowHeight)
{
    auto* r = new View(QRectF(0, y, style::windowWidth, height));
    r->setBackgroundColor(Qt::white);
    auto* line = new View(QRectF(kMargin, height - 0.5, style::windowWidth - kMargin, 0.5));
    line->setBackgroundColor(kLine);
    r->addSubview(line);
    content->addSubview(r);
    return r;
}

Label* caption(View* parent, const QRectF& frame, const QString& t, const QColor& colour, double size)
{
    auto* l = new Label(frame);
    l->setText(t);
    l->setTextColor(colour);
    l->setFont(Font::system(size));
    l->setBackgroundColor(clearColor());
    parent->addSubview(l);
    return l;
}

TextField* field(View* parent, const QRectF& frame, const QString& value, const QString& placeholder)
{
    auto* f = new TextField(frame);
    f->setText(value);
    f->setPlaceholder(placeholder);
    f->setFont(Font::system(style::typeRow));
    f->setBorderStyle(BorderStyle::None);
    f->setClearButtonMode(ClearButtonMode::WhileEditing);
    parent->addSubview(f);
    return f;
}

// A button as wide as its row that shows `title` (an add row, or a value outside editing).
Button* rowButton(View* parent, const QString& title, const QColor& colour)
{
    // The height is taken from the parent now, so the parent needs its final frame before this
    // call.
    auto* b = new Button(QRectF(0, 0, style::windowWidth, parent->bounds().height()));
    b->setTitle(title);
    b->setTitleColor(colour);
    b->setTitleFont(Font::system(style::typeRow));
    b->setContentHorizontalAlignment(HorizontalAlignment::Left);
    b->setContentEdgeInsets(EdgeInsets{0, 20, 0, 10});
    b->setBackgroundColor(clearColor());
    parent->addSubview(b);
    return b;
}
} // namespace

PersonFormView::PersonFormView(const QRectF& frame, QWidget* parent) : ScrollView(frame, parent)
{
    setBackgroundColor(kGroupBackground);
    setAlwaysBounceVertical(true);
    // Builds the form for an empty person, so content_ exists before setPerson() is called.
    rebuild();
}

QString PersonFormView::displayName(const AddressBookPerson& p)
{
    const QString first = p.firstName.trimmed(), last = p.lastName.trimmed();
    QString name;
    // Han names read family name first with no space; any other script, given name first.
    const QString whole = first + last;
    // One Han character in either part decides for the whole name: given name "Anna" with family
    // name "王" gives "王Anna", without a space. Otherwise the parts are joined by a space, and
    // trimming removes it when one is missing, so " Smith" becomes "Smith".
    const bool han = std::any_of(whole.begin(), whole.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
    if (han)
        name = last + first;
    else
        name = QStringList{first, last}.join(QLatin1Char(' ')).trimmed();
    if (name.isEmpty())
        name = p.organization.trimmed();
    return name;
}

// Replaces the person without committing, so text typed but not yet taken over is dropped.
void PersonFormView::setPerson(const AddressBookPerson& person)
{
    person_ = person;
    rebuild();
}

// Const for callers, yet it first writes the fields into person_, so the result includes text
// still being typed. The fields are not rebuilt, which leaves the cursor where it is. Outside
// editing mode it returns person_ as it stands.
AddressBookPerson PersonFormView::person() const
{
    auto* self = const_cast<PersonFormView*>(this);
    self->commitFields();
    return person_;
}

void PersonFormView::setProperties(const QList<Property>& properties)
{
    // Must run before rebuild() destroys the fields. Values of a property that is then hidden stay
    // in person_.
    commitFields();
    properties_ = properties;
    rebuild();
}

void PersonFormView::setEditing(bool editing)
{
    if (editing == editing_)
        return;
    // Must come before editing_ changes: commitFields() does nothing once the flag is off, and the
    // typed text would be lost.
    commitFields();
    editing_ = editing;
    rebuild();
}

// Only Phone and Email have lists. Any value other than Email yields the phones, so Name and
// Organization must not be passed; the accessors below choose in the same way.
QList<AddressBookPerson::LabeledValue>& PersonFormView::values(Property p)
{
    return p == Property::Email ? person_.emails : person_.phones;
}

const QList<AddressBookPerson::LabeledValue>& PersonFormView::values(Property p) const
{
    return p == Property::Email ? person_.emails : person_.phones;
}

QList<TextField*> PersonFormView::valueFields(Property p) const { return p == Property::Email ? emailFields_ : phoneFields_; }
Button* PersonFormView::addButton(Property p) const { return p == Property::Email ? addEmail_ : addPhone_; }
QList<Button*> PersonFormView::removeButtons(Property p) const { return p == Property::Email ? emailRemove_ : phoneRemove_; }
QList<Button*> PersonFormView::valueRows(Property p) const { return p == Property::Email ? emailRows_ : phoneRows_; }

void PersonFormView::commitFields()
{
    if (!editing_)
        return;
    // Null stays null for a field left empty, as the store keeps absent texts.
    auto take = [](TextField* f, QString& slot) {
        // A null field means its row is not shown, and the stored text is then left alone.
        if (f)
            slot = f->text().trimmed().isEmpty() ? QString() : f->text().trimmed();
    };
    take(lastName_, person_.lastName);
    take(firstName_, person_.firstName);
    take(organization_, person_.organization);
    for (Property p : {Property::Phone, Property::Email}) {
        const QList<TextField*> fields = valueFields(p);
        QList<AddressBookPerson::LabeledValue>& list = values(p);
        // A property that is not shown has no fields, so its values stay untouched. Blank values
        // are kept as empty entries, because dropping them here would shift the indexes that the
        // remaining rows and buttons use; the screens remove them when they take the person.
        for (int i = 0; i < fields.size() && i < list.size(); ++i)
            list[i].value = fields[i]->text().trimmed();
    }
}

// Lays everything out again from person_ without reading the fields. Pointers obtained earlier
// from the field and button accessors are out of date after this call.
void PersonFormView::rebuild()
{
    if (content_)
        content_->dispose();
    // These pointed into the view just disposed. They must be cleared, since the current mode may
    // not create them again and commitFields() tests the name fields for null.
    lastName_ = firstName_ = organization_ = nullptr;
    nameLabel_ = nullptr;
    phoneFields_.clear();
    emailFields_.clear();
    phoneRemove_.clear();
    emailRemove_.clear();
    phoneRows_.clear();
    emailRows_.clear();
    addPhone_ = addEmail_ = nullptr;

    content_ = new View(QRectF(0, 0, style::windowWidth, 0));
    content_->setBackgroundColor(clearColor());
    addSubview(content_);
    // The top edge of the next row; each block below moves it down by its own height.
    double y = 0;
    const bool showName = properties_.contains(Property::Name);
    const bool showOrganization = properties_.contains(Property::Organization);

    // With both name and organisation hidden, editing mode also falls through to the header, so
    // the form still says whose values these are.
    if (editing_ && (showName || showOrganization)) {
        y += 15;
        auto nameRow = [&](const char* key, const QString& value, TextField** slot) {
            View* r = row(content_, y);
            caption(r, QRectF(20, 0, 50, kRowHeight), localized(key), kLabelGrey, 14);
            *slot = field(r, QRectF(75, 0, 235, kRowHeight), value, localized(key));
            // textEdited reports typing but not setText(), so filling the form does not call
            // onChanged. The callback is looked up at the time of the edit and may therefore be
            // set after the rows are built.
            QObject::connect(*slot, &QLineEdit::textEdited, [this] { if (onChanged) onChanged(); });
            y += kRowHeight;
        };
        if (showName) {
            nameRow("person_last_name", person_.lastName, &lastName_);
            nameRow("person_first_name", person_.firstName, &firstName_);
        }
        if (showOrganization)
            nameRow("person_company", person_.organization, &organization_);
    } else {
        // The card's header: the name, and the organisation below it.
        View* header = new View(QRectF(0, y, style::windowWidth, 70));
        header->setBackgroundColor(clearColor());
        content_->addSubview(header);
        QString name = displayName(person_);
        if (name.isEmpty())
            name = localized("person_no_name");
        nameLabel_ = caption(header, QRectF(20, 12, 280, 30), name, Qt::black, 20);
        nameLabel_->setFont(Font::boldSystem(style::typeNavigationTitle));
        // For a person known only by the company, displayName() already returned it, so it is not
        // shown a second time.
        if (!person_.organization.isEmpty() && person_.organization != name)
            caption(header, QRectF(20, 40, 280, 20), person_.organization, kLabelGrey, 14);
        y += 70;
    }

    for (Property p : {Property::Phone, Property::Email}) {
        if (!properties_.contains(p))
            continue;
        const QList<AddressBookPerson::LabeledValue>& list = values(p);
        // In editing mode an empty list still gets its block, because the add row is needed there.
        if (!editing_ && list.isEmpty())
            continue;
        y += 15;
        for (int i = 0; i < list.size(); ++i) {
            View* r = row(content_, y);
            const QString label = AddressBookLabel::localizedLabel(list[i].label);
            if (editing_) {
                auto* remove = new Button(QRectF(8, 7, 30, 30));
                remove->setTitle(QStringLiteral("−"));
                remove->setTitleFont(Font::boldSystem(18));
                remove->setTitleColor(Qt::white);
                remove->setBackgroundColor(rgb(220, 40, 40));
                remove->setCornerRadius(15);
                // The index is captured by value and stays right because a change to the list
                // builds new buttons. With three numbers, removing index 1 commits all three
                // fields, deletes the middle entry, and the rebuild gives the last one index 1.
                // Committing after the removal would write the texts into the wrong entries.
                remove->addTarget(ControlEvent::TouchUpInside, [this, p, i](QWidget*) {
                    commitFields();
                    values(p).removeAt(i);
                    rebuild();
                    if (onChanged)
                        onChanged();
                });
                r->addSubview(remove);
                caption(r, QRectF(46, 0, 60, kRowHeight), label, kBlue, 14);
                TextField* f = field(r, QRectF(108, 0, 202, kRowHeight), list[i].value,
                                     localized(p == Property::Phone ? "person_phone" : "person_email"));
                if (p == Property::Phone)
                    f->setKeyboardType(KeyboardType::PhonePad);
                QObject::connect(f, &QLineEdit::textEdited, [this] { if (onChanged) onChanged(); });
                (p == Property::Phone ? phoneFields_ : emailFields_).append(f);
                (p == Property::Phone ? phoneRemove_ : emailRemove_).append(remove);
            } else {
                caption(r, QRectF(20, 2, 280, 16), label, kBlue, 12);
                Button* value = rowButton(r, list[i].value, Qt::black);
                // The top inset of 14 moves the value down, clear of the label in the row's upper
                // part.
                value->setContentEdgeInsets(EdgeInsets{14, 20, 0, 10});
                value->addTarget(ControlEvent::TouchUpInside, [this, p, i](QWidget*) {
                    if (onValueTapped)
                        onValueTapped(p, i);
                });
                (p == Property::Phone ? phoneRows_ : emailRows_).append(value);
            }
            y += kRowHeight;
        }
        if (editing_) {
            View* r = row(content_, y);
            Button* add = rowButton(r, localized(p == Property::Phone ? "person_add_phone" : "person_add_email"), kBlue);
            // The other fields are committed first, then a blank value is appended and the rebuild
            // creates its field, which can only then take the focus. onChanged is not called, as a
            // blank row adds no text.
            add->addTarget(ControlEvent::TouchUpInside, [this, p](QWidget*) {
                commitFields();
                values(p).append({p == Property::Phone ? AddressBookLabel::kMobile : AddressBookLabel::kHome, QString()});
                rebuild();
                if (TextField* last = valueFields(p).value(valueFields(p).size() - 1))
                    last->becomeFirstResponder();
            });
            (p == Property::Phone ? addPhone_ : addEmail_) = add;
            y += kRowHeight;
        }
    }
    y += 20;
    // The height is known only now. Outside editing, a person with one phone and no email takes 70
    // for the header, 15 for the gap, one row and 20 at the bottom: 105 plus kRowHeight.
    content_->setFrame(QRectF(0, 0, style::windowWidth, y));
    setContentSize(QSizeF(bounds().width(), y));
}

void PersonFormView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Keeps the scrolled width equal to the view's after a resize; the height stays as rebuild()
    // computed it.
    if (content_)
        setContentSize(QSizeF(bounds().width(), content_->frame().height()));
}
