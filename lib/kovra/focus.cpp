// Keyboard focus for every control, in one place: the controls only ask
// (kovra_focus_take) and act on what they get back; the keys are read once at
// the start of the frame and the ring is drawn once at its end, over
// everything, so no screen draws or reads focus on its own.
//
// Sections: frame start; controls asking; frame end (ring, tooltip); queries.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kovra_keys.h"
#include "kovra_widgets_internal.h"
#include "plat_keys.h"

namespace {

constexpr int GROUPS = 256; // more controls than any screen draws
constexpr int TOOLTIP_FRAMES = 40;

char g_close_name[128];
int g_saved_index = -1; // focus of the screen under a dialog, given back when it closes

// Which control has the focus, by kind and name, so that the focus stays on
// it when controls before it come and go (a tutorial page with a Back button
// more): 0 until the control at the focused place has been met.
unsigned g_focus_id = 0;
unsigned g_saved_id = 0;
unsigned g_ids[GROUPS]; // of every control of this frame
bool g_lost = false;    // the focused place held another control this frame
// The scrolled view the next controls are drawn in (kovra_focus_view), and
// how far the focused control lies outside its view this frame.
bool g_view_on = false;
int g_view_top = 0, g_view_bottom = 0;
int g_view_delta = 0;
bool g_claim = false; // the next control to ask takes the focus

unsigned control_id(int kind, const char *name) {
    unsigned h = 2166136261u ^ (unsigned)kind;
    for (const char *p = name; p && *p; p++) h = (h ^ (unsigned char)*p) * 16777619u;
    return h ? h : 1;
}

void copy(char *dst, size_t n, const char *src) { std::snprintf(dst, n, "%s", src ? src : ""); }

bool in_range(const KovraState &s, int i) { return i >= s.focus_lo && i < s.focus_hi; }

int group_of(const KovraState &s, int i) { return i >= 0 && i < GROUPS ? s.focus_groups[i] : 0; }

// The focus keys of the frames not yet acted on, in the order they came: a
// burst (a fast typist, a macro, keys sent by a tool) puts many into one
// frame, and each counts, in order. A key that acts on a control (Enter, an
// arrow on a value) ends what one frame takes: the keys after it wait, as
// does the frame after it, so a screen or dialog it opens is drawn (and its
// controls counted) before they move through it.
struct PendingKey {
    int key;
    int mods;
    bool repeat;
};
constexpr size_t PENDING_MAX = 4096;
std::vector<PendingKey> g_pending;
bool g_settling = false;      // the frame after an action: keys wait
bool g_activate_kept = false; // Enter and Space are the screen's (kovra_focus_keep_activate_keys)

bool is_focus_key(int k) {
    switch (k) {
    case plat::KEY_TAB:
    case plat::KEY_LEFT:
    case plat::KEY_RIGHT:
    case plat::KEY_UP:
    case plat::KEY_DOWN:
    case plat::KEY_ENTER:
    case plat::KEY_KP_ENTER:
    case plat::KEY_SPACE:
    case plat::KEY_HOME:
    case plat::KEY_END: return true;
    default: return false;
    }
}

void take_frame_keys() {
    const int n = plat::get_input_event_count();
    for (int i = 0; i < n; i++) {
        const plat::InputEvent e = plat::get_input_event(i);
        if (e.type != plat::INPUT_KEY_PRESS && e.type != plat::INPUT_KEY_REPEAT) continue;
        if (!is_focus_key(e.value) || g_pending.size() >= PENDING_MAX) continue;
        g_pending.push_back(PendingKey{e.value, plat::get_input_event_mods(i), e.type == plat::INPUT_KEY_REPEAT});
    }
}

void move_by_tab(KovraState &s, bool back) {
    // An open list belongs to the control being left.
    kovra_dropdown_close_all();
    if (s.focus_hi <= s.focus_lo) {
        s.focus_index = -1;
    } else if (!s.focus_visible || !in_range(s, s.focus_index)) {
        s.focus_index = back ? s.focus_hi - 1 : s.focus_lo;
    } else {
        const int n = s.focus_hi - s.focus_lo;
        s.focus_index = s.focus_lo + (s.focus_index - s.focus_lo + (back ? n - 1 : 1)) % n;
    }
    s.focus_visible = 1;
    g_focus_id = 0;
}

enum KeyOutcome { KEY_MOVED, KEY_ACTED, KEY_ACTIVATED };

// One key for the focus: moved it (or nothing), or acted on the focused
// control (the keys after it wait for the next frame), or pressed it (they
// wait a frame more, for what it opens).
KeyOutcome apply_key(KovraState &s, const PendingKey &k, bool tab_taken, bool activate_taken) {
    const bool alt = (k.mods & plat::KEY_MOD_ALT) != 0;
    if (k.key == plat::KEY_TAB) {
        if (!tab_taken && !alt) move_by_tab(s, (k.mods & plat::KEY_MOD_SHIFT) != 0);
        return KEY_MOVED;
    }
    if (!s.focus_visible || !in_range(s, s.focus_index)) return KEY_MOVED;
    int dir = 0;
    if (k.key == plat::KEY_LEFT || k.key == plat::KEY_UP) dir = -1;
    if (k.key == plat::KEY_RIGHT || k.key == plat::KEY_DOWN) dir = 1;
    if (dir != 0) {
        const int g = group_of(s, s.focus_index);
        if (g != 0) {
            // Along the group, round from its last member to its first.
            int j = s.focus_index + dir;
            if (!in_range(s, j) || group_of(s, j) != g) {
                j = s.focus_index;
                while (in_range(s, j - dir) && group_of(s, j - dir) == g) j -= dir;
            }
            s.focus_index = j;
            g_focus_id = 0;
            return KEY_MOVED;
        }
        s.focus_step = dir;
        s.focus_value_step = k.key == plat::KEY_LEFT || k.key == plat::KEY_DOWN ? -1 : 1;
        return KEY_ACTED;
    }
    if (k.repeat) return KEY_MOVED;
    if (k.key == plat::KEY_ENTER || k.key == plat::KEY_KP_ENTER || k.key == plat::KEY_SPACE) {
        if (activate_taken) return KEY_MOVED;
        s.focus_activate = 1;
        return KEY_ACTIVATED;
    }
    if (k.key == plat::KEY_HOME) s.focus_home = 1;
    if (k.key == plat::KEY_END) s.focus_end = 1;
    return KEY_ACTED;
}

} // namespace

