// The settings screen's frame: the category list, the open page with its
// header, tab row and clipped content, the practice page (Breathing and
// Session tabs) and the start-speed editor. The settings file is written when
// the mouse button goes up after a change, and when a page or the screen is
// left with changes pending.
#include "settings/settings_screen.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/scaled.h"
#include "kovra.h"
#include "kovra_keys.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "settings/programs_page.h"
#include "settings/settings_file.h"
#include "settings/settings_pages.h"
#include "speech/speech.h"

namespace {

// The rows and tabs drawn by hand here act on the button going up. The save at the end of
// settings_screen uses the same test, so a choice made by a click is also written in that frame.
bool released() { return plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT); }

// The mouse in layout coordinates: the frame camera applied, as every kovra
// control sees it (so the overlay block below reaches these rows too).
Vector2 world_mouse() { return kovra_mouse_position(); }

// The four numbers passed to breath_configure. They are filled by position, both in session_values
// and in the reset button's defaults, so a change to the field order has to be made there too.
struct SessionValues {
    int speed, rounds, breaths, pause;
};

// Gives the page an editable copy of the session's values. Sliders change the copy, and nothing
// reaches the session until configure_both is called with it. The breath count is kept as a
// counter3 and has to be parsed into a number first.
SessionValues session_values(const AppState *app) {
    const BreathState &s = app->session;
    return {s.speed, s.max_rounds, counter3_parse(&s.max_breaths), s.pause_seconds};
}

// Keeps the session and the Breathing tab's preview on the same numbers. The start speed and the
// progressive switch are not among the arguments, so callers that change those set them
// separately.
void configure_both(AppState *app, const SessionValues &v) {
    breath_configure(&app->session, v.speed, v.rounds, v.breaths, v.pause);
    breath_configure(&app->speed_preview, v.speed, v.rounds, v.breaths, v.pause);
}

// The preview always breathes at the current speed, without the progressive start.
void preview_upkeep(AppState *app, int cw) {
    // Read afresh from the session on each call, so a value changed on any page reaches the
    // preview without further bookkeeping.
    SessionValues v = session_values(app);
    BreathState &p = app->speed_preview;
    // Used before the step and again after a reset, so that a restarted preview also has the
    // radius for this column width and the current values before it is drawn. The progressive flag
    // is cleared after breath_configure, and that order is kept wherever a preview is configured.
    auto fit = [&] {
        preview_radius_fit(&p, cw, S(240));
        breath_configure(&p, v.speed, v.rounds, v.breaths, v.pause);
        p.progressive = 0;
    };
    fit();
    breath_step(&p);
    // A step can take the preview out of the breathing phase, for instance when its breaths are
    // used up. It is then started over, so the circle goes on breathing instead of showing another
    // phase.
    if (p.phase != PHASE_BREATHE) {
        speed_preview_reset(app);
        fit();
    }
}

// The two edge colours decide the look: a lighter top left with a darker bottom right appears
// raised, and the swapped pair appears pressed in. Callers pass the swapped pair for the hovered
// state.
void fill_bevel(int x, int y, int w, int h, Color fill, Color tl, Color br) {
    plat::draw_rectangle(x, y, w, h, fill);
    kovra_draw_bevel(x, y, w, h, tl, br);
}

// Has to agree with kTabs in open_page, which labels the same tabs by the same numbers. A tab
// number not named here falls back to the category's first tab, and a category other than 0 or 1
// is treated as the data and about one.
const char *tab_title_key(int category, int tab) {
    switch (category) {
    case 0: return tab == 2 ? "settings_tab_programs" : tab == 1 ? "settings_tab_session" : "settings_tab_breathing";
    case 1: return tab == 1 ? "settings_tab_appearance" : tab == 2 ? "settings_tab_language" : "settings_tab_sound";
    default: return tab == 1 ? "settings_tab_about" : "settings_tab_data";
    }
}

