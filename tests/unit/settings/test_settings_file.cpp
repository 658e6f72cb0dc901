// The settings file: the tolerant line reader, the loader's limits and
// defaults on a table of file texts, the exact text the writer produces, and
// the writes that must carry the user's pause while a session counts down.
//
// Sections: the reader on its own; loading (file texts and the values they
// give); writing.
#include <gtest/gtest.h>

#include "common/scratch_data_dir.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "plat.h"
#include "session/engine.h"
#include "settings/programs.h"
#include "settings/settings_file.h"

namespace {

const char *const DEFAULT_FILE = "speed 6\nmax_rounds 4\nmax_breaths 30\npause_seconds 2\nsound_volume 100\n"
                                 "tutorial_seen 0\ntheme 0\ndark_mode 0\non_screen_keyboard 0\n"
                                 "progressive_speed 1\nprogressive_start_speed 3\nadvanced_session_controls 0\n"
                                 "hold_display_mode 0\nlanguage \nappearance follow\n"
                                 "guidance voice_and_tones\nhold_callouts 1\ncue_pulse 0\n"
                                 "read_aloud follow\ntables_safety_seen 0\n";
// What belongs to this computer, in its own file beside the pointer.
const char *const DEFAULT_COMPUTER_FILE =
    "fullscreen 0\nreminder 0\nreminder_time 20:00\nreminder_days 1111111\nbackups 1\n";

// A small catalogue: English, German, and French listed without its file.
char *test_locale_text(const char *path) {
    const char *text = nullptr;
    if (std::strcmp(path, "locales/index.txt") == 0)
        text = "en|English\nde|Deutsch\nfr|Francais\n";
    else if (std::strcmp(path, "locales/en.txt") == 0)
        text = "[play_button]\nPLAY\n---\n";
    else if (std::strcmp(path, "locales/de.txt") == 0)
        text = "[play_button]\nSTART\n---\n";
    return text ? strdup(text) : nullptr;
}

std::string read_text(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

void write_text(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        ASSERT_EQ(root_, dir_ + "/Velu");
        path_ = root_ + "/settings.ini";
        computer_path_ = root_ + "/computer.ini";
        locale_set_text_source(test_locale_text);
        kovra_set_scale(1.0f);
        static bool themes = kovra_theme_register_builtin("lib/kovra/themes") != nullptr;
        (void)themes;
        app_ = std::make_unique<AppState>();
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session); // as the shell does before loading
    }
    void TearDown() override { locale_set_text_source(nullptr); }
    // Loads `text` as the settings file into a fresh record, as a build
    // without the computer's file left it.
    void load(const std::string &text) {
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session);
        ::unlink(computer_path_.c_str());
        write_text(path_, text);
        settings_load(app_.get());
    }
    int entries_in_root() {
        int n = 0;
        DIR *d = opendir(root_.c_str());
        if (!d) return -1;
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') n++;
        closedir(d);
        return n;
    }

    ScratchDataDir scratch_{"settings"};
    const std::string &dir_ = scratch_.dir();
    std::string root_, path_, computer_path_;
    std::unique_ptr<AppState> app_;
};

Settings defaults() {
    Settings s{};
    s.speed = 6;
    s.max_rounds = 4;
    s.max_breaths = 30;
    s.pause_seconds = 2;
    s.sound_volume = 100;
    s.progressive_speed = 1;
    s.progressive_start_speed = 3;
    s.reminder_minute = 20 * 60;
    s.reminder_days = 0x7f;
    return s;
}

void expect_settings(const Settings &got, const Settings &want, const std::string &what) {
    EXPECT_EQ(got.speed, want.speed) << what;
    EXPECT_EQ(got.max_rounds, want.max_rounds) << what;
    EXPECT_EQ(got.max_breaths, want.max_breaths) << what;
    EXPECT_EQ(got.pause_seconds, want.pause_seconds) << what;
    EXPECT_EQ(got.sound_volume, want.sound_volume) << what;
    EXPECT_EQ(got.tutorial_seen, want.tutorial_seen) << what;
    EXPECT_EQ(got.theme, want.theme) << what;
    EXPECT_EQ(got.dark_mode, want.dark_mode) << what;
    EXPECT_EQ(got.fullscreen, want.fullscreen) << what;
    EXPECT_EQ(got.on_screen_keyboard, want.on_screen_keyboard) << what;
    EXPECT_EQ(got.progressive_speed, want.progressive_speed) << what;
    EXPECT_EQ(got.progressive_start_speed, want.progressive_start_speed) << what;
    EXPECT_EQ(got.advanced_session_controls, want.advanced_session_controls) << what;
    EXPECT_EQ(got.hold_display_mode, want.hold_display_mode) << what;
    EXPECT_EQ(got.reminder_enabled, want.reminder_enabled) << what;
    EXPECT_EQ(got.reminder_minute, want.reminder_minute) << what;
    EXPECT_EQ(got.reminder_days, want.reminder_days) << what;
}

} // namespace

// ---- The reader on its own ----

TEST(IniText, ToInt) {
    struct {
        const char *text;
        int value;
    } rows[] = {
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {"7abc", 7},
        {"", 0},
        {"abc", 0},
        {" 7", 0},
        {"= 6", 0},
        {"-", 0},
        {"+-3", 0},
        {"007", 7},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto &r : rows) EXPECT_EQ(ini_text_to_int(r.text), r.value) << '"' << r.text << '"';
}

