// Breaks the layering on purpose: the picture generator takes the style sheet alone of the toolkit.
#include "paint-images/Picture.h"
#include "ui/Button.h"