void breathing_tab(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    Color text = kovra_colors().text;
    SessionValues v = session_values(app);
    // Taken before the slider runs; the clamp below compares it with the speed as the slider
    // leaves it.
    const int st = app->session.start_speed;
    preview_circle_draw(&app->speed_preview, cx + cw / 2, y + S(100));
    if (kovra_slider(1, cx, y + S(200), cw, locale_get("speed_label"), 1, 12, &v.speed, nullptr)) {
        configure_both(app, v);
        app->settings_dirty = 1;
        app->speed_preview.progressive = 0;
    }
    kovra_draw_text(locale_get("progressive_speed_label"), cx, y + S(275), ts, text);
    const int switch_y = y + S(275) + S(26);
    int p = app->session.progressive;
    kovra_name_next(locale_get("progressive_speed_label"));
    if (kovra_toggle(cx, switch_y, S(56), S(30), &p, locale_get("toggle_off"), locale_get("toggle_on"))) {
        app->settings_dirty = 1;
        app->speed_preview.progressive = 0;
        app->session.progressive = p;
        plat::trace_log(plat::LOG_INFO, "VELU: Settings toggled progressive_speed to %d", p);
    }
    // Tests the session rather than the local copy, which agree after a toggle, so switching it on
    // shows the button in the same frame. While it is off the start speed is not clamped, and may
    // stay above the speed until it is switched on again.
    if (!app->session.progressive) return;
    const int b = switch_y + S(30) + S(20);
    // The start speed may not exceed the speed. With a start speed of 5 and the speed slid down to
    // 3, this gives 3, which is stored and marked for saving at once. The inner max keeps the
    // upper bound at 1 or more, since std::clamp needs its bounds in order.
    int clamped = std::clamp(st, 1, std::max(1, v.speed));
    if (clamped != st) {
        app->session.start_speed = clamped;
        app->speed_preview.start_speed = clamped;
        app->settings_dirty = 1;
    }
    const char *label = locale_get("modify_start_speed_button");
    int w = std::min(kovra_measure_text(label, ts) + S(24), cw);
    if (kovra_button(cx, b, w, S(36), label, KOVRA_BUTTON_MUTED)) {
        // settings_screen looks at the dialog fields after the page is drawn, so the editor
        // appears in this same frame. The pointer block over the page begins with the next one,
        // because it is decided before the page is drawn.
        app->dialog_open = 1;
        app->dialog_kind = DIALOG_START_SPEED;
    }
}

void session_tab(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    Color text = kovra_colors().text;
    SessionValues v = session_values(app);
    const int y1 = y + S(20);
    bool changed = false;
    // The three results are joined with |= and not ||, which would skip the remaining sliders, and
    // so leave them undrawn, once one had changed.
    changed |= kovra_slider(2, cx, y1, cw, locale_get("max_rounds_label"), 1, 12, &v.rounds, nullptr) != 0;
    changed |= kovra_slider(3, cx, y1 + S(66), cw, locale_get("max_breaths_label"), 15, 80, &v.breaths, nullptr) != 0;
    changed |= kovra_slider(4, cx, y1 + S(132), cw, locale_get("pause_after_round_label"), 0, 30, &v.pause, "s") != 0;
    if (changed) {
        configure_both(app, v);
        app->settings_dirty = 1;
    }
    kovra_draw_text(locale_get("hold_display_label"), cx, y1 + S(198), ts, text);
    hold_display_choice(app, cx, y1 + S(198) + S(26), cw);
    const int y2 = y1 + S(198) + S(26) + S(52);
    kovra_draw_text(locale_get("advanced_session_controls_label"), cx, y2, ts, text);
    int a = app->advanced_session_controls;
    kovra_name_next(locale_get("advanced_session_controls_label"));
    if (kovra_toggle(cx, y2 + S(26), S(56), S(30), &a, locale_get("toggle_off"), locale_get("toggle_on"))) {
        app->settings_dirty = 1;
        app->advanced_session_controls = a;
    }
    const char *reset = locale_get("reset_to_defaults_label");
    const int rw = kovra_measure_text(reset, ts) + S(24);
    if (kovra_button(cx + cw - rw, y2 + S(26) + S(30) + S(20), rw, S(36), reset, KOVRA_BUTTON_MUTED)) {
        // The start speed is set by hand because configure_both does not carry it; 3 fits under
        // the default speed of 6 set below. The values below are speed 6, 4 rounds, 30 breaths and
        // a pause of 2. The progressive switch is left as the user has it.
        app->session.start_speed = 3;
        app->speed_preview.start_speed = 3;
        app->advanced_session_controls = 0;
        app->hold_display_mode = 0;
        configure_both(app, SessionValues{6, 4, 30, 2});
        app->settings_dirty = 1;
    }
}

