// The tutorial: six pages that explain the practice and let the user try the
// settings that matter most (progressive speed, breathing speed with a live
// circle, the hold display with a live demonstration). The page content
// scrolls by wheel, by dragging and with the scroll bar when it overflows.
#include "tutorial/tutorial.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/scaled.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "settings/settings_file.h"
#include "settings/settings_screen.h"
#include "speech/speech.h"

namespace {

constexpr int kPages = 6;

struct TutorialDrag {
    bool active = false;
    int start_y = 0;
    int start_scroll = 0;
} g_drag;

const char *const kTitleKeys[kPages] = {
    "tutorial_title",       "tutorial_method_title", "tutorial_progressive_speed_title",
    "tutorial_step1_title", "tutorial_step2_title",  "tutorial_step3_title",
};
const char *const kBodyKeys[kPages] = {
    "tutorial_step_intro",   "tutorial_step_method",      "tutorial_step_progressive_speed",
    "tutorial_step_breathe", "tutorial_step_exhale_hold", "tutorial_step_inhale_hold",
};

RichTextSpec body_spec(const AppState *app, int page, int width, int size) {
    static std::string reflowed[kPages];
    const int p = std::clamp(page, 0, kPages - 1);
    reflowed[p] = tutorial_reflow(locale_get(kBodyKeys[p]));
    RichTextSpec spec{};
    spec.text = reflowed[p].c_str();
    spec.width = width;
    spec.size = size;
    spec.line_gap = S(8);
    spec.color = kovra_colors().text;
    if (page == 1) {
        spec.icon = app->icons[ICON_GEAR];
        spec.glyph = 10;
        spec.icon_edge = S(14);
    }
    return spec;
}

// Each page is read aloud as it is entered or turned to: its title, then its
// text (the safety advice of the first page included) as one paragraph.
void announce_page(const AppState *app, int page) {
    static int said = -1;
    static int seen_tick = -2;
    // Away from the tutorial since the last frame: a new visit reads again.
    if (app->session.tick != seen_tick + 1) said = -1;
    seen_tick = app->session.tick;
    if (page == said) return;
    said = page;
    std::string body;
    for (const char *t = locale_get(kBodyKeys[page]); *t; t++) {
        if (t[0] == '%' && t[1] == 'i') {
            t++;
            continue;
        }
        body += *t == '\n' ? ' ' : *t;
    }
    speech_announce(locale_get(kTitleKeys[page]));
    speech_announce(body.c_str());
}

// The speed preview breathes at the session's speed, never progressively.
void configure_preview(AppState *app, int width) {
    BreathState &p = app->speed_preview;
    const BreathState &s = app->session;
    preview_radius_fit(&p, width, S(132));
    breath_configure(&p, s.speed, s.max_rounds, counter3_parse(&s.max_breaths), s.pause_seconds);
    p.progressive = 0;
}

int content_estimate(AppState *app, int page, int cw, int ts) {
    int t = kovra_rich_text_height(body_spec(app, page, cw, ts));
    switch (page) {
    case 0: return S(170) + S(22) + t;
    case 1: return t;
    case 2: return t + S(68) + (app->session.progressive ? S(66) : 0);
    case 3: {
        int r = std::clamp(std::min(cw, S(132)) / 2, S(60), S(120));
        return t + S(20) + (int)(r * 0.72) + S(40) + S(14) + S(40) + S(8);
    }
    case 4: return t + 2 * (S(54) + S(8) + S(5)) + S(26) + S(36) + S(20) + S(24);
    default: return S(200) + S(22) + t;
    }
}

// What stands in a picture's place when it is not there: the reason when the
// library that decodes photographs is missing (the user can install it),
// else the file's name.
const char *picture_placeholder(const char *file) {
    return plat::is_library_missing(plat::LIBRARY_IMAGE) ? locale_get("picture_needs_image_library") : file;
}

// A picture's panel as wide as the picture at the panel's height (never wider
// than the column), centred: on a wide window the photograph is not framed by
// empty bars at its sides.
void picture_panel(Texture2D picture, const char *file, int cx, int cw, int y, int h) {
    int w = cw;
    if (picture.id != 0 && picture.width > 0 && picture.height > 0)
        w = std::min(cw, (int)((long long)h * picture.width / picture.height));
    kovra_image_panel(picture, picture_placeholder(file), cx + (cw - w) / 2, y, w, h);
}

void draw_page(AppState *app, int page, int cx, int cw, int y, int ts) {
    Color text = kovra_colors().text;
    switch (page) {
    case 0:
        picture_panel(app->angel_texture, "angel.jpg", cx, cw, y, S(170));
        y += S(170) + S(22);
        tutorial_step_text(app, 0, cx, &y, cw, ts);
        break;
    case 1: tutorial_step_text(app, 1, cx, &y, cw, ts); break;
    case 2: {
        tutorial_step_text(app, 2, cx, &y, cw, ts);
        y += S(18);
        kovra_draw_text(locale_get("progressive_speed_label"), cx, y, ts, text);
        y += S(26);
        int v = app->session.progressive;
        kovra_name_next(locale_get("progressive_speed_label"));
        if (kovra_toggle(cx, y, S(56), S(30), &v, locale_get("toggle_off"), locale_get("toggle_on"))) {
            app->settings_dirty = 1;
            app->session.progressive = v;
            app->speed_preview.progressive = v;
        }
        break;
    }
    case 3: {
        BreathState &p = app->speed_preview;
        BreathState &s = app->session;
        tutorial_step_text(app, 3, cx, &y, cw, ts);
        y += S(20);
        configure_preview(app, cw);
        breath_step(&p);
        if (p.phase != PHASE_BREATHE) {
            speed_preview_reset(app);
            configure_preview(app, cw);
        }
        preview_circle_draw(&p, cx + cw / 2, y + S(40));
        y += (int)(p.max_radius * 0.72) + S(54);
        int speed = s.speed;
        if (kovra_slider(10, cx, y, cw, locale_get("speed_label"), 1, 12, &speed, nullptr)) {
            int breaths = counter3_parse(&s.max_breaths);
            breath_configure(&s, speed, s.max_rounds, breaths, s.pause_seconds);
            breath_configure(&p, speed, s.max_rounds, breaths, s.pause_seconds);
            app->settings_dirty = 1;
            p.progressive = 0;
        }
        break;
    }
    case 4: {
        const int e = S(54) + S(8) + S(5);
        kovra_draw_text(locale_get("hold_display_label"), cx, y, ts, text);
        y += S(26);
        hold_display_choice(app, cx, y, cw);
        y += S(36) + S(20) + e;
        const int dx = cx + cw / 2, dy = y;
        // With less motion asked for, the sample stands still at 0:45.
        const int k = app->reduce_motion ? 45 * 60 : app->session.tick;
        Counter3 number;
        counter3_format(&number, (k / 60) % 60);
        Color circle = kovra_colors().disc; // as the session draws it
        if (app->hold_display_mode == 1) {
            plat::draw_circle(dx, dy, (float)S(54), circle);
            plat::draw_circle_lines(dx, dy, (float)S(54), text);
        } else {
            int half = std::max(S(5), 3) / 2;
            float end = (float)(k % 3600) * 360.0f / 3600.0f - 90.0f;
            plat::draw_ring(Vector2{(float)dx, (float)dy}, (float)(S(8) + S(54) - half), (float)(S(8) + S(54) + half),
                            -90.0f, end, 96, text);
        }
        kovra_draw_text_centered(number.c, dx, dy, S(16), text);
        y += S(24) + e;
        tutorial_step_text(app, 4, cx, &y, cw, ts);
        break;
    }
    default:
        picture_panel(app->begin_texture, "begin.jpg", cx, cw, y, S(200));
        y += S(200) + S(22);
        tutorial_step_text(app, 5, cx, &y, cw, ts);
        break;
    }
}

} // namespace

