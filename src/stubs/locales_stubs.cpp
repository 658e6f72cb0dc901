// Stand-in for the compiled-in file lookup until the asset tables are built:
// the catalogue then sees no files and serves its keys. Any real definition
// overrides this weak one.
#include "assets.h"

__attribute__((weak)) char *kovra_asset_text(const char *) { return nullptr; }
