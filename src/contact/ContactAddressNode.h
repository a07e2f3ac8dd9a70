/*
 * Holds the parts of one postal address as separate strings, with a joined form and comparison by
 * value.
 */
#pragma once

#include <QString>

// One postal address of a contact.
class ContactAddressNode {
public:
    QString countryName() const { return countryName_; }
    void setCountryName(const QString& v) { countryName_ = v; }
    QString stateName() const { return stateName_; }
    void setStateName(const QString& v) { stateName_ = v; }
    QString cityName() const { return cityName_; }
    void setCityName(const QString& v) { cityName_ = v; }
    QString streetName() const { return streetName_; }
    void setStreetName(const QString& v) { streetName_ = v; }
    QString addressLine() const { return addressLine_; }
    void setAddressLine(const QString& v) { addressLine_ = v; }
    QString postCode() const { return postCode_; }
    void setPostCode(const QString& v) { postCode_ = v; }

    // Country, state, city, street and address line run together, each only when present.
    QString contactAddressString() const
    {
        // No separator is added: 中国, an empty state and 北京 give 中国北京. The post code is not part of
        // the result.
        return countryName_ + stateName_ + cityName_ + streetName_ + addressLine_;
    }

    // Compares all six fields, so two addresses with the same joined text still differ when their
    // post codes do, or when the text is split differently between the fields.
    bool operator==(const ContactAddressNode&) const = default;

private:
    QString countryName_ = QStringLiteral("");
    QString stateName_ = QStringLiteral("");
    QString cityName_ = QStringLiteral("");
    QString streetName_ = QStringLiteral("");
    QString addressLine_ = QStringLiteral("");
    QString postCode_ = QStringLiteral("");
};