// ---- frame start ----------------------------------------------------------------

void kovra_focus_keep_activate_keys(int kept) { g_activate_kept = kept != 0; }

int kovra_focus_activate_keys_kept() { return g_activate_kept ? 1 : 0; }

void kovra_focus_begin_frame(int tab_taken) {
    const bool activate_taken = g_activate_kept;
    KovraState &s = kovra_state();
    s.focus_activate = s.focus_step = s.focus_value_step = s.focus_home = s.focus_end = 0;
    take_frame_keys();
    if (g_settling) {
        g_settling = false;
    } else {
        size_t used = 0;
        while (used < g_pending.size()) {
            const PendingKey k = g_pending[used++];
            const KeyOutcome o = apply_key(s, k, tab_taken != 0, activate_taken);
            if (o == KEY_MOVED) continue;
            g_settling = o == KEY_ACTIVATED;
            break;
        }
        g_pending.erase(g_pending.begin(), g_pending.begin() + (std::ptrdiff_t)used);
    }
    s.focus_count = 0;
    s.focus_modal_base = -1;
    s.focus_group = 0;
    s.focus_seen = 0;
    s.focus_ring_wanted = 0;
    s.focus_rect = Rectangle{};
    s.focus_name[0] = '\0';
    s.tooltip_text[0] = '\0';
    g_lost = false;
    g_view_on = false;
    g_view_delta = 0;
}

void kovra_focus_reset() {
    g_focus_id = g_saved_id = 0;
    KovraState &s = kovra_state();
    s.focus_index = -1;
    s.focus_lo = s.focus_hi = 0;
    g_saved_index = -1;
    s.focus_serial++;
    s.focus_described_index = -1;
    s.focus_kind = KOVRA_KIND_NONE;
}

void kovra_focus_forget() {
    kovra_focus_reset();
    g_pending.clear();
    g_settling = false;
    kovra_state().focus_visible = 0;
}

// ---- controls asking ------------------------------------------------------------------

void kovra_name_next(const char *name) { copy(kovra_state().focus_name, sizeof kovra_state().focus_name, name); }

