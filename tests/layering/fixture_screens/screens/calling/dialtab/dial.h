#pragma once
#include "screens/catalogue.h"
#include "screens/common/banner.h"
#include "app/base.h"
#include "../call/screen.h"
#include "screens/account/login.h"
