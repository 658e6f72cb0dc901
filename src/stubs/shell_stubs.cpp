// Stand-ins that let the shell link while the screens it dispatches to, the
// metrics and the toolkit's widgets are still being written. Every real
// definition overrides these weak ones; the screens show only a header whose
// close button goes home.
#include "app/metrics.h"
#include "app/shell.h"
#include "history/history.h"
#include "kovra.h"
#include "settings/language_picker.h"
#include "settings/settings_pages.h"
#include "settings/settings_screen.h"
#include "tutorial/tutorial.h"

void history_screen(AppState *app);

__attribute__((weak)) WindowConfig g_window_config = {"Velumo", 320, 560, 0, 1};
// metrics_reset repeats these values, so change both together; 560 is also the divisor in
// metrics_update, which makes this size scale 1.
__attribute__((weak)) LayoutMetrics g_layout_metrics = {320, 560, 1.0f, 1.0f, 320, 560};

__attribute__((weak)) void metrics_reset() {
    g_layout_metrics = LayoutMetrics{320, 560, 1.0f, 1.0f, 320, 560};
}

__attribute__((weak)) void metrics_update(int width, int height) {
    if (width == g_layout_metrics.width && height == g_layout_metrics.height) return;
    g_layout_metrics.width = width;
    g_layout_metrics.height = height;
    g_layout_metrics.raw_scale = (float)height / 560.0f;
    g_layout_metrics.ui_scale = g_layout_metrics.raw_scale > 1.0f ? g_layout_metrics.raw_scale : 1.0f;
}

namespace {
void header_only(AppState *app, const char *title) {
    if (kovra_header(title, 1)) app->session.screen = SCREEN_HOME;
}
}  // namespace

__attribute__((weak)) void settings_screen(AppState *app) { header_only(app, "Settings"); }
__attribute__((weak)) void language_picker_screen(AppState *app) { header_only(app, "Language"); }
__attribute__((weak)) void tutorial_screen(AppState *app) { header_only(app, "Tutorial"); }
// Page and scroll go back to 0 before the switch home, so the position is not carried into a later
// visit.
__attribute__((weak)) void tutorial_finish(AppState *app) {
    app->tutorial_page = 0;
    app->tutorial_scroll = 0;
    app->session.screen = SCREEN_HOME;
}
__attribute__((weak)) void history_screen(AppState *app) { header_only(app, "History"); }
// Only switches the screen; no entries are read here.
__attribute__((weak)) void history_open(AppState *app) { app->session.screen = SCREEN_HISTORY; }
__attribute__((weak)) void history_init(AppState *) {}
__attribute__((weak)) int history_back(AppState *) { return 0; }
__attribute__((weak)) int history_is_editing(const AppState *) { return 0; }
__attribute__((weak)) void notice_clear() {}

// Controls the shell and the session screen call, until the widgets land.
__attribute__((weak)) int kovra_icon_button_sized(int, int, int, int, Texture2D, int, int *) {
    return 0;
}
// Callers act on a nonzero result, so 0 reads as not pressed, and nothing is written through the
// pointer.
__attribute__((weak)) int kovra_pill_button(int, int, const char *, int *) { return 0; }
__attribute__((weak)) int kovra_vslider(int, int, int, int, int, int, int *) { return 0; }
__attribute__((weak)) int kovra_dialog(const char *, const char *, const char *, const char *) {
    return 0;
}
__attribute__((weak)) int kovra_dialog3(const char *, const char *, const char *, const char *,
                                        const char *) {
    return 0;
}
__attribute__((weak)) int kovra_header(const char *, int) { return 0; }
__attribute__((weak)) void kovra_tab_bar(const TabItem *, int) {}
__attribute__((weak)) void kovra_set_dialog_icons(Texture2D, Texture2D) {}
