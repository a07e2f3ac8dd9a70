// Breaks the layering on purpose: the program takes every folder of the product, but no pictures.
#include "app/shell/Shell.h"
#include "screens/calling/dial/Dial.h"
#include "screens/calling/dial/DialPictures.h"
