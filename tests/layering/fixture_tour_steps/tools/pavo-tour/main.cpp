// The tour's program launches the client through its application delegate.
#include "app/shell/PavoClientDelegate.h"
#include "tools/pavo-tour/walk/DialWalkTourSteps.h"
