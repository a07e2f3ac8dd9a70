#include "screens/promotions/offers/FavourableFlow.h"

#include "app/views/MarkupParser.h"
#include "app/views/RichTextLayout.h"
#include "ui/Font.h"

#include <QTimeZone>

QString FavourableFlow::offersText(bool featureSwitch, const QString& stored, const QString& packaged)
{
    QString text = featureSwitch && !stored.isEmpty() ? stored : packaged;
    text.remove(QLatin1Char('\r'));
    return text;
}

QFont FavourableFlow::font() { return ui::Font::named(QStringLiteral("ArialMT"), kFontSize); }

FavourableFlow::Parsed FavourableFlow::parse(const QString& markup)
{
    MarkupParser parser;
    Parsed out{parser.attrStringFromMarkup(markup), parser.images()};
    out.text.setFont(QStringLiteral("ArialMT"), kFontSize);
    return out;
}

double FavourableFlow::labelHeight(const AttributedText& text)
{
    return std::max(RichTextLayout::heightFor(text, kLabelWidth, font()), kMinimumHeight);
}

bool FavourableFlow::isTipDue(const QDateTime& lastShown, const QDateTime& now)
{
    if (!lastShown.isValid())
        return true;
    const QDate last = lastShown.toTimeZone(now.timeZone()).date();
    const QDate today = now.date();
    return today.day() > last.day() || today.month() > last.month() || today.year() > last.year();
}
