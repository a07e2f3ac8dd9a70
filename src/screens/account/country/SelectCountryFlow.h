#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The country choice's list, worked out without a view: the common countries first, then a
// section per capital letter of the pinyin of the Chinese names, with only the letters that
// have a country.
class SelectCountryFlow {
public:
    SelectCountryFlow() = delete;

    // One row: the code without "+" and the Chinese name.
    struct Country {
        QString code;
        QString name;
        // "+86" form, as the list shows it and hands it on.
        QString areaCode() const { return QLatin1Char('+') + code; }
        bool operator==(const Country&) const = default;
    };

    struct Sections {
        QList<QList<Country>> sectionArray;
        // "常用" for the common section, then one capital per letter section.
        QStringList realTitleArray;
        // The side index: the letter sections' titles (the search symbol goes before them).
        QStringList indexTitles() const { return realTitleArray.mid(1); }
        // The section with a title, -1 for none (the search symbol, a letter without
        // countries).
        int sectionOfTitle(const QString& title) const { return int(realTitleArray.indexOf(title)); }
    };

    static constexpr char kCommonTitle[] = "常用";

    // Built once from the country table through the pinyin engine: a country whose pinyin
    // starts with no capital letter is left out.
    static const Sections& sections();
    static Sections build();

    // A row carries the check mark when its "+" code is the opener's.
    static bool isChosen(const Country& country, const QString& choosedCountryCode)
    {
        return country.areaCode() == choosedCountryCode;
    }
};
