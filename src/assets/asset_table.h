// The program's compiled-in files and icons: the tables tools/gen_assets
// writes at build time from locales/, the themes, assets/ and the icons drawn
// for every size. They belong to the program; it hands them to the toolkit
// (kovra_use_assets) before the first frame, and tests that draw with the
// toolkit alone do the same.
#pragma once

#include "assets.h"

extern const KovraAssets velumo_assets;
