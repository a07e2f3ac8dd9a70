#pragma once

#include "app/views/AttributedText.h"
#include "app/views/MarkupParser.h"
#include "app/views/RichTextLayout.h"
#include "ui/ViewBase.h"
#include "ui/Weak.h"

#include <QList>
#include <QUrl>
#include <QVariantList>

#include <optional>

class RichTextLabel;

// A link of a rich-text label: an address over a range of its text.
struct RichTextLink {
    QUrl url;
    int location = 0;
    int length = 0;
    bool contains(int index) const { return index >= location && index < location + length; }
    bool operator==(const RichTextLink&) const = default;
};

// What a label asks its delegate; every operation is optional.
class RichTextLabelDelegate : public ui::Referent {
public:
    virtual ~RichTextLabelDelegate() = default;
    // A link was tapped: answer false when the delegate follows it itself (the label then
    // does nothing more); true lets the label open http and https addresses outside.
    virtual bool attributedLabelShouldFollowLink(RichTextLabel* label, const RichTextLink& link)
    {
        (void)label, (void)link;
        return true;
    }
    // The colour of a link (invalid: the label's link colour).
    virtual QColor colorForLink(RichTextLabel* label, const RichTextLink& link)
    {
        (void)label, (void)link;
        return QColor();
    }
    // A picture box was touched: its image layout entry [file name, frame text, type].
    virtual void imageTouched(const QVariantList& entry) { (void)entry; }
};

// Draws an attributed text from its top-left corner with word wrapping (RichTextLayout),
// with links (added ones and the web addresses it finds itself) in the link colour and
// underlined, and the empty boxes that the markup's pictures reserve. Only links take
// touches; a touch elsewhere goes on to the views below (a touch on a picture box is
// reported to the delegate first).
//
// After every layout the label knows where the pictures' boxes landed: `imageInfoArr` (one
// entry per shown box: [file name, frame text, type], the frame in text-engine coordinates,
// origin at the bottom left, y upwards) and `rects` (the same frames in the label's own
// coordinates). A picture layer (CSImageView) reads them.
class RichTextLabel : public ui::View {
public:
    explicit RichTextLabel(QWidget* parent = nullptr);
    explicit RichTextLabel(const QRectF& frame, QWidget* parent = nullptr);
    ~RichTextLabel() override;

    // ---- text ----
    const AttributedText& attributedText() const { return text_; }
    // Replaces the text; the added links go, and the label is drawn anew.
    void setAttributedText(const AttributedText& text);
    // The markup parser's records first, then the text (one call per text, after parsing).
    void setAttString(const AttributedText& text, const QList<MarkupImage>& images);
    QString plainText() const { return text_.string(); }
    // The font and colour of text that has none of its own.
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& c);
    // 0: as many lines as the height takes.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n);

    // ---- links ----
    void addCustomLink(const QUrl& url, int location, int length);
    QList<RichTextLink> customLinks() const { return customLinks_; }
    // The links found in the text itself, when detection is on: web addresses, and telephone
    // numbers (as "tel:" addresses) where the desktop can open "tel:" addresses.
    QList<RichTextLink> detectedLinks() const { return detected_; }
    bool automaticallyAddsLinks() const { return detectLinks_; }
    void setAutomaticallyAddsLinks(bool on);
    bool underlineLinks() const { return underlineLinks_; }
    void setUnderlineLinks(bool on);
    QColor linkColor() const { return linkColor_; }
    void setLinkColor(const QColor& c);
    // The link under a point of the label, added links first.
    std::optional<RichTextLink> linkAtPoint(const QPointF& point);
    // The web addresses of a text ("http://...", "https://...", "ftp://..." and "file://..."
    // up to the next white space), each with its range.
    static QList<RichTextLink> webLinks(QStringView text);
    // The telephone numbers of a text, each a whole number (no digit right before or after
    // it): a mobile number ("1" and "3", "5" or "8", then nine digits), a fixed line of 7 or
    // 8 digits, alone or after its area code ("0" and two or three digits) and a "-"
    // ("010-62345678", "0755-1234567"), or a service number of 400 or 800 ("4001234567",
    // "400-123-4567"). Their links are "tel:" and the digits.
    static QList<RichTextLink> telephoneNumbers(QStringView text);
    // Whether an address may be opened outside the client: http and https only.
    static bool isWebAddress(const QUrl& url);
    // Whether an address is a telephone number a dialler may be handed: "tel:" and a number
    // of digits, "+" and "-" (at least one digit), and nothing else.
    static bool isTelephoneAddress(const QUrl& url);
    // Opens a web address of server text outside the client; any other address stays shut
    // (and is logged).
    static void openWebAddress(const QUrl& url);
    // Opens a link of server text: a web address, or a telephone number where the desktop
    // has a program that dials it; any other address stays shut (and is logged).
    static void openServerLink(const QUrl& url);

    // Shows a server text as the markup parser read it: the text with its picture records,
    // its web addresses (as the text shows them, so that one inside a tag is none) as
    // underlined links that go to `delegate`, and a picture layer that draws its pictures
    // in their boxes.
    void showServerText(const AttributedText& text, const QList<MarkupImage>& images, RichTextLabelDelegate* delegate);

    // Not owned; one that is gone is not called.
    void setDelegate(RichTextLabelDelegate* delegate) { delegate_ = delegate; }
    RichTextLabelDelegate* delegate() const { return delegate_; }

    // ---- pictures ----
    QList<MarkupImage> images() const { return images_; }
    void setImages(const QList<MarkupImage>& images) { images_ = images; }
    QVariantList imageInfoArr() const { return imageInfoArr_; }
    void setImageInfoArr(const QVariantList& list) { imageInfoArr_ = list; }
    QList<QRectF> rects() const { return rects_; }
    void setRects(const QList<QRectF>& rects) { rects_ = rects; }
    // Fills the image layout and `rects` for a layout just made (the label does it itself).
    void attachImagesWithFrame(const RichTextLayout& layout, const QList<MarkupImage>& images);
    // The text form of a frame in the image layout, and back.
    static QString frameText(const QRectF& frame);
    static QRectF frameFromText(const QString& text);

    // ---- layout ----
    // The lines as drawn in the current bounds (made now when something changed).
    const RichTextLayout& textLayout();
    // Makes the layout now (the image layout with it) instead of at the next drawing.
    void layoutTextNow() { textLayout(); }
    QSizeF sizeThatFits(const QSizeF& size) const override;
    // The height a text needs at a width with this label's font.
    static double heightForText(const AttributedText& text, double width, const QFont& font);

    void layoutSubviews() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void textChanged();
    void invalidateLayout();
    void followLink(const RichTextLink& link);
    std::optional<RichTextLink> linkAt(int index) const;
    QColor colourOfLink(const RichTextLink& link);

    AttributedText text_;
    QFont font_;
    QColor textColor_ = Qt::black;
    int numberOfLines_ = 0;
    QList<RichTextLink> customLinks_, detected_;
    bool detectLinks_ = true;
    bool underlineLinks_ = true;
    QColor linkColor_ = QColor(0, 0, 255);
    ui::Weak<RichTextLabelDelegate> delegate_;
    QList<MarkupImage> images_;
    QVariantList imageInfoArr_;
    QList<QRectF> rects_;
    std::optional<RichTextLayout> layout_;
    std::optional<RichTextLink> pressed_;
};
