// Writes pictures of the category list, every tab, the open language lists,
// the start-speed editor and the delete-all dialog (see gallery.h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/data.h"
#include "settings/settings_pages.h"
#include "ui/settings/gallery.h"

namespace {

// Sets the screen state directly instead of clicking there; category -1 is the category list. It
// also closes any dialog, so a caller that wants one must set the dialog fields after this call.
void show(int category, int tab, int frames = 3) {
    AppState *a = ui::app();
    a->session.screen = SCREEN_SETTINGS;
    a->settings_category = category;
    a->settings_tab = tab;
    a->dialog_open = 0;
    a->dialog_kind = 0;
    ui::run_frames(frames);
}

TEST_F(AppTest, SettingsGallery) {
    if (!gallery::wanted()) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    // The About tab as a build with all four link targets shows it.
    static const char *const links[4] = {"https://chat.invalid/", "https://channel.invalid/", "bitcoin:x", "monero:x"};
    settings_set_link_targets_for_test(links);
    int n = 0;
    const gallery::Variant *vs = gallery::variants(&n);
    for (int i = 0; i < n; i++) {
        const gallery::Variant &v = vs[i];
        SCOPED_TRACE(v.name());
        gallery::start(v);
        show(-1, 0);
        gallery::shot(v, "settings_categories");
        // Indexed by category, then tab. The nullptr entries pad the two-tab categories, and the
        // inner loop's bound stops before reaching them.
        static const char *const names[3][3] = {
            {"settings_breathing", "settings_session", nullptr},
            {"settings_sound", "settings_appearance", "settings_language"},
            {"settings_data", "settings_about", nullptr},
        };
        for (int c = 0; c < 3; c++)
            for (int t = 0; t < (c == 1 ? 3 : 2); t++) {
                // The notice goes up before the page is drawn so that the Data tab's picture
                // includes it. Nothing is deleted here; the 3 is just a figure for the text.
                if (c == 2 && t == 0) {
                    char text[128];
                    locale_format(text, sizeof text, "deleted_sessions", 3LL);
                    notice_info(text, nullptr);
                }
                show(c, t);
                gallery::shot(v, names[c][t]);
            }
        notice_error(locale_get("no_data_to_export"));
        show(2, 0);
        gallery::shot(v, "settings_data_error");
        notice_clear();
        // A session and two copies a sync tool made of it.
        {
            const std::string day = std::string(data_root_dir()) + "/2026/06/15";
            // The folder must exist first, as ofstream creates no directories. Each temporary
            // stream closes at the end of its statement, so the files are complete before the next
            // frame.
            ensure_dir(day.c_str());
            for (const char *name : {"velu-071530", "velu-071530~", "velu-071530.orig"})
                std::ofstream(day + "/" + name) << "45\n";
        }
        show(2, 0);
        ui::run_frames(2);
        gallery::shot(v, "settings_data_conflicts");

        show(0, 0);
        // Set after show(), which would have cleared both fields.
        ui::app()->dialog_open = 1;
        ui::app()->dialog_kind = DIALOG_START_SPEED;
        ui::run_frames(20);
        gallery::shot(v, "settings_start_speed_editor");
        show(2, 0);
        ui::app()->dialog_open = 1;
        ui::app()->dialog_kind = DIALOG_DELETE_ALL;
        ui::run_frames(2);
        gallery::shot(v, "settings_delete_dialog");

        // The Language tab with its list open.
        show(1, 2);
        // Middle of the closed field, built from scaled parts so it holds at any window size. At
        // scale 1 the parts add 8 + 40 + 16 + 28 + 18 = 110 below the header, the last 18 being
        // half the field's height of 36.
        const int field_y = kovra_header_height() + kovra_scale(8) + kovra_scale(40) + kovra_scale(16) +
                            kovra_scale(28) + kovra_scale(18);
        ui::click(g_frame_w / 2, field_y);
        // Takes the pointer off the window so that no row is drawn as hovered.
        ui::mouse_move(-100, -100);
        ui::run_frames(2);
        gallery::shot(v, "settings_language_list");
        // Drops the open list's state, which would otherwise outlast this page.
        kovra_widgets_reset();

        // The picker, closed and with its list open.
        ui::app()->session.screen = SCREEN_LANGUAGE;
        ui::run_frames(2);
        gallery::shot(v, "picker");
        // The picker's field sits at mid-height: 560 / 2 = 280 at the design size.
        ui::click(g_frame_w / 2, g_frame_h / 2);
        ui::mouse_move(-100, -100);
        ui::run_frames(2);
        gallery::shot(v, "picker_list");
        kovra_widgets_reset();
        ui::resize(320, 560);
        ui::run_frames(1);
    }
    // The override outlives the loop, so it is lifted here for later tests.
    settings_set_link_targets_for_test(nullptr);
}

} // namespace
