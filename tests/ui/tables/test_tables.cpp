// The breath-hold tables driven headless like a user: from home to a short
// CO2 table through the safety note, the holds ended by themselves and by a
// press, the C mark, the file saved and the history's entry; the max-hold
// test that sets the best the next table is based on; the controls reached
// and named by the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data.h"
#include "history/history.h"
#include "history/history_screen.h"
#include "kovra.h"
#include "session/session_clock.h"
#include "tables/table_plan.h"
#include "tables/tables_screen.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

// Centres at 320x560: the tables button under PLAY, the screen's one pill.
constexpr int TABLES_X = 160, TABLES_Y = 479;
constexpr int PILL_X = 160, PILL_Y = 527;

// A max-hold test saved now: what a table is based on.
void save_max_test(int hold) {
    const std::string text = "kind max\nbest " + std::to_string(hold) + "\nfinished 1\nstep 120 120 0 " +
                             std::to_string(hold) + " stopped -\n";
    ASSERT_EQ(data_save_table(text.c_str(), text.size(), nullptr, 0), 1);
}

class TablesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        table_set_short_plan("3x1");
        ui::write_settings(ui::PreparedSettings{});
        ui::restart_app();
        ui::run_frames(1);
    }
    void TearDown() override {
        table_set_short_plan(nullptr);
        ui::set_frame_seconds(0);
        AppTest::TearDown();
    }
    // Runs frames until the running table is at step/hold, or it ended.
    bool run_until(int step, bool hold, int limit = 600) {
        for (int i = 0; i < limit; i++) {
            bool in_hold = false;
            const int now = tables_step_for_test(&in_hold);
            if (now < 0) return false;
            if (now == step && in_hold == hold) return true;
            ui::run_frames(1);
        }
        return false;
    }
    bool run_until_done(int limit = 600) {
        for (int i = 0; i < limit && tables_step_for_test(nullptr) >= 0; i++) ui::run_frames(1);
        return tables_step_for_test(nullptr) < 0;
    }
};

} // namespace

TEST_F(TablesTest, ShortCo2TableFromHomeToTheSavedFileAndTheHistory) {
    save_max_test(92);
    // A breathing session's longer hold is no base.
    const int breathing[] = {150};
    ASSERT_EQ(data_save_session(breathing, 1, nullptr, 0), 1);
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    ui::click(TABLES_X, TABLES_Y);
    ASSERT_EQ(app()->session.screen, SCREEN_TABLES);

    // The first table asks for the safety note; once agreed it is kept.
    ui::click(PILL_X, PILL_Y);
    EXPECT_LT(tables_step_for_test(nullptr), 0) << "the note comes before the table";
    EXPECT_EQ(app()->tables_safety_seen, 0);
    ui::click(PILL_X, PILL_Y);
    ASSERT_EQ(tables_step_for_test(nullptr), 0);
    EXPECT_EQ(app()->tables_safety_seen, TABLE_SAFETY_VERSION);
    EXPECT_NE(ui::read_file(ui::settings_path()).find("tables_safety_seen 2\n"), std::string::npos);

    // Step 1: the hold runs to its end; C marks the first contraction once.
    ASSERT_TRUE(run_until(0, true));
    ui::run_frames(20);
    ui::key_tap(plat::KEY_C);
    ui::run_frames(10);
    ui::key_tap(plat::KEY_C);
    // Step 2: the hold stopped by a press.
    ASSERT_TRUE(run_until(1, true));
    ui::run_frames(10);
    ui::key_tap(plat::KEY_SPACE);
    EXPECT_TRUE(run_until(2, false, 1)) << "the press ended the hold at once";
    ASSERT_TRUE(run_until_done());

    const std::string path = tables_saved_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.rfind('/') + 1, 6), "table-");
    EXPECT_EQ(ui::read_file(path), "kind co2\nbest 92\nfinished 1\n"
                                   "step 1 1 1 1 full 0\n"
                                   "step 1 1 1 0 stopped -\n"
                                   "step 1 1 1 1 full -\n");
    // The history lists it as a table, beside the breathing session.
    history_refresh();
    const HistoryEntry *e = history_find_entry(path.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->table_kind, TABLE_CO2);
    EXPECT_EQ(e->hold_count, 2);
    char label[128];
    history_format_session_label(e, label, sizeof label);
    EXPECT_NE(std::string(label).find("CO2 table"), std::string::npos) << label;
    EXPECT_EQ(history_entries().size(), 3u);

    // Done goes home; the next table skips the note.
    ui::click(PILL_X, PILL_Y);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    ui::restart_app();
    ui::run_frames(1);
    ui::click(TABLES_X, TABLES_Y);
    ui::click(PILL_X, PILL_Y);
    EXPECT_EQ(tables_step_for_test(nullptr), 0);
}