namespace {
// The lead byte of a character of U+3000..U+9FFF or U+FF00..U+FFEF: kana,
// CJK ideographs, full-width forms, written without spaces between words.
bool unspaced_script(unsigned char lead) { return (lead >= 0xE3 && lead <= 0xE9) || lead == 0xEF; }
} // namespace

std::string tutorial_reflow(const char *text) {
    std::string out;
    if (!text) return out;
    const char *p = text;
    bool first = true;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        const std::string line(p, (size_t)(end - p));
        const unsigned char lead = line.empty() ? 0 : (unsigned char)line[0];
        const bool item = lead == '-' || line.rfind("\xE2\x80\xA2", 0) == 0 ||
                          (std::isdigit(lead) && line.size() > 1 && (line[1] == '.' || line[1] == ')'));
        if (first) {
            out = line;
        } else if (line.empty()) {
            out += '\n'; // a blank line stays a paragraph break
        } else if (out.empty() || out.back() == '\n' || item) {
            out += '\n';
            out += line;
        } else {
            // Lines of one paragraph join. Chinese and Japanese keep their
            // breaks: a text block breaks lines only at spaces, and theirs
            // have none, so a joined paragraph would run off the page.
            size_t last = out.size() - 1;
            while (last > 0 && ((unsigned char)out[last] & 0xC0) == 0x80) last--;
            const bool wide = unspaced_script((unsigned char)out[last]) || unspaced_script(lead);
            out += wide ? '\n' : ' ';
            out += line;
        }
        first = false;
        p = *end ? end + 1 : end;
    }
    return out;
}

void tutorial_step_text(AppState *app, int page, int x, int *y, int width, int size) {
    if (!app || !y) return;
    kovra_rich_text_draw(body_spec(app, page, width, size), x, y);
}

void tutorial_finish(AppState *app) {
    if (!app) return;
    if (!app->tutorial_seen) {
        app->tutorial_seen = 1;
        settings_save(app);
    }
    app->tutorial_page = 0;
    app->tutorial_scroll = 0;
    app->session.screen = SCREEN_HOME;
}

