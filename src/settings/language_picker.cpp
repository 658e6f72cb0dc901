// The language picker shown on the first start, and the language dropdown the
// settings screen reuses. Every text is looked up each frame, so a choice
// redraws the whole screen in the new language on the next frame.
#include "settings/language_picker.h"

#include "kovra.h"
#include "locale/locale.h"
#include "settings/settings_file.h"

namespace {

constexpr int kMaxLanguages = 64;
const char *g_names[kMaxLanguages];

int language_count() {
    int n = locale_language_count();
    if (n < 0) n = 0;
    if (n > kMaxLanguages) n = kMaxLanguages;
    return n;
}

} // namespace

int language_field(AppState *app, int id, int x, int y, int w, int h, int *index) {
    if (!app || !index) return 0;
    int n = language_count();
    for (int i = 0; i < n; i++) g_names[i] = locale_language_name(i);
    if ((unsigned)*index >= (unsigned)n) *index = 0;
    return kovra_dropdown(id, x, y, w, h, g_names, n, index);
}

void language_picker_screen(AppState *app) {
    if (!app) return;
    const int W = g_frame_w, H = g_frame_h;
    const int title_size = kovra_scale(24);
    const int label_size = kovra_text_size();
    const int fh = kovra_scale(36);
    int n = language_count();
    if ((unsigned)app->language_index >= (unsigned)(n > 1 ? n : 1)) app->language_index = 0;

    int x = 0, w = 0;
    kovra_content_column(kovra_scale(340), kovra_side_margin(), &x, &w);
    const int fy = H / 2 - fh / 2;
    int wheel_changed = language_field(app, 200, x, fy, w, fh, &app->language_index);

    Color text = kovra_colors().text;
    const char *title = locale_get("language_picker_title");
    kovra_draw_text(title, W / 2 - kovra_measure_text(title, title_size) / 2, kovra_scale(28), title_size, text);
    kovra_draw_text(locale_get("language_label"), x, fy - kovra_scale(24), label_size, text);

    if (kovra_pill_button(W / 2, fy + kovra_scale(64), locale_get("next_button")))
        app->session.screen = app->tutorial_seen ? SCREEN_HOME : SCREEN_TUTORIAL;

    int picked = kovra_dropdown_list(200);
    if (wheel_changed || picked) language_apply_choice(app, app->language_index, 1);
}