TEST_F(TablesTest, TheButtonStaysAboveTheTabBarInATallWindow) {
    ui::resize(1000, 1200);
    ui::run_frames(2);
    // Under PLAY (930..994): 994 + S(8) = 1011, S(26) high; the tab bar starts at 1080.
    ui::click(500, 1011 + 28);
    EXPECT_EQ(app()->session.screen, SCREEN_TABLES);
}

TEST_F(TablesTest, TheCurrentStepIsMarkedOnThePlan) {
    app()->tables_safety_seen = TABLE_SAFETY_VERSION;
    save_max_test(60);
    ui::click(TABLES_X, TABLES_Y);
    ui::click(PILL_X, PILL_Y);
    ASSERT_TRUE(run_until(0, false));
    // The list's rows lie above the pill; the first step's row looks
    // different while it is the current one.
    const ui::Pixels marked = ui::read_rect(0, 300, 320, 190);
    ASSERT_TRUE(run_until(1, false));
    const ui::Pixels later = ui::read_rect(0, 300, 320, 190);
    EXPECT_NE(marked.rgba, later.rgba);
}

TEST_F(TablesTest, MaxTestWithoutABestSetsTheBestOfTheNextTable) {
    app()->tables_safety_seen = TABLE_SAFETY_VERSION;
    ui::click(TABLES_X, TABLES_Y);
    ASSERT_EQ(app()->session.screen, SCREEN_TABLES);
    ui::click(PILL_X, PILL_Y); // no best yet: the max test is chosen
    ASSERT_TRUE(run_until(0, true));
    ui::run_frames(185);
    ui::key_tap(plat::KEY_ENTER);
    ASSERT_TRUE(run_until_done(2));
    const std::string path = tables_saved_path();
    EXPECT_EQ(ui::read_file(path), "kind max\nbest 3\nfinished 1\nstep 1 1 0 3 stopped -\n");
    ui::click(PILL_X, PILL_Y);
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);

    // The test's hold is the best of the last 30 days now: a CO2 table.
    ui::click(TABLES_X, TABLES_Y);
    ui::click(PILL_X, PILL_Y);
    ASSERT_TRUE(run_until_done());
    const std::string next = ui::read_file(tables_saved_path());
    EXPECT_EQ(next.substr(0, 17), "kind co2\nbest 20\n") << "3 s counts as the smallest best";
}

TEST_F(TablesTest, EveryControlIsReachedAndNamedByTheKeyboard) {
    save_max_test(90);
    ui::click(TABLES_X, TABLES_Y);
    kovra_focus_show_for_test();
    std::vector<std::string> labels;
    for (int i = 0; i < 14; i++) {
        ui::key_tap(plat::KEY_TAB);
        const KovraFocusInfo f = kovra_focus_info();
        if (f.label) labels.push_back(f.label);
    }
    for (const char *want : {"CO2 table", "Based on a best of", "First rest", "Each rest shorter by", "Start"}) {
        bool found = false;
        for (const std::string &l : labels) found = found || l == want;
        EXPECT_TRUE(found) << want;
    }
    // The arrows walk the kind row: the O2 table brings its own rest control.
    labels.clear();
    while (kovra_focus_info().label && std::string(kovra_focus_info().label) != "CO2 table") ui::key_tap(plat::KEY_TAB);
    ui::key_tap(plat::KEY_RIGHT);
    ui::key_tap(plat::KEY_ENTER);
    for (int i = 0; i < 6; i++) {
        ui::key_tap(plat::KEY_TAB);
        if (kovra_focus_info().label) labels.push_back(kovra_focus_info().label);
    }
    bool rest = false;
    for (const std::string &l : labels) rest = rest || l == "Rest before each hold";
    EXPECT_TRUE(rest);
}

