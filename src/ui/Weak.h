#pragma once

#include "platform/Weak.h"

namespace ui {

// The toolkit's delegates and data sources are kept as lifetime::Weak (platform/Weak.h).
using lifetime::Referent;
using lifetime::Weak;

} // namespace ui
