/*
 * Puts two factories into the screen catalogue under their keys, so an opener receives a plain
 * view controller and need not know the class. The detail factory fills a new screen from the
 * request before returning it. The chooser factory builds a list that acts as its own delegate and
 * passes the result on to the opener's function.
 */
#include "screens/calling/contacts/ContactScreens.h"

#include "screens/calling/CallingLinkKeys.h"
#include "screens/calling/contacts/ContactDetailViewController.h"
#include "screens/calling/contacts/ContactListViewController.h"

namespace {

// A chooser that answers its opener through a function instead of a delegate it would
// have to keep.
class ContactChooserScreen : public ContactListViewController, private ContactListViewControllerDelegate {
public:
    ContactChooserScreen(int listType, callingLinks::ChooserAnswer answer) : answer_(std::move(answer))
    {
        setMyListType(listType);
        // Being its own delegate, the screen needs no second object that must be kept alive beside
        // it.
        setListDelegate(this);
    }

private:
    void contactListViewControllerChooseResult(ContactListViewController* list, const QList<ContactNodePtr>& chosen,
                                               bool isBack) override
    {
        // An empty answer is accepted; the choice is then dropped.
        if (answer_)
            answer_(list, chosen, isBack);
    }
    callingLinks::ChooserAnswer answer_;
};

} // namespace

void registerContactScreens()
{
    ScreenCatalogue::offer(callingLinks::contactDetail, [](const ContactDetailRequest& request) -> std::shared_ptr<ui::ViewController> {
        auto detail = std::make_shared<ContactDetailViewController>();
        detail->setContactInfo(request.contact);
        detail->setCallMegerRecord(request.callMegerRecord);
        detail->setDetailType(request.detailType);
        detail->setIsFromDial(request.isFromDial);
        return detail;
    });
    ScreenCatalogue::offer(callingLinks::contactChooser,
                           [](int listType, callingLinks::ChooserAnswer answer) -> std::shared_ptr<ui::ViewController> {
                               return std::make_shared<ContactChooserScreen>(listType, std::move(answer));
                           });
}