// Draws the tab row first, then replaces the caller's clip with one starting below the tabs and
// draws the chosen page inside it. The caller has begun a clip and does not end it: on return it
// has been ended, either here or by the tab.
void open_page(AppState *app, int cx, int cw, int y0, int scroll) {
    static const char *const kTabs[3][3] = {
        {"settings_tab_breathing", "settings_tab_session", "settings_tab_programs"},
        {"settings_tab_sound", "settings_tab_appearance", "settings_tab_language"},
        {"settings_tab_data", "settings_tab_about", nullptr},
    };
    const int category = std::clamp(app->settings_category, 0, 2);
    // The last category has two tabs, so labels[2] stays unset for it. Whatever indexes labels
    // must stay below count, which is why the announced tab is clamped further down.
    const int count = category == 2 ? 2 : 3;
    const char *labels[3];
    for (int i = 0; i < count; i++) labels[i] = locale_get(kTabs[category][i]);

    // Only the page's content moves with the scroll; the tab row is drawn at y0 itself. The
    // content starts 16 units below the 40-unit row.
    const int y = y0 + S(40) + S(16) - scroll;
    preview_upkeep(app, cw);
    int clicked = settings_tab_row(app, cx, y0, cw, S(40), labels, count, app->settings_tab);
    // The tab is stored before the page is chosen below, so the new page is drawn in the frame of
    // the click. Within the practice category the preview is restarted too, so the Breathing tab
    // opens on a fresh breath.
    if (clicked >= 0) {
        app->settings_tab = clicked;
        if (category == 0) speed_preview_reset(app);
    }
    // The page's name is read aloud as it opens, however it was opened.
    static const char *const kCategories[3] = {"settings_category_practice", "settings_category_app",
                                               "settings_category_about_data"};
    static SpeechSeen seen;
    const int shown_tab = std::clamp(app->settings_tab, 0, count - 1);
    speech_announce_shown(&seen, std::string(locale_get(kCategories[category])) + ", " + labels[shown_tab],
                          app->session.tick);
    // The tabs stay; the page scrolls under them.
    const Camera2D cam = app->camera;
    // Clips are given in window pixels while the layout is in camera units, hence the offset and
    // zoom. With an offset of 10, a zoom of 2 and a top of 100, the clip starts at 10 + 200 = 210.
    // A zoom of zero or less counts as 1, so the clip does not collapse.
    const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
    const int top = y0 + S(40) + S(4);
    plat::end_scissor_mode();
    plat::begin_scissor_mode((int)cam.offset.x, (int)(cam.offset.y + (float)top * zoom), (int)((float)g_frame_w * zoom),
                             (int)((float)(g_frame_h - top) * zoom));
    // Controls scrolled up beneath the tabs are clipped from sight but still laid out there.
    // Blocking the pointer above the page's top keeps a click on a tab from reaching them. The
    // block is made after the tab row, which needs the pointer itself.
    KovraPointerBlock above_page(world_mouse().y < (float)top);
    kovra_focus_view(top, g_frame_h);
    const int tab = app->settings_tab;
    // Category and tab make one number, so 12 is category 1, tab 2. Two tabs end the clip
    // themselves to let an open list hang over the page, and returning from their cases keeps it
    // from being ended twice.
    switch (category * 10 + tab) {
    case 0: breathing_tab(app, cx, cw, y); break;
    case 1: session_tab(app, cx, cw, y); break;
    case 2: settings_programs_tab(app, cx, cw, y); break;
    case 10: settings_sound_tab(app, cx, cw, y); return; // ended the clip itself
    case 11: settings_appearance_tab(app, cx, cw, y); break;
    case 12: settings_language_tab(app, cx, cw, y); return; // ended the clip itself
    case 20: settings_data_tab(app, cx, cw, y); break;
    case 21: settings_about_tab(app, cx, cw, y); break;
    default: break;
    }
    plat::end_scissor_mode();
}

} // namespace

