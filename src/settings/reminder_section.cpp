// The daily reminder's part of the Sound tab: on or off, the time and the
// days. The timer itself belongs to the user's service manager (src/remind);
// this page changes the settings and hands them over once the user has
// stopped clicking, so stepping through the hours costs one reload, not ten.
#include "settings/reminder_section.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/scaled.h"
#include "kovra.h"
#include "locale/locale.h"
#include "remind/remind.h"
#include "settings/settings_file.h"

namespace {

// Frames of quiet after the last change before the timer is rewritten.
constexpr int APPLY_AFTER_FRAMES = 30;

const char *const kDayKeys[7] = {"reminder_day_mon", "reminder_day_tue", "reminder_day_wed", "reminder_day_thu",
                                 "reminder_day_fri", "reminder_day_sat", "reminder_day_sun"};

enum Status { STATUS_NONE, STATUS_SET, STATUS_FAILED, STATUS_PATH_REFUSED };

struct Section {
    bool probed;
    RemindManager manager;
    long long last_frame; // the frame that last drew the section
    long long apply_at;   // frame at which a change is handed over; 0 for none
    Status status;
};
Section g_section{};

void apply(AppState *app) {
    g_section.apply_at = 0;
    if (app->reminder_enabled) {
        const ReminderChoice choice{1, app->reminder_minute, app->reminder_days};
        // A program path no unit can name: said as such, nothing written.
        if (!remind_program_path_ok(remind_program_path().c_str()))
            g_section.status = STATUS_PATH_REFUSED;
        else
            g_section.status = remind_install(choice, g_section.manager) ? STATUS_SET : STATUS_FAILED;
    } else {
        g_section.status = remind_remove(g_section.manager) ? STATUS_NONE : STATUS_FAILED;
    }
}

void changed(AppState *app, bool at_once) {
    app->settings_dirty = 1;
    settings_save(app);
    // Time and days picked while the reminder is off wait for it to be turned on.
    if (!at_once && !app->reminder_enabled) return;
    g_section.apply_at = at_once ? plat::get_frame_count() : plat::get_frame_count() + APPLY_AFTER_FRAMES;
}

// Draws text in lines no wider than w, broken at spaces (or between
// characters for scripts without them); returns the lines used.
int draw_lines(const char *text, int x, int y, int w, Color color) {
    const int ts = kovra_text_size();
    std::string rest = text ? text : "";
    int lines = 0;
    while (!rest.empty()) {
        size_t take = rest.size();
        while (take > 1 && kovra_measure_text(rest.substr(0, take).c_str(), ts) > w) {
            size_t space = rest.rfind(' ', take - 1);
            if (space != std::string::npos && space > 0 && kovra_measure_text(rest.substr(0, space).c_str(), ts) <= w) {
                take = space;
                break;
            }
            // One character less, never cutting a UTF-8 sequence.
            take--;
            while (take > 1 && (rest[take] & 0xC0) == 0x80) take--;
        }
        kovra_draw_text(rest.substr(0, take).c_str(), x, y + lines * S(18), ts, color);
        lines++;
        while (take < rest.size() && rest[take] == ' ') take++;
        rest = rest.substr(take);
    }
    return lines;
}

} // namespace

void settings_reminder_frame(AppState *app) {
    if (g_section.apply_at && plat::get_frame_count() >= g_section.apply_at) apply(app);
}

void settings_reminder_finish(AppState *app) {
    if (g_section.apply_at) apply(app);
}

