// The Progress view's frame: span switch, chart, legend and figures. The
// statistics are derived from the history's kept list only when its
// generation or today's date moves, so a frame costs the drawing alone; the
// three spans are computed together, which makes switching span free.
// Sections: cache, layout helpers, chart, figures, the frame.
#include "history/progress_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/scaled.h"
#include "history/history.h"
#include "history/history_screen_internal.h"
#include "kovra.h"
#include "locale/locale.h"
#include "speech/speech.h"

namespace {

// What the view keeps between frames: the derived statistics with what they
// were derived from, and the last chart's geometry for hover and tests.
struct ProgressRecord {
    bool valid = false;
    unsigned generation = 0;
    int today = 0;
    std::vector<ProgressSession> sessions;
    ProgressStats stats;     // what the chart and figures show now
    ProgressStats breathing; // the breathing sessions
    ProgressStats tables;    // the max tests' holds, the CO2 tables' first contractions
    int source = -1;         // ProgressSource stats was taken for
    // Last drawn chart.
    bool chart_drawn = false;
    int span = 0;
    int plot_x = 0, plot_y = 0, plot_w = 0, plot_h = 0;
    int scale_bottom = 0, scale_top = 1;
    int hovered = -1;
};

ProgressRecord g_progress;

int today_number() {
    int y = 0, m = 0, d = 0;
    if (!history_today(&y, &m, &d) || !progress_valid_date(y, m, d)) return progress_date_number(1970, 1, 1);
    return progress_date_number(y, m, d);
}

// The figures and chart are the breathing sessions' unless the tables alone
// are asked for: a table never counts in the breathing best or streaks.
void pick_source(int source) {
    g_progress.source = source;
    g_progress.stats = source == PROGRESS_SOURCE_TABLES ? g_progress.tables : g_progress.breathing;
}

void refresh_stats(int source = PROGRESS_SOURCE_BREATHING) {
    const unsigned gen = history_generation();
    const int today = today_number();
    if (g_progress.valid && g_progress.generation == gen && g_progress.today == today) {
        if (source != g_progress.source) pick_source(source);
        return;
    }
    progress_sessions_from(history_entries(), &g_progress.sessions);
    progress_compute(g_progress.sessions, today, &g_progress.breathing);
    progress_sessions_from(history_entries(), &g_progress.sessions, true);
    progress_compute(g_progress.sessions, today, &g_progress.tables);
    // The spans point into the kept list, which may change before the next
    // recompute: they are not kept.
    g_progress.sessions.clear();
    g_progress.valid = true;
    g_progress.generation = gen;
    g_progress.today = today;
    pick_source(source);
}

// The tables' line drawn beside the breathing lines: the toolkit's text
// colour halfway to the circle's, apart from both series.
Color tables_series_color() {
    KovraColors c = kovra_colors();
    const Color around[] = {c.background, kovra_darken(c.background, 18)};
    return kovra_reach_contrast(kovra_mix(c.text, kovra_error_color(c.background), 0.6f), around, 2,
                                KOVRA_GRAPHIC_CONTRAST * 1.1);
}

// ---- Layout helpers ----

Color mix(Color a, Color b, float t) {
    auto ch = [t](unsigned char x, unsigned char y) {
        return (unsigned char)((float)x + ((float)y - (float)x) * t + 0.5f);
    };
    return Color{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255};
}

// Axis, legend and figure labels: the toolkit's secondary text, which keeps
// 4.5 : 1 on the page in every theme.
Color muted_text() { return kovra_colors().muted; }

} // namespace

// The series' colours, moved where a theme's own colour is too pale for a
// line on the page: a line has to stand out at 3 : 1 like any other graphic.
Color progress_series_color(bool best) {
    KovraColors c = kovra_colors();
    const Color around[] = {c.background, kovra_darken(c.background, 18)};
    const Color base = best ? c.circle : mix(c.text, c.background, 0.45f);
    return kovra_reach_contrast(base, around, 2, KOVRA_GRAPHIC_CONTRAST * 1.1);
}

