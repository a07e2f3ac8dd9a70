// Breaks the layering on purpose: an include found nowhere is no layer the check can place.
#include "SettingsGenerated.h"