// Draws one card and reports through out_over without acting on it: 1 for the pointer being over
// it, 2 for a key press. The value is not cleared here, so the caller must pass it in as 0.
// Opening the category is left to the caller, which waits for the button to go up.
void settings_category_row(AppState *app, const char *title, const char *description, int x, int y, int w, int h,
                           int *out_over) {
    KovraColors c = kovra_colors();
    Vector2 m = world_mouse();
    int mx = (int)m.x, my = (int)m.y;
    bool over = x <= mx && mx <= x + w && y <= my && my <= y + h;
    const KovraFocusHit f =
        kovra_focus_take(Rectangle{(float)x, (float)y, (float)w, (float)h}, KOVRA_KIND_BUTTON, title, nullptr, 0);
    // 2: chosen by Enter or Space.
    if (f.activate && out_over) *out_over = 2;
    if (over) {
        fill_bevel(x, y, w, h, c.button_hover, kovra_darken(c.button_hover, 40), kovra_lighten(c.button_hover, 40));
        // Set only from 0, so that a key press already reported as 2 is not turned into a mere
        // hover when the pointer happens to rest on the card.
        if (out_over && *out_over == 0) *out_over = 1;
        app->hand_cursor = 1;
    } else {
        fill_bevel(x, y, w, h, c.button, kovra_lighten(c.button, 40), kovra_darken(c.button, 40));
    }
    // A title too wide for the card is first given a smaller size, and whatever still does not fit
    // at that size is cut.
    int size = kovra_fit_text_size(title, kovra_text_size(), w - 2 * S(16));
    int ty = kovra_text_center_y(title, y + S(10), size, size);
    char cut[256];
    kovra_draw_text(kovra_fit_text(title, size, w - 2 * S(16), cut, (int)sizeof cut), x + S(16), ty, size, c.text);
    RichTextSpec spec{};
    spec.text = description;
    spec.width = w - 2 * S(16);
    spec.size = kovra_text_size();
    spec.line_gap = S(8);
    spec.color = c.muted;
    int dy = ty + size + S(8);
    kovra_rich_text_draw(spec, x + S(16), &dy);
}

