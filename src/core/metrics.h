// The compiled-in window configuration and the layout metrics: the current
// window size and the interface scale derived from its height.
#pragma once

struct WindowConfig {
    char title[64];
    int width;
    int height;
    int themes_ready; // set once the built-in themes are registered
    int title_fixed;  // 0: the title follows the localised "app_title"
};

struct LayoutMetrics {
    int width;
    int height;
    float raw_scale; // min(width / 320, height / 560)
    float ui_scale;  // max(1, raw_scale): the factor logical sizes are scaled by
    int base_width;
    int base_height;
};

extern WindowConfig g_window_config;
extern LayoutMetrics g_layout_metrics;

void metrics_reset();
// Does nothing when the size is unchanged.
void metrics_update(int width, int height);
