#pragma once

#include <QString>

#include <memory>

namespace ui {
class ViewController;
}

// The share service (the share panel with SMS, the social platforms' application ids).
// One per process, installed by the promotions screens; none until then.
class PavoShareService {
public:
    virtual ~PavoShareService() = default;
    virtual void initShare() {}
    virtual void becomeActive() {}
    virtual void shareWithShowType(int showType, ui::ViewController* viewController)
    {
        (void)showType, (void)viewController;
    }
    virtual void setSmsShareText(const QString& text) { (void)text; }
    virtual void clearShareAccount() {}

    static PavoShareService* shared();
    static void install(std::shared_ptr<PavoShareService> service);  // null: none
};
