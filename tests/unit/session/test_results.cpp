// The results' statistics and the save-once / discard rules, on a fresh data
// directory per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data.h"
#include "kovra.h"
#include "plat.h"
#include "session/engine.h"
#include "session/results.h"

namespace {

// One entry per log call, the level number followed by the formatted text. SaveTest empties it
// before each test, so the counts there start from zero.
std::vector<std::string> g_logs;

// Formats each message at once, because the va_list is only valid during the call. vsnprintf cuts
// anything beyond 1023 characters, which is enough for the substring searches done on these lines.
void capture(int level, const char *format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    g_logs.push_back(std::to_string(level) + " " + text);
}

// Leaves the session as if the given holds had just been made: max_rounds is their number and
// round the index of the last one. Each string must be exactly three digits, and the caller must
// keep within BREATH_MAX_ROUNDS, since nothing here checks it.
void set_holds(AppState *app, std::initializer_list<const char *> holds) {
    breath_reset(&app->session);
    app->session.max_rounds = (int)holds.size();
    int i = 0;
    // Four bytes are the three digits and the terminating NUL.
    for (const char *h : holds) std::memcpy(app->session.hold_times[i++].c, h, 4);
    app->session.round = i - 1;
}

// The rows of 1 to 12 rounds: every row whole and above Discard and Save at
// the design size and a tall window, the specified rows kept up to nine, and
// two columns in a window too low for one.
TEST(ResultsRows, EveryRowFitsAboveTheButtons) {
    struct Case {
        int w, h, count;
        int pitch, columns; // expected
    } cases[] = {
        {320, 560, 1, 32, 1},    {320, 560, 9, 32, 1},  {320, 560, 10, 29, 1},
        {320, 560, 11, 27, 1},   {320, 560, 12, 24, 1}, {1000, 1200, 9, 69, 1},
        {1000, 1200, 12, 53, 1}, {320, 440, 12, 29, 2}, // 177 px for rows: one column would be 14 apart
        {320, 440, 9, 32, 1},                           // up to nine: the specified rows, as they fall
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " n=" + std::to_string(c.count));
        // The scale never drops below 1, so the 440 px window keeps full-size text and rows and
        // has to find room another way. At 1200 px it is about 2.14, which turns the 32 px pitch
        // into 69.
        float scale = std::max(1.0f, (float)c.h / 560.0f);
        kovra_set_screen(c.w, c.h, scale);
        kovra_set_layout_size(c.w, c.h);
        int x = 0, w = 0;
        // The column takes 96 % of the window but at least 320 scaled pixels: a 320 px window asks
        // for 320 rather than 307, a 1000 px one for 960.
        kovra_content_column(std::max((int)(c.w * 0.96), kovra_scale(320)), kovra_side_margin(), &x, &w);
        ResultsRows rows = results_rows_layout(c.count, w, c.h);
        EXPECT_EQ(rows.top, kovra_scale(215));
        EXPECT_EQ(rows.pitch, c.pitch);
        EXPECT_EQ(rows.columns, c.columns);
        // Only lists longer than nine are checked for fitting; shorter ones must keep the fixed
        // pitch whatever the window height.
        if (c.count > 9) {
            EXPECT_GE(rows.pitch, kovra_text_size() + kovra_scale(6)) << "rows stay readable";
            for (int i = 0; i < c.count; i++) {
                Rectangle r = results_row_rect(rows, x, i);
                EXPECT_LE(r.y + r.height, results_buttons_top(c.h) - kovra_scale(8)) << "row " << i + 1;
                EXPECT_GE(r.x, x);
                EXPECT_LE(r.x + r.width, x + w);
                // Comparing with the earlier rows only covers each pair once.
                for (int j = 0; j < i; j++) {
                    Rectangle o = results_row_rect(rows, x, j);
                    // Two rows are apart if one ends where the other begins, or before, on either
                    // axis. Rows side by side in two columns share their y and pass through x;
                    // touching edges do not count as overlap.
                    bool apart =
                        r.x >= o.x + o.width || o.x >= r.x + r.width || r.y >= o.y + o.height || o.y >= r.y + r.height;
                    EXPECT_TRUE(apart) << "rows " << j + 1 << " and " << i + 1 << " overlap";
                }
            }
        } else {
            for (int i = 0; i < c.count; i++) EXPECT_EQ(results_row_rect(rows, x, i).y, rows.top + i * rows.pitch);
        }
    }
    // The screen and layout sizes are global to the process, so the design size is put back for
    // the tests that follow.
    kovra_set_screen(320, 560, 1.0f);
    kovra_set_layout_size(320, 560);
}

