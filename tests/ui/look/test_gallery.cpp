// Pictures of every screen of the walk for a person to look at, written to
// $VELUMO_TEST_OUT/look/<theme>_<language>_<size>_<screen>.png. By default
// each of Sky light, Forest light, Cherry dark and Sky dark once, in turn in
// English, German and Japanese and at the design size and a large window;
// with VELUMO_LOOK_GALLERY=all every combination of the three and the odd
// 333 x 777 size as well (36 walks); VELUMO_LOOK_ONLY keeps only the walks
// whose name holds the given text (say "sky_dark_de").
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/look/look_walk.h"

namespace {

class LookGallery : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

TEST_F(LookGallery, EveryScreenInFourThemesThreeLanguagesTwoSizes) {
    const char *out = std::getenv("VELUMO_TEST_OUT");
    if (!out || !*out) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    plat::make_directory((std::string(out) + "/look").c_str());
    struct Theme {
        const char *name;
        int theme, dark;
    } themes[] = {{"sky_light", 0, 0}, {"forest_light", 2, 0}, {"cherry_dark", 5, 1}, {"sky_dark", 0, 1}};
    const char *languages[] = {"en", "de", "ja"};
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}, {333, 777}};
    const char *all = std::getenv("VELUMO_LOOK_GALLERY");
    const bool every = all && std::strcmp(all, "all") == 0;
    const char *only = std::getenv("VELUMO_LOOK_ONLY");

    std::vector<look::Look> looks;
    for (int t = 0; t < 4; t++)
        for (int l = 0; l < 3; l++)
            for (int s = 0; s < (every ? 3 : 2); s++) {
                const look::Look look{themes[t].name, themes[t].theme, themes[t].dark,
                                      languages[l],   sizes[s].w,      sizes[s].h};
                if ((every || (l == t % 3 && s == t % 2)) && (!only || look.name().find(only) != std::string::npos))
                    looks.push_back(look);
            }
    for (const look::Look &l : looks) {
        SCOPED_TRACE(l.name());
        int shots = 0;
        look::walk(l, [&](const char *stop) {
            ui::run_frames(1);
            const std::string name = "look/" + l.name() + "_" + stop;
            shots += ui::save_screenshot(name.c_str()) ? 1 : 0;
        });
        EXPECT_GE(shots, 25);
    }
}

} // namespace
