// The app-preferences and about pages of the settings screen, and the text
// helpers the pages share. The Data tab, its worker and its dialogs live in
// settings_data_tab.cpp.
#include "settings/settings_pages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/scaled.h"
#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/voice.h"
#include "settings/language_picker.h"
#include "settings/reminder_section.h"
#include "settings/settings_file.h"
#include "settings/settings_pages_internal.h"
#include "speech/speech.h"
#include "transfer/transfer.h"

#ifndef VELUMO_LINK_DISCORD
#define VELUMO_LINK_DISCORD ""
#endif
#ifndef VELUMO_LINK_TELEGRAM
#define VELUMO_LINK_TELEGRAM ""
#endif
#ifndef VELUMO_LINK_BTC
#define VELUMO_LINK_BTC ""
#endif
#ifndef VELUMO_LINK_MONERO
#define VELUMO_LINK_MONERO ""
#endif

using namespace settings_detail;

namespace {

struct Link {
    int icon_slot;
    int icon_number;
    const char *name_key; // what the icon is called aloud and in its tooltip
};
const Link kLinks[4] = {
    {ICON_DISCORD, 0, "name_discord"},
    {ICON_TELEGRAM, 10, "name_telegram"},
    {ICON_BTC, 13, "name_btc"},
    {ICON_MONERO, 14, "name_monero"},
};
// The targets are build options; a link without one is left out.
const char *const kBuildTargets[4] = {VELUMO_LINK_DISCORD, VELUMO_LINK_TELEGRAM, VELUMO_LINK_BTC, VELUMO_LINK_MONERO};
const char *g_targets[4] = {kBuildTargets[0], kBuildTargets[1], kBuildTargets[2], kBuildTargets[3]};

} // namespace

namespace settings_detail {

int button_width(const char *label) { return kovra_measure_text(label, kovra_text_size()) + S(24); }

// A piece too wide for w keeps its end (the part naming a file or folder)
// behind "...".
std::string fit_end(const std::string &piece, int w, int size) {
    if (kovra_measure_text(piece.c_str(), size) <= w) return piece;
    size_t from = 0;
    std::string cut;
    while (from + 1 < piece.size()) {
        from++;
        while (from < piece.size() && (piece[from] & 0xC0) == 0x80) from++;
        cut = "..." + piece.substr(from);
        if (kovra_measure_text(cut.c_str(), size) <= w) return cut;
    }
    return cut;
}

// Draws text in lines no wider than w, broken at spaces; returns the lines used.
int draw_wrapped(const char *text, int x, int y, int w, Color color) {
    const int ts = kovra_text_size();
    std::string rest = text ? text : "";
    int lines = 0;
    while (!rest.empty()) {
        size_t take = rest.size();
        while (kovra_measure_text(rest.substr(0, take).c_str(), ts) > w) {
            size_t space = rest.rfind(' ', take - 1);
            if (space == std::string::npos || space == 0) break;
            take = space;
        }
        std::string line = fit_end(rest.substr(0, take), w, ts);
        kovra_draw_text(line.c_str(), x, y + lines * S(16), ts, color);
        lines++;
        rest = take < rest.size() ? rest.substr(take + 1) : std::string();
    }
    return lines;
}

} // namespace settings_detail

// ---- Helpers shared with tests ----

int settings_link_layout(const char *const targets[4], int cx, int cw, int y, SettingsLinkSlot out[4]) {
    const int e = S(32), p = S(4), g = S(20), cell = e + 2 * p;
    const int per_row = cw >= 3 * g + 4 * cell ? 4 : 2;
    // Links left out of the build leave no hole: the grid is as wide as the
    // links it shows, and stays centred.
    int count = 0;
    for (int i = 0; i < 4; i++) count += targets && targets[i] && targets[i][0] ? 1 : 0;
    const int columns = std::min(count, per_row);
    const int grid_w = columns * cell + (columns > 0 ? columns - 1 : 0) * g;
    const int left = cx + (cw - grid_w) / 2;
    const int top = y + S(40);
    int shown = 0;
    for (int i = 0; i < 4 && count > 0; i++) {
        if (!targets[i] || !targets[i][0]) continue;
        const int col = shown % per_row, row = shown / per_row;
        out[shown] = SettingsLinkSlot{i, left + p + col * (g + cell), top + row * (cell + S(16))};
        shown++;
    }
    return shown;
}