// The first contractions' line: the hue opposite the best line's, so the two
// never blur together in any theme, brought to the same contrast.
Color progress_contraction_color() {
    KovraColors c = kovra_colors();
    const Color around[] = {c.background, kovra_darken(c.background, 18)};
    const Color best = c.circle;
    const Color base{(unsigned char)(255 - best.r), (unsigned char)(255 - best.g), (unsigned char)(255 - best.b), 255};
    return kovra_reach_contrast(base, around, 2, KOVRA_GRAPHIC_CONTRAST * 1.1);
}

namespace {

// A line of the chart: two pixels at the design size, growing with the window.
float line_thickness() { return (float)std::max(2, S(2)); }

// A readable step for the hold axis: three to five lines up to the top.
int axis_step(int top_value) {
    static const int steps[] = {5, 10, 15, 20, 30, 60, 120, 180, 300, 600, 900, 1200, 1800, 3600};
    for (int s : steps)
        if (top_value <= s * 4) return s;
    return 3600;
}

// Day and week labels carry the year when the span reaches into another
// year, or "12/30" and "1/6" would not say which December.
void format_point_date(const ProgressPoint &p, int span, bool with_year, char *buf, size_t size) {
    if (span == PROGRESS_SPAN_ALL) {
        progress_format_date(locale_get("progress_date_month"), p.first_date, buf, size);
        return;
    }
    progress_format_date(locale_get(with_year ? "progress_date_full" : "progress_date_day"), p.first_date, buf, size);
}

void format_tooltip_date(const ProgressPoint &p, int span, char *buf, size_t size) {
    char date[48];
    if (span == PROGRESS_SPAN_ALL) {
        progress_format_date(locale_get("progress_date_month"), p.first_date, buf, size);
    } else if (span == PROGRESS_SPAN_12_MONTHS) {
        progress_format_date(locale_get("progress_date_full"), p.first_date, date, sizeof date);
        locale_format(buf, size, "progress_week_of", date);
    } else {
        progress_format_date(locale_get("progress_date_full"), p.first_date, buf, size);
    }
}

// ---- Span switch ----

const char *const kSpanKeys[PROGRESS_SPAN_COUNT] = {"progress_span_days", "progress_span_months", "progress_span_all"};

// Left and Right step along the spans as along the buttons (no wrap, like a
// row of buttons); 1, 2 and 3, on the top row or the keypad, pick one. Not
// while the keyboard ring is on a control: its keys are the control's (on
// the span buttons the arrows pick as they walk, in span_switch).
void span_keys(AppState *app) {
    if (kovra_focus_owns_keys()) return;
    int &span = app->history.progress_span;
    const int was = span;
    if (plat::is_key_pressed(plat::KEY_LEFT)) span = std::max(span - 1, 0);
    if (plat::is_key_pressed(plat::KEY_RIGHT)) span = std::min(span + 1, PROGRESS_SPAN_COUNT - 1);
    for (int i = 0; i < PROGRESS_SPAN_COUNT; i++)
        if (plat::is_key_pressed(plat::KEY_ONE + i) || plat::is_key_pressed(plat::KEY_KP_1 + i)) span = i;
    // Nothing on screen is focused to say it: the new span is read aloud.
    if (span != was) speech_announce(locale_get(kSpanKeys[span]));
}

bool arrow_pressed() {
    for (int k : {plat::KEY_LEFT, plat::KEY_RIGHT, plat::KEY_UP, plat::KEY_DOWN})
        if (plat::is_key_pressed(k) || plat::is_key_pressed_repeat(k)) return true;
    return false;
}

void span_switch(AppState *app, int x, int y, int w, int h) {
    const char *const *keys = kSpanKeys;
    const int gap = S(4);
    const int seg_w = (w - 2 * gap) / PROGRESS_SPAN_COUNT;
    // A changed span is logged, whichever way it was chosen.
    static int shown = -1;
    if (shown != app->history.progress_span) {
        if (shown >= 0) plat::trace_log(plat::LOG_INFO, "VELU: progress span %d", app->history.progress_span);
        shown = app->history.progress_span;
    }
    // One group: the arrows walk the spans as they pick them.
    kovra_group_begin();
    for (int i = 0; i < PROGRESS_SPAN_COUNT; i++) {
        const int sx = x + i * (seg_w + gap);
        const int sw = i == PROGRESS_SPAN_COUNT - 1 ? x + w - sx : seg_w;
        const bool on = app->history.progress_span == i;
        if (kovra_button(sx, y, sw, h, locale_get(keys[i]), on ? KOVRA_BUTTON_NORMAL : KOVRA_BUTTON_QUIET))
            app->history.progress_span = i;
        if (on) kovra_draw_selected_mark(sx, y, sw, h);
        // The ring walked here by an arrow: the span follows it, so the ring
        // and the chosen span never part.
        const KovraFocusInfo f = kovra_focus_info();
        if (!on && kovra_focus_owns_keys() && f.kind == KOVRA_KIND_BUTTON && f.label &&
            std::strcmp(f.label, locale_get(keys[i])) == 0 && arrow_pressed())
            app->history.progress_span = i;
    }
    kovra_group_end();
}

// Which practice the chart shows: the same kind of row as the spans.
void source_switch(AppState *app, int x, int y, int w, int h) {
    static const char *const keys[PROGRESS_SOURCE_COUNT] = {"progress_source_breathing", "progress_source_tables",
                                                            "progress_source_both"};
    const int gap = S(4);
    const int seg_w = (w - 2 * gap) / PROGRESS_SOURCE_COUNT;
    int &source = app->history.progress_source;
    source = std::clamp(source, 0, PROGRESS_SOURCE_COUNT - 1);
    kovra_group_begin();
    for (int i = 0; i < PROGRESS_SOURCE_COUNT; i++) {
        const int sx = x + i * (seg_w + gap);
        const int sw = i == PROGRESS_SOURCE_COUNT - 1 ? x + w - sx : seg_w;
        const bool on = source == i;
        if (kovra_button(sx, y, sw, h, locale_get(keys[i]), on ? KOVRA_BUTTON_NORMAL : KOVRA_BUTTON_QUIET)) {
            source = i;
            plat::trace_log(plat::LOG_INFO, "VELU: progress source %d", i);
        }
        if (on) kovra_draw_selected_mark(sx, y, sw, h);
    }
    kovra_group_end();
}

// ---- Chart ----

struct Plot {
    int x, y, w, h;
    int bottom_value, top_value;
    size_t n;
};

int point_x(const Plot &p, size_t i) {
    if (p.n <= 1) return p.x + p.w / 2;
    return p.x + (int)((long long)p.w * (long long)i / (long long)(p.n - 1));
}

float value_y(const Plot &p, int v) {
    const int range = std::max(1, p.top_value - p.bottom_value);
    return (float)(p.y + p.h) -
           (float)p.h * (float)(std::clamp(v, p.bottom_value, p.top_value) - p.bottom_value) / (float)range;
}

// One series: lines join neighbours that both have data, so a day without
// practice leaves a gap; a point with no neighbour gets a dot to stay visible.
// Each stretch of neighbours is drawn as one smooth line, so its joints are
// as strong as its segments.
void draw_series(const Plot &p, const std::vector<ProgressPoint> &pts, bool best, Color color, float thick, bool dots) {
    auto val = [&](const ProgressPoint &q) { return best ? q.best : q.average; };
    std::vector<Vector2> run;
    for (size_t i = 0; i <= pts.size(); i++) {
        if (i < pts.size() && pts[i].has_data) {
            const Vector2 a{(float)point_x(p, i) + 0.5f, value_y(p, val(pts[i]))};
            run.push_back(a);
            const bool left = i > 0 && pts[i - 1].has_data;
            const bool right = i + 1 < pts.size() && pts[i + 1].has_data;
            if (dots || (!left && !right)) plat::draw_circle_v(a, thick * 1.6f, color);
            continue;
        }
        if (run.size() > 1) plat::draw_line_strip_smooth(run.data(), (int)run.size(), thick, color);
        run.clear();
    }
    kovra_probe_mark(p.x, p.y, p.w + 1, p.h + 1, color);
}

// The first contractions: dashed, so the line reads apart from the holds'
// lines without its colour too. Points without a mark leave a gap.
void draw_dashes(Vector2 a, Vector2 b, float thick, Color color) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float dash = (float)S(6), gap = (float)S(4);
    if (len <= 0.0f) return;
    for (float t = 0.0f; t < len; t += dash + gap) {
        const float e = std::min(len, t + dash);
        const Vector2 ends[2] = {Vector2{a.x + dx * t / len, a.y + dy * t / len},
                                 Vector2{a.x + dx * e / len, a.y + dy * e / len}};
        plat::draw_line_strip_smooth(ends, 2, thick, color);
    }
}

