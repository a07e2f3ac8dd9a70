#pragma once
#include <QString>

namespace pavo::test {

// Each test process runs with XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME under a
// fresh temporary folder, so no test reads or writes the real home.
QString testHome();

// Path of a helper program built beside the test executables.
QString helperProgram(const QString& name);

} // namespace pavo::test
