// The desktop module without a desktop: the portal's answers as messages
// built here (ReadOne's variant, Read's variant in a variant, the signal's
// value), the environment's language, the bus name per data directory, and
// the lock file that stands in for the bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dbus/dbus.h>
#include <string>
#include <sys/stat.h>

#include "common/scratch_data_dir.h"
#include "desktop/desktop.h"
#include "desktop/desktop_internal.h"

namespace {

using desktop_detail::apply_setting;

// A message whose first argument is `value` (type code 'u' or 'b'), wrapped
// in `depth` variants.
DBusMessage *value_message(int type, dbus_uint32_t value, int depth) {
    DBusMessage *msg = dbus_message_new_signal("/t", "t.T", "V");
    DBusMessageIter it[4];
    dbus_message_iter_init_append(msg, &it[0]);
    const char sig[2] = {(char)type, '\0'};
    for (int d = 0; d < depth; d++) {
        std::string inner = std::string(depth - d - 1, 'v') + sig;
        dbus_message_iter_open_container(&it[d], DBUS_TYPE_VARIANT, inner.c_str(), &it[d + 1]);
    }
    if (type == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t b = value != 0;
        dbus_message_iter_append_basic(&it[depth], type, &b);
    } else {
        dbus_message_iter_append_basic(&it[depth], type, &value);
    }
    for (int d = depth; d > 0; d--) dbus_message_iter_close_container(&it[d - 1], &it[d]);
    return msg;
}

TEST(DesktopSettings, ValuesOfEveryAnswerShape) {
    struct Row {
        const char *ns, *key;
        int type;
        dbus_uint32_t value;
        int depth; // 1: ReadOne and SettingChanged, 2: Read
        bool taken;
        int scheme;
        bool animations;
        bool screen_reader = false;
    };
    const char *A = "org.freedesktop.appearance", *I = "org.gnome.desktop.interface";
    const char *R = "org.gnome.desktop.a11y.applications";
    const Row rows[] = {
        {A, "color-scheme", DBUS_TYPE_UINT32, 1, 1, true, DESKTOP_SCHEME_DARK, true},
        {A, "color-scheme", DBUS_TYPE_UINT32, 1, 2, true, DESKTOP_SCHEME_DARK, true},
        {A, "color-scheme", DBUS_TYPE_UINT32, 2, 2, true, DESKTOP_SCHEME_LIGHT, true},
        {A, "color-scheme", DBUS_TYPE_UINT32, 0, 1, true, DESKTOP_SCHEME_DEFAULT, true},
        {A, "color-scheme", DBUS_TYPE_UINT32, 7, 1, true, DESKTOP_SCHEME_DEFAULT, true},
        {A, "color-scheme", DBUS_TYPE_BOOLEAN, 1, 1, false, DESKTOP_SCHEME_LIGHT, true},
        {I, "enable-animations", DBUS_TYPE_BOOLEAN, 0, 1, true, DESKTOP_SCHEME_LIGHT, false},
        {I, "enable-animations", DBUS_TYPE_BOOLEAN, 0, 2, true, DESKTOP_SCHEME_LIGHT, false},
        {I, "enable-animations", DBUS_TYPE_UINT32, 0, 1, false, DESKTOP_SCHEME_LIGHT, true},
        {A, "accent-color", DBUS_TYPE_UINT32, 1, 1, false, DESKTOP_SCHEME_LIGHT, true},
        {I, "color-scheme", DBUS_TYPE_UINT32, 1, 1, false, DESKTOP_SCHEME_LIGHT, true},
        {R, "screen-reader-enabled", DBUS_TYPE_BOOLEAN, 1, 1, true, DESKTOP_SCHEME_LIGHT, true, true},
        {R, "screen-reader-enabled", DBUS_TYPE_BOOLEAN, 1, 2, true, DESKTOP_SCHEME_LIGHT, true, true},
        {R, "screen-reader-enabled", DBUS_TYPE_BOOLEAN, 0, 1, true, DESKTOP_SCHEME_LIGHT, true, false},
        {R, "screen-reader-enabled", DBUS_TYPE_UINT32, 1, 1, false, DESKTOP_SCHEME_LIGHT, true, false},
        {I, "screen-reader-enabled", DBUS_TYPE_BOOLEAN, 1, 1, false, DESKTOP_SCHEME_LIGHT, true, false},
    };
    for (const Row &r : rows) {
        DesktopLook look;
        look.scheme = DESKTOP_SCHEME_LIGHT; // what an untaken answer leaves
        DBusMessage *msg = value_message(r.type, r.value, r.depth);
        DBusMessageIter it;
        ASSERT_TRUE(dbus_message_iter_init(msg, &it));
        std::string what = std::string(r.ns) + " " + r.key + " depth " + std::to_string(r.depth);
        EXPECT_EQ(apply_setting(r.ns, r.key, &it, &look), r.taken) << what;
        EXPECT_EQ(look.scheme, r.scheme) << what;
        EXPECT_EQ(look.animations, r.animations) << what;
        EXPECT_EQ(look.screen_reader, r.screen_reader) << what;
        dbus_message_unref(msg);
    }
}

TEST(DesktopLanguage, TheEnvironmentInItsOrder) {
    const char *codes[] = {"en", "es", "cs", "de", "fr", "id", "pt", "ja", "ko", "zh"};
    const char *sdl_fr[] = {"fr_CA", "en_US", nullptr};
    const char *sdl_none[] = {"sv_SE", nullptr};
    struct Row {
        DesktopLocaleSources env;
        int want;
    };
    const Row rows[] = {
        {{nullptr, nullptr, nullptr, "de_DE.UTF-8", nullptr}, 3},
        {{"", "", "", "ja_JP.UTF-8", nullptr}, 7},
        {{nullptr, nullptr, nullptr, "pt_BR.UTF-8@x", nullptr}, 6},
        {{"sv:cs:de", nullptr, nullptr, "de_DE.UTF-8", nullptr}, 2},
        {{"sv", nullptr, nullptr, "ko_KR.UTF-8", nullptr}, 8},
        {{"fr_FR", "C", nullptr, "de_DE.UTF-8", nullptr}, -1},
        {{nullptr, "es_ES.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", nullptr}, 1},
        {{nullptr, nullptr, "zh_CN.UTF-8", "ja_JP.UTF-8", nullptr}, 9},
        {{nullptr, nullptr, nullptr, "sv_SE.UTF-8", sdl_fr}, -1},
        {{nullptr, nullptr, nullptr, "C.UTF-8", sdl_fr}, -1},
        {{nullptr, nullptr, nullptr, nullptr, sdl_fr}, 4},
        {{nullptr, nullptr, nullptr, nullptr, sdl_none}, -1},
        {{nullptr, nullptr, nullptr, "POSIX", nullptr}, -1},
        {{nullptr, nullptr, nullptr, "ID_id", nullptr}, 5},
    };
    for (const Row &r : rows) {
        auto show = [](const char *v) { return std::string(v ? v : "(unset)"); };
        EXPECT_EQ(desktop_language_index(r.env, codes, 10), r.want)
            << show(r.env.language) << " / " << show(r.env.lc_all) << " / " << show(r.env.lc_messages) << " / "
            << show(r.env.lang);
    }
}

TEST(DesktopInstance, OneNamePerDataDirectory) {
    using desktop_detail::instance_name;
    const std::string usual =
        instance_name("org.velumo.velumo", "/home/a/.local/share/Velu", "/home/a/.local/share/Velu");
    const std::string other = instance_name("org.velumo.velumo", "/tmp/x/Velu", "/home/a/.local/share/Velu");
    EXPECT_EQ(usual, "org.velumo.velumo");
    EXPECT_EQ(other.rfind("org.velumo.velumo.d", 0), 0u) << other;
    EXPECT_EQ(other, instance_name("org.velumo.velumo", "/tmp/x/Velu", "/elsewhere")) << "stable";
    EXPECT_NE(other, instance_name("org.velumo.velumo", "/tmp/y/Velu", "/elsewhere"));
    DBusError err;
    dbus_error_init(&err);
    EXPECT_TRUE(dbus_validate_bus_name(other.c_str(), &err)) << other;
}

// Without a bus: the first claim holds the lock, a second (another open file,
// as another process has) finds it taken and signals the holder, whose next
// poll asks for the window; once the holder lets go, a claim succeeds again,
// as it does after a crash, when the kernel drops the lock.
TEST(DesktopInstance, LockFileWithoutABus) {
    ScratchDataDir scratch{"desktop"};
    std::string runtime = scratch.dir() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string data = scratch.dir() + "/Velu";

    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    EXPECT_FALSE(desktop_poll(nullptr).raise);
    desktop_stop();
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_OTHER);
    bool raised = false;
    for (int i = 0; i < 1000 && !raised; i++) raised = desktop_poll(nullptr).raise; // the signal is immediate
    EXPECT_TRUE(raised);
    desktop_stop();
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST) << "a released lock blocks nothing";
    desktop_stop();
    if (!bus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
}

} // namespace
