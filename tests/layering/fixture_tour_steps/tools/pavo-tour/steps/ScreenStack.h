#pragma once
// What the steps share reaches the shell's links and the toolkit...
#include "app/shell/ShellLinks.h"
#include "ui/Button.h"
// ...but no screen group, and not the application delegate.
#include "screens/calling/dial/Dial.h"
#include "app/shell/PavoClientDelegate.h"
