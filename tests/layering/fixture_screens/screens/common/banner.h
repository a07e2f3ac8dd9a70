#pragma once
#include "ui/view.h"
#include "screens/calling/dialtab/dial.h"
