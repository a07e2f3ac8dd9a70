#pragma once
// The shell's link keys.
