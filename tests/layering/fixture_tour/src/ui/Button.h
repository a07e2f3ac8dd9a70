#pragma once
#include "ui/StyleSheet.h"
