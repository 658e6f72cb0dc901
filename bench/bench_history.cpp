// CPU cost of the history screen: whole frames (the screen's own work, the
// drawing and the present on the offscreen window) with 0, 48 and 3,650 saved
// sessions, one day of 5,000 opened in the tree and in the day editor, the
// per-frame check that keeps the kept list honest, and the full
// rescan that follows a change. The sessions are one a day up to today.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/shell.h"
#include "core/metrics.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"
#include "history/progress_view.h"
#include "kovra.h"
#include "plat.h"
#include "ui/fixture/driver.h"

namespace {

bool g_history_started = false;
std::map<int, std::string> g_trees; // session count -> XDG_DATA_HOME

void remove_trees() {
    for (auto &[n, dir] : g_trees)
        nftw(
            dir.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
}

// A data directory with `count` daily sessions ending today (3 rounds each).
const std::string &tree_with(int count) {
    auto it = g_trees.find(count);
    if (it != g_trees.end()) return it->second;
    char tmpl[] = "/tmp/velumo-bench-history-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    if (g_trees.empty()) std::atexit(remove_trees);
    std::string base = tmpl;
    std::string root = base + "/Velu";
    time_t now = time(nullptr);
    for (int i = 0; i < count; i++) {
        time_t t = now - (time_t)i * 86400;
        struct tm d;
        localtime_r(&t, &d);
        char dir[512], path[600];
        std::snprintf(dir, sizeof dir, "%s/%04d/%02d/%02d", root.c_str(), d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
        ensure_dir(dir);
        std::snprintf(path, sizeof path, "%s/velu-0715%02d", dir, i % 60);
        FILE *f = std::fopen(path, "w");
        if (!f) std::abort();
        std::fprintf(f, "%d\n%d\n%d\n", 40 + i % 30, 60 + i % 20, 70 + i % 25);
        std::fclose(f);
    }
    return g_trees.emplace(count, base).first->second;
}

// A data directory with `count` sessions all saved today, one a second from
// midnight (3 rounds each): the day editor's worst case. Keyed by -count.
const std::string &tree_one_day(int count) {
    auto it = g_trees.find(-count);
    if (it != g_trees.end()) return it->second;
    char tmpl[] = "/tmp/velumo-bench-history-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    if (g_trees.empty()) std::atexit(remove_trees);
    std::string base = tmpl;
    time_t now = time(nullptr);
    struct tm d;
    localtime_r(&now, &d);
    char dir[512], path[600];
    std::snprintf(dir, sizeof dir, "%s/Velu/%04d/%02d/%02d", base.c_str(), d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
    ensure_dir(dir);
    for (int i = 0; i < count; i++) {
        std::snprintf(path, sizeof path, "%s/velu-%02d%02d%02d", dir, i / 3600, i / 60 % 60, i % 60);
        FILE *f = std::fopen(path, "w");
        if (!f) std::abort();
        std::fprintf(f, "%d\n%d\n%d\n", 40 + i % 30, 60 + i % 20, 70 + i % 25);
        std::fclose(f);
    }
    return g_trees.emplace(-count, base).first->second;
}

void use_tree(int count) {
    setenv("XDG_DATA_HOME", (count < 0 ? tree_one_day(-count) : tree_with(count)).c_str(), 1);
    unsetenv("LOCALAPPDATA");
    unsetenv("APPDATA");
    data_reset_root_for_test();
    data_root_dir();
    history_invalidate();
}

// The program started once through the UI tests' driver, on an empty tree.
bool start_history_app() {
    if (g_history_started) return true;
    ui::start_app_in(tree_with(0));
    if (!plat::is_window_ready()) return false;
    plat::set_trace_log_level(plat::LOG_ERROR);
    g_history_started = true;
    return true;
}

// Opens the history on `count` sessions (today's month open) and lets it
// settle; with `editor`, today's day editor with a round edit open.
bool open_history_on(benchmark::State &state, int count, bool editor) {
    if (!start_history_app()) {
        state.SkipWithError("no offscreen window");
        return false;
    }
    use_tree(count);
    ui::app()->on_screen_keyboard = editor ? 1 : 0;
    history_init(ui::app());
    history_open(ui::app());
    if (editor && !history_entries().empty()) {
        HistoryState &h = ui::app()->history;
        h.level = HISTORY_LEVEL_EDIT;
        history_open_round_edit(ui::app(), &history_entries()[0], 1);
    }
    for (int i = 0; i < 120; i++) run_frame(ui::app());
    return true;
}

void BM_HistoryFrame(benchmark::State &state) {
    const int count = (int)state.range(0);
    if (!open_history_on(state, count, false)) return;
    for (auto _ : state) run_frame(ui::app());
    state.counters["listed"] = (double)history_entries().size();
}
BENCHMARK(BM_HistoryFrame)->Arg(0)->Arg(48)->Arg(3650)->Unit(benchmark::kMicrosecond);

// The day editor with an open field and the keypad: the heaviest picture.
void BM_HistoryEditorFrame(benchmark::State &state) {
    if (!open_history_on(state, (int)state.range(0), true)) return;
    for (auto _ : state) run_frame(ui::app());
}
BENCHMARK(BM_HistoryEditorFrame)->Arg(3650)->Unit(benchmark::kMicrosecond);

// The day editor on a day of 5,000 sessions (20,000 rows), scrolled to the
// middle, without and with a round edit open (the edited row is run even
// while it is scrolled out of view).
void BM_HistoryDayEditorFrame(benchmark::State &state) {
    const int count = (int)state.range(0);
    if (!open_history_on(state, -count, state.range(1) != 0)) return;
    HistoryState &h = ui::app()->history;
    h.level = HISTORY_LEVEL_EDIT;
    for (int i = 0; i < 3; i++) run_frame(ui::app());
    h.scroll_offset = count * 2 * kovra_scale(32);
    for (int i = 0; i < 3; i++) run_frame(ui::app());
    for (auto _ : state) run_frame(ui::app());
    state.counters["sessions_in_day"] = (double)history_entries().size();
}
BENCHMARK(BM_HistoryDayEditorFrame)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMicrosecond);
// The same day opened in the tree instead (its 5,000 session rows under the
// day row): at the top of the list and scrolled to the middle of the day.
void BM_HistoryOpenDayFrame(benchmark::State &state) {
    const int count = (int)state.range(0);
    if (!open_history_on(state, -count, false)) return;
    HistoryState &h = ui::app()->history;
    h.level = HISTORY_LEVEL_DAY;
    for (int i = 0; i < 3; i++) run_frame(ui::app());
    h.scroll_offset = state.range(1) != 0 ? count / 2 * kovra_scale(32) : 0;
    for (int i = 0; i < 3; i++) run_frame(ui::app());
    for (auto _ : state) run_frame(ui::app());
}
BENCHMARK(BM_HistoryOpenDayFrame)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMicrosecond);

// The frame in which that day opens by a click on its row or on its editor's
// pencil (the release, when the click acts; only that frame is timed, and the
// month is closed again between clicks).
void BM_HistoryDayOpeningFrame(benchmark::State &state) {
    const int count = (int)state.range(0);
    if (!open_history_on(state, -count, false)) return;
    HistoryState &h = ui::app()->history;
    const bool editor = state.range(1) != 0;
    // The day row at the design size: under the year and month rows.
    const int row_y = 60 + 12 + 2 * 32 + 16;
    const int x = editor ? 292 : 100;
    for (auto _ : state) {
        state.PauseTiming();
        h.level = HISTORY_LEVEL_MONTH;
        h.scroll_offset = 0;
        run_frame(ui::app());
        plat::inject_mouse_move(x, row_y);
        plat::inject_mouse_button(plat::MOUSE_BUTTON_LEFT, true);
        run_frame(ui::app());
        plat::inject_mouse_button(plat::MOUSE_BUTTON_LEFT, false);
        state.ResumeTiming();
        run_frame(ui::app());
    }
    if (h.level != (editor ? HISTORY_LEVEL_EDIT : HISTORY_LEVEL_DAY)) state.SkipWithError("the click missed the day");
    plat::inject_mouse_move(-100, -100);
}
BENCHMARK(BM_HistoryDayOpeningFrame)
    ->ArgNames({"sessions", "editor"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMicrosecond);

// The Progress view: a whole frame once its statistics are derived.
void BM_ProgressFrame(benchmark::State &state) {
    if (!open_history_on(state, (int)state.range(0), false)) return;
    ui::app()->history.view = HISTORY_VIEW_PROGRESS;
    ui::app()->history.progress_span = (int)state.range(1);
    for (int i = 0; i < 5; i++) run_frame(ui::app());
    for (auto _ : state) run_frame(ui::app());
    state.counters["days"] = (double)progress_view_stats().days.size();
}
BENCHMARK(BM_ProgressFrame)
    ->Args({0, 0})
    ->Args({3650, PROGRESS_SPAN_30_DAYS})
    ->Args({3650, PROGRESS_SPAN_12_MONTHS})
    ->Args({3650, PROGRESS_SPAN_ALL})
    ->Unit(benchmark::kMicrosecond);

// The Progress screen's own share of a frame (deriving nothing, laying out,
// queuing its shapes and text), timed on this thread's CPU clock around the
// screen's call; the present and the software rasteriser are left out, as
// the frame benchmarks above show them for every screen alike.
double thread_cpu_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// (With progress 0 the same is measured for the tree.)
void BM_ProgressScreenWork(benchmark::State &state) {
    if (!open_history_on(state, (int)state.range(0), false)) return;
    ui::app()->history.view = (int)state.range(2);
    const bool switching = state.range(1) != 0;
    for (int i = 0; i < 5; i++) run_frame(ui::app());
    int span = 0;
    for (auto _ : state) {
        if (switching) span = (span + 1) % PROGRESS_SPAN_COUNT;
        ui::app()->history.progress_span = span;
        const Rectangle frame = current_frame_rect();
        plat::begin_drawing();
        plat::clear_background(Color{0, 0, 0, 255});
        const double t0 = thread_cpu_seconds();
        app_frame(ui::app(), frame);
        state.SetIterationTime(thread_cpu_seconds() - t0);
        plat::end_drawing();
    }
}
BENCHMARK(BM_ProgressScreenWork)
    ->ArgNames({"sessions", "switching", "progress"})
    ->Args({3650, 0, HISTORY_VIEW_PROGRESS})
    ->Args({3650, 1, HISTORY_VIEW_PROGRESS})
    ->Args({3650, 0, HISTORY_VIEW_LIST}) // the tree, for comparison
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A frame in which the span changes: the switch must land within it.
void BM_ProgressSpanSwitchFrame(benchmark::State &state) {
    if (!open_history_on(state, (int)state.range(0), false)) return;
    ui::app()->history.view = HISTORY_VIEW_PROGRESS;
    for (int i = 0; i < 5; i++) run_frame(ui::app());
    int span = 0;
    for (auto _ : state) {
        span = (span + 1) % PROGRESS_SPAN_COUNT;
        ui::app()->history.progress_span = span;
        run_frame(ui::app());
    }
}
BENCHMARK(BM_ProgressSpanSwitchFrame)->Arg(3650)->Unit(benchmark::kMicrosecond);

// What follows a change to the store: every figure and span derived again
// from the kept list (once, on the first frame after the change).
void BM_ProgressRecompute(benchmark::State &state) {
    use_tree((int)state.range(0));
    history_refresh();
    std::vector<ProgressSession> in;
    ProgressStats stats;
    int y = 0, m = 0, d = 0;
    history_today(&y, &m, &d);
    const int today = progress_date_number(y, m, d);
    for (auto _ : state) {
        progress_sessions_from(history_entries(), &in);
        progress_compute(in, today, &stats);
        benchmark::DoNotOptimize(stats.figures.best);
    }
}
BENCHMARK(BM_ProgressRecompute)->Arg(3650)->Unit(benchmark::kMicrosecond);

// For comparison: the home screen's idle frame on the same window.
void BM_HistoryBaselineHomeFrame(benchmark::State &state) {
    if (!open_history_on(state, 0, false)) return;
    ui::app()->session.screen = SCREEN_HOME;
    for (int i = 0; i < 5; i++) run_frame(ui::app());
    for (auto _ : state) run_frame(ui::app());
}
BENCHMARK(BM_HistoryBaselineHomeFrame)->Unit(benchmark::kMicrosecond);

// What the kept list costs on a frame in which nothing changed.
void BM_HistoryRefreshUnchanged(benchmark::State &state) {
    use_tree((int)state.range(0));
    history_refresh();
    for (auto _ : state) history_refresh();
}
BENCHMARK(BM_HistoryRefreshUnchanged)->Arg(48)->Arg(3650)->Unit(benchmark::kMicrosecond);

// The same where the kernel's reports are not to be had: a slice of stamps a frame.
void BM_HistoryRefreshUnchangedPolled(benchmark::State &state) {
    history_set_notify_for_test(0);
    use_tree((int)state.range(0));
    history_refresh();
    for (auto _ : state) history_refresh();
    history_set_notify_for_test(1);
}
BENCHMARK(BM_HistoryRefreshUnchangedPolled)->Arg(48)->Arg(3650)->Unit(benchmark::kMicrosecond);

// The frame after an edit: the round is written through the editor's rules
// (the file rewritten by the data store) and the kept list catches up.
void BM_HistoryEditThenRefresh(benchmark::State &state) {
    use_tree((int)state.range(0));
    static AppState app;
    history_init(&app);
    history_refresh();
    int value = 10;
    for (auto _ : state) {
        const HistoryEntry *e = &history_entries()[0];
        history_open_round_edit(&app, e, 0);
        std::snprintf(app.history.edit_text, sizeof app.history.edit_text, "%d", value);
        value = value == 10 ? 11 : 10;
        if (!history_commit_edit(&app, e)) {
            state.SkipWithError("commit failed");
            return;
        }
        history_refresh();
    }
}
BENCHMARK(BM_HistoryEditThenRefresh)->Arg(3650)->Arg(-5000)->Unit(benchmark::kMicrosecond);

// A change above the days made by another program (a year directory appears
// or goes): the whole tree is listed again, but unchanged files are not reread.
void BM_HistoryRebuildAfterOutsideChange(benchmark::State &state) {
    use_tree((int)state.range(0));
    history_refresh();
    const std::string year = std::string(data_root_dir()) + "/1999";
    bool made = false;
    for (auto _ : state) {
        made = made ? rmdir(year.c_str()) != 0 : mkdir(year.c_str(), 0755) == 0;
        for (int i = 0; i < 61; i++) history_refresh(); // polled: within a second
    }
    if (made) rmdir(year.c_str());
}
BENCHMARK(BM_HistoryRebuildAfterOutsideChange)->Arg(3650)->Unit(benchmark::kMillisecond);

// A full rescan: list the tree, read and sort every session (-5000: the one
// day of 5,000).
void BM_HistoryRescan(benchmark::State &state) {
    use_tree((int)state.range(0));
    for (auto _ : state) {
        history_invalidate(); // nothing to take over: every file is read
        history_refresh();
        benchmark::DoNotOptimize(history_entries().data());
    }
    state.counters["listed"] = (double)history_entries().size();
}
BENCHMARK(BM_HistoryRescan)->Arg(48)->Arg(3650)->Arg(-5000)->Unit(benchmark::kMillisecond);

} // namespace
