#pragma once
#include "app/base.h"