void settings_reminder_section(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    KovraColors c = kovra_colors();
    const long long frame = plat::get_frame_count();
    // Looked for again each time the tab opens: the manager may have started since.
    if (!g_section.probed || frame > g_section.last_frame + 1) {
        g_section.manager = remind_find_manager();
        g_section.probed = true;
        // A reminder that is on in the settings but has no timer here (the
        // settings came from another computer, or the files were deleted)
        // gets it back.
        if (app->reminder_enabled && g_section.manager != REMIND_NO_MANAGER && !g_section.apply_at &&
            !remind_timer_exists())
            g_section.apply_at = frame;
    }
    g_section.last_frame = frame;

    kovra_draw_text(locale_get("reminder_title"), cx, y, ts, c.text);
    y += S(28);
    const bool available = g_section.manager != REMIND_NO_MANAGER;
    if (!available) {
        // Nothing to switch on; an earlier choice stays in the settings for
        // a system that has a manager.
        int off = 0;
        kovra_checkbox(cx, y, locale_get("reminder_enable"), &off);
        draw_lines(locale_get("reminder_unavailable"), cx, y + S(34), cw, c.muted);
        return;
    }
    if (kovra_checkbox(cx, y, locale_get("reminder_enable"), &app->reminder_enabled)) changed(app, true);
    y += S(36);

    // The time: hours and minutes, each with a step down and up.
    const int bw = S(30), bh = S(30);
    kovra_draw_text(locale_get("reminder_time_label"), cx, y + S(7), ts, c.text);
    int x = cx + std::max(kovra_measure_text(locale_get("reminder_time_label"), ts) + S(12), S(64));
    const int style = app->reminder_enabled ? KOVRA_BUTTON_NORMAL : KOVRA_BUTTON_QUIET;
    int minute = app->reminder_minute;
    char hh[12], mm[12];
    std::snprintf(hh, sizeof hh, "%02d", minute / 60);
    std::snprintf(mm, sizeof mm, "%02d", minute % 60);
    const int digits = kovra_measure_text("00", ts) + S(8);
    if (kovra_button(x, y, bw, bh, "-", style)) minute = remind_step_time(minute, -1, 0);
    kovra_draw_text(hh, x + bw + S(4), y + S(7), ts, c.text);
    if (kovra_button(x + bw + digits, y, bw, bh, "+", style)) minute = remind_step_time(minute, 1, 0);
    x += 2 * bw + digits + S(6);
    kovra_draw_text(":", x, y + S(7), ts, c.text);
    x += kovra_measure_text(":", ts) + S(6);
    if (kovra_button(x, y, bw, bh, "-", style)) minute = remind_step_time(minute, 0, -1);
    kovra_draw_text(mm, x + bw + S(4), y + S(7), ts, c.text);
    if (kovra_button(x + bw + digits, y, bw, bh, "+", style)) minute = remind_step_time(minute, 0, 1);
    if (minute != app->reminder_minute) {
        app->reminder_minute = minute;
        changed(app, false);
    }
    y += bh + S(12);

    // The days, Monday first; the last chosen day cannot be taken away.
    const int gap = S(4);
    const int dw = (cw - 6 * gap) / 7;
    for (int d = 0; d < 7; d++) {
        const bool on = (app->reminder_days >> d) & 1;
        const int day_style = !app->reminder_enabled ? KOVRA_BUTTON_QUIET
                              : on                   ? KOVRA_BUTTON_NORMAL
                                                     : KOVRA_BUTTON_MUTED;
        const int day_x = cx + d * (dw + gap);
        if (kovra_button(day_x, y, dw, bh, locale_get(kDayKeys[d]), day_style)) {
            const int days = app->reminder_days ^ (1 << d);
            if (days != 0) {
                app->reminder_days = days;
                changed(app, false);
            }
        }
        if (on && app->reminder_enabled) kovra_draw_selected_mark(day_x, y, dw, bh);
    }
    y += bh + S(14);

    if (g_section.status == STATUS_FAILED || g_section.status == STATUS_PATH_REFUSED) {
        draw_lines(locale_get(g_section.status == STATUS_FAILED ? "reminder_failed" : "reminder_path_refused"), cx, y,
                   cw, kovra_error_color(c.background));
    } else if (app->reminder_enabled) {
        char line[256], time[8];
        remind_time_text(app->reminder_minute, time, sizeof time);
        locale_format(line, sizeof line, "reminder_on_status", time);
        draw_lines(line, cx, y, cw, c.muted);
    }
}