void kovra_set_close_name(const char *name) { copy(g_close_name, sizeof g_close_name, name); }

const char *kovra_close_name() { return g_close_name; }

void kovra_focus_claim() { g_claim = true; }

void kovra_group_begin() {
    KovraState &s = kovra_state();
    s.focus_group = ++s.focus_next_group;
    if (s.focus_group <= 0) s.focus_group = s.focus_next_group = 1;
}

void kovra_group_end() { kovra_state().focus_group = 0; }

void kovra_focus_view(int top, int bottom) {
    g_view_on = true;
    g_view_top = top;
    g_view_bottom = bottom;
}

void kovra_focus_view_end() { g_view_on = false; }

int kovra_focus_view_delta() { return g_view_delta; }

void kovra_focus_modal() {
    KovraState &s = kovra_state();
    if (s.focus_modal_base < 0) s.focus_modal_base = s.focus_count;
}

KovraFocusHit kovra_focus_take(Rectangle area, int kind, const char *label, const char *value, int number) {
    KovraState &s = kovra_state();
    const int i = s.focus_count++;
    if (i < GROUPS) s.focus_groups_now[i] = s.focus_group;
    // A control without a text of its own takes the name given for it.
    char name[128];
    copy(name, sizeof name, label && label[0] ? label : s.focus_name);
    const bool named_only = !(label && label[0]) && s.focus_name[0];
    s.focus_name[0] = '\0';
    if (named_only && plat::check_collision_point_rec(kovra_mouse_position(), area)) {
        copy(s.tooltip_text, sizeof s.tooltip_text, name);
        s.tooltip_rect = area;
    }

    const unsigned id = control_id(kind, name);
    if (i < GROUPS) g_ids[i] = id;
    KovraFocusHit hit{};
    if (g_claim) {
        g_claim = false;
        g_lost = false;
        s.focus_index = i;
        g_focus_id = id;
        s.focus_activate = s.focus_step = s.focus_value_step = s.focus_home = s.focus_end = 0;
    }
    if (i != s.focus_index || !in_range(s, i)) return hit;
    if (g_focus_id != 0 && g_focus_id != id) {
        g_lost = true;
        return hit;
    }
    g_focus_id = id;
    hit.focused = 1;
    hit.activate = s.focus_activate;
    hit.step = s.focus_step;
    hit.value_step = s.focus_value_step;
    hit.home = s.focus_home;
    hit.end = s.focus_end;
    s.focus_activate = s.focus_step = s.focus_value_step = s.focus_home = s.focus_end = 0;
    s.focus_seen = 1;
    s.focus_rect = area;
    s.focus_ring_wanted = s.focus_visible;
    g_view_delta = 0;
    if (g_view_on && s.focus_visible) {
        const int margin = kovra_scale(8);
        const int y0 = (int)area.y - margin, y1 = (int)(area.y + area.height) + margin;
        if (y1 > g_view_bottom)
            g_view_delta = std::min(y1 - g_view_bottom, y0 - g_view_top); // its top stays in view
        else if (y0 < g_view_top)
            g_view_delta = y0 - g_view_top;
    }
    if (s.focus_described_index != i || s.focus_kind != kind || s.focus_number != number ||
        std::strcmp(s.focus_label, name) != 0 || std::strcmp(s.focus_value, value ? value : "") != 0) {
        s.focus_described_index = i;
        s.focus_kind = kind;
        s.focus_number = number;
        copy(s.focus_label, sizeof s.focus_label, name);
        copy(s.focus_value, sizeof s.focus_value, value);
        s.focus_serial++;
    }
    return hit;
}

// ---- frame end ------------------------------------------------------------------------

