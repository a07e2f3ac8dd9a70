#pragma once

#include "platform/addressbook/AddressBookPerson.h"
#include "ui/ScrollView.h"
#include "ui/StyleSheet.h"

#include <functional>

namespace ui {
class Button;
class Label;
class TextField;
} // namespace ui

// The fields of one address-book person as the address-book screens show them: a header
// with the name, then one row per value of the shown properties. In editing mode the name
// parts and the values are text fields, each value has a remove button and each property
// an add row; leaving editing takes the fields' texts into the person.
class PersonFormView : public ui::ScrollView {
public:
    enum class Property { Name, Organization, Phone, Email };
    static constexpr double kRowHeight = style::rowHeight;

    explicit PersonFormView(const QRectF& frame, QWidget* parent = nullptr);

    void setPerson(const AddressBookPerson& person);
    // The person with what the fields hold now.
    AddressBookPerson person() const;
    QList<Property> properties() const { return properties_; }
    void setProperties(const QList<Property>& properties);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);

    // A value tapped outside editing (property, index among its values).
    std::function<void(Property, int)> onValueTapped;
    // Any text typed into a field.
    std::function<void()> onChanged;

    // The fields and buttons of editing mode, and the value labels outside it.
    ui::TextField* lastNameField() const { return lastName_; }
    ui::TextField* firstNameField() const { return firstName_; }
    ui::TextField* organizationField() const { return organization_; }
    QList<ui::TextField*> valueFields(Property p) const;
    ui::Button* addButton(Property p) const;
    QList<ui::Button*> removeButtons(Property p) const;
    QList<ui::Button*> valueRows(Property p) const;
    ui::Label* nameLabel() const { return nameLabel_; }

    // "张三", "Anna Smith": the name as the address book shows it (family name first for
    // Chinese names), or the organisation, or the empty text.
    static QString displayName(const AddressBookPerson& person);

    void layoutSubviews() override;

private:
    void commitFields();
    void rebuild();
    QList<AddressBookPerson::LabeledValue>& values(Property p);
    const QList<AddressBookPerson::LabeledValue>& values(Property p) const;

    AddressBookPerson person_;
    QList<Property> properties_{Property::Name, Property::Organization, Property::Phone, Property::Email};
    bool editing_ = false;
    ui::View* content_ = nullptr;
    ui::Label* nameLabel_ = nullptr;
    ui::TextField* lastName_ = nullptr;
    ui::TextField* firstName_ = nullptr;
    ui::TextField* organization_ = nullptr;
    QList<ui::TextField*> phoneFields_, emailFields_;
    QList<ui::Button*> phoneRemove_, emailRemove_, phoneRows_, emailRows_;
    ui::Button* addPhone_ = nullptr;
    ui::Button* addEmail_ = nullptr;
};
