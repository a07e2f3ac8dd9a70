#include "screens/calling/CallingLinks.h"

CallingLinks& CallingLinks::shared()
{
    static CallingLinks links;
    return links;
}
