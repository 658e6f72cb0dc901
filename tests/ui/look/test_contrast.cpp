// Every screen in every theme, measured on the drawn pixels: each text at
// least 4.5 : 1 against what is behind it, each icon, each control's
// outline and each thin mark (a chart's lines, the bar under a chosen tab or
// segment) at least 3 : 1 (the WCAG 2.1 AA levels). The toolkit's drawing
// probe says where texts, icons and controls were drawn and in what colour;
// the colours that count are read back from the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/look/look_walk.h"

namespace {

std::vector<KovraProbeItem> g_items;

bool overlaps(const KovraProbeItem &a, const KovraProbeItem &b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void record(const KovraProbeItem &item, void *) {
    if (item.kind == KOVRA_PROBE_COVER) {
        // Whatever an overlay hides is no longer what the user reads.
        g_items.erase(
            std::remove_if(g_items.begin(), g_items.end(), [&](const KovraProbeItem &i) { return overlaps(i, item); }),
            g_items.end());
        return;
    }
    g_items.push_back(item);
}

unsigned key(Color c) { return (unsigned)c.r << 16 | (unsigned)c.g << 8 | c.b; }

int distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// The most frequent colour of the pixels (x, y) in the list.
template <typename Each> Color mode(const ui::Pixels &p, Each each) {
    std::map<unsigned, int> count;
    Color best{};
    int best_n = 0;
    each([&](int x, int y) {
        if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
        Color c = p.at(x, y);
        int n = ++count[key(c)];
        if (n > best_n) {
            best_n = n;
            best = c;
        }
    });
    return best;
}

// The pixel of the box nearest to the colour drawn; false when the drawing is
// hidden there (clipped away or under something drawn later).
bool drawn_colour(const ui::Pixels &p, const KovraProbeItem &it, Color *out) {
    int best = 256;
    for (int y = std::max(it.y, 0); y < std::min(it.y + it.h, p.h); y++)
        for (int x = std::max(it.x, 0); x < std::min(it.x + it.w, p.w); x++) {
            int d = distance(p.at(x, y), it.color);
            if (d < best) {
                best = d;
                *out = p.at(x, y);
            }
        }
    return best <= 24;
}

struct Worst {
    double text = 21, icon = 21, edge = 21, mark = 21;
};

// Checks the last frame; failures are described in `faults`.
void judge(const ui::Pixels &p, const std::string &where, Worst *worst, std::vector<std::string> *faults) {
    char line[256];
    for (const KovraProbeItem &it : g_items) {
        if (it.w < 2 || it.h < 2 || it.x < 0 || it.y < 0 || it.x + it.w > p.w || it.y + it.h > p.h) continue;
        if (it.kind == KOVRA_PROBE_TEXT || it.kind == KOVRA_PROBE_ICON || it.kind == KOVRA_PROBE_MARK) {
            Color fg;
            if (!drawn_colour(p, it, &fg)) {
                // A mark is there to be seen: one that never shows in its own
                // colour is a fault, not something hidden.
                if (it.kind == KOVRA_PROBE_MARK) {
                    std::snprintf(line, sizeof line, "%s: mark at %d,%d %dx%d not drawn in its colour", where.c_str(),
                                  it.x, it.y, it.w, it.h);
                    faults->push_back(line);
                }
                continue;
            }
            Color bg;
            if (it.kind != KOVRA_PROBE_ICON) {
                // Glyph ink, a chart's line or a bar with the face around it
                // covers well under half of its box.
                bg = mode(p, [&](auto f) {
                    for (int y = it.y; y < it.y + it.h; y++)
                        for (int x = it.x; x < it.x + it.w; x++) f(x, y);
                });
            } else {
                // An icon may fill most of its square: read the face around it.
                bg = mode(p, [&](auto f) {
                    for (int x = it.x - 2; x < it.x + it.w + 2; x++) {
                        f(x, it.y - 2);
                        f(x, it.y + it.h + 1);
                    }
                    for (int y = it.y - 2; y < it.y + it.h + 2; y++) {
                        f(it.x - 2, y);
                        f(it.x + it.w + 1, y);
                    }
                });
            }
            double r = kovra_contrast(fg, bg);
            bool text = it.kind == KOVRA_PROBE_TEXT;
            double need = text ? KOVRA_TEXT_CONTRAST : KOVRA_GRAPHIC_CONTRAST;
            double &w = text ? worst->text : it.kind == KOVRA_PROBE_ICON ? worst->icon : worst->mark;
            w = std::min(w, r);
            if (r < need) {
                const char *what = text ? "text" : it.kind == KOVRA_PROBE_ICON ? "icon" : "mark";
                std::snprintf(line, sizeof line, "%s: %s at %d,%d %dx%d: %.2f (#%02X%02X%02X on #%02X%02X%02X)",
                              where.c_str(), what, it.x, it.y, it.w, it.h, r, fg.r, fg.g, fg.b, bg.r, bg.g, bg.b);
                faults->push_back(line);
            }
        } else if (it.kind == KOVRA_PROBE_BOUNDARY) {
            // Each pixel of the control's rim against its neighbour just outside.
            std::vector<double> ratios;
            auto pair = [&](int x, int y, int ox, int oy) {
                if (ox < 0 || oy < 0 || ox >= p.w || oy >= p.h) return;
                ratios.push_back(kovra_contrast(p.at(x, y), p.at(ox, oy)));
            };
            for (int x = it.x; x < it.x + it.w; x++) {
                pair(x, it.y, x, it.y - 1);
                pair(x, it.y + it.h - 1, x, it.y + it.h);
            }
            for (int y = it.y; y < it.y + it.h; y++) {
                pair(it.x, y, it.x - 1, y);
                pair(it.x + it.w - 1, y, it.x + it.w, y);
            }
            if (ratios.empty()) continue;
            // Rounded corners and whatever touches the control may differ: the
            // boundary has to show along at least four fifths of it.
            std::sort(ratios.begin(), ratios.end());
            double r = ratios[ratios.size() / 5];
            worst->edge = std::min(worst->edge, r);
            if (r < KOVRA_GRAPHIC_CONTRAST) {
                std::snprintf(line, sizeof line, "%s: control at %d,%d %dx%d: %.2f", where.c_str(), it.x, it.y, it.w,
                              it.h, r);
                faults->push_back(line);
            }
        }
    }
}

class Contrast : public AppTest {
  protected:
    void TearDown() override {
        kovra_set_probe(nullptr, nullptr);
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }

    void check(const look::Look &l) {
        SCOPED_TRACE(l.name());
        std::vector<std::string> faults;
        Worst worst;
        int stops = 0;
        std::set<std::string> marked;
        kovra_set_probe(record, nullptr);
        look::walk(l, [&](const char *stop) {
            g_items.clear();
            ui::run_frames(1);
            judge(ui::read_screen(), l.name() + " " + stop, &worst, &faults);
            for (const KovraProbeItem &it : g_items)
                if (it.kind == KOVRA_PROBE_MARK) marked.insert(stop);
            stops++;
        });
        kovra_set_probe(nullptr, nullptr);
        EXPECT_GE(stops, 25); // the walk really went everywhere
        // Where one of several is chosen, or a chart is drawn, the marks were
        // there to be measured.
        for (const char *stop : {"progress_30_days", "progress_12_months", "progress_all", "settings_breathing",
                                 "settings_session", "settings_sound", "settings_data"})
            EXPECT_TRUE(marked.count(stop)) << l.name() << " " << stop << ": no mark drawn";
        std::printf("%-28s worst text %.2f, icon %.2f, outline %.2f, mark %.2f\n", l.name().c_str(), worst.text,
                    worst.icon, worst.edge, worst.mark);
        for (size_t i = 0; i < faults.size() && i < 40; i++) ADD_FAILURE() << faults[i];
        EXPECT_TRUE(faults.empty()) << faults.size() << " places below the contrast floor";
    }
};

TEST_F(Contrast, EveryScreenInEveryThemeReads) {
    for (const look::Look &l : look::every_theme()) check(l);
}

TEST_F(Contrast, LargeWindowsAndOtherScriptsRead) {
    const look::Look looks[] = {
        {"sky_dark", 0, 1, "ja", 1000, 1200},
        {"forest_light", 2, 0, "de", 1000, 1200},
        {"cherry_dark", 5, 1, "de", 320, 560},
    };
    for (const look::Look &l : looks) check(l);
}

} // namespace