TEST_F(SettingsTest, ReaderSyntax) {
    write_text(path_,
               "[section]\n"
               "# comment\n"
               "\n"
               "\r\n"
               "alpha one two  \n"         // trailing spaces kept without a comment
               "beta    spaced\n"          // every space after the key is skipped
               "gamma value   # comment\n" // comment and the spaces before it go
               "delta #all comment\n"
               "eps \"quoted\"\n"
               "zeta \"\n" // a lone quote is empty
               "eta \"half\n"
               "theta a\"b\"\n" // only a leading quote opens
               "bare\n"         // no space: the key keeps its line break
               " lead\n"        // the key is empty
               "tab\tx\n"
               "eq = 6\n"
               "crlf yes\r\n"
               "alpha second\n");
    IniFile ini = ini_load(path_.c_str());
    ASSERT_NE(ini.entries, nullptr);
    EXPECT_EQ(ini.capacity, 256);
    EXPECT_EQ(ini.count, 14);
    struct {
        const char *key;
        const char *value; // null: not found
    } rows[] = {
        {"alpha", "one two  "}, {"beta", "spaced"}, {"gamma", "value"}, {"delta", ""},
        {"eps", "quoted"},      {"zeta", ""},       {"eta", "half"},    {"theta", "a\"b\""},
        {"bare", nullptr},      {"bare\n", ""},     {"", "lead"},       {"tab", nullptr},
        {"tab\tx\n", ""},       {"eq", "= 6"},      {"crlf", "yes"},    {"section", nullptr},
    };
    for (const auto &r : rows) {
        const char *got = ini_get_text(&ini, r.key);
        if (!r.value) {
            EXPECT_EQ(got, nullptr) << r.key;
        } else {
            ASSERT_NE(got, nullptr) << r.key;
            EXPECT_STREQ(got, r.value) << r.key;
        }
    }
    EXPECT_EQ(ini_get_int(&ini, "eq", 5), 0);
    EXPECT_EQ(ini_get_int(&ini, "missing", 5), 5);
    EXPECT_EQ(ini_get_int(&ini, "delta", 5), 0) << "an empty value reads 0, not the default";
    ini_unload(&ini);
    EXPECT_EQ(ini.count, 0);
    EXPECT_EQ(ini.entries, nullptr);

    IniFile none = ini_load((dir_ + "/absent.ini").c_str());
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(ini_get_text(&none, "alpha"), nullptr);
    ini_unload(&none);
}

TEST_F(SettingsTest, ReaderLongLinesAndValues) {
    std::string long_value(400, 'v');
    write_text(path_,
               "#" + std::string(600, 'x') + "\nspeed 9\nlong " + long_value + "\n" + std::string(100, 'k') + " 5\n");
    IniFile ini = ini_load(path_.c_str());
    // The comment's second piece (after 511 bytes) is a line of its own.
    EXPECT_EQ(ini.count, 4);
    EXPECT_EQ(ini_get_int(&ini, "speed", 0), 9);
    ASSERT_NE(ini_get_text(&ini, "long"), nullptr);
    EXPECT_EQ(std::strlen(ini_get_text(&ini, "long")), 255u);
    EXPECT_EQ(std::strlen(ini.entries[3].key), 63u);
    ini_unload(&ini);
}

// ---- Loading: file texts and the values they give ----