// Rounds with a hold of 000 do not count at all: 45, 62 and 58 add up to 165, and 165 / 3 is 55,
// where dividing by all four rounds would give 41. With no counted round, best and average are 0.
TEST(ResultsSummary, StatisticsOfTheCountedRounds) {
    struct Case {
        std::initializer_list<const char *> holds;
        int count, best, average;
        std::vector<int> rows;
    } cases[] = {
        {{"045", "000", "062", "058"}, 3, 62, 55, {45, 62, 58}},
        {{"010", "011"}, 2, 11, 10, {10, 11}}, // truncated, not rounded
        {{"000", "000"}, 0, 0, 0, {}},
        {{"999"}, 1, 999, 999, {999}},
    };
    for (const Case &c : cases) {
        auto app = std::make_unique<AppState>();
        set_holds(app.get(), c.holds);
        // Left uninitialised on purpose of the check below: only the first n entries are compared.
        int v[BREATH_MAX_ROUNDS];
        int n = collect_hold_times(&app->session, v);
        ResultsSummary s = results_summarize(v, n);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.best, c.best);
        EXPECT_EQ(s.average, c.average);
        EXPECT_EQ(std::vector<int>(v, v + n), c.rows);
        EXPECT_EQ(session_has_holds(app.get()), c.count > 0);
    }
}

// Gives each test its own temporary data directory and records the log. The data root is reset
// after every change of the environment, so that the next data call looks it up again.
struct SaveTest : ::testing::Test {
    std::string root;
    std::unique_ptr<AppState> app = std::make_unique<AppState>();

    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/velumo_results_XXXXXX";
        root = mkdtemp(tmpl);
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
        data_reset_root_for_test();
        g_logs.clear();
        plat::set_trace_log_level(plat::LOG_ALL);
        plat::set_trace_log_callback(capture);
    }
    void TearDown() override {
        plat::set_trace_log_callback(nullptr);
        // FTW_DEPTH visits the contents before their directory, so each directory is empty when
        // remove reaches it. FTW_PHYS keeps the walk from following symbolic links out of the
        // tree.
        nftw(
            root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
        data_reset_root_for_test();
    }
    // Counts the log lines containing the text, not its occurrences; a line with the text twice
    // adds one.
    int logged(const char *text) const {
        int n = 0;
        for (const std::string &l : g_logs) n += l.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(SaveTest, SavesOnceThenDiscardRemovesTheFile) {
    set_holds(app.get(), {"045", "000", "062"});
    ASSERT_TRUE(session_save(app.get()));
    EXPECT_EQ(app->session_saved, 1);
    ASSERT_NE(app->session_path[0], '\0');
    // Copied because the discard further down empties session_path.
    std::string path = app->session_path;
    EXPECT_EQ(data_count_sessions(), 1);
    EXPECT_EQ(logged("VELU: session saved successfully"), 1);

    // Save again (a second button press, or the back key after Save): no second file.
    EXPECT_TRUE(session_save(app.get()));
    EXPECT_EQ(data_count_sessions(), 1);
    EXPECT_EQ(logged("VELU: session saved successfully"), 1);

    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Zeroed and filled with at most 255 bytes, so the text always ends in a NUL for strstr.
    char buf[256] = {};
    size_t got = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_GT(got, 0u);
    EXPECT_NE(strstr(buf, "45"), nullptr);
    EXPECT_NE(strstr(buf, "62"), nullptr);

    session_discard(app.get());
    EXPECT_EQ(app->session_saved, 0);
    EXPECT_EQ(app->session_path[0], '\0');
    EXPECT_EQ(data_count_sessions(), 0);
    // A discard with nothing saved is harmless.
    session_discard(app.get());
    EXPECT_EQ(data_count_sessions(), 0);
}

TEST_F(SaveTest, NothingToSaveWritesAndLogsNothing) {
    set_holds(app.get(), {"000", "000"});
    EXPECT_FALSE(session_save(app.get()));
    EXPECT_EQ(app->session_saved, 0);
    EXPECT_EQ(data_count_sessions(), 0);
    // Messages from elsewhere are allowed; only lines carrying the VELU: prefix would fail the
    // test.
    EXPECT_TRUE(g_logs.empty() || logged("VELU:") == 0);
}

TEST_F(SaveTest, FailedWriteIsLoggedAndCanBeRetried) {
    set_holds(app.get(), {"030"});
    // The data root is a file, so no session directory can be made under it.
    std::string blocker = root + "/blocked";
    FILE *f = fopen(blocker.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    data_reset_root_for_test();
    EXPECT_FALSE(session_save(app.get()));
    EXPECT_EQ(app->session_saved, 0);
    EXPECT_EQ(logged("VELU: session save failed"), 1);
    // The screen has the reason to show.
    ASSERT_NE(app->save_refusal, nullptr);
    EXPECT_STREQ(app->save_refusal, "refused_write");

    // The holds are still in the app and session_saved is still 0, so the same call can succeed
    // once the root is a real directory again. Success must also clear the refusal, or the screen
    // would go on showing it.
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    data_reset_root_for_test();
    EXPECT_TRUE(session_save(app.get()));
    EXPECT_EQ(data_count_sessions(), 1);
    EXPECT_EQ(app->save_refusal, nullptr);
}

} // namespace