// ---- Tabs ----

// Reading aloud: on by itself while the desktop's screen reader is, until
// the user says otherwise here. Without the speech library the row says what
// to install.
static void settings_read_aloud_row(AppState *app, int cx, int cw, int y) {
    int on = read_aloud_on(app) ? 1 : 0;
    if (kovra_checkbox(cx, y, locale_get("read_aloud_label"), &on)) {
        app->read_aloud = on ? READ_ALOUD_ON : READ_ALOUD_OFF;
        app->settings_dirty = 1;
        settings_save(app);
    }
    if (!on || speech_available()) return;
    char text[256];
    locale_format(text, sizeof text, "read_aloud_missing", plat::optional_library_package(plat::LIBRARY_SPEECH));
    RichTextSpec spec{};
    spec.text = text;
    spec.width = cw;
    spec.size = kovra_text_size();
    spec.color = kovra_error_color(kovra_colors().background);
    int ty = y + S(34);
    kovra_rich_text_draw(spec, cx, &ty);
}

void settings_sound_tab(AppState *app, int cx, int cw, int y) {
    int v = app->sound_volume;
    if (kovra_slider(6, cx, y + S(20), cw, locale_get("volume_label"), 0, 100, &v, "%")) {
        app->settings_dirty = 1;
        app->sound_volume = v;
        settings_save(app);
    }
    // The guidance: its list opens over the rows below, so it is drawn last.
    const int guidance_y = y + S(84);
    kovra_draw_text(locale_get("guidance_label"), cx, guidance_y, kovra_text_size(), kovra_colors().text);
    // The desktop's voice is offered even where speech-dispatcher is missing
    // (the built-in voice speaks instead), and says so.
    const char *const modes[GUIDANCE_COUNT] = {
        locale_get("guidance_tones"), locale_get("guidance_voice_and_tones"), locale_get("guidance_voice"),
        locale_get("guidance_silent"),
        locale_get(speech_installed() ? "guidance_system_voice" : "guidance_system_voice_missing")};
    int guidance = app->guidance;
    int picked =
        kovra_dropdown(SETTINGS_GUIDANCE_DROPDOWN, cx, guidance_y + S(22), cw, S(32), modes, GUIDANCE_COUNT, &guidance);
    int callouts = app->hold_callouts;
    if (kovra_checkbox(cx, guidance_y + S(64), locale_get("hold_callouts_label"), &callouts)) {
        app->hold_callouts = callouts;
        settings_save(app);
    }
    int pulse = app->cue_pulse;
    if (kovra_checkbox(cx, guidance_y + S(98), locale_get("cue_pulse_label"), &pulse)) {
        app->cue_pulse = pulse;
        settings_save(app);
    }
    settings_reminder_section(app, cx, cw, guidance_y + S(140));
    plat::end_scissor_mode();
    if (kovra_dropdown_list(SETTINGS_GUIDANCE_DROPDOWN) || picked) {
        if (guidance != app->guidance) {
            app->guidance = guidance;
            settings_save(app);
            // Heard at once, at the volume above: what the choice sounds like.
            voice_preview(app);
        }
    }
}