void draw_contraction_series(const Plot &p, const std::vector<ProgressPoint> &pts, Color color, float thick) {
    bool any = false;
    for (size_t i = 0; i < pts.size(); i++) {
        if (pts[i].contraction < 0) continue;
        any = true;
        const Vector2 a{(float)point_x(p, i) + 0.5f, value_y(p, pts[i].contraction)};
        plat::draw_circle_v(a, thick * 1.4f, color);
        if (i + 1 < pts.size() && pts[i + 1].contraction >= 0)
            draw_dashes(a, Vector2{(float)point_x(p, i + 1) + 0.5f, value_y(p, pts[i + 1].contraction)}, thick, color);
    }
    if (any) kovra_probe_mark(p.x, p.y, p.w + 1, p.h + 1, color);
}

void draw_tooltip(const Plot &p, const ProgressPoint &pt, int span, int px, int col_x, int col_w) {
    const int point_y = (int)value_y(p, pt.best);
    KovraColors c = kovra_colors();
    const int size = kovra_whole_text_size(S(14));
    char date[64], best[64], avg[64], v[16];
    format_tooltip_date(pt, span, date, sizeof date);
    progress_format_hold(pt.best, v, sizeof v);
    snprintf(best, sizeof best, "%s  %s", locale_get("progress_best"), v);
    progress_format_hold(pt.average, v, sizeof v);
    snprintf(avg, sizeof avg, "%s  %s", locale_get("progress_average"), v);
    char first[96] = "";
    if (pt.contraction >= 0) {
        progress_format_hold(pt.contraction, v, sizeof v);
        snprintf(first, sizeof first, "%s  %s", locale_get("progress_contraction"), v);
    }
    // The program of the best hold's session, where one was recorded.
    char program[128] = "";
    if (pt.has_program)
        locale_format(program, sizeof program, "history_program",
                      pt.program.empty() ? locale_get("history_program_own") : pt.program.c_str());
    const int lines = 3 + (first[0] ? 1 : 0) + (program[0] ? 1 : 0);
    const int pad = S(8), line = size + S(4);
    const int w =
        std::max({kovra_measure_text(date, size), kovra_measure_text(best, size), kovra_measure_text(avg, size),
                  kovra_measure_text(first, size), kovra_measure_text(program, size)}) +
        2 * pad;
    const int h = lines * line - S(4) + 2 * pad;
    // Beside the point, on whichever side has room, inside the column.
    int x = px + S(12);
    if (x + w > col_x + col_w) x = px - S(12) - w;
    x = std::clamp(x, col_x, std::max(col_x, col_x + col_w - w));
    // Away from the point: at the bottom of the chart when the point is high.
    const int y = point_y < p.y + p.h / 2 ? p.y + p.h - h - S(4) : p.y + S(4);
    plat::draw_rectangle(x, y, w, h, kovra_darken(c.background, 12));
    plat::draw_rectangle_lines(x, y, w, h, kovra_darken(c.background, 45));
    kovra_draw_text(date, x + pad, y + pad, size, c.text);
    kovra_draw_text(best, x + pad, y + pad + line, size, c.text);
    kovra_draw_text(avg, x + pad, y + pad + 2 * line, size, c.text);
    if (first[0]) kovra_draw_text(first, x + pad, y + pad + 3 * line, size, c.text);
    if (program[0]) kovra_draw_text(program, x + pad, y + pad + (first[0] ? 4 : 3) * line, size, c.text);
}

