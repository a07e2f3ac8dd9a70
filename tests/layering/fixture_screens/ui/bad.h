#pragma once
#include "screens/catalogue.h"
