#pragma once
// A screen of the account group.
#include "ui/Button.h"