void draw_chart(const AppState *app, int x, int y, int w, int h, int col_x, int col_w) {
    const ProgressStats &st = g_progress.stats;
    const int span = std::clamp(app->history.progress_span, 0, PROGRESS_SPAN_COUNT - 1);
    const std::vector<ProgressPoint> &pts = st.points[span];
    // Both: the tables' best line over the breathing chart, on its dates.
    const std::vector<ProgressPoint> *extra =
        app->history.progress_source == PROGRESS_SOURCE_BOTH ? &g_progress.tables.points[span] : nullptr;
    KovraColors c = kovra_colors();
    const Color grid = kovra_darken(c.background, 18);
    const Color label = muted_text();
    const Color best_color = progress_series_color(true);
    const Color avg_color = progress_series_color(false);
    const int size = kovra_whole_text_size(S(14));
    const bool with_year = progress_points_cross_year(pts);

    // The hold axis spans the shown values in whole steps rather than from
    // zero: a year of progress from 2:10 to 3:00 should fill the chart.
    int vmax = -1, vmin = -1;
    for (const ProgressPoint &q : pts) {
        // A table's first contractions may stand where no test was taken.
        if (!q.has_data && q.contraction >= 0) {
            vmax = std::max(vmax, q.contraction);
            vmin = vmin < 0 ? q.contraction : std::min(vmin, q.contraction);
        }
        if (!q.has_data) continue;
        vmax = std::max(vmax, q.best);
        vmin = vmin < 0 ? q.average : std::min(vmin, q.average);
        if (q.contraction >= 0) vmin = std::min(vmin, q.contraction);
    }
    if (extra)
        for (const ProgressPoint &q : *extra) {
            if (!q.has_data) continue;
            vmax = std::max(vmax, q.best);
            vmin = vmin < 0 ? q.best : std::min(vmin, q.best);
        }
    vmax = std::max(vmax, 0);
    vmin = std::max(vmin, 0);
    const int step = axis_step(std::max(vmax - vmin, 20));
    const int bottom_value = vmin / step * step;
    const int top_value = std::max(bottom_value + step, (vmax + step - 1) / step * step);

    char buf[64];
    progress_format_hold(top_value, buf, sizeof buf);
    const int axis_w = kovra_measure_text(buf, size) + S(8);
    // The caption names what the axis counts and in which unit, above it.
    const char *caption = locale_get("progress_axis_hold");
    const int caption_h = size + S(6);
    Plot p{x + axis_w,        y + caption_h + size / 2,
           w - axis_w - S(8), h - caption_h - size / 2 - size - S(8),
           bottom_value,      top_value,
           pts.size()};
    if (p.w < S(40) || p.h < S(40)) {
        g_progress.chart_drawn = false;
        return;
    }

    kovra_draw_text(caption, x, y, size, label);

    // Hold lines with m:ss labels.
    for (int v = bottom_value; v <= top_value; v += step) {
        const int gy = (int)(value_y(p, v) + 0.5f);
        plat::draw_line(p.x, gy, p.x + p.w, gy, grid);
        progress_format_hold(v, buf, sizeof buf);
        kovra_draw_text(buf, p.x - S(6) - kovra_measure_text(buf, size), gy - size / 2, size, label);
    }

    // Date labels: as many as fit, always the newest, stepping back from it.
    if (!pts.empty()) {
        format_point_date(pts.back(), span, with_year, buf, sizeof buf);
        const int label_w = kovra_measure_text(buf, size) + S(14);
        const int slot = p.n > 1 ? std::max(1, p.w / (int)(p.n - 1)) : p.w;
        const size_t every = (size_t)std::max(1, (label_w + slot - 1) / slot);
        const int ly = p.y + p.h + S(6);
        // The newest label, pushed in from the right edge, may reach over
        // its neighbour's place: a label that would touch the one drawn to
        // its right is left out.
        int right_free = x + w + S(14);
        for (size_t k = 0; k < pts.size(); k += every) {
            const size_t i = pts.size() - 1 - k;
            format_point_date(pts[i], span, with_year, buf, sizeof buf);
            const int tw = kovra_measure_text(buf, size);
            // Kept right of the hold labels, which reach below the plot's foot.
            const int lx = std::clamp(point_x(p, i) - tw / 2, p.x, std::max(p.x, x + w - tw));
            if (lx + tw + S(8) > right_free) continue;
            plat::draw_line(point_x(p, i), p.y + p.h, point_x(p, i), p.y + p.h + S(3), grid);
            kovra_draw_text(buf, lx, ly, size, label);
            right_free = lx;
        }
    }

    // Dots on every point only where points stand far enough apart.
    const bool dots = p.n <= 1 || p.w / (int)(p.n - 1) >= S(10);
    const float thick = line_thickness();
    draw_series(p, pts, false, avg_color, thick, dots);
    draw_contraction_series(p, pts, progress_contraction_color(), thick);
    draw_series(p, pts, true, best_color, thick * 1.5f, dots);
    if (extra && extra->size() == pts.size()) draw_series(p, *extra, true, tables_series_color(), thick * 1.5f, dots);

    // The personal best, where it lies in this span, gets a ring.
    for (size_t i = 0; i < pts.size(); i++) {
        const ProgressPoint &q = pts[i];
        if (!q.has_data || st.figures.best < 0 || q.best != st.figures.best) continue;
        if (st.figures.best_date < q.first_date || st.figures.best_date > q.last_date) continue;
        const Vector2 at{(float)point_x(p, i), value_y(p, q.best)};
        plat::draw_ring(at, (float)S(6), (float)S(6) + thick * 0.75f, 0.0f, 360.0f, 36, c.text);
    }

    g_progress.chart_drawn = true;
    g_progress.span = span;
    g_progress.plot_x = p.x;
    g_progress.plot_y = p.y;
    g_progress.plot_w = p.w;
    g_progress.plot_h = p.h;
    g_progress.scale_bottom = bottom_value;
    g_progress.scale_top = top_value;

    // Hover: the nearest point with data under the pointer's column, only
    // while the pointer is on the plot itself (not its labels or the legend).
    const Vector2 m = kovra_mouse_position();
    if (pts.empty() || m.y < (float)p.y || m.y > (float)(p.y + p.h)) return;
    if (m.x < (float)p.x || m.x > (float)(p.x + p.w)) return;
    size_t hit = 0;
    if (p.n > 1) {
        const float t = (m.x - (float)p.x) / (float)p.w * (float)(p.n - 1);
        hit = (size_t)std::clamp((int)(t + 0.5f), 0, (int)p.n - 1);
    }
    if (!pts[hit].has_data) return;
    const int hx = point_x(p, hit);
    plat::draw_line(hx, p.y, hx, p.y + p.h, kovra_darken(c.background, 40));
    plat::draw_circle_v(Vector2{(float)hx, value_y(p, pts[hit].best)}, thick * 2.2f, best_color);
    plat::draw_circle_v(Vector2{(float)hx, value_y(p, pts[hit].average)}, thick * 1.8f, avg_color);
    draw_tooltip(p, pts[hit], span, hx, col_x, col_w);
    g_progress.hovered = (int)hit;
}