// Returns the tab chosen in this frame, by click or key, or -1 for none; storing it is up to the
// caller. The tab already selected is reported as well when it is chosen again.
int settings_tab_row(AppState *app, int x, int y, int w, int h, const char *const *labels, int count, int selected) {
    if (count <= 0) return -1;
    KovraColors c = kovra_colors();
    // Whole-number division can leave a few pixels free at the right: a width of 320 with three
    // tabs gives 106 each and 2 left over.
    const int tw = w / count;
    const int ts = kovra_text_size();
    Vector2 m = world_mouse();
    int result = -1;
    kovra_group_begin();
    for (int i = 0; i < count; i++) {
        const int tx = x + i * tw;
        const Rectangle area{(float)tx, (float)y, (float)tw, (float)h};
        bool over = plat::check_collision_point_rec(m, area);
        const KovraFocusHit f = kovra_focus_take(area, KOVRA_KIND_TAB, labels[i], nullptr, i == selected ? 1 : 0);
        if (f.activate && result < 0) result = i;
        if (i == selected) {
            fill_bevel(tx, y, tw, h, c.button, kovra_lighten(c.button, 40), kovra_darken(c.button, 40));
        } else if (over) {
            fill_bevel(tx, y, tw, h, c.button_hover, kovra_darken(c.button_hover, 40),
                       kovra_lighten(c.button_hover, 40));
            app->hand_cursor = 1;
        } else {
            Color f = kovra_darken(c.background, 10);
            fill_bevel(tx, y, tw, h, f, kovra_lighten(f, 35), kovra_darken(f, 45));
        }
        if (i == selected) kovra_draw_selected_mark(tx, y, tw, h);
        kovra_draw_text_in(labels[i], tx + S(4), y, tw - S(8), h, ts, c.text, 1);
        // A list hanging open over the tabs takes the click, so the tab beneath it must not. The
        // test on result lets the first tab chosen in the frame win.
        if (over && released() && !kovra_over_open_dropdown(m) && result < 0) result = i;
    }
    kovra_group_end();
    return result;
}

// Unlike settings_tab_row, this stores the choice itself and returns 1 if it changed. Choosing the
// half already in force does nothing, so the settings are not marked as changed for it.
int hold_display_choice(AppState *app, int x, int y, int w) {
    KovraColors c = kovra_colors();
    const int current = std::clamp(app->hold_display_mode, 0, 1);
    const int h = S(36);
    const char *labels[2] = {locale_get("hold_display_circle"), locale_get("hold_display_stopwatch")};
    const int xs[2] = {x, x + w / 2};
    // The second half takes the odd pixel, so the two fill the width exactly: 321 becomes 160 and
    // 161.
    const int ws[2] = {w / 2, w - w / 2};
    Vector2 m = world_mouse();
    int result = 0;
    kovra_group_begin();
    for (int s = 0; s < 2; s++) {
        const Rectangle area{(float)xs[s], (float)y, (float)ws[s], (float)h};
        bool over = plat::check_collision_point_rec(m, area);
        const KovraFocusHit key = kovra_focus_take(area, KOVRA_KIND_CHOICE, labels[s], nullptr, s == current ? 1 : 0);
        if (key.activate && s != current) {
            app->hold_display_mode = s;
            app->settings_dirty = 1;
            result = 1;
        }
        Color f = s == current ? c.button : kovra_darken(c.background, 10);
        Color tl = kovra_lighten(f, 35), br = kovra_darken(f, 45);
        if (over) {
            app->hand_cursor = 1;
            if (s != current) {
                f = c.button_hover;
                tl = kovra_darken(c.button_hover, 40);
                br = kovra_lighten(c.button_hover, 40);
            }
        }
        fill_bevel(xs[s], y, ws[s], h, f, tl, br);
        if (s == current) kovra_draw_selected_mark(xs[s], y, ws[s], h);
        kovra_draw_text_in(labels[s], xs[s] + S(6), y, ws[s] - S(12), h, kovra_text_size(), c.text, 1);
        if (over && released() && !kovra_over_open_dropdown(m) && s != current) {
            app->hold_display_mode = s;
            app->settings_dirty = 1;
            result = 1;
        }
    }
    kovra_group_end();
    return result;
}

void preview_circle_draw(const BreathState *state, int cx, int cy) {
    if (!state) return;
    KovraColors c = kovra_colors();
    // Shown at 72% of the engine's radius and cut to whole pixels, so a radius of 101 gives 72.
    // The disc and its outline share the result.
    float r = (float)(int)((float)state->radius * 0.72f);
    // The session's own fill, so the preview looks like what it previews.
    plat::draw_circle(cx, cy, r, c.disc);
    plat::draw_circle_lines(cx, cy, r, c.text);
}

