#pragma once

#include <QString>

#include <functional>

class QWidget;
namespace ui {
class ActionSheet;
}

// Customer service by telephone, as the More tab's "客服" button and the about page offer it:
// a sheet titled with the service's number and hours whose first button calls the number
// through the client (the calling group's call starter, `links::startCall`, which picks the
// way by the dial mode) and whose
// second hands "tel:<number>" to the desktop's telephone program, offered only where the
// desktop has one.
namespace CustomerService {

constexpr int kSheetTag = 101;
constexpr char kCalleeName[] = "客服电话";

// The sheet over the window of `view`; the software name goes into its first button.
ui::ActionSheet* showSheet(QWidget* view, const QString& softwareName);
// 0: through the client; 1: through the desktop's telephone program; anything else nothing.
void callCustomerServiceType(int type);
// Whether the desktop can take "tel:" addresses.
bool canCallOutside();

} // namespace CustomerService
