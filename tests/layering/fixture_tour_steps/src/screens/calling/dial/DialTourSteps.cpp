// A group's steps know the shell by its links, never by the application delegate.
#include "screens/calling/dial/DialTourSteps.h"
#include "app/shell/PavoClientDelegate.h"
