#include "screens/calling/contacts/ContactScreens.h"

#include "screens/calling/CallingLinks.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"

namespace {

// A chooser that answers its opener through a function instead of a delegate it would
// have to keep.
class ContactChooserScreen : public ContactListViewController, private ContactListViewControllerDelegate {
public:
    ContactChooserScreen(int listType, CallingLinks::ChooserAnswer answer) : answer_(std::move(answer))
    {
        setMyListType(listType);
        setListDelegate(this);
    }

private:
    void contactListViewControllerChooseResult(ContactListViewController* list, const QList<ContactNodePtr>& chosen,
                                               bool isBack) override
    {
        if (answer_)
            answer_(list, chosen, isBack);
    }
    CallingLinks::ChooserAnswer answer_;
};

} // namespace

void registerContactScreens()
{
    CallingLinks& links = CallingLinks::shared();
    links.makeContactDetail = [](const ContactDetailRequest& request) -> std::shared_ptr<ui::ViewController> {
        auto detail = std::make_shared<ContactDetailViewController>();
        detail->setContactInfo(request.contact);
        detail->setCallMegerRecord(request.callMegerRecord);
        detail->setDetailType(request.detailType);
        detail->setIsFromDial(request.isFromDial);
        return detail;
    };
    links.makeContactChooser = [](int listType, CallingLinks::ChooserAnswer answer) -> std::shared_ptr<ui::ViewController> {
        return std::make_shared<ContactChooserScreen>(listType, std::move(answer));
    };
}