void tutorial_screen(AppState *app) {
    if (!app) return;
    const int W = g_frame_w, H = g_frame_h;
    const int h0 = kovra_header_height();
    const int ts = kovra_text_size();
    const int vh = H - h0 - S(56) - ts / 2;

    const int g = std::clamp(app->tutorial_page, 0, kPages - 1);
    app->tutorial_page = g;
    // Each page turn is logged, whichever key or button turned it.
    static int logged = -1;
    if (g != logged) {
        if (logged >= 0) plat::trace_log(plat::LOG_INFO, "VELU: tutorial page %d", g + 1);
        logged = g;
    }
    // Enter belongs to a focused button once the ring is shown; the arrows
    // to a focused control that takes them (the page's switch and slider).
    const bool enter = plat::is_key_pressed(plat::KEY_ENTER) && !kovra_focus_owns_keys();
    const int kind = kovra_focus_owns_keys() ? kovra_focus_info().kind : KOVRA_KIND_NONE;
    const bool arrows = kind == KOVRA_KIND_NONE || kind == KOVRA_KIND_BUTTON || kind == KOVRA_KIND_LINK;
    if ((arrows && plat::is_key_pressed(plat::KEY_RIGHT)) || enter) {
        if (g > 4) {
            tutorial_finish(app);
            return;
        }
        app->tutorial_page += 1;
    }
    if (arrows && plat::is_key_pressed(plat::KEY_LEFT) && g > 0) app->tutorial_page -= 1;
    if (plat::is_key_pressed(plat::KEY_ESCAPE)) {
        tutorial_finish(app);
        return;
    }
    const int p = app->tutorial_page;
    if (p != g) app->tutorial_scroll = 0;
    announce_page(app, p);

    int m = (int)((float)W * 0.96f);
    m = std::max(std::min(m, S(800)), S(280));
    int cx = 0, cw = 0;
    kovra_content_column(m, kovra_side_margin(), &cx, &cw);

    if (kovra_header(locale_get(kTitleKeys[p]), 1)) {
        tutorial_finish(app);
        return;
    }

    const int c = content_estimate(app, p, cw, ts) + S(16);
    int max = c - vh;
    if (max <= 0) {
        max = 0;
        app->tutorial_scroll = 0;
    }
    int &scroll = app->tutorial_scroll;
    scroll = std::clamp(scroll, 0, max);
    scroll -= (int)(plat::get_mouse_wheel_move() * 24);
    scroll = std::clamp(scroll, 0, max);
    Vector2 pointer = plat::get_mouse_position();
    if (plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT)) {
        if (g_drag.active) {
            scroll = std::clamp(g_drag.start_scroll + g_drag.start_y - (int)pointer.y, 0, max);
        } else if (plat::check_collision_point_rec(pointer, Rectangle{(float)cx, (float)h0, (float)cw, (float)vh})) {
            g_drag.active = true;
            g_drag.start_y = (int)pointer.y;
            g_drag.start_scroll = scroll;
        }
    } else {
        g_drag.active = false;
    }

    const Camera2D cam = app->camera;
    const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
    plat::begin_scissor_mode((int)cam.offset.x, (int)(cam.offset.y + (float)h0 * zoom), (int)((float)W * zoom),
                             (int)((float)vh * zoom));
    draw_page(app, p, cx, cw, h0 + S(16) - scroll, ts);
    plat::end_scissor_mode();

    // The bar stands S(4) right of the column; on tall windows the side margin
    // is narrower than S(4) + S(8), and the bar moves left just enough to stay
    // whole inside the window instead of being cut by its edge.
    const int bar_x = std::min(cx + cw + S(4), W - S(8));
    if (max > 0)
        kovra_scrollbar((int)((float)bar_x * zoom + cam.offset.x), (int)(cam.offset.y + (float)h0 * zoom),
                        (int)((float)vh * zoom), (int)((float)c * zoom), &scroll, max);

    char label[32];
    locale_format(label, sizeof label, "tutorial_page_label", p + 1, kPages);
    Color text = kovra_colors().text;
    kovra_draw_text(label, W / 2 - kovra_measure_text(label, ts) / 2, H - S(38) - ts - S(6), ts, text);

    const int by = H - S(38), bh = S(34), bw = (cw - S(10)) / 2;
    if (p == 0) {
        if (kovra_button(cx, by, bw, bh, locale_get("tutorial_skip_button"), KOVRA_BUTTON_NORMAL)) tutorial_finish(app);
    } else if (kovra_button(cx, by, bw, bh, locale_get("tutorial_back_button"), KOVRA_BUTTON_NORMAL)) {
        app->tutorial_page -= 1;
        app->tutorial_scroll = 0;
    }
    const int rx = cx + bw + S(10);
    if (p == kPages - 1) {
        if (kovra_button(rx, by, bw, bh, locale_get("tutorial_finish_button"), KOVRA_BUTTON_NORMAL))
            tutorial_finish(app);
    } else if (kovra_button(rx, by, bw, bh, locale_get("tutorial_next_button"), KOVRA_BUTTON_NORMAL)) {
        app->tutorial_page += 1;
        app->tutorial_scroll = 0;
    }

    if (plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT) && app->settings_dirty) settings_save(app);
}
