#pragma once
#include "screens/calling/call/screen.h"
#include "screens/calling/call/CallViewController.h"
