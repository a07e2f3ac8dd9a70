#pragma once
// The application delegate.
#include "app/shell/ShellLinks.h"
