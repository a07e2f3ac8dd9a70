// Breaks the layering on purpose: the shell includes the tour's steps through it.
#include "app/shell/Shell.h"

#include "app/shell/ShellTourSteps.h"
