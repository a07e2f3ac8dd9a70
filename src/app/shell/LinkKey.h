#pragma once

#include <memory>
#include <typeinfo>

namespace ui {
class ViewController;
}

// Who offers what a link key stands for: a screen group, in its catalogue file; or the shell,
// from the launch of its application delegate to the delegate's end.
enum class OfferedBy { Group, Shell };

// Records a link key's name, signature and offerer when the key is declared (see LinkKey).
void declareLinkKey(const char* name, const char* signature, OfferedBy offeredBy);

// The key by which code of one side asks for a screen, a view or a service of another, typed
// by what it stands for and declared once where both sides see it: between the shell and the
// groups in app/shell/ShellLinks.h, between groups in src/screens/common/ScreenLinks.h.
//   inline const LinkKey<void(const QString&)> shareText{"shareText"};
// The side that has the thing offers it under the key (ScreenCatalogue::offer, or an entry's
// `.linkedAs`); the others ask with the same key (ScreenCatalogue::call, linked, make), so both
// sides agree on the signature.
template <typename Signature>
class LinkKey {
public:
    explicit LinkKey(const char* name, OfferedBy offeredBy = OfferedBy::Group) : name_(name), offeredBy_(offeredBy)
    {
        declareLinkKey(name, typeid(Signature).name(), offeredBy);
    }
    const char* name() const { return name_; }
    OfferedBy offeredBy() const { return offeredBy_; }

private:
    const char* name_;
    OfferedBy offeredBy_;
};
using ScreenKey = LinkKey<std::shared_ptr<ui::ViewController>()>;