// The key under the chart: the two holds' lines (and the tables' line where
// the chart shows both kinds), the first contractions' dashed line and the
// personal-best ring, in as many rows as the column needs (a narrow column
// takes two or three). Returns the height it takes; with draw false it only
// measures.
int legend(int x, int y, int w, bool with_tables, bool draw = true) {
    KovraColors c = kovra_colors();
    const int size = kovra_whole_text_size(S(14));
    const float thick = line_thickness();
    const Color text = muted_text();
    enum Item { BEST, AVERAGE, TABLES, CONTRACTION, RECORD };
    const Item items[5] = {BEST, AVERAGE, TABLES, CONTRACTION, RECORD};
    const char *labels[5] = {locale_get("progress_best"), locale_get("progress_average"),
                             locale_get("progress_max_tests"), locale_get("progress_contraction"),
                             locale_get("progress_personal_best")};
    const int mark = S(14), after_mark = S(6), between = S(14), row_h = size + S(6);
    int lx = x, ly = y, rows = 1;
    for (Item k : items) {
        if (k == TABLES && !with_tables) continue;
        const int item_w = mark + after_mark + kovra_measure_text(labels[k], size);
        if (lx > x && lx + item_w > x + w) {
            lx = x;
            ly += row_h;
            rows++;
        }
        if (draw) {
            const float cy = (float)ly + (float)size / 2.0f;
            if (k == RECORD) {
                plat::draw_ring(Vector2{(float)lx + (float)mark / 2.0f, cy}, (float)S(5), (float)S(5) + thick * 0.75f,
                                0.0f, 360.0f, 36, c.text);
            } else {
                const Color color = k == BEST      ? progress_series_color(true)
                                    : k == AVERAGE ? progress_series_color(false)
                                    : k == TABLES  ? tables_series_color()
                                                   : progress_contraction_color();
                const Vector2 a{(float)lx, cy}, b{(float)(lx + mark), cy};
                if (k == CONTRACTION) {
                    draw_dashes(a, b, thick, color);
                } else {
                    const Vector2 ends[2] = {a, b};
                    plat::draw_line_strip_smooth(ends, 2, k == AVERAGE ? thick : thick * 1.5f, color);
                }
                kovra_probe_mark(lx - 2, (int)cy - S(6), mark + 4, S(12), color);
            }
            kovra_draw_text(labels[k], lx + mark + after_mark, ly, size, text);
        }
        lx += item_w + between;
    }
    return rows * row_h - S(6);
}

