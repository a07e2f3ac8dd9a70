#pragma once
#include "paint-images/Picture.h"
