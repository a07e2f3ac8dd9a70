#pragma once

// Offers the contact screens to the group's other features under their keys (CallingLinkKeys.h):
// the contact detail screen (from the dial screen's results and the call log) and the contact
// chooser (adding a number to an existing contact). registerCallingScreens calls it.
void registerContactScreens();