TEST_F(SettingsTest, LoadTable) {
    struct Row {
        const char *text;
        std::function<void(Settings &)> adjust;
        const char *language = "en";
        int chosen = 0;
        int rewrite = 0;
    };
    const Row rows[] = {
        {"speed 0\n",
         [](Settings &s) {
             s.speed = 1;
             s.progressive_start_speed = 1;
         }},
        {"speed 40\n", [](Settings &s) { s.speed = 12; }},
        {"theme 9\n", [](Settings &s) { s.theme = 5; }},
        {"theme -3\n", [](Settings &) {}},
        {"theme 4\ndark_mode 1\n",
         [](Settings &s) {
             s.theme = 4;
             s.dark_mode = 1;
         }},
        {"sound_volume 150\n", [](Settings &s) { s.sound_volume = 100; }},
        {"sound_volume -4\n", [](Settings &s) { s.sound_volume = 0; }},
        {"sound_volume 35\n", [](Settings &s) { s.sound_volume = 35; }},
        {"hold_display_mode 7\n", [](Settings &s) { s.hold_display_mode = 1; }},
        {"hold_display_mode -1\n", [](Settings &) {}},
        {"max_breaths 5\n", [](Settings &s) { s.max_breaths = 15; }},
        {"max_breaths 99\n", [](Settings &s) { s.max_breaths = 80; }},
        {"max_rounds 0\n", [](Settings &s) { s.max_rounds = 1; }},
        {"max_rounds 20\n", [](Settings &s) { s.max_rounds = 12; }},
        {"pause_seconds 45\n", [](Settings &s) { s.pause_seconds = 30; }},
        {"pause_seconds -1\n", [](Settings &s) { s.pause_seconds = 0; }},
        {"speed 4\nprogressive_start_speed 9\n",
         [](Settings &s) {
             s.speed = 4;
             s.progressive_start_speed = 4;
         }},
        {"progressive_start_speed 0\n", [](Settings &s) { s.progressive_start_speed = 1; }},
        {"progressive_start_speed 30\nspeed 12\n",
         [](Settings &s) {
             s.speed = 12;
             s.progressive_start_speed = 12;
         }},
        {"progressive_speed 0\n", [](Settings &s) { s.progressive_speed = 0; }},
        {"progressive_speed 5\n", [](Settings &) {}},
        {"fullscreen 2\non_screen_keyboard -1\n",
         [](Settings &s) {
             s.fullscreen = 1;
             s.on_screen_keyboard = 1;
         }},
        {"advanced_session_controls 9\n", [](Settings &s) { s.advanced_session_controls = 1; }},
        {"speed +7\n", [](Settings &s) { s.speed = 7; }},
        {"speed 7abc\n", [](Settings &s) { s.speed = 7; }},
        {"speed\n", [](Settings &) {}}, // bare key: not found
        {"speed \n",
         [](Settings &s) {
             s.speed = 1;
             s.progressive_start_speed = 1;
         }}, // empty value reads 0
        {"speed = 9\n",
         [](Settings &s) {
             s.speed = 1;
             s.progressive_start_speed = 1;
         }},                               // '=' belongs to the value
        {"speed\t9\n", [](Settings &) {}}, // tab belongs to the key
        {" speed 9\n", [](Settings &) {}}, // empty key
        {"speed word\n",
         [](Settings &s) {
             s.speed = 1;
             s.progressive_start_speed = 1;
         }},
        {"speed 8 # fast\n", [](Settings &s) { s.speed = 8; }},
        {"speed #8\n",
         [](Settings &s) {
             s.speed = 1;
             s.progressive_start_speed = 1;
         }},
        {"speed \"9\"\n", [](Settings &s) { s.speed = 9; }},
        {"speed 2\nspeed 9\n",
         [](Settings &s) {
             s.speed = 2;
             s.progressive_start_speed = 2;
         }},
        {"[velu]\nspeed 7\r\nmax_rounds 5\r\n",
         [](Settings &s) {
             s.speed = 7;
             s.max_rounds = 5;
         }},
        {"language de # German\n", [](Settings &) {}, "de", 1, 0},
        {"language \"de\"\n", [](Settings &) {}, "de", 1, 0},
        {"tutorial_seen 0\nlanguage de\n", [](Settings &) {}, "de", 1, 0},
        {"language fr\n", [](Settings &) {}, "en", 1, 0}, // listed, file missing
        {"language xx\n", [](Settings &) {}, "en", 1, 0}, // not listed
        {"language abcdefghijklmnopqrstuvwxyz\n", [](Settings &) {}, "en", 1, 0},
        {"tutorial_seen 1\n", [](Settings &s) { s.tutorial_seen = 1; }, "en", 1, 1},
        {"tutorial_seen -2\nlanguage \n", [](Settings &s) { s.tutorial_seen = 1; }, "en", 1, 1},
        {"tutorial_seen 0\nlanguage \"\n", [](Settings &) {}, "en", 0, 0},
        // The reminder's keys; a value that does not read exactly keeps the default.
        {"reminder 1\nreminder_time 07:05\nreminder_days 1010100\n",
         [](Settings &s) {
             s.reminder_enabled = 1;
             s.reminder_minute = 7 * 60 + 5;
             s.reminder_days = 0x15;
         }},
        {"reminder 3\nreminder_time 23:59\nreminder_days 0000001\n",
         [](Settings &s) {
             s.reminder_enabled = 1;
             s.reminder_minute = 23 * 60 + 59;
             s.reminder_days = 0x40;
         }},
        {"reminder_time 24:00\nreminder_days 0000000\n", [](Settings &) {}},
        {"reminder_time 7:30\nreminder_days 11111112\n", [](Settings &) {}},
        {"reminder_time 07:30;x\nreminder_days 1x11111\n", [](Settings &) {}},
    };
    for (const Row &r : rows) {
        load(r.text);
        Settings want = defaults();
        r.adjust(want);
        Settings got = settings_current(app_.get());
        expect_settings(got, want, r.text);
        EXPECT_STREQ(app_->language, r.language) << r.text;
        EXPECT_EQ(app_->language_chosen, r.chosen) << r.text;
        // A file holding this computer's own values (an older build's) is
        // written again at once, without them, and they go to the
        // computer's file.
        bool computer_keys = false;
        for (const char *key : {"fullscreen", "reminder", "backups"})
            computer_keys = computer_keys ||
                            std::string("\n" + std::string(r.text)).find(std::string("\n") + key) != std::string::npos;
        EXPECT_EQ(app_->settings_rewrite, r.rewrite || computer_keys) << r.text;
        EXPECT_EQ(app_->language_index, std::strcmp(r.language, "de") == 0 ? 1 : 0) << r.text;
        EXPECT_STREQ(locale_current_code(), r.language) << r.text;
        // The loaded theme is installed.
        Color want_bg = kovra_theme_color(kovra_theme_scope_name(want.theme, want.dark_mode), "background");
        Color want_circle = kovra_theme_color(kovra_theme_scope_name(want.theme, want.dark_mode), "circle");
        EXPECT_EQ(std::memcmp(&app_colors.background, &want_bg, sizeof(Color)), 0) << r.text;
        EXPECT_EQ(std::memcmp(&app_colors.circle, &want_circle, sizeof(Color)), 0) << r.text;
        // A file with entries is left as it is.
        EXPECT_EQ(read_text(path_), r.text);
        // The session record carries the breathing values, derived pace included.
        EXPECT_EQ(app_->session.pace, pace_frames(want.speed)) << r.text;
    }
}

