#pragma once

#include "app/shell/LinkKey.h"

class CustomNavigationController;

// The stacks on show, offered by the launched application delegate beside the shell's other
// links (ShellLinks.h), for what finds screens as a person sees them: the tour's steps, which
// know the shell by its links alone. Null before the launch and after its end.
namespace shell {
// The tab bar's navigation stack; null until the launch builds it.
inline const LinkKey<CustomNavigationController*()> tabBarStack{"tabBarStack", OfferedBy::Shell};
// The login stack over the tab bar while the client is signed out; null otherwise.
inline const LinkKey<CustomNavigationController*()> loginStack{"loginStack", OfferedBy::Shell};
} // namespace shell
