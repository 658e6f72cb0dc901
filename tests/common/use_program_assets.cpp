// Linked into every test executable: the program hands its compiled-in tables
// to the toolkit first thing at start, and so does each test program, before
// any test runs, whether it starts the whole program or draws with the
// toolkit alone.
#include "assets/asset_table.h"

namespace {
const bool g_installed = (kovra_use_assets(velumo_assets), true);
} // namespace
