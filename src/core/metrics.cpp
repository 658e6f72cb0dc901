// The compiled-in window configuration and the layout metrics. The scale is
// the smaller of the width's and the height's ratio to the 320 x 560 design
// (a tall narrow window must not lay out wider than it is) and never drops
// below 1: the window is kept at least that big.
#include "core/metrics.h"

WindowConfig g_window_config = {"Velumo", 320, 560, 0, 1};
LayoutMetrics g_layout_metrics = {320, 560, 1.0f, 1.0f, 320, 560};

void metrics_reset() { g_layout_metrics = LayoutMetrics{320, 560, 1.0f, 1.0f, 320, 560}; }

void metrics_update(int width, int height) {
    if (width == g_layout_metrics.width && height == g_layout_metrics.height) return;
    g_layout_metrics.width = width;
    g_layout_metrics.height = height;
    const float by_width = (float)width / 320.0f, by_height = (float)height / 560.0f;
    g_layout_metrics.raw_scale = by_width < by_height ? by_width : by_height;
    g_layout_metrics.ui_scale = g_layout_metrics.raw_scale > 1.0f ? g_layout_metrics.raw_scale : 1.0f;
}