// Works on a preview of its own, apart from the Breathing tab's. The slider writes straight to the
// session's start speed, so there is nothing to confirm: closing keeps what was chosen.
void start_speed_editor(AppState *app) {
    const int W = g_frame_w, H = g_frame_h;
    KovraColors c = kovra_colors();
    const int pw = std::min(S(340), W - S(24));
    const int ph = std::min(S(360), H - S(24));
    const int px = (W - pw) / 2, py = (H - ph) / 2;
    BreathState &s = app->session;
    BreathState &p = app->start_speed_preview;
    int v = std::clamp(s.start_speed, 1, std::max(1, s.speed));

    plat::draw_rectangle(0, 0, W, H, Color{0, 0, 0, 180});
    kovra_focus_modal(); // the editor is a dialog: Tab stays inside it
    fill_bevel(px, py, pw, ph, c.button, kovra_lighten(c.button, 40), kovra_darken(c.button, 40));
    const int close_edge = S(22), close_inset = S(8);
    const char *title = locale_get("progressive_start_speed_editor_title");
    // The close button's full width is reserved on both sides, so the title stays centred in the
    // panel without running under it. Unscaled, a panel of 340 leaves 340 - 2 * 38 - 24 = 240.
    const int title_room = pw - 2 * (close_edge + 2 * close_inset) - S(24);
    kovra_draw_text_in(title, px + (pw - title_room) / 2, py + S(14), title_room, kovra_text_size(), kovra_text_size(),
                       c.text, 1);
    kovra_name_next(locale_get("name_close"));
    if (kovra_icon_button_sized(px + pw - (close_edge + 2 * close_inset) - S(6), py + S(6), close_edge, close_inset,
                                app->icons[ICON_X], 2)) {
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
        return;
    }
    const int breaths = counter3_parse(&s.max_breaths);
    // A preview that is not breathing is rebuilt from the start. If just the speed differs from
    // the last frame's, it is reconfigured without a restart, so the circle carries on while the
    // slider moves. A slider change made below reaches it on the next frame through this
    // comparison.
    if (p.phase != PHASE_BREATHE) {
        breath_reset(&p);
        breath_configure(&p, v, s.max_rounds, breaths, s.pause_seconds);
        p.progressive = 0;
        breath_restart(&p);
    } else if (v != app->start_preview_speed) {
        breath_configure(&p, v, s.max_rounds, breaths, s.pause_seconds);
        p.progressive = 0;
    }
    app->start_preview_speed = v;
    preview_radius_fit(&p, pw - S(48), S(210));
    breath_step(&p);
    preview_circle_draw(&p, px + pw / 2, py + S(150));
    // With speed 1 the only start speed is 1: the slider shows a full track
    // that cannot move.
    if (kovra_slider(12, px + S(24), py + S(250), pw - S(48), locale_get("progressive_start_speed_label"), 1,
                     std::max(1, s.speed), &v, nullptr)) {
        app->settings_dirty = 1;
        s.start_speed = v;
    }
}

