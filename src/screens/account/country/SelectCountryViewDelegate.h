#pragma once

#include "ui/Weak.h"

#include <QString>

// Told the country chosen in the country list: its Chinese name and its code in "+86" form.
class SelectCountryViewDelegate : public ui::Referent {
public:
    virtual ~SelectCountryViewDelegate() = default;
    virtual void selectedCountry(const QString& name, const QString& areaCode) = 0;
};
