// Every screen in every language at the smallest, odd, tall, large and wide
// window sizes, judged from what the toolkit's drawing probe reports: no text
// reaches out of the window or out of the box its label was fitted into, no
// two texts overlap, and no text is drawn at a fraction of the glyph size.
// Only the layout counts here, so one theme suffices and no pixel is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "locale/locale.h"
#include "ui/look/look_walk.h"

namespace {

struct Box {
    int x, y, w, h;
};

struct Text {
    Box box;
    bool has_label_box;
    Box label_box;
};

std::vector<Text> g_texts;
std::vector<Box> g_icons;
bool g_have_label_box = false;
Box g_label_box{};

bool overlap(const Box &a, const Box &b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void record(const KovraProbeItem &it, void *) {
    const Box b{it.x, it.y, it.w, it.h};
    switch (it.kind) {
    case KOVRA_PROBE_COVER:
        // What an overlay hides is no longer read, so it cannot collide.
        g_texts.erase(std::remove_if(g_texts.begin(), g_texts.end(), [&](const Text &t) { return overlap(t.box, b); }),
                      g_texts.end());
        g_icons.erase(std::remove_if(g_icons.begin(), g_icons.end(), [&](const Box &i) { return overlap(i, b); }),
                      g_icons.end());
        // Nor is the box of a control below it whose label lay out of sight
        // (a page scrolled past the window's end): the overlay's first text
        // is not that label.
        g_have_label_box = false;
        break;
    case KOVRA_PROBE_ICON: g_icons.push_back(b); break;
    case KOVRA_PROBE_LABEL_BOX:
        g_have_label_box = true;
        g_label_box = b;
        break;
    case KOVRA_PROBE_TEXT:
        g_texts.push_back(Text{b, g_have_label_box, g_label_box});
        g_have_label_box = false;
        break;
    default: break;
    }
}

std::string where(const Box &b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d,%d %dx%d", b.x, b.y, b.w, b.h);
    return buf;
}

// The faults of the frame just drawn, each described in faults.
void judge(int W, int H, const std::string &stop, std::vector<std::string> *faults) {
    for (size_t i = 0; i < g_texts.size(); i++) {
        const Text &t = g_texts[i];
        const Box &b = t.box;
        if (b.x < 0 || b.y < 0 || b.x + b.w > W || b.y + b.h > H)
            faults->push_back(stop + ": text at " + where(b) + " leaves the window");
        if (t.has_label_box) {
            const Box &l = t.label_box;
            // Ink is centred in the box, so the line box may stand over it by a little.
            const int slack = b.h / 4;
            if (b.x < l.x || b.x + b.w > l.x + l.w || b.y < l.y - slack || b.y + b.h > l.y + l.h + slack)
                faults->push_back(stop + ": text at " + where(b) + " leaves its control " + where(l));
        }
        for (const Box &icon : g_icons)
            if (overlap(b, icon))
                faults->push_back(stop + ": text at " + where(b) + " runs into an icon at " + where(icon));
        for (size_t j = i + 1; j < g_texts.size(); j++) {
            // The measured width ends with one letter space; that much may touch.
            Box a = b, c = g_texts[j].box;
            a.w -= 2;
            c.w -= 2;
            if (overlap(a, c))
                faults->push_back(stop + ": texts at " + where(b) + " and " + where(g_texts[j].box) + " overlap");
        }
    }
}

class Layout : public AppTest {
  protected:
    void TearDown() override {
        kovra_set_probe(nullptr, nullptr);
        look::g_settle_cap = 1 << 20;
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

TEST_F(Layout, EveryScreenInEveryLanguageFitsAtEverySize) {
    static const int sizes[][2] = {{320, 560}, {333, 777}, {640, 1120}, {1000, 1200}, {1200, 560}};
    static const char *const languages[] = {"en", "es", "cs", "de", "fr", "id", "pt", "ja", "ko", "zh"};
    look::g_settle_cap = 3;
    std::vector<std::string> faults;
    for (const char *lang : languages)
        for (const auto &size : sizes) {
            const look::Look l{"sky_light", 0, 0, lang, size[0], size[1]};
            int stops = 0;
            kovra_set_probe(record, nullptr);
            auto look_at = [&](const std::string &name) {
                g_texts.clear();
                g_icons.clear();
                g_have_label_box = false;
                const long long fractional = plat::get_fractional_text_count();
                ui::run_frames(1);
                if (plat::get_fractional_text_count() != fractional)
                    faults.push_back(name + ": text drawn at a fraction of the glyph size");
                judge(size[0], size[1], name, &faults);
                stops++;
            };
            look::walk(l, [&](const char *stop) {
                look_at(l.name() + " " + stop);
                if (std::string(stop) != "history") return;
                // The history's other view, the progress chart, from the same tree.
                ui::app()->history.view = HISTORY_VIEW_PROGRESS;
                ui::run_frames(2);
                look_at(l.name() + " progress");
                ui::app()->history.view = HISTORY_VIEW_LIST;
                ui::run_frames(1);
            });
            kovra_set_probe(nullptr, nullptr);
            EXPECT_GE(stops, 25) << l.name(); // the walk really went everywhere
        }
    for (size_t i = 0; i < faults.size() && i < 60; i++) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults";
}

// The history's Delete dialog with every reason it can give for refusing,
// at the smallest window, in languages that run long (German, French) and
// one written without spaces (Japanese): the box grows to hold the text, and
// nothing runs out of it or under its buttons.
struct DialogProbe {
    bool covered = false;
    bool have_box = false;
    Box box{};
    std::vector<Box> texts;
};

void record_dialog(const KovraProbeItem &it, void *user) {
    DialogProbe &d = *static_cast<DialogProbe *>(user);
    const Box b{it.x, it.y, it.w, it.h};
    if (it.kind == KOVRA_PROBE_COVER) {
        d = DialogProbe{};
        d.covered = true;
    } else if (it.kind == KOVRA_PROBE_PANEL && d.covered && !d.have_box) {
        d.have_box = true;
        d.box = b;
    } else if (it.kind == KOVRA_PROBE_TEXT && d.have_box) {
        d.texts.push_back(b);
    }
}

TEST_F(Layout, TheDeleteDialogHoldsEveryRefusalInFourLanguages) {
    static const char *const refusals[] = {
        "refused_values_too_long", "refused_time_taken",      "refused_session_gone", "refused_path_too_long",
        "refused_day_full",        "refused_nothing_to_save", "refused_write"};
    std::vector<std::string> faults;
    for (const char *lang : {"en", "de", "fr", "ja"}) {
        ui::resize(320, 560);
        ui::start_app();
        hd::Tree tree = hd::write_tree();
        sd::Config cfg;
        cfg.language = lang;
        hd::open_history(cfg);
        ui::mouse_move(-100, -100);
        hd::hs().level = HISTORY_LEVEL_DAY;
        std::snprintf(hd::hs().selected_session, sizeof hd::hs().selected_session, "velu-214010");
        look::settle(3);
        history_request_delete(ui::app(), history_find_entry(tree.evening.c_str()), HISTORY_DELETE_ROUND, 1);
        for (const char *why : refusals) {
            hd::hs().refusal = why;
            look::settle(2);
            DialogProbe d;
            kovra_set_probe(record_dialog, &d);
            ui::run_frames(1);
            kovra_set_probe(nullptr, nullptr);
            const std::string stop = std::string(lang) + " " + why;
            if (std::string(why) == "refused_write")
                ui::save_screenshot(("delete_dialog_refused_" + std::string(lang)).c_str());
            if (!d.have_box) {
                faults.push_back(stop + ": no dialog drawn");
                continue;
            }
            const Box &o = d.box;
            if (o.x < 0 || o.y < 0 || o.x + o.w > 320 || o.y + o.h > 560)
                faults.push_back(stop + ": the dialog " + where(o) + " leaves the window");
            for (size_t i = 0; i < d.texts.size(); i++) {
                const Box &t = d.texts[i];
                if (t.x < o.x || t.y < o.y || t.x + t.w > o.x + o.w || t.y + t.h > o.y + o.h)
                    faults.push_back(stop + ": text at " + where(t) + " leaves the dialog " + where(o));
                for (size_t j = i + 1; j < d.texts.size(); j++) {
                    Box a = t, c = d.texts[j];
                    a.w -= 2;
                    c.w -= 2;
                    if (overlap(a, c))
                        faults.push_back(stop + ": texts at " + where(t) + " and " + where(d.texts[j]) + " overlap");
                }
            }
        }
        hd::hs().refusal = nullptr;
        ui::app()->dialog_open = 0;
        ui::app()->dialog_kind = 0;
    }
    for (size_t i = 0; i < faults.size() && i < 40; i++) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

} // namespace
