// The icon sizes the build draws, shared by the generator that draws them
// and the generator that compiles them in.
#pragma once

namespace icon_sizes {

// Every edge in pixels from below the smallest the interface uses at scale 1
// up to the largest icon button of a 1600-pixel-high window; outside the
// range the nearest size is drawn scaled (a 4K screen's largest buttons).
constexpr int kMinEdge = 12;
constexpr int kMaxEdge = 96;

// The application icon's sizes for the desktop's icon theme, and those the
// window carries (window managers pick from these for title bars, task bars
// and switchers; each is one of kAppSizes).
constexpr int kAppSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr int kWindowIconEdges[] = {16, 32, 48, 64, 128};

} // namespace icon_sizes