void settings_appearance_tab(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    Color text = kovra_colors().text;
    if (kovra_checkbox(cx, y, locale_get("fullscreen_label"), &app->fullscreen)) {
        bool full = plat::is_window_fullscreen();
        if ((app->fullscreen && !full) || (!app->fullscreen && full)) plat::toggle_fullscreen();
        app->settings_dirty = 1;
    }
    kovra_draw_text(locale_get("on_screen_keyboard_label"), cx, y + S(50), ts, text);
    int k = app->on_screen_keyboard;
    kovra_name_next(locale_get("on_screen_keyboard_label"));
    if (kovra_toggle(cx, y + S(50) + S(26), S(56), S(30), &k, locale_get("toggle_off"), locale_get("toggle_on"))) {
        app->settings_dirty = 1;
        app->on_screen_keyboard = k;
    }
    // On a row of its own (its label is long in some languages): following
    // the desktop, or the variant the theme's switch below names. Choosing
    // either on the switch is a choice of the user's own and ends the
    // following.
    const int follow_y = y + S(50) + S(26) + S(30) + S(18);
    int follow = app->appearance == APPEARANCE_FOLLOW;
    if (kovra_checkbox(cx, follow_y, locale_get("appearance_follow"), &follow)) {
        appearance_apply(app, follow ? APPEARANCE_FOLLOW : (app->dark_mode ? APPEARANCE_DARK : APPEARANCE_LIGHT));
        app->settings_dirty = 1;
    }
    int dark = app->dark_mode;
    if (kovra_theme_picker(cx, follow_y + S(30) + S(18), cw, locale_get("theme_label"), locale_get("theme_light"),
                           locale_get("theme_dark"), &app->theme, &dark)) {
        if (dark != app->dark_mode) appearance_apply(app, dark ? APPEARANCE_DARK : APPEARANCE_LIGHT);
        theme_apply(app->theme, app->dark_mode);
        app->settings_dirty = 1;
    }
}

void settings_language_tab(AppState *app, int cx, int cw, int y) {
    kovra_draw_text(locale_get("language_label"), cx, y, kovra_text_size(), kovra_colors().text);
    int a = language_field(app, 101, cx, y + S(28), cw, S(36), &app->language_index);
    settings_read_aloud_row(app, cx, cw, y + S(28) + S(36) + S(24));
    plat::end_scissor_mode();
    int b = kovra_dropdown_list(101);
    if (a || b) language_apply_choice(app, app->language_index, 1);
}

void settings_about_tab(AppState *app, int cx, int cw, int y) {
    KovraColors c = kovra_colors();
    RichTextSpec spec{};
    spec.text = locale_get("about_description");
    spec.width = cw;
    spec.size = kovra_text_size();
    spec.line_gap = S(10);
    spec.color = c.text;
    kovra_rich_text_draw(spec, cx, &y);
    y += S(20);
    char version[32];
    locale_format(version, sizeof version, "version_label", VELUMO_VERSION);
    kovra_draw_text(version, cx, y, kovra_text_size(), c.muted);

    SettingsLinkSlot slots[4];
    const int n = settings_link_layout(g_targets, cx, cw, y, slots);
    // The last link nothing could open, named under the links until another
    // one is tried.
    static const char *failed = nullptr;
    int bottom = y;
    for (int i = 0; i < n; i++) {
        const Link &link = kLinks[slots[i].link];
        const char *target = g_targets[slots[i].link];
        kovra_name_next(locale_get(link.name_key));
        int opened =
            kovra_link_button(slots[i].x, slots[i].y, S(32), app->icons[link.icon_slot], link.icon_number, target);
        if (opened) failed = opened < 0 ? target : nullptr;
        bottom = std::max(bottom, slots[i].y + S(40));
    }
    if (failed) {
        Color col = kovra_error_color(c.background);
        int lines = draw_wrapped(locale_get("open_link_failed"), cx, bottom + S(8), cw, col);
        draw_wrapped(failed, cx, bottom + S(8) + lines * S(16), cw, c.text);
    }
}

void settings_set_link_targets_for_test(const char *const targets[4]) {
    for (int i = 0; i < 4; i++) g_targets[i] = targets ? (targets[i] ? targets[i] : "") : kBuildTargets[i];
}