// ---- Figures ----

void format_days(int n, char *buf, size_t size) { locale_format_count(buf, size, "progress_days", n); }

void figure(int x, int y, int w, const char *label, const char *value, const char *detail) {
    KovraColors c = kovra_colors();
    const int small = kovra_whole_text_size(S(14)), big = kovra_whole_text_size(S(16));
    kovra_draw_text_in(label, x, y, w, small, small, muted_text(), 0);
    const int vy = y + small + S(4);
    kovra_draw_text(value, x, vy, big, c.text);
    if (detail && detail[0]) {
        const int dx = x + kovra_measure_text(value, big) + S(8);
        if (dx + kovra_measure_text(detail, small) <= x + w)
            kovra_draw_text(detail, dx, vy + (big - small), small, muted_text());
    }
}

int figures_height(int columns) {
    const int rows = (6 + columns - 1) / columns;
    return rows * (kovra_whole_text_size(S(14)) + S(4) + kovra_whole_text_size(S(16))) + (rows - 1) * S(12);
}

void draw_figures(int x, int y, int w, int columns) {
    const ProgressFigures &f = g_progress.stats.figures;
    char value[6][48], detail[48] = "";
    progress_format_hold(f.best, value[0], sizeof value[0]);
    if (f.best >= 0) progress_format_date(locale_get("progress_date_full"), f.best_date, detail, sizeof detail);
    progress_format_hold(f.month_best, value[1], sizeof value[1]);
    format_days(f.current_streak, value[2], sizeof value[2]);
    format_days(f.longest_streak, value[3], sizeof value[3]);
    snprintf(value[4], sizeof value[4], "%d", f.total_sessions);
    snprintf(value[5], sizeof value[5], "%d", f.total_days);
    static const char *const labels[6] = {"progress_personal_best",  "progress_month_best", "progress_current_streak",
                                          "progress_longest_streak", "progress_sessions",   "progress_practice_days"};
    const int gap = S(12);
    const int cell_w = (w - (columns - 1) * gap) / columns;
    const int row_h = kovra_whole_text_size(S(14)) + S(4) + kovra_whole_text_size(S(16)) + S(12);
    for (int i = 0; i < 6; i++) {
        const int cx = x + (i % columns) * (cell_w + gap);
        const int cy = y + (i / columns) * row_h;
        figure(cx, cy, cell_w, locale_get(labels[i]), value[i], i == 0 ? detail : nullptr);
    }
}

