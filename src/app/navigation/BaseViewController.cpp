/*
 * Paints a screen's view in the grouped background colour when it loads, and sends its title
 * either to a title label or to the ordinary title property.
 */
#include "app/navigation/BaseViewController.h"

#include "app/navigation/CustomNavigationController.h"
#include "ui/Label.h"
#include "ui/StyleSheet.h"

BaseViewController::BaseViewController(const QString& layoutName) : ui::ViewController(layoutName) {}

QColor BaseViewController::backgroundColor() { return style::groupedBackground.color(); }

void BaseViewController::viewDidLoad()
{
    if (ui::AbstractView* v = viewProps())
        v->setBackgroundColor(backgroundColor());
}

void BaseViewController::setTitle(const QString& title)
{
    // dynamic_cast gives null for a null controller too, so a screen outside any stack falls
    // through.
    if (dynamic_cast<CustomNavigationController*>(navigationController())) {
        navigationItem().setTitleView(CustomNavigationController::createTitleView(title));
        return;
    }
    ui::ViewController::setTitle(title);
}
