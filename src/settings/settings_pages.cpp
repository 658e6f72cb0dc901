// The app-preferences, data and about pages of the settings screen, and the
// notice line that reports what the Data tab's buttons did.
#include "settings/settings_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "settings/language_picker.h"
#include "settings/settings_file.h"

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

namespace {

Notice g_notice;

int S(int v) { return kovra_scale(v); }

void set_line(char *dst, const char *text) { snprintf(dst, 256, "%s", text ? text : ""); }

struct Link {
    int icon_slot;
    int icon_number;
};
const Link kLinks[4] = {
    {ICON_DISCORD, 0},
    {ICON_TELEGRAM, 10},
    {ICON_BTC, 13},
    {ICON_MONERO, 14},
};
// The targets are build options; a link without one is left out.
const char *const kBuildTargets[4] = {VELUMO_LINK_DISCORD, VELUMO_LINK_TELEGRAM, VELUMO_LINK_BTC, VELUMO_LINK_MONERO};
const char *g_targets[4] = {kBuildTargets[0], kBuildTargets[1], kBuildTargets[2], kBuildTargets[3]};

int button_width(const char *label) { return kovra_measure_text(label, kovra_text_size()) + S(24); }

} // namespace

// ---- Notice ----

void notice_clear() {
    g_notice.line1[0] = g_notice.line2[0] = '\0';
    g_notice.kind = 0;
}

void notice_error(const char *text) {
    set_line(g_notice.line1, text);
    g_notice.line2[0] = '\0';
    g_notice.kind = 2;
}

void notice_info(const char *line1, const char *line2) {
    set_line(g_notice.line1, line1);
    set_line(g_notice.line2, line2);
    g_notice.kind = 1;
}

const Notice &notice_current() { return g_notice; }

// ---- Helpers shared with tests ----

void settings_format_size(long long bytes, char *buf, int size) {
    if (!buf || size <= 0) return;
    if (bytes <= 1023)
        snprintf(buf, (size_t)size, "%lld B", bytes);
    else if (bytes <= 1048575)
        snprintf(buf, (size_t)size, "%.1f KB", (double)((float)bytes * 0.0009765625f));
    else
        snprintf(buf, (size_t)size, "%.1f MB", (double)((float)bytes * 0.00000095367431640625f));
}

void settings_display_path(const char *root, char *buf, int size) {
    if (!buf || size <= 0) return;
    if (!root) root = "";
    const char *rest = strncmp(root, "/home/", 6) == 0 ? strchr(root + 6, '/') : nullptr;
    if (rest)
        snprintf(buf, (size_t)size, "~%s", rest);
    else
        snprintf(buf, (size_t)size, "%s", root);
}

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

void settings_storage_text(const char *root, int room, int size, char *buf, int bufsize) {
    if (!buf || bufsize <= 0) return;
    char shown[512];
    settings_display_path(root, shown, sizeof shown);
    locale_format(buf, (size_t)bufsize, "storage_label", shown);
    if (kovra_measure_text(buf, size) <= room) return;
    // A path too long for the box keeps its end, the part that names the
    // folder, behind "...": dropping whole characters from its front until
    // the line fits (or only the last character is left).
    const char *tail = shown;
    char cut[516];
    while (tail[0] && tail[1]) {
        tail++;
        while ((*tail & 0xC0) == 0x80) tail++; // never split a UTF-8 sequence
        snprintf(cut, sizeof cut, "...%s", tail);
        locale_format(buf, (size_t)bufsize, "storage_label", cut);
        if (kovra_measure_text(buf, size) <= room) return;
    }
}

// ---- Tabs ----

