#pragma once
// The tour's driver.
#include "ui/Button.h"