TEST_F(SettingsTest, OnlyTheFirst256EntryLinesAreRead) {
    std::string text;
    for (int i = 0; i < 255; i++) {
        text += "filler" + std::to_string(i) + " 1\n";
        if (i % 50 == 0) text += "# comments and sections take no slot\n[s]\n\n";
    }
    text += "speed 8\n";      // entry 256
    text += "max_rounds 7\n"; // entry 257: beyond the reader
    for (int i = 0; i < 43; i++) text += "more" + std::to_string(i) + " 1\n";
    load(text);
    EXPECT_EQ(app_->session.speed, 8);
    EXPECT_EQ(app_->session.max_rounds, 4);
}

// ---- Writing ----

TEST_F(SettingsTest, FirstStartWritesTheDefaultsByteForByte) {
    ASSERT_EQ(read_text(path_), "<missing>");
    settings_load(app_.get());
    EXPECT_EQ(read_text(path_), DEFAULT_FILE);
    EXPECT_EQ(read_text(computer_path_), DEFAULT_COMPUTER_FILE);
    EXPECT_EQ(app_->language_chosen, 0) << "the first start asks for a language";
    EXPECT_EQ(app_->settings_rewrite, 0);
    EXPECT_STREQ(app_->language, "en");
    EXPECT_EQ(entries_in_root(), 2) << "no temporary file is left behind";
}

TEST_F(SettingsTest, FilesWithoutEntriesAreReplacedByDefaults) {
    const char *texts[] = {"", "\n\n", "# only\n# comments\n", "[settings]\n# x\n\r\n"};
    for (const char *t : texts) {
        load(t);
        EXPECT_EQ(read_text(path_), DEFAULT_FILE) << '"' << t << '"';
    }
}

TEST_F(SettingsTest, WrittenValuesRoundTrip) {
    load("speed 9\nmax_rounds 7\nmax_breaths 45\npause_seconds 12\nsound_volume 35\n"
         "tutorial_seen 5\ntheme 3\ndark_mode 1\nfullscreen 2\non_screen_keyboard 1\n"
         "progressive_speed 0\nprogressive_start_speed 11\nadvanced_session_controls 1\n"
         "hold_display_mode 1\nlanguage de\nreminder 1\nreminder_time 06:45\nreminder_days 0110011\n"
         "read_aloud on\ntables_safety_seen 1\nbackups 0\nbackups_folder /media/usb/velu backups\n");
    // An older build's file: the computer's values move to their own file.
    EXPECT_EQ(app_->settings_rewrite, 1);
    app_->settings_dirty = 1;
    settings_save(app_.get());
    EXPECT_EQ(app_->settings_dirty, 0);
    EXPECT_EQ(read_text(path_), "speed 9\nmax_rounds 7\nmax_breaths 45\npause_seconds 12\nsound_volume 35\n"
                                "tutorial_seen 1\ntheme 3\ndark_mode 1\non_screen_keyboard 1\n"
                                "progressive_speed 0\nprogressive_start_speed 9\nadvanced_session_controls 1\n"
                                "hold_display_mode 1\nlanguage de\nappearance dark\nguidance tones\nhold_callouts 1\n"
                                "cue_pulse 0\nread_aloud on\ntables_safety_seen 1\n");
    EXPECT_EQ(read_text(computer_path_), "fullscreen 1\nreminder 1\nreminder_time 06:45\nreminder_days 0110011\n"
                                         "backups 0\nbackups_folder /media/usb/velu backups\n");
    EXPECT_EQ(data_backup_chosen_dir(), "/media/usb/velu backups");
    // A folder value that is no absolute path is passed over.
    load("backups_folder ../elsewhere\n");
    EXPECT_EQ(data_backup_chosen_dir(), "");
    EXPECT_EQ(data_backup_enabled(), 1);
    // A language not in the list falls back to en and is written so.
    load("language xx\ntutorial_seen 1\n");
    settings_save(app_.get());
    EXPECT_NE(read_text(path_).find("\nlanguage en\n"), std::string::npos);
}

