#pragma once

#include "app/views/RichTextLabel.h"

#include <QPointer>

class CSImageView;

// A builder of one rich-text label with its picture layer attached: the text is wrapped in
// a black, grey-outlined font tag, parsed, set in a 14-point face, its telephone numbers
// and web addresses made links, and a CSImageView laid behind the text draws its pictures.
// No screen shows one yet; it is the way a screen would attach pictures to a label.
class CoreText : public RichTextLabel, public RichTextLabelDelegate {
public:
    static constexpr const char* kDefaultText = "adfsfsdf";

    CoreText();
    // The label for `text` at (20, 20, 280, 43) (not added to any view).
    explicit CoreText(const QString& text);
    ~CoreText() override;

    RichTextLabel* label() const { return label_; }
    CSImageView* imageLayer() const { return imageLayer_; }

    // Builds `label` for `text` (links, parse, face, delegate, pictures).
    void creatAttributedLabel(const QString& text, RichTextLabel* label);
    static QString transformString(const QString& text) { return text; }
    // The texts of the web addresses and of the telephone numbers, in text order.
    static QStringList addHttpArr(const QString& text);
    static QStringList addPhoneNumArr(const QString& text);
    // The telephone numbers of a text ("010-1234567", "0755-12345678", mobile numbers,
    // 8 or 7 digits) with their ranges.
    static QList<RichTextLink> phoneNumbers(QStringView text);
    // Lays the picture layer behind the label's text.
    void drawImage(RichTextLabel* label);
    // An empty text built into a label of no size, then dropped.
    void creatLabelArr();

    bool attributedLabelShouldFollowLink(RichTextLabel* label, const RichTextLink& link) override;
    void imageTouched(const QVariantList& entry) override { (void)entry; }

private:
    RichTextLabel* label_ = nullptr;
    QPointer<CSImageView> imageLayer_;
};
