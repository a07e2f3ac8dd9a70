#pragma once
#include "app/base.h"
#include "app/shell/PavoClientDelegate.h"