namespace {

// Two pixels (more on large windows) of the text colour, one pixel clear of
// the control: the text colour is what every theme already keeps legible
// against its page, its header, its bars and its dialogs.
void draw_ring(Rectangle r) {
    const int gap = kovra_scale(2) + 1;
    const int t = kovra_scale(2) < 2 ? 2 : kovra_scale(2);
    const int x = (int)r.x - gap - t, y = (int)r.y - gap - t;
    const int w = (int)r.width + 2 * (gap + t), h = (int)r.height + 2 * (gap + t);
    const Color c = kovra_colors().text;
    plat::draw_rectangle(x, y, w, t, c);
    plat::draw_rectangle(x, y + h - t, w, t, c);
    plat::draw_rectangle(x, y + t, t, h - 2 * t, c);
    plat::draw_rectangle(x + w - t, y + t, t, h - 2 * t, c);
}

void draw_tooltip(KovraState &s) {
    if (!s.tooltip_text[0] || std::strcmp(s.tooltip_text, s.tooltip_seen) != 0) {
        copy(s.tooltip_seen, sizeof s.tooltip_seen, s.tooltip_text);
        s.tooltip_frames = 0;
        return;
    }
    if (++s.tooltip_frames < TOOLTIP_FRAMES) return;
    const KovraColors k = kovra_colors();
    const int size = kovra_text_size(), pad = kovra_scale(6);
    const int w = kovra_measure_text(s.tooltip_text, size) + 2 * pad, h = size + 2 * pad;
    int x = (int)(s.tooltip_rect.x + s.tooltip_rect.width / 2) - w / 2;
    int y = (int)(s.tooltip_rect.y + s.tooltip_rect.height) + kovra_scale(6);
    if (y + h > kovra_screen_height()) y = (int)s.tooltip_rect.y - h - kovra_scale(6);
    if (x + w > kovra_screen_width() - 2) x = kovra_screen_width() - 2 - w;
    if (x < 2) x = 2;
    plat::draw_rectangle(x, y, w, h, k.text);
    plat::draw_rectangle(x + 1, y + 1, w - 2, h - 2, k.background);
    kovra_draw_text(s.tooltip_text, x + pad, y + pad, size, k.text);
}

} // namespace

void kovra_focus_end_frame() {
    KovraState &s = kovra_state();
    const bool had_modal = s.focus_lo > 0;
    s.focus_lo = s.focus_modal_base >= 0 ? s.focus_modal_base : 0;
    s.focus_hi = s.focus_count < GROUPS ? s.focus_count : GROUPS;
    std::memcpy(s.focus_groups, s.focus_groups_now, sizeof s.focus_groups);
    if (g_lost) {
        // The control moved: follow it to its new place (the nearest of its
        // name), or take whatever now stands in the old one.
        int best = -1;
        for (int i = 0; i < s.focus_hi; i++)
            if (g_ids[i] == g_focus_id && (best < 0 || std::abs(i - s.focus_index) < std::abs(best - s.focus_index)))
                best = i;
        if (best >= 0)
            s.focus_index = best;
        else
            g_focus_id = 0;
    }
    if (s.focus_lo > 0 && !had_modal) {
        // A dialog opened: its first button takes the focus; the screen's is kept for later.
        g_saved_index = s.focus_index;
        g_saved_id = g_focus_id;
        s.focus_index = s.focus_visible ? s.focus_lo : -1;
        g_focus_id = 0;
    } else if (s.focus_lo == 0 && had_modal) {
        s.focus_index = g_saved_index;
        g_focus_id = g_saved_id;
        g_saved_index = -1;
    }
    if (s.focus_index >= s.focus_hi) s.focus_index = s.focus_hi - 1;
    if (s.focus_index < s.focus_lo && s.focus_index >= 0) s.focus_index = s.focus_lo;
    if (s.focus_ring_wanted && s.focus_seen) draw_ring(s.focus_rect);
    draw_tooltip(s);
    kovra_dialog_frame_done();
}

// ---- queries ----------------------------------------------------------------------------

int kovra_focus_shown() { return kovra_state().focus_visible; }

int kovra_focus_owns_keys() {
    const KovraState &s = kovra_state();
    return s.focus_visible && s.focus_index >= 0 && in_range(s, s.focus_index) ? 1 : 0;
}

KovraFocusInfo kovra_focus_info() {
    const KovraState &s = kovra_state();
    if (s.focus_index < 0 || s.focus_described_index != s.focus_index)
        return KovraFocusInfo{s.focus_serial, KOVRA_KIND_NONE, "", "", 0};
    return KovraFocusInfo{s.focus_serial, s.focus_kind, s.focus_label, s.focus_value, s.focus_number};
}

Rectangle kovra_focus_ring_rect() {
    const KovraState &s = kovra_state();
    return s.focus_ring_wanted && s.focus_seen ? s.focus_rect : Rectangle{};
}

void kovra_focus_show_for_test() { kovra_state().focus_visible = 1; }