// The guidance: a new user hears the voice; a file from a version without the
// key (every value the user had, but no guidance) keeps the tones; a word
// from a later version that this one does not know falls back to the voice
// it has. What is read is written back as read.
TEST_F(SettingsTest, GuidanceOfNewUsersAndOfOlderFiles) {
    struct Row {
        const char *text; // nullptr: no file at all
        int guidance, hold_callouts, cue_pulse;
    } rows[] = {
        {nullptr, GUIDANCE_VOICE_AND_TONES, 1, 0},
        {"speed 9\nsound_volume 35\nlanguage de\n", GUIDANCE_TONES, 1, 0},
        {"speed 9\nguidance silent\nhold_callouts 0\ncue_pulse 1\n", GUIDANCE_SILENT, 0, 1},
        {"guidance voice\n", GUIDANCE_VOICE, 1, 0},
        {"guidance tones\ncue_pulse 7\n", GUIDANCE_TONES, 1, 1},
        {"guidance system_voice\n", GUIDANCE_SYSTEM_VOICE, 1, 0},
        {"guidance whisper\n", GUIDANCE_VOICE_AND_TONES, 1, 0},
        {"guidance \nspeed 9\n", GUIDANCE_TONES, 1, 0},
    };
    for (const Row &r : rows) {
        const std::string what = r.text ? r.text : "<no file>";
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session);
        std::remove(path_.c_str());
        if (r.text) write_text(path_, r.text);
        settings_load(app_.get());
        EXPECT_EQ(app_->guidance, r.guidance) << what;
        EXPECT_EQ(app_->hold_callouts, r.hold_callouts) << what;
        EXPECT_EQ(app_->cue_pulse, r.cue_pulse) << what;
        settings_save(app_.get());
        char tail[96];
        std::snprintf(tail, sizeof tail, "\nguidance %s\nhold_callouts %d\ncue_pulse %d\n", guidance_word(r.guidance),
                      r.hold_callouts, r.cue_pulse);
        std::string saved = read_text(path_);
        EXPECT_NE(saved.find(tail), std::string::npos) << what << ": the guidance's three lines";
    }
}

// Reading aloud: unchosen, it follows the desktop's screen reader; a choice
// made here is kept as a word an older build passes over.
TEST_F(SettingsTest, ReadAloudFollowsTheScreenReaderUntilChosen) {
    struct Row {
        const char *text;
        int screen_reader;
        int read_aloud;
        bool on;
        const char *word;
    };
    const Row rows[] = {
        {"", 0, READ_ALOUD_FOLLOW, false, "follow"},
        {"", 1, READ_ALOUD_FOLLOW, true, "follow"},
        {"read_aloud follow\n", 1, READ_ALOUD_FOLLOW, true, "follow"},
        {"read_aloud on\n", 0, READ_ALOUD_ON, true, "on"},
        {"read_aloud off\n", 1, READ_ALOUD_OFF, false, "off"},
        {"read_aloud 1\n", 0, READ_ALOUD_FOLLOW, false, "follow"},
    };
    for (const Row &r : rows) {
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session);
        app_->desktop_screen_reader = r.screen_reader;
        write_text(path_, r.text);
        settings_load(app_.get());
        EXPECT_EQ(app_->read_aloud, r.read_aloud) << r.text;
        EXPECT_EQ(read_aloud_on(app_.get()), r.on) << r.text;
        settings_save(app_.get());
        EXPECT_NE(read_text(path_).find(std::string("\nread_aloud ") + r.word + "\n"), std::string::npos) << r.text;
    }
}

// The light or dark choice: a new user follows the desktop; a file from before
// the appearance key keeps the variant its dark_mode names as the user's own
// choice; the key's word wins over dark_mode, which always holds the variant
// shown (what a build without the key reads).
TEST_F(SettingsTest, AppearanceChoiceAndTheVariantShown) {
    struct Row {
        const char *text;
        int desktop_known, desktop_dark;
        int appearance, dark_mode;
    };
    const Row rows[] = {
        {"", 0, 0, APPEARANCE_FOLLOW, 0},
        {"# comments only\n", 1, 1, APPEARANCE_FOLLOW, 1},
        {"speed 6\ndark_mode 1\n", 1, 0, APPEARANCE_DARK, 1},
        {"speed 6\ndark_mode 0\n", 1, 1, APPEARANCE_LIGHT, 0},
        {"speed 6\n", 1, 1, APPEARANCE_LIGHT, 0},
        {"dark_mode 1\nappearance follow\n", 0, 0, APPEARANCE_FOLLOW, 1},
        {"dark_mode 1\nappearance follow\n", 1, 0, APPEARANCE_FOLLOW, 0},
        {"dark_mode 0\nappearance follow\n", 1, 1, APPEARANCE_FOLLOW, 1},
        {"dark_mode 1\nappearance light\n", 1, 1, APPEARANCE_LIGHT, 0},
        {"dark_mode 0\nappearance dark\n", 0, 0, APPEARANCE_DARK, 1},
        {"dark_mode 1\nappearance sepia\n", 1, 0, APPEARANCE_DARK, 1},
    };
    for (const Row &r : rows) {
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session);
        app_->desktop_known = r.desktop_known;
        app_->desktop_dark = r.desktop_dark;
        write_text(path_, r.text);
        settings_load(app_.get());
        std::string what = std::string("\"") + r.text + "\" desktop " + std::to_string(r.desktop_known) + "/" +
                           std::to_string(r.desktop_dark);
        EXPECT_EQ(app_->appearance, r.appearance) << what;
        EXPECT_EQ(app_->dark_mode, r.dark_mode) << what;
        Color want_bg = kovra_theme_color(kovra_theme_scope_name(0, r.dark_mode), "background");
        EXPECT_EQ(std::memcmp(&app_colors.background, &want_bg, sizeof(Color)), 0) << what << ": the variant drawn";
        settings_save(app_.get());
        std::string saved = read_text(path_);
        EXPECT_NE(saved.find(std::string("\ndark_mode ") + (r.dark_mode ? "1" : "0") + "\n"), std::string::npos)
            << what;
        EXPECT_NE(saved.find(std::string("\nappearance ") + appearance_word(r.appearance) + "\n"), std::string::npos)
            << what;
    }
    // Choosing on the Appearance tab: following shows the desktop's variant,
    // a choice of light or dark holds whatever the desktop prefers.
    load("dark_mode 0\nappearance light\n");
    app_->desktop_dark = 1;
    appearance_apply(app_.get(), APPEARANCE_FOLLOW);
    EXPECT_EQ(app_->dark_mode, 1);
    appearance_apply(app_.get(), APPEARANCE_LIGHT);
    EXPECT_EQ(app_->dark_mode, 0);
}

