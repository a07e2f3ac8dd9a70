#pragma once
#include "screens/catalogue.h"
#include "app/base.h"