// The figures read aloud as they are shown and whenever they change (another
// span, another practice, a session saved).
void announce_figures(int tick) {
    const ProgressFigures &f = g_progress.stats.figures;
    char value[6][48], detail[48] = "";
    progress_format_hold(f.best, value[0], sizeof value[0]);
    if (f.best >= 0) progress_format_date(locale_get("progress_date_full"), f.best_date, detail, sizeof detail);
    progress_format_hold(f.month_best, value[1], sizeof value[1]);
    format_days(f.current_streak, value[2], sizeof value[2]);
    format_days(f.longest_streak, value[3], sizeof value[3]);
    snprintf(value[4], sizeof value[4], "%d", f.total_sessions);
    snprintf(value[5], sizeof value[5], "%d", f.total_days);
    static const char *const labels[6] = {"progress_personal_best",  "progress_month_best", "progress_current_streak",
                                          "progress_longest_streak", "progress_sessions",   "progress_practice_days"};
    std::string said;
    for (int i = 0; i < 6; i++) {
        if (!said.empty()) said += ". ";
        said += std::string(locale_get(labels[i])) + ": " + value[i];
        if (i == 0 && detail[0]) said += std::string(", ") + detail;
    }
    static SpeechSeen seen;
    speech_announce_shown(&seen, said, tick);
}

} // namespace

