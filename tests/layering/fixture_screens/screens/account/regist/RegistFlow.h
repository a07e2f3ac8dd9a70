#pragma once
#include "screens/catalogue.h"
#include "ui/view.h"
