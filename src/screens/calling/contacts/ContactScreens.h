#pragma once

// Offers the contact screens to the other screen groups through the program's links: the
// contact detail screen (from the dial screen's results and the call log) and the contact
// chooser (adding a number to an existing contact). The program calls it at start-up.
void registerContactScreens();