const ProgressStats &progress_view_stats() {
    history_refresh();
    refresh_stats();
    return g_progress.stats;
}

int progress_view_hovered_point() { return g_progress.hovered; }

bool progress_view_plot(int *x, int *y, int *w, int *h) {
    if (!g_progress.chart_drawn) return false;
    if (x) *x = g_progress.plot_x;
    if (y) *y = g_progress.plot_y;
    if (w) *w = g_progress.plot_w;
    if (h) *h = g_progress.plot_h;
    return true;
}

bool progress_view_point_at(int index, int *x, int *best_y, int *average_y) {
    if (!g_progress.chart_drawn || index < 0) return false;
    const std::vector<ProgressPoint> &pts = g_progress.stats.points[g_progress.span];
    if ((size_t)index >= pts.size() || !pts[(size_t)index].has_data) return false;
    Plot p{g_progress.plot_x,       g_progress.plot_y,    g_progress.plot_w, g_progress.plot_h,
           g_progress.scale_bottom, g_progress.scale_top, pts.size()};
    if (x) *x = point_x(p, (size_t)index);
    if (best_y) *best_y = (int)(value_y(p, pts[(size_t)index].best) + 0.5f);
    if (average_y) *average_y = (int)(value_y(p, pts[(size_t)index].average) + 0.5f);
    return true;
}

bool progress_view_contraction_at(int index, int *x, int *y) {
    if (!g_progress.chart_drawn || index < 0) return false;
    const std::vector<ProgressPoint> &pts = g_progress.stats.points[g_progress.span];
    if ((size_t)index >= pts.size() || pts[(size_t)index].contraction < 0) return false;
    Plot p{g_progress.plot_x,       g_progress.plot_y,    g_progress.plot_w, g_progress.plot_h,
           g_progress.scale_bottom, g_progress.scale_top, pts.size()};
    if (x) *x = point_x(p, (size_t)index);
    if (y) *y = (int)(value_y(p, pts[(size_t)index].contraction) + 0.5f);
    return true;
}

void progress_view(AppState *app, int top) {
    if (!app) return;
    refresh_stats(std::clamp(app->history.progress_source, 0, PROGRESS_SOURCE_COUNT - 1));
    g_progress.chart_drawn = false;
    g_progress.hovered = -1;
    const int W = g_frame_w, H = g_frame_h;
    int col_x = 0, col_w = 0;
    kovra_content_column(std::max((int)((float)W * 0.96f), S(296)), kovra_side_margin(), &col_x, &col_w);
    int y = top + S(12);

    const int seg_h = S(32);
    // The choice between breathing and tables only once there are tables.
    if (!g_progress.tables.days.empty()) {
        source_switch(app, col_x, y, col_w, seg_h);
        y += seg_h + S(8);
    }
    if (g_progress.stats.days.empty()) {
        history_empty_note("progress_empty", col_x, col_w, &y);
        return;
    }

    span_keys(app);
    span_switch(app, col_x, y, col_w, seg_h);
    y += seg_h + S(12);

    // Figures sit under the chart: three columns where the window is wide.
    const int columns = col_w >= S(560) ? 3 : 2;
    const int fig_h = figures_height(columns);
    const bool with_tables = app->history.progress_source == PROGRESS_SOURCE_BOTH;
    const int legend_h = legend(col_x + S(4), 0, col_w - S(8), with_tables, false);
    const int bottom = H - S(12);
    const int chart_h = std::max(0, bottom - y - legend_h - S(12) - fig_h - S(16));
    draw_chart(app, col_x, y, col_w, chart_h, col_x, col_w);
    y += chart_h + S(6);
    legend(col_x + S(4), y, col_w - S(8), with_tables);
    y += legend_h + S(16);
    draw_figures(col_x + S(4), y, col_w - S(8), columns);
    announce_figures(app->session.tick);
}
