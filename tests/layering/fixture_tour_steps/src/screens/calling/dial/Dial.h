#pragma once
// A screen of the calling group.
#include "ui/Button.h"
