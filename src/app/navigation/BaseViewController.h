#pragma once

#include "ui/ViewController.h"

// The base of most screens: the client's background colour and the title shown through
// the navigation controller's title label. The view comes from the layout named after the
// class (or `layoutName`).
class BaseViewController : public ui::ViewController {
public:
    explicit BaseViewController(const QString& layoutName = QString());

    static QColor backgroundColor();  // RGB (235, 235, 236)

    void viewDidLoad() override;
    // Inside a CustomNavigationController the title view becomes its title label and the
    // title property is left as it was; elsewhere the ordinary title.
    void setTitle(const QString& title) override;
    // Called by screens when their view is loaded; going back by dragging comes from the
    // navigation controller, so there is nothing to attach.
    void addSwapFunction() {}
};
