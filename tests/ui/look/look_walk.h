// A walk through every screen of the program in one look (theme, variant,
// language, window size): home, each session phase and the leave dialog, the
// results, the history tree and its delete dialog, the Progress view in each
// span and with its tooltip, the settings list and every
// tab with the delete-all dialog, the language picker and the six tutorial
// pages. At each stop the caller's visit runs the last frame itself, so it can
// watch what that frame draws.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "history/progress_view.h"
#include "kovra.h"
#include "session/engine.h"
#include "ui/history/history_driver.h"

namespace look {

struct Look {
    const char *theme_name;
    int theme, dark;
    const char *language;
    int w, h;
    std::string name() const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s_%s_%dx%d", theme_name, language, w, h);
        return buf;
    }
};

// The look's colours in every theme and variant, in English at the design size.
// Under the sanitizers, which look for memory faults rather than colours, the
// themes differ only in the values drawn, not in the code that draws them: one
// theme's light and dark variants walk every screen, and the plain build
// measures all twelve.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kWalkedThemes = 1;
#else
constexpr int kWalkedThemes = 6;
#endif
inline std::vector<Look> every_theme() {
    static const char *const names[6][2] = {{"sky_light", "sky_dark"},           {"ocean_light", "ocean_dark"},
                                            {"forest_light", "forest_dark"},     {"sunset_light", "sunset_dark"},
                                            {"lavender_light", "lavender_dark"}, {"cherry_light", "cherry_dark"}};
    std::vector<Look> out;
    for (int t = 0; t < kWalkedThemes; t++)
        for (int d = 0; d < 2; d++) out.push_back(Look{names[t][d], t, d, "en", 320, 560});
    return out;
}

// Runs `frames - 1` frames to settle, then lets visit run and judge the last one.
using Visit = std::function<void(const char *stop)>;

// A walk that looks only at where things are drawn, not at how they have
// faded in, may settle each stop in fewer frames.
inline int g_settle_cap = 1 << 20;

inline void settle(int frames) {
    frames = frames < g_settle_cap ? frames : g_settle_cap;
    if (frames > 1) ui::run_frames(frames - 1);
}

inline void walk(const Look &l, const Visit &visit) {
    AppState *app = ui::app();
    ui::resize(320, 560); // the history tab is found at the design size
    ui::start_app();
    hd::Tree tree = hd::write_tree();
    sd::Config cfg;
    cfg.theme = l.theme;
    cfg.dark = l.dark;
    cfg.language = l.language;
    cfg.advanced = 1;
    hd::open_history(cfg);
    ui::resize(l.w, l.h);
    ui::mouse_move(-100, -100);

    // History: the tree open down to today's evening session and its rounds.
    hd::hs().level = HISTORY_LEVEL_DAY;
    std::snprintf(hd::hs().selected_session, sizeof hd::hs().selected_session, "velu-214010");
    settle(3);
    visit("history");
    history_request_delete(app, history_find_entry(tree.evening.c_str()), HISTORY_DELETE_ROUND, 1);
    settle(2);
    visit("history_dialog");
    // Refused: the longest reason, in the dialog.
    hd::hs().refusal = "refused_write";
    settle(2);
    visit("history_dialog_refused");
    hd::hs().refusal = nullptr;
    app->dialog_open = 0;
    app->dialog_kind = 0;

    // The Progress view in each span; the last one with the pointer resting
    // on today's point, so the tooltip is measured too.
    hd::hs().view = HISTORY_VIEW_PROGRESS;
    static const char *const spans[PROGRESS_SPAN_COUNT] = {"progress_30_days", "progress_12_months", "progress_all"};
    for (int span = 0; span < PROGRESS_SPAN_COUNT; span++) {
        hd::hs().progress_span = span;
        settle(2);
        visit(spans[span]);
    }
    hd::hs().progress_span = PROGRESS_SPAN_30_DAYS;
    settle(2);
    int point_x = 0, point_y = 0;
    const int today = (int)progress_view_stats().points[PROGRESS_SPAN_30_DAYS].size() - 1;
    if (progress_view_point_at(today, &point_x, &point_y, nullptr)) {
        ui::mouse_move(point_x, point_y);
        settle(2);
        visit("progress_tooltip");
        ui::mouse_move(-100, -100);
    }
    hd::hs().view = HISTORY_VIEW_LIST;
    settle(2);

    app->session.screen = SCREEN_HOME;
    settle(3);
    visit("home");

    // The session, phase by phase.
    session_start(app);
    settle(60);
    visit("countdown");
    session_skip(app);
    settle(20);
    visit("inhale");
    app->paused = 1;
    app->session.direction = 1;
    settle(2);
    visit("exhale");
    app->paused = 0;
    app->dialog_open = 1;
    app->dialog_kind = DIALOG_LEAVE_SESSION;
    settle(2);
    visit("leave_dialog");
    app->dialog_open = 0;
    app->dialog_kind = 0;
    session_skip(app);
    app->paused = 1;
    counter3_format(&app->session.counter, 150);
    settle(2);
    visit("hold");
    app->paused = 0;
    breath_end_hold(app);
    ui::run_frames(app->session.pace + 1);
    counter3_format(&app->session.counter, 4);
    app->paused = 1;
    settle(2);
    visit("recovery");
    app->session.phase = PHASE_PAUSE;
    app->session.round = 1;
    app->session.frame_count = 0;
    settle(2);
    visit("rest");
    app->paused = 0;

    const char *holds[] = {"045", "000", "062", "058"};
    for (int i = 0; i < 4; i++) std::memcpy(app->session.hold_times[i].c, holds[i], 4);
    app->session.max_rounds = 4;
    app->session.round = 3;
    app->session.screen = SCREEN_RESULTS;
    settle(3);
    visit("results");

    // Settings: the category list, every tab, the delete-all dialog.
    app->session.screen = SCREEN_SETTINGS;
    app->settings_category = -1;
    app->settings_tab = 0;
    settle(3);
    visit("settings");
    static const char *const tabs[3][3] = {
        {"settings_breathing", "settings_session", "settings_programs"},
        {"settings_sound", "settings_appearance", "settings_language"},
        {"settings_data", "settings_about", nullptr},
    };
    for (int c = 0; c < 3; c++)
        for (int t = 0; t < 3 && tabs[c][t]; t++) {
            app->settings_category = c;
            app->settings_tab = t;
            settle(3);
            visit(tabs[c][t]);
        }
    app->settings_category = 2;
    app->settings_tab = 0;
    app->dialog_open = 1;
    app->dialog_kind = DIALOG_DELETE_ALL;
    settle(2);
    visit("settings_delete_dialog");
    app->dialog_open = 0;
    app->dialog_kind = 0;

    app->session.screen = SCREEN_LANGUAGE;
    settle(3);
    visit("language");

    app->session.screen = SCREEN_TUTORIAL;
    for (int page = 0; page < 6; page++) {
        app->tutorial_page = page;
        app->tutorial_scroll = 0;
        settle(30);
        char stop[32];
        std::snprintf(stop, sizeof stop, "tutorial_%d", page);
        visit(stop);
    }
    app->session.screen = SCREEN_HOME;
    ui::resize(320, 560);
    ui::run_frames(1);
}

} // namespace look
