// The compiled-in window configuration and the layout metrics. The scale
// follows the window height only and never drops below 1: a low window cuts
// the design off instead of shrinking it.
#include "core/metrics.h"

WindowConfig g_window_config = {"Velumo", 320, 560, 0, 1};
LayoutMetrics g_layout_metrics = {320, 560, 1.0f, 1.0f, 320, 560};

void metrics_reset() { g_layout_metrics = LayoutMetrics{320, 560, 1.0f, 1.0f, 320, 560}; }

void metrics_update(int width, int height) {
    if (width == g_layout_metrics.width && height == g_layout_metrics.height) return;
    g_layout_metrics.width = width;
    g_layout_metrics.height = height;
    g_layout_metrics.raw_scale = (float)height / 560.0f;
    g_layout_metrics.ui_scale = g_layout_metrics.raw_scale > 1.0f ? g_layout_metrics.raw_scale : 1.0f;
}
