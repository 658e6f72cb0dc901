// Pictures of the history for a person to look at: the open tree, the day
// editor with an open field and the keypad, and the delete dialog, at the
// design size and a large window, light and dark, in German and Japanese;
// and a day holding sync tools' conflict copies, in the tree and the editor.
// Written to $VELUMO_TEST_OUT; the checks only make sure each view was drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ui/history/history_driver.h"

namespace {

using hd::hs;

class HistoryGallery : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

const HistoryEntry *entry_of(const std::string &path) { return history_find_entry(path.c_str()); }

// Runs frames until the caret is in its visible half of the blink, then one more.
void settle_with_caret() {
    ui::run_frames(2);
    while (ui::app()->session.tick % 48 != 5) ui::run_frames(1);
    ui::run_frames(1);
}

TEST_F(HistoryGallery, TreeEditorAndDialogInEveryLook) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    const char *languages[] = {"de", "ja"};
    for (const char *lang : languages) {
        for (int dark = 0; dark <= 1; dark++) {
            for (const Size &sz : sizes) {
                char name[96];
                std::snprintf(name, sizeof name, "history_%s_%s_%dx%d", lang, dark ? "dark" : "light", sz.w, sz.h);
                SCOPED_TRACE(name);
                ui::resize(320, 560); // the history tab is found at the design size
                ui::start_app();
                hd::Tree t = hd::write_tree();
                sd::Config cfg;
                cfg.language = lang;
                cfg.dark = dark;
                hd::open_history(cfg);
                ui::resize(sz.w, sz.h);
                ui::mouse_move(1, sz.h - 1);
                ui::run_frames(2);
                ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);

                // The tree with today's evening session open.
                hs().level = HISTORY_LEVEL_DAY;
                snprintf(hs().selected_session, sizeof hs().selected_session, "velu-214010");
                ui::run_frames(2);
                std::string base = name;
                ui::save_screenshot((base + "_tree").c_str());

                // The day editor with the evening's second round open and the keypad.
                ui::app()->on_screen_keyboard = 1;
                hs().level = HISTORY_LEVEL_EDIT;
                ASSERT_NE(entry_of(t.evening), nullptr);
                history_open_round_edit(ui::app(), entry_of(t.evening), 1);
                settle_with_caret();
                EXPECT_EQ(hs().edit_active, 1);
                ui::save_screenshot((base + "_editor").c_str());

                // The same day with a time edit and no keypad.
                ui::app()->on_screen_keyboard = 0;
                history_open_time_edit(ui::app(), entry_of(t.morning));
                settle_with_caret();
                ui::save_screenshot((base + "_time").c_str());

                // The delete dialog for a round.
                history_request_delete(ui::app(), entry_of(t.evening), HISTORY_DELETE_ROUND, 1);
                ui::run_frames(2);
                EXPECT_EQ(ui::app()->dialog_open, 1);
                ui::save_screenshot((base + "_dialog").c_str());
            }
        }
    }
}

TEST_F(HistoryGallery, ConflictCopiesInEveryLook) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    const char *languages[] = {"en", "de", "ja"};
    for (const char *lang : languages) {
        for (int dark = 0; dark <= 1; dark++) {
            for (const Size &sz : sizes) {
                char name[96];
                std::snprintf(name, sizeof name, "history_conflicts_%s_%s_%dx%d", lang, dark ? "dark" : "light", sz.w,
                              sz.h);
                SCOPED_TRACE(name);
                ui::resize(320, 560);
                ui::start_app();
                hd::Tree t = hd::write_tree();
                std::ofstream(t.morning + ".sync-conflict-20260101-120000-ABCDEFG") << "41\n52\n";
                std::ofstream(t.evening + "~") << "61\n";
                sd::Config cfg;
                cfg.language = lang;
                cfg.dark = dark;
                hd::open_history(cfg);
                ui::resize(sz.w, sz.h);
                ui::mouse_move(1, sz.h - 1);
                ui::run_frames(2);
                ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);

                hs().level = HISTORY_LEVEL_DAY;
                ui::run_frames(2);
                std::string base = name;
                ui::save_screenshot((base + "_tree").c_str());
                hs().level = HISTORY_LEVEL_EDIT;
                ui::run_frames(2);
                ui::save_screenshot((base + "_editor").c_str());
            }
        }
    }
}

} // namespace