// A build that does not know a key (an older one reading a newer file, or
// this one reading a key added later) passes over it and keeps every value
// it knows: the same values as the file without the unknown lines.
TEST_F(SettingsTest, UnknownKeysAreIgnoredAndEveryValueKept) {
    const std::string known = "speed 9\nmax_rounds 7\nmax_breaths 45\npause_seconds 12\nsound_volume 35\n"
                              "tutorial_seen 1\ntheme 3\ndark_mode 1\nfullscreen 1\non_screen_keyboard 1\n"
                              "progressive_speed 0\nprogressive_start_speed 5\nadvanced_session_controls 1\n"
                              "hold_display_mode 1\nlanguage de\nappearance dark\n";
    load(known);
    const Settings want = settings_current(app_.get());
    const std::string extras[] = {
        "zz_time 07:30\n" + known + "zz_future 1\n",
        known + "appearance_contrast high\nlanguage_fallback fr\n",
        "color_scheme 2\n" + known,
    };
    for (const std::string &text : extras) {
        load(text);
        Settings got = settings_current(app_.get());
        expect_settings(got, want, text);
        EXPECT_STREQ(got.language, "de") << text;
        EXPECT_EQ(got.appearance, APPEARANCE_DARK) << text;
    }
}

TEST_F(SettingsTest, PauseWrittenDuringTheCountdownIsTheUsers) {
    load("pause_seconds 7\nmax_rounds 3\n");
    session_start(app_.get());
    ASSERT_EQ(app_->session.pause_seconds, 3);
    app_->sound_volume = 40; // the session screen's volume control writes at once
    settings_save(app_.get());
    EXPECT_NE(read_text(path_).find("pause_seconds 7\n"), std::string::npos) << read_text(path_);

    // Still the user's value while the first round breathes and after a restart.
    for (int i = 0; i < 400; i++) breath_step(&app_->session);
    settings_save(app_.get());
    EXPECT_NE(read_text(path_).find("pause_seconds 7\n"), std::string::npos);
    session_restart(app_.get());
    settings_save(app_.get());
    EXPECT_NE(read_text(path_).find("pause_seconds 7\n"), std::string::npos);

    // In the second round the record holds the user's value again.
    for (int i = 0; i < 4; i++) session_skip(app_.get());
    session_skip(app_.get());
    ASSERT_EQ(app_->session.round, 1);
    EXPECT_EQ(app_->session.pause_seconds, 7);
    settings_save(app_.get());
    EXPECT_NE(read_text(path_).find("pause_seconds 7\n"), std::string::npos);
    EXPECT_NE(read_text(path_).find("sound_volume 40\n"), std::string::npos);
}

TEST_F(SettingsTest, FailedWriteIsSilentAndClearsDirty) {
    load("speed 5\n");
    std::string cmd = "rm -rf '" + root_ + "' && touch '" + root_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    app_->settings_dirty = 1;
    settings_save(app_.get());
    EXPECT_EQ(app_->settings_dirty, 0);
    EXPECT_EQ(app_->session.speed, 5) << "the values in memory stay the truth";

    if (app_->settings_dirty) settings_save(app_.get()); // nothing dirty: no write attempted
    EXPECT_EQ(app_->settings_dirty, 0);
}

TEST_F(SettingsTest, ALinkedSettingsFileStaysALinkAndItsTargetGetsTheValues) {
    std::string dotfiles = dir_ + "/dotfiles";
    ASSERT_EQ(mkdir(dotfiles.c_str(), 0755), 0);
    write_text(dotfiles + "/velu.ini", "speed 9\n");
    ASSERT_EQ(symlink("../dotfiles/velu.ini", path_.c_str()), 0);
    settings_load(app_.get());
    EXPECT_EQ(app_->session.speed, 9);
    app_->session.speed = 4;
    settings_save(app_.get());
    struct stat st {};
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_text(dotfiles + "/velu.ini").rfind("speed 4\n", 0), 0u) << read_text(dotfiles + "/velu.ini");
    EXPECT_EQ(entries_in_root(), 2) << "the settings' link and the computer's file";
}