// The note acknowledged by an older build (its text was version 1) comes
// again: its text has changed since.
TEST_F(TablesTest, TheSafetyNoteShowsAgainWhenItsTextChanged) {
    save_max_test(60);
    for (int seen : {0, 1}) {
        SCOPED_TRACE(seen);
        app()->tables_safety_seen = seen;
        ui::click(TABLES_X, TABLES_Y);
        ui::click(PILL_X, PILL_Y);
        EXPECT_LT(tables_step_for_test(nullptr), 0) << "the note first";
        ui::click(PILL_X, PILL_Y);
        EXPECT_EQ(tables_step_for_test(nullptr), 0);
        EXPECT_EQ(app()->tables_safety_seen, TABLE_SAFETY_VERSION);
        tables_back(app());
        ui::click(PILL_X, PILL_Y);
        ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    }
}

// Without a max test in the last 30 days a CO2 or O2 table has nothing to
// be based on: its button takes the user to the test instead.
TEST_F(TablesTest, WithoutATestTheTableOffersTheTestFirst) {
    app()->tables_safety_seen = TABLE_SAFETY_VERSION;
    const int breathing[] = {120};
    ASSERT_EQ(data_save_session(breathing, 1, nullptr, 0), 1);
    ui::click(TABLES_X, TABLES_Y);
    ui::click(60, 90); // the kind row's first button: CO2
    ui::click(PILL_X, PILL_Y);
    EXPECT_LT(tables_step_for_test(nullptr), 0) << "no table starts without a test";
    ui::click(PILL_X, PILL_Y); // now the max test's own Start
    ASSERT_TRUE(run_until(0, true));
    ui::key_tap(plat::KEY_ENTER);
    ASSERT_TRUE(run_until_done(2));
    EXPECT_EQ(ui::read_file(tables_saved_path()).substr(0, 9), "kind max\n");
}

// The run is timed by the session clock, whatever the frames do: slow
// frames (a twentieth of a second each, three times the normal) and a stall
// of five seconds in a hold are stored as the clock measured them, and the
// display counts with the clock. Counting frames stored the 6.5 s hold as 1 s.
TEST_F(TablesTest, MaxTestWithSlowFramesAndAStallStoresTheClocksTimes) {
    app()->tables_safety_seen = TABLE_SAFETY_VERSION;
    table_set_short_plan("1x2");
    ui::click(TABLES_X, TABLES_Y);
    ui::set_frame_seconds(0.05);
    const double start = session_clock_now();
    ui::click(PILL_X, PILL_Y);
    ASSERT_TRUE(run_until(0, true));
    EXPECT_NEAR(session_clock_now() - start, 2.0, 0.2) << "the two seconds' preparation by the clock";
    ui::run_frames(20); // one second
    ui::advance_clock(5.0);
    ui::run_frames(1);
    ui::key_tap(plat::KEY_C); // 6.05 s into the hold
    ui::run_frames(9);
    ui::key_tap(plat::KEY_ENTER); // 6.55 s
    ASSERT_TRUE(run_until_done(2));
    const std::string text = ui::read_file(tables_saved_path());
    EXPECT_EQ(text, "kind max\nbest 6\nfinished 1\nstep 2 2 0 6 stopped 6\n");
}

TEST_F(TablesTest, Co2TableWithSlowFramesAndAClockJumpStoresTheClocksTimes) {
    app()->tables_safety_seen = TABLE_SAFETY_VERSION;
    save_max_test(90);
    table_set_short_plan("2x4");
    ui::click(TABLES_X, TABLES_Y);
    ui::set_frame_seconds(0.05);
    double mark = session_clock_now();
    ui::click(PILL_X, PILL_Y);
    ASSERT_TRUE(run_until(0, true));
    EXPECT_NEAR(session_clock_now() - mark, 4.0, 0.15) << "a four-second rest lasts four seconds of the clock";
    mark = session_clock_now();
    ui::run_frames(10);
    ui::advance_clock(2.0); // a stall half-way: the hold still ends at 4 s
    ASSERT_TRUE(run_until(1, false));
    EXPECT_NEAR(session_clock_now() - mark, 4.0, 0.15);
    // A jump of the clock past the whole rest: the hold begins on the next frame.
    ui::advance_clock(9.0);
    ui::run_frames(1);
    bool hold = false;
    EXPECT_EQ(tables_step_for_test(&hold), 1);
    EXPECT_TRUE(hold);
    ASSERT_TRUE(run_until_done(200));
    EXPECT_EQ(ui::read_file(tables_saved_path()), "kind co2\nbest 90\nfinished 1\n"
                                                  "step 4 4 4 4 full -\n"
                                                  "step 4 9 4 4 full -\n");
}
