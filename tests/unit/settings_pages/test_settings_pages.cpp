// The pure pieces of the settings pages: the Data tab's size text, the
// storage path with the home directory abbreviated, and where the About tab's
// links stand for the links a build carries.
#include <gtest/gtest.h>

#include <string>

#include "kovra.h"
#include "settings/settings_pages.h"

namespace {

TEST(SettingsSizeText, UnitsAndRounding) {
    struct Case {
        long long bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5 * 1048576LL + 104858, "5.1 MB"},
        {10LL * 1024 * 1048576, "10240.0 MB"},
    };
    for (const Case &c : cases) {
        char buf[32];
        settings_format_size(c.bytes, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.bytes;
    }
    // A small buffer is cut, never overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    settings_format_size(1048575, small, sizeof small);
    EXPECT_STREQ(small, "102");
}

TEST(SettingsDisplayPath, HomeDirectoryAbbreviated) {
    struct Case {
        const char *root;
        const char *shown;
    } cases[] = {
        {"/home/user/.local/share/Velu", "~/.local/share/Velu"},
        {"/home/user", "/home/user"}, // no slash after the user name
        {"/home/", "/home/"},
        {"/root/.local/share/Velu", "/root/.local/share/Velu"},
        {"/homestead/a/b", "/homestead/a/b"},
        {"Velu", "Velu"},
        {"", ""},
    };
    for (const Case &c : cases) {
        char buf[512];
        settings_display_path(c.root, buf, sizeof buf);
        EXPECT_STREQ(buf, c.shown) << c.root;
    }
    char buf[8];
    settings_display_path(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

TEST(SettingsLinkLayout, RowsOfFourOrTwoCentredOnTheLinksBuiltIn) {
    kovra_set_scale(1.0f);
    const char *all[4] = {"a", "b", "c", "d"};
    SettingsLinkSlot s[4];
    // 296 wide: one row of four, 220 wide, centred.
    ASSERT_EQ(settings_link_layout(all, 12, 296, 100, s), 4);
    const int left = 12 + (296 - 220) / 2;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s[i].link, i);
        EXPECT_EQ(s[i].x, left + 4 + i * 60);
        EXPECT_EQ(s[i].y, 140);
    }
    // Exactly 220 still holds four; 219 gives two rows of two.
    ASSERT_EQ(settings_link_layout(all, 0, 220, 0, s), 4);
    EXPECT_EQ(s[3].y, 40);
    ASSERT_EQ(settings_link_layout(all, 0, 219, 0, s), 4);
    const int left2 = (219 - 100) / 2;
    EXPECT_EQ(s[0].x, left2 + 4);
    EXPECT_EQ(s[1].x, left2 + 4 + 60);
    EXPECT_EQ(s[2].x, left2 + 4);
    EXPECT_EQ(s[2].y, 40 + 56);
    // Links without a target are left out and the rest stay centred.
    const char *two[4] = {"", "t", nullptr, "m"};
    ASSERT_EQ(settings_link_layout(two, 0, 296, 0, s), 2);
    EXPECT_EQ(s[0].link, 1);
    EXPECT_EQ(s[1].link, 3);
    EXPECT_EQ(s[0].x, (296 - 100) / 2 + 4);
    EXPECT_EQ(s[1].x, (296 - 100) / 2 + 4 + 60);
    const char *none[4] = {"", "", "", ""};
    EXPECT_EQ(settings_link_layout(none, 0, 296, 0, s), 0);
}

} // namespace
