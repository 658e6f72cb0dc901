// Writes pictures of the six tutorial pages, at the top and, where a page
// scrolls, at its end (see ui/settings/gallery.h).
#include <gtest/gtest.h>

#include <string>

#include "ui/settings/gallery.h"

namespace {

// For each variant, starts the tutorial and sets page and scroll directly in the app state,
// without clicks or keys; the frames run after each change let the screen take it up before the
// picture.
TEST_F(AppTest, TutorialGallery) {
    if (!gallery::wanted()) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    int n = 0;
    const gallery::Variant *vs = gallery::variants(&n);
    for (int i = 0; i < n; i++) {
        const gallery::Variant &v = vs[i];
        SCOPED_TRACE(v.name());
        gallery::start(v, 0);
        ASSERT_EQ(ui::app()->session.screen, SCREEN_TUTORIAL);
        for (int page = 0; page < 6; page++) {
            ui::app()->tutorial_page = page;
            ui::app()->tutorial_scroll = 0;
            ui::run_frames(30);
            const std::string top = "tutorial_" + std::to_string(page);
            gallery::shot(v, top.c_str());
            // Far past any page's end: drawing pulls it back to the page's own limit, which is 0
            // where the content fits, so such a page gets no second picture.
            ui::app()->tutorial_scroll = 100000;
            ui::run_frames(2);
            if (ui::app()->tutorial_scroll > 0) {
                const std::string end = top + "_end";
                gallery::shot(v, end.c_str());
            }
        }
        // Back to the design size, so that a variant's window size does not carry over into what
        // runs next.
        ui::resize(320, 560);
        ui::run_frames(1);
    }
}

} // namespace
