// Pictures of the settings screens, the picker and the tutorial for a person
// to look at: every combination of a few languages, two window sizes and the
// light and dark variants, written to $VELUMO_TEST_OUT/gallery/.
#pragma once

#include <cstdlib>
#include <string>

#include "ui/settings/settings_driver.h"

namespace gallery {

struct Variant {
    const char *language;
    int w, h;
    int dark;
    std::string name() const {
        return std::string(language) + "_" + std::to_string(w) + "x" + std::to_string(h) + (dark ? "_dark" : "_light");
    }
};

inline bool wanted() {
    const char *out = std::getenv("VELUMO_TEST_OUT");
    return out && *out;
}

inline const Variant *variants(int *count) {
    static const Variant all[] = {
        {"en", 320, 560, 0}, {"en", 320, 560, 1}, {"en", 1000, 1200, 0}, {"en", 1000, 1200, 1},
        {"de", 320, 560, 0}, {"de", 320, 560, 1}, {"de", 1000, 1200, 0}, {"de", 1000, 1200, 1},
        {"ja", 320, 560, 0}, {"ja", 320, 560, 1}, {"ja", 1000, 1200, 0}, {"ja", 1000, 1200, 1},
    };
    *count = (int)(sizeof all / sizeof all[0]);
    return all;
}

// Starts the program in the variant's language and theme variant at its size.
inline void start(const Variant &v, int tutorial_seen = 1) {
    st::Config cfg;
    cfg.language = v.language;
    cfg.dark = v.dark;
    cfg.tutorial_seen = tutorial_seen;
    st::start_with(cfg);
    ui::resize(v.w, v.h);
    ui::mouse_move(-100, -100);
    ui::run_frames(2);
}

inline void shot(const Variant &v, const char *what) {
    plat::make_directory((std::string(std::getenv("VELUMO_TEST_OUT")) + "/gallery").c_str());
    const std::string name = "gallery/" + v.name() + "_" + what;
    ui::save_screenshot(name.c_str());
}

} // namespace gallery