// What stands at the settings name but cannot be read as a settings file
// belongs to the user: the program runs on defaults and never replaces it.
TEST_F(SettingsTest, AnUnreadableSettingsFileIsNeverReplaced) {
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"unreadable file",
         [](const std::string &p) {
             write_text(p, "speed 9\n");
             chmod(p.c_str(), 0);
         }},
        {"directory", [](const std::string &p) { mkdir(p.c_str(), 0755); }},
        {"pipe", [](const std::string &p) { mkfifo(p.c_str(), 0644); }},
        {"link to /dev/zero", [](const std::string &p) { EXPECT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
    };
    // The child that loads may pass through and write to the data folder, so
    // only the rule keeps it from replacing the file.
    chmod(dir_.c_str(), 0755);
    chmod(root_.c_str(), 0777);
    for (const Case &c : cases) {
        std::filesystem::remove_all(path_);
        c.make(path_);
        struct stat before {};
        ASSERT_EQ(lstat(path_.c_str(), &before), 0) << c.what;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10); // a reader that spins or blocks ends here
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            settings_load(app_.get());
            bool defaults = app_->session.speed == 6 && app_->sound_volume == 100;
            app_->session.speed = 3;
            app_->settings_dirty = 1;
            if (app_->settings_dirty) settings_save(app_.get());
            settings_save(app_.get());
            _exit(defaults ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
        struct stat after {};
        ASSERT_EQ(lstat(path_.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(entries_in_root(), 1) << c.what << ": nothing else is written beside it";
    }
    std::filesystem::remove_all(path_);
}

TEST_F(SettingsTest, LanguageChoiceIsAppliedAndSaved) {
    load("tutorial_seen 1\nspeed 8\n");
    struct {
        int index;
        const char *language;
    } rows[] = {{1, "de"}, {-1, "en"}, {99, "en"}, {2, "en"}, {1, "de"}};
    for (const auto &r : rows) {
        language_apply_choice(app_.get(), r.index, 1);
        EXPECT_STREQ(app_->language, r.language) << r.index;
        EXPECT_EQ(app_->language_chosen, 1);
        EXPECT_STREQ(locale_current_code(), r.language);
        EXPECT_EQ(app_->language_index, std::strcmp(r.language, "de") == 0 ? 1 : 0);
        std::string file = read_text(path_);
        EXPECT_NE(file.find(std::string("\nlanguage ") + r.language + "\n"), std::string::npos) << file;
        EXPECT_NE(file.find("speed 8\n"), std::string::npos);
    }
    // Without the save flag nothing reaches the disk.
    language_apply_choice(app_.get(), 0, 0);
    EXPECT_STREQ(app_->language, "en");
    EXPECT_NE(read_text(path_).find("\nlanguage de\n"), std::string::npos);
}

// ---- Two computers, one data folder ----

// Once this computer has its own file, the values an older build wrote into
// the shared file for its computer are not this computer's.
TEST_F(SettingsTest, TheComputersOwnValuesComeFromItsOwnFile) {
    write_text(computer_path_, "fullscreen 1\nreminder 1\nreminder_time 06:30\nreminder_days 1111100\nbackups 0\n");
    write_text(path_, std::string(DEFAULT_FILE) + "fullscreen 0\nreminder 0\nreminder_time 22:00\nbackups 1\n");
    settings_load(app_.get());
    EXPECT_EQ(app_->fullscreen, 1);
    EXPECT_EQ(app_->reminder_enabled, 1);
    EXPECT_EQ(app_->reminder_minute, 6 * 60 + 30);
    EXPECT_EQ(data_backup_enabled(), 0);
    EXPECT_EQ(app_->settings_rewrite, 0);
    // A change of a shared value leaves them out of the shared file.
    app_->sound_volume = 19;
    settings_save(app_.get());
    const std::string shared = read_text(path_);
    for (const char *key : {"fullscreen", "reminder", "backups"})
        EXPECT_EQ(shared.find(std::string("\n") + key), std::string::npos) << key << " in " << shared;
    EXPECT_NE(shared.find("sound_volume 19\n"), std::string::npos);
    data_backup_set_enabled(1);
}

namespace {

std::vector<std::string> &watch_log() {
    static std::vector<std::string> lines;
    return lines;
}

void capture_watch_log(int, const char *format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    watch_log().push_back(text);
}

int taken_lines() {
    int n = 0;
    for (const std::string &l : watch_log()) n += l.find("changed on disk; taken") != std::string::npos;
    return n;
}

// As a sync tool writes: a temporary file beside it, renamed over it.
void replace_text(const std::string &path, const std::string &text) {
    const std::string temp = path.substr(0, path.rfind('/')) + "/.syncthing.tmp";
    write_text(temp, text);
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
}

std::string with_value(std::string text, const std::string &key, const std::string &value) {
    const size_t at = text.find(key + " ");
    const size_t end = text.find('\n', at);
    return text.replace(at, end - at, key + " " + value);
}

} // namespace

class SettingsWatchTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        settings_watch_reset();
        watch_log().clear();
        plat::set_trace_log_level(plat::LOG_ALL);
        plat::set_trace_log_callback(capture_watch_log);
        load(std::string(DEFAULT_FILE));
        language_apply_choice(app_.get(), 0, 1);
        app_->tutorial_seen = 1;
        settings_save(app_.get());
        programs_load(app_.get());
        step(5); // the watch starts
    }
    void TearDown() override {
        settings_watch_reset();
        plat::set_trace_log_callback(nullptr);
        SettingsTest::TearDown();
    }
    // Frames, each a little apart as they are at 60 a second.
    void step(int frames) {
        for (int i = 0; i < frames; i++) {
            settings_watch_frame(app_.get());
            usleep(2000);
        }
    }
    std::string shared() { return settings_file_text(app_.get()); }
};

