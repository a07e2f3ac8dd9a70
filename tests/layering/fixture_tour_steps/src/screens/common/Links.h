#pragma once
// The keys the groups reach each other by.
#include "app/shell/ShellLinks.h"
