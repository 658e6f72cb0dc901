// The language picker shown on the first start, and the language dropdown the
// settings screen reuses. Every text is looked up each frame, so a choice
// redraws the whole screen in the new language on the next frame.
#include "settings/language_picker.h"

#include <algorithm>

#include "kovra.h"
#include "locale/locale.h"
#include "settings/settings_file.h"
#include "velumo_assert.h"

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
    kovra_name_next(locale_get("language_label"));
    return kovra_dropdown(id, x, y, w, h, g_names, n, index);
}

int language_list_close(int id) {
    DropdownState *d = kovra_dropdown_state(id);
    if (!d->open) return 0;
    d->open = 0;
    return 1;
}

namespace {

// The screen's own keys give way to a focused control, which has the same ones.
bool enter_pressed() {
    return !kovra_focus_owns_keys() &&
           (plat::is_key_pressed(plat::KEY_ENTER) || plat::is_key_pressed(plat::KEY_KP_ENTER));
}

// Up and Down move through the languages without wrapping, as a list does.
int arrow_step() {
    int step = 0;
    if (kovra_focus_owns_keys()) return 0;
    if (plat::is_key_pressed(plat::KEY_DOWN)) step++;
    if (plat::is_key_pressed(plat::KEY_UP)) step--;
    return step;
}

} // namespace

void language_picker_screen(AppState *app) {
    VELUMO_ASSERT(app, "the language picker is drawn for a record");
    const int W = g_frame_w, H = g_frame_h;
    const int title_size = kovra_scale(24);
    const int label_size = kovra_text_size();
    const int fh = kovra_scale(36);
    int n = language_count();
    if ((unsigned)app->language_index >= (unsigned)(n > 1 ? n : 1)) app->language_index = 0;

    int x = 0, w = 0;
    kovra_content_column(kovra_scale(340), kovra_side_margin(), &x, &w);
    const int fy = H / 2 - fh / 2;
    int wheel_changed = language_field(app, LANGUAGE_PICKER_LIST, x, fy, w, fh, &app->language_index);
    int key_changed = 0;
    if (int step = arrow_step(); step != 0 && n > 0) {
        int next = std::clamp(app->language_index + step, 0, n - 1);
        key_changed = next != app->language_index;
        app->language_index = next;
    }

    Color text = kovra_colors().text;
    const char *title = locale_get("language_picker_title");
    kovra_draw_text(title, W / 2 - kovra_measure_text(title, title_size) / 2, kovra_scale(28), title_size, text);
    kovra_draw_text(locale_get("language_label"), x, fy - kovra_scale(24), label_size, text);

    bool next = kovra_pill_button(W / 2, fy + kovra_scale(64), locale_get("next_button"));
    // Enter on an open list confirms the choice and closes it; a second Enter goes on.
    if (enter_pressed() && !language_list_close(LANGUAGE_PICKER_LIST)) next = true;

    int picked = kovra_dropdown_list(LANGUAGE_PICKER_LIST);
    if (wheel_changed || key_changed || picked) language_apply_choice(app, app->language_index, 1);
    if (next) {
        language_list_close(LANGUAGE_PICKER_LIST); // no list left open behind the screen
        // The language offered first (the desktop's) counts once confirmed.
        if (!app->language_chosen && app->language_offered) language_apply_choice(app, app->language_index, 1);
        app->session.screen = app->tutorial_seen ? SCREEN_HOME : SCREEN_TUTORIAL;
    }
}