void settings_sound_tab(AppState *app, int cx, int cw, int y) {
    int v = app->sound_volume;
    if (kovra_slider(6, cx, y + S(20), cw, locale_get("volume_label"), 0, 100, &v, nullptr)) {
        app->settings_dirty = 1;
        app->sound_volume = v;
        settings_save(app);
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
    if (kovra_toggle(cx, y + S(50) + S(26), S(56), S(30), &k, locale_get("toggle_off"), locale_get("toggle_on"))) {
        app->settings_dirty = 1;
        app->on_screen_keyboard = k;
    }
    if (kovra_theme_picker(cx, y + S(50) + S(26) + S(30) + S(24), cw, locale_get("theme_label"),
                           locale_get("theme_light"), locale_get("theme_dark"), &app->theme, &app->dark_mode)) {
        theme_apply(app->theme, app->dark_mode);
        app->settings_dirty = 1;
    }
}

void settings_language_tab(AppState *app, int cx, int cw, int y) {
    kovra_draw_text(locale_get("language_label"), cx, y, kovra_text_size(), kovra_colors().text);
    int a = language_field(app, 101, cx, y + S(28), cw, S(36), &app->language_index);
    plat::end_scissor_mode();
    int b = kovra_dropdown_list(101);
    if (a || b) language_apply_choice(app, app->language_index, 1);
}

namespace {

// The Data tab's count and size walk the whole tree (two walks, about 20 ms
// with ten years of daily sessions), so they are kept: taken again when the
// store wrote something, when the data root changed, when the tab is opened
// again, and otherwise every few seconds for changes made by other programs.
constexpr double FIGURES_MAX_AGE_S = 3.0;

struct DataFigures {
    bool valid;
    unsigned counter;
    std::string root;
    double taken_at;
    long long last_frame; // the frame that last showed them
    int count;
    long long bytes;
};
DataFigures g_figures{};

const DataFigures &data_figures() {
    const char *root = data_root_dir();
    const double now = plat::get_time();
    const long long frame = plat::get_frame_count();
    DataFigures &f = g_figures;
    const bool stale = !f.valid || f.counter != data_change_counter() || f.root != (root ? root : "") ||
                       frame > f.last_frame + 1 || now - f.taken_at >= FIGURES_MAX_AGE_S || now < f.taken_at;
    if (stale) {
        f.counter = data_change_counter(); // before the walks: a write during them shows next time
        f.count = data_count_sessions();
        f.bytes = data_total_size();
        f.root = root ? root : "";
        f.taken_at = now;
        f.valid = true;
    }
    f.last_frame = frame;
    return f;
}

} // namespace

void settings_data_tab(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    KovraColors c = kovra_colors();
    const DataFigures &figures = data_figures();
    int n = figures.count;
    long long bytes = figures.bytes;
    char size_text[32];
    settings_format_size(bytes, size_text, sizeof size_text);

    kovra_draw_text(locale_get("data_management_label"), cx, y, ts, c.text);
    const int b = y + S(30);
    plat::draw_rectangle(cx, b, cw, S(90), kovra_darken(c.background, 8));
    kovra_draw_bevel(cx, b, cw, S(90), kovra_lighten(c.background, 35), kovra_darken(c.background, 45));
    const int tx = cx + S(16);
    char line[64];
    locale_format(line, sizeof line, "total_sessions_label", n);
    kovra_draw_text(line, tx, b + S(16), ts, c.text);
    locale_format(line, sizeof line, "data_size_label", size_text);
    kovra_draw_text(line, tx, b + S(16) + S(22), ts, c.text);
    char storage[544];
    settings_storage_text(data_root_dir(), cw - 2 * S(16), ts, storage, sizeof storage);
    kovra_draw_text(storage, tx, b + S(16) + 2 * S(22), ts, kovra_darken(c.text, 40));

    const char *import_label = locale_get("import_data_button");
    const char *export_label = locale_get("export_data_button");
    const char *delete_label = locale_get("delete_all_data_button");
    const int yi = b + S(90) + S(24);
    const int ye = yi + S(36) + S(12);
    const int yd = ye + S(36) + S(12);
    if (kovra_button(cx, yi, button_width(import_label), S(36), import_label, KOVRA_BUTTON_NORMAL))
        notice_error(locale_get("import_failed"));
    if (kovra_button(cx, ye, button_width(export_label), S(36), export_label, KOVRA_BUTTON_NORMAL))
        notice_error(locale_get(data_has_sessions() ? "export_failed" : "no_data_to_export"));
    if (kovra_button(cx, yd, button_width(delete_label), S(36), delete_label, KOVRA_BUTTON_DANGER)) {
        if (data_has_sessions()) {
            app->dialog_open = 1;
            app->dialog_kind = DIALOG_DELETE_ALL;
        } else {
            notice_error(locale_get("no_data_to_delete"));
        }
    }
    if (g_notice.line1[0]) {
        const int ny = yd + S(36) + S(16);
        Color col = g_notice.kind == 2 ? Color{230, 41, 55, 255} : c.text;
        kovra_draw_text(g_notice.line1, cx, ny, ts, col);
        if (g_notice.line2[0]) kovra_draw_text(g_notice.line2, cx, ny + S(16), ts, kovra_darken(c.text, 40));
    }
}

void settings_delete_all_dialog(AppState *app) {
    int r = kovra_dialog(locale_get("delete_all_data_title"), locale_get("delete_all_data_message"),
                         locale_get("cancel_button"), locale_get("delete_button"));
    if (r == 1) {
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
        notice_error(locale_get("delete_cancelled"));
    } else if (r == 2) {
        long long d = data_delete_all_sessions();
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
        if (d < 1) {
            notice_error(locale_get("no_data_to_delete"));
        } else {
            char text[128];
            locale_format(text, sizeof text, "deleted_sessions", d);
            notice_info(text, nullptr);
        }
    }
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
    locale_format(version, sizeof version, "version_label", "1.2.6");
    kovra_draw_text(version, cx, y, kovra_text_size(), kovra_darken(c.text, 40));

    SettingsLinkSlot slots[4];
    const int n = settings_link_layout(g_targets, cx, cw, y, slots);
    for (int i = 0; i < n; i++) {
        const Link &link = kLinks[slots[i].link];
        kovra_link_button(slots[i].x, slots[i].y, S(32), app->icons[link.icon_slot], link.icon_number,
                          g_targets[slots[i].link]);
    }
}

void settings_set_link_targets_for_test(const char *const targets[4]) {
    for (int i = 0; i < 4; i++) g_targets[i] = targets ? (targets[i] ? targets[i] : "") : kBuildTargets[i];
}
