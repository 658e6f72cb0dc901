// The toolkit's public header: screens include this one file and see the whole
// surface of kovra (scale and metrics, compiled-in files, themes, text, controls
// and widgets). Each part lives in its own header so they can grow separately.
#pragma once

#include "plat.h"

#if __has_include("assets.h")
#include "assets.h"
#endif

#include "kovra_core.h"

#if __has_include("kovra_widgets.h")
#include "kovra_widgets.h"
#endif