TEST_F(SettingsWatchTest, AnotherComputersChangeIsTakenButNeverItsOwnNorAHalfWrittenFile) {
    // The program's own writes are not taken for another's.
    app_->sound_volume = 40;
    settings_save(app_.get());
    step(40);
    EXPECT_EQ(taken_lines(), 0);
    EXPECT_EQ(app_->sound_volume, 40);

    // Another computer's file: its values, but this computer's own stay.
    app_->fullscreen = 1;
    replace_text(path_, with_value(with_value(shared(), "sound_volume", "63"), "speed", "9") + "fullscreen 0\n");
    step(40);
    EXPECT_EQ(taken_lines(), 1);
    EXPECT_EQ(app_->sound_volume, 63);
    EXPECT_EQ(app_->session.speed, 9);
    EXPECT_EQ(app_->fullscreen, 1);

    // Written in place and cut short: never taken, however long it waits.
    const std::string next = with_value(shared(), "sound_volume", "19");
    const size_t half = next.find("theme");
    write_text(path_, next.substr(0, half));
    step(60);
    EXPECT_EQ(app_->sound_volume, 63);
    EXPECT_EQ(app_->session.speed, 9);
    // Finished, it is.
    write_text(path_, next);
    step(40);
    EXPECT_EQ(app_->sound_volume, 19);

    // A change of the user's not yet written, or a practice, makes it wait.
    app_->settings_dirty = 1;
    replace_text(path_, with_value(shared(), "sound_volume", "5"));
    step(40);
    EXPECT_EQ(app_->sound_volume, 19);
    app_->settings_dirty = 0;
    app_->session.screen = SCREEN_SESSION;
    step(40);
    EXPECT_EQ(app_->sound_volume, 19);
    app_->session.screen = SCREEN_HOME;
    step(40);
    EXPECT_EQ(app_->sound_volume, 5);
}

TEST_F(SettingsWatchTest, AnotherComputersProgramsAreTaken) {
    const std::string programs = root_ + "/programs.ini";
    const std::string text = "chosen -1\n[program]\nname Evening\nspeed 5\nrounds 3\nbreaths 40\npause 2\n"
                             "progressive 1\nstart_speed 3\n";
    // Cut short inside its last program: not taken.
    write_text(programs, text.substr(0, text.find("progressive")));
    step(60);
    auto has_evening = [&] {
        for (int i = 0; i < app_->programs.count; i++)
            if (std::strcmp(app_->programs.items[i].name, "Evening") == 0) return true;
        return false;
    };
    EXPECT_FALSE(has_evening());
    replace_text(programs, text);
    step(40);
    EXPECT_TRUE(has_evening());
}

TEST_F(SettingsWatchTest, SyncCopiesAreNamedAndSettledEitherWay) {
    struct Case {
        const char *name;
        const char *stem;
        bool copy;
    };
    const Case cases[] = {
        {"settings.sync-conflict-20261218-101010-ABCDEFG.ini", "settings", true},
        {"programs.sync-conflict-20261218-101010-ABCDEFG.ini", "programs", true},
        {"settings (conflicted copy 2026-12-18).ini", "settings", true},
        {"settings (Anna's conflicted copy 2026-12-18).ini", "settings", true},
        {"settings.ini", "settings", false},
        {"settings.ini.tmp-a1b2c3", "settings", false},
        {".settings.ini.tmp-a1b2c3", "settings", false},
        {"settings-old.ini", "settings", false},
        {"settings.sync-conflict-20261218-101010-ABCDEFG.ini", "programs", false},
        {"mysettings.sync-conflict-1.ini", "settings", false},
    };
    for (const Case &c : cases) EXPECT_EQ(settings_is_sync_copy(c.name, c.stem), c.copy) << c.name;

    app_->sound_volume = 40;
    settings_save(app_.get());
    const std::string theirs = root_ + "/settings.sync-conflict-20261218-101010-ABCDEFG.ini";
    const std::string again = root_ + "/settings.sync-conflict-20261218-111111-ABCDEFG.ini";
    write_text(theirs, with_value(shared(), "sound_volume", "19"));
    write_text(again, with_value(shared(), "sound_volume", "77"));
    step(3);
    ASSERT_EQ(settings_sync_copies(), (std::vector<std::string>{theirs, again}));
    // Taking the other computer's: its values, written as ours; the copy goes.
    ASSERT_EQ(settings_settle_sync_copy(app_.get(), theirs.c_str(), true), 1);
    EXPECT_EQ(app_->sound_volume, 19);
    EXPECT_NE(read_text(path_).find("sound_volume 19\n"), std::string::npos);
    EXPECT_EQ(read_text(theirs), "<missing>");
    EXPECT_EQ(settings_sync_copies(), (std::vector<std::string>{again}));
    // Keeping ours: the values stay and the copy goes.
    ASSERT_EQ(settings_settle_sync_copy(app_.get(), again.c_str(), false), 1);
    EXPECT_EQ(app_->sound_volume, 19);
    EXPECT_EQ(read_text(again), "<missing>");
    step(3);
    EXPECT_TRUE(settings_sync_copies().empty());
    // A copy cut short is never taken.
    write_text(theirs, with_value(shared(), "sound_volume", "5").substr(0, 40));
    EXPECT_EQ(settings_settle_sync_copy(app_.get(), theirs.c_str(), true), 0);
    EXPECT_EQ(app_->sound_volume, 19);
}