// Runs one frame in a fixed order: header, scroll position, categories or page, the measured
// height and scroll bar, then the dialogs, and the save last so that it covers changes made in any
// of them.
void settings_screen(AppState *app) {
    if (!app) return;
    // The Data tab's figures walk the whole store; starting them while the
    // categories show means the tab usually opens on them, not on a walk.
    settings_data_figures_warm();
    const int W = g_frame_w, H = g_frame_h;
    const int h0 = kovra_header_height();
    // The design's column, scaled and centred: a wide window gets margins,
    // not cards stretched across it.
    int cx = 0, cw = 0;
    kovra_content_column(S(320) - 2 * kovra_side_margin(), kovra_side_margin(), &cx, &cw);
    KovraColors c = kovra_colors();
    const bool overlay =
        app->dialog_open && (app->dialog_kind == DIALOG_DELETE_ALL || app->dialog_kind == DIALOG_START_SPEED ||
                             app->dialog_kind == DIALOG_IMPORT_CONFIRM || app->dialog_kind == DIALOG_IMPORT_PICK);
    // While an overlay is open the page under it is still drawn, but nothing
    // on it may react: a click inside the start-speed editor's panel would
    // otherwise flip the progressive switch that lies beneath it.
    KovraPointerBlock block(overlay);

    if (app->settings_category != -1) {
        plat::draw_rectangle(0, 0, W, h0, kovra_darken(c.background, 14));
        plat::draw_line(0, h0 - 1, W, h0 - 1, kovra_darken(c.background, 42));
        kovra_name_next(locale_get("name_back"));
        bool back = kovra_icon_button(kovra_icon_inset(0), S(8), 0, app->icons[ICON_RETURN], 4);
        const char *title = locale_get(tab_title_key(app->settings_category, app->settings_tab));
        const int ts = kovra_text_size();
        // While a program is chosen, the values edited on these two tabs are
        // its values: a line under the title says which.
        const bool values_tab = app->settings_category == 0 && app->settings_tab <= 1;
        const int note_h = values_tab ? settings_program_note_height(app) : 0;
        const int title_box = h0 - note_h;
        kovra_draw_text(title, (W - kovra_measure_text(title, ts)) / 2,
                        kovra_text_center_y(title, note_h ? S(2) : 0, title_box, ts), ts, c.text);
        if (note_h) {
            const int room = W - 2 * (S(48) + kovra_icon_inset(0));
            settings_program_note(app, W / 2, room, h0 - note_h - S(2));
        }
        kovra_name_next(locale_get("name_close"));
        bool close = kovra_icon_button(W - S(40) - kovra_icon_inset(0), S(8), 0, app->icons[ICON_X], 2);
        // The category is read again below, so the list is drawn in this same frame. Its page
        // number, -10, differs from the page just left, which also puts the scroll back to the
        // top.
        if (back) {
            notice_clear();
            app->settings_category = -1;
            app->settings_tab = 0;
        }
        if (close) {
            if (app->settings_dirty) settings_save(app);
            notice_clear();
            app->settings_category = -1;
            app->settings_tab = 0;
            app->session.screen = SCREEN_HOME;
        }
    } else if (kovra_header(locale_get("settings_title"), 1)) {
        if (app->settings_dirty) settings_save(app);
        notice_clear();
        app->session.screen = SCREEN_HOME;
    }
    if (app->settings_category == -1) app->settings_tab = 0;

    const int y0 = h0 + S(8);
    // A page taller than the window scrolls (wheel or bar); each page starts
    // at its top.
    const int page = app->settings_category * 10 + app->settings_tab;
    // The old page's scroll range means nothing for the new one. With the range at 0 the clamp
    // below holds the new page at its top until it has been drawn and measured once.
    if (page != app->settings_scroll_page) {
        app->settings_scroll = 0;
        app->settings_scroll_max = 0;
        app->settings_scroll_page = page;
    }
    const float wheel = plat::get_mouse_wheel_move();
    if (!overlay && wheel != 0.0f && !kovra_over_open_dropdown(world_mouse()))
        app->settings_scroll -= (int)(wheel * (float)S(48));
    // The range comes from the previous frame, because a page's height is known only after it is
    // drawn. This also brings back in range what the wheel, or the move to a focused control at
    // the end of the last frame, added.
    app->settings_scroll = std::clamp(app->settings_scroll, 0, std::max(0, app->settings_scroll_max));
    const int scroll = app->settings_scroll;
    kovra_extent_reset();
    const Camera2D cam = app->camera;
    const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
    plat::begin_scissor_mode((int)cam.offset.x, (int)(cam.offset.y + (float)h0 * zoom), (int)((float)W * zoom),
                             (int)((float)(H - h0) * zoom));
    if (app->settings_category == -1) {
        static const char *const kRows[3][2] = {
            {"settings_category_practice", "settings_category_practice_desc"},
            {"settings_category_app", "settings_category_app_desc"},
            {"settings_category_about_data", "settings_category_about_data_desc"},
        };
        int over[3] = {0, 0, 0};
        for (int i = 0; i < 3; i++)
            settings_category_row(app, locale_get(kRows[i][0]), locale_get(kRows[i][1]), cx,
                                  y0 - scroll + i * (S(12) + S(120)), cw, S(120), &over[i]);
        {
            for (int i = 0; i < 3; i++) {
                if (over[i] != 2 && !(over[i] && released())) continue;
                app->settings_category = i;
                app->settings_tab = 0;
                break;
            }
        }
        plat::end_scissor_mode();
    } else {
        open_page(app, cx, cw, y0, scroll);
        kovra_focus_view_end();
        // The control the keyboard moved to is scrolled into view (once per
        // move: the wheel may take the page elsewhere afterwards).
        static int scrolled_for = -1;
        const int serial = kovra_focus_info().serial;
        // The page has already been drawn with this frame's scroll, so the move shows on the next
        // frame, after the clamp above.
        if (serial != scrolled_for && kovra_focus_view_delta() != 0) app->settings_scroll += kovra_focus_view_delta();
        scrolled_for = serial;
    }
    const int bottom = kovra_extent_bottom();
    // The bottom was measured with the page shifted up by the scroll, so the scroll is added back.
    // Unscaled, a bottom of 700 with a scroll of 100 in a window 600 high gives 700 + 100 + 16 -
    // 600 = 216. INT_MIN stands for nothing measured and is caught before it enters the sum.
    app->settings_scroll_max = bottom == INT_MIN ? 0 : std::max(0, bottom + scroll + S(16) - H);
    if (app->settings_scroll_max > 0) {
        // On a page the bar starts where the clipped content does, below the tabs. The 44 here has
        // to match the 40 + 4 used for top in open_page.
        const int track_y = app->settings_category == -1 ? h0 : y0 + S(44);
        const int bar_x = std::min(cx + cw + S(2), W - S(8));
        kovra_scrollbar((int)((float)bar_x * zoom + cam.offset.x), (int)(cam.offset.y + (float)track_y * zoom),
                        (int)((float)(H - track_y) * zoom),
                        (int)((float)(H - track_y + app->settings_scroll_max) * zoom), &app->settings_scroll,
                        app->settings_scroll_max);
    }
    // The dialogs below need the pointer that was kept from the page, so the block has to end
    // before they are drawn.
    block.release();
    // The back key can leave the Language tab while its list is open, without
    // the press that would close it: the list must not greet the next visit.
    if (app->settings_category != 1 || app->settings_tab != 2) kovra_dropdown_state(101)->open = 0;
    if (app->settings_category != 1 || app->settings_tab != 0)
        kovra_dropdown_state(SETTINGS_GUIDANCE_DROPDOWN)->open = 0;

    if (app->dialog_open && app->dialog_kind == DIALOG_DELETE_ALL) settings_delete_all_dialog(app);
    if (app->dialog_open && app->dialog_kind == DIALOG_START_SPEED) start_speed_editor(app);
    if (app->dialog_open && app->dialog_kind == DIALOG_IMPORT_CONFIRM) settings_import_confirm_dialog(app);
    if (app->dialog_open && app->dialog_kind == DIALOG_IMPORT_PICK) settings_import_pick_dialog(app);
    // A change is written when the click that made it ends, or at once when a
    // key made it (a keyboard user may never click at all).
    const bool by_key = kovra_focus_shown() && plat::get_input_event_count() > 0;
    // Dragging a slider marks a change frame after frame; waiting for the button to go up avoids
    // writing the file for each step of the drag.
    if ((released() || by_key) && app->settings_dirty) settings_save(app);
}
