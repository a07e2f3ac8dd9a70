#include "paint-images/Picture.h"
#include "ui/StyleSheet.h"
