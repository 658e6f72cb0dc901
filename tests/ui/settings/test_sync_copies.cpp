// A sync tool's copy of the settings on the Data tab: named there with the
// choice of which version to keep, settled by a click either way; and a
// settings file another computer wrote taken by the running program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "settings/settings_file.h"
#include "settings/settings_pages.h"
#include "ui/settings/settings_driver.h"

namespace {

std::string with_volume(std::string text, int volume) {
    const size_t at = text.find("sound_volume ");
    const size_t end = text.find('\n', at);
    return text.replace(at, end - at, "sound_volume " + std::to_string(volume));
}

void write_file(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

bool file_exists(const std::string &path) { return std::ifstream(path).good(); }

Rectangle button(bool use) {
    Rectangle keep{}, other{};
    settings_sync_copy_buttons_for_test(&keep, &other);
    return use ? other : keep;
}

void click_in(const Rectangle &r) { ui::click((int)(r.x + r.width / 2), (int)(r.y + r.height / 2)); }

TEST_F(AppTest, ASyncCopyOfTheSettingsIsNamedAndSettledEitherWay) {
    st::start_with(st::Config{});
    st::open_tab(2, 0);
    ui::run_frames(3);
    EXPECT_EQ(button(true).width, 0) << "no copy, no choice";

    const std::string root = ui::data_dir() + "/Velu";
    const std::string theirs = root + "/settings.sync-conflict-20261218-101010-ABCDEFG.ini";
    const std::string again = root + "/settings (conflicted copy 2026-12-18).ini";
    const int mine = st::app().sound_volume;
    write_file(theirs, with_volume(settings_file_text(&st::app()), 19));
    write_file(again, with_volume(settings_file_text(&st::app()), 77));
    for (int i = 0; i < 120 && button(true).width == 0; i++) ui::run_frames(1);
    ASSERT_GT(button(true).width, 0) << "the copy is named with its choice";
    ASSERT_EQ(settings_sync_copies().size(), 2u);
    EXPECT_EQ(settings_sync_copies()[0], again) << "by name: ' (' sorts before '.'";

    // Keep this one: the values stay, the copy goes; the next copy is named.
    click_in(button(false));
    ui::run_frames(2);
    EXPECT_EQ(st::app().sound_volume, mine);
    EXPECT_FALSE(file_exists(again));
    EXPECT_STREQ(notice_current().line1, locale_get("sync_copy_kept"));
    ASSERT_GT(button(true).width, 0);

    // Use the other: its values, written as this computer's; the copy goes.
    click_in(button(true));
    ui::run_frames(2);
    EXPECT_EQ(st::app().sound_volume, 19);
    EXPECT_EQ(st::read_settings()["sound_volume"], "19");
    EXPECT_FALSE(file_exists(theirs));
    EXPECT_STREQ(notice_current().line1, locale_get("sync_copy_taken"));
    ui::run_frames(2);
    EXPECT_EQ(button(true).width, 0) << "all settled";
}

TEST_F(AppTest, SettingsAnotherComputerWroteAreTakenWhileRunning) {
    st::start_with(st::Config{});
    ui::run_frames(5);
    const std::string path = st::settings_path();
    const std::string temp = ui::data_dir() + "/Velu/.incoming";
    write_file(temp, with_volume(settings_file_text(&st::app()), 23));
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
    for (int i = 0; i < 300 && st::app().sound_volume != 23; i++) ui::run_frames(1);
    EXPECT_EQ(st::app().sound_volume, 23);
}

} // namespace
