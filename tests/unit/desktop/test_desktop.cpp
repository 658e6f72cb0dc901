// The desktop module without a desktop: the portal's answers as messages
// built here (ReadOne's variant, Read's variant in a variant, the signal's
// value), the environment's language, the bus name per data directory, and
// the lock file that stands in for the bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dbus/dbus.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <climits>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bus/session_bus.h"
#include "common/private_bus.h"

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
    const std::string one = instance_name("org.velumo.velumo", "/tmp/x/Velu");
    EXPECT_EQ(one.rfind("org.velumo.velumo.d", 0), 0u) << one;
    EXPECT_EQ(one, instance_name("org.velumo.velumo", "/tmp/x/Velu/")) << "a trailing slash names the same folder";
    EXPECT_EQ(one, instance_name("org.velumo.velumo", "/tmp//x/./Velu")) << "nor do doubled slashes and dots";
    EXPECT_NE(one, instance_name("org.velumo.velumo", "/tmp/y/Velu"));
    // Two homes with their own data are two names, the usual one included.
    EXPECT_NE(instance_name("org.velumo.velumo", "/home/a/.local/share/Velu"),
              instance_name("org.velumo.velumo", "/home/b/.local/share/Velu"));
    DBusError err;
    dbus_error_init(&err);
    EXPECT_TRUE(dbus_validate_bus_name(one.c_str(), &err)) << one;
}

TEST(DesktopInstance, ResolvedFolderOfEveryWayToWriteIt) {
    ScratchDataDir scratch{"resolve"};
    const std::string d = scratch.dir();
    ASSERT_EQ(mkdir((d + "/Velu").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink((d + "/Velu").c_str(), (d + "/link").c_str()), 0);
    ASSERT_EQ(symlink(d.c_str(), (d + "/up").c_str()), 0);
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(d.c_str(), real));
    const std::string r = real;
    struct {
        std::string in, want;
    } cases[] = {
        {d + "/Velu", r + "/Velu"},
        {d + "/Velu/", r + "/Velu"},
        {d + "//Velu//", r + "/Velu"},
        {d + "/./sub/../Velu", r + "/Velu"},
        {d + "/link", r + "/Velu"},
        {d + "/link/", r + "/Velu"},
        {d + "/up/Velu", r + "/Velu"},
        // Not there yet: the part that exists is resolved, the rest kept.
        {d + "/up/New/Velu/", r + "/New/Velu"},
        {d + "/link/inner", r + "/Velu/inner"},
    };
    for (const auto &c : cases) EXPECT_EQ(desktop_detail::resolved_folder(c.in.c_str()), c.want) << c.in;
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

// The ways a second launch reaches the same data folder, and the runtime
// folders it may have: each pair of launches on one folder gets one window.
// The runtime folder may be missing, read-only, open to others or another
// user's; the folder itself may be written with a trailing slash, dots or
// through a link.
TEST(DesktopInstance, OneWindowWhateverTheRuntimeFolderAndPath) {
    ScratchDataDir scratch{"locktable"};
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const bool root = geteuid() == 0;
    enum Runtime { RUN_OWN, RUN_UNSET, RUN_READ_ONLY, RUN_OPEN, RUN_OTHER_USER };
    enum Path { PATH_PLAIN, PATH_SLASH, PATH_LINK, PATH_DOTS };
    struct {
        const char *name;
        Runtime run1;
        Path path1;
        Runtime run2;
        Path path2;
    } cases[] = {
        {"same everything", RUN_OWN, PATH_PLAIN, RUN_OWN, PATH_PLAIN},
        {"trailing slash", RUN_OWN, PATH_PLAIN, RUN_OWN, PATH_SLASH},
        {"through a link", RUN_OWN, PATH_LINK, RUN_OWN, PATH_PLAIN},
        {"dots", RUN_OWN, PATH_DOTS, RUN_OWN, PATH_SLASH},
        {"no runtime folder", RUN_UNSET, PATH_PLAIN, RUN_UNSET, PATH_PLAIN},
        {"read-only runtime folder", RUN_READ_ONLY, PATH_PLAIN, RUN_READ_ONLY, PATH_LINK},
        {"runtime folder open to all", RUN_OPEN, PATH_SLASH, RUN_OPEN, PATH_PLAIN},
        {"another user's runtime folder", RUN_OTHER_USER, PATH_PLAIN, RUN_OTHER_USER, PATH_SLASH},
        {"unusable runtime folders of two kinds", RUN_OPEN, PATH_PLAIN, RUN_UNSET, PATH_LINK},
    };
    int n = 0;
    for (const auto &c : cases) {
        if ((c.run1 == RUN_OTHER_USER || c.run2 == RUN_OTHER_USER) && !root) {
            std::printf("skipped \"%s\": needs root to make a folder another user's\n", c.name);
            continue;
        }
        const std::string base = scratch.dir() + "/" + std::to_string(n++);
        ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((base + "/Velu").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((base + "/x").c_str(), 0700), 0);
        ASSERT_EQ(symlink((base + "/Velu").c_str(), (base + "/link").c_str()), 0);
        auto runtime = [&](Runtime kind) -> std::string {
            const std::string dir = base + "/run" + std::to_string((int)kind);
            if (kind == RUN_UNSET) return "";
            mkdir(dir.c_str(), 0700);
            if (kind == RUN_READ_ONLY) chmod(dir.c_str(), 0500);
            if (kind == RUN_OPEN) chmod(dir.c_str(), 0777);
            if (kind == RUN_OTHER_USER && chown(dir.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
            return dir;
        };
        auto path = [&](Path kind) -> std::string {
            switch (kind) {
            case PATH_SLASH: return base + "/Velu/";
            case PATH_LINK: return base + "/link";
            case PATH_DOTS: return base + "/x/../Velu";
            default: return base + "/Velu";
            }
        };
        const std::string run1 = runtime(c.run1), run2 = runtime(c.run2);
        {
            ScopedEnv env("XDG_RUNTIME_DIR", run1.empty() ? nullptr : run1.c_str());
            ASSERT_EQ(desktop_start("org.velumo.test", path(c.path1).c_str()), DESKTOP_FIRST) << c.name;
        }
        {
            ScopedEnv env("XDG_RUNTIME_DIR", run2.empty() ? nullptr : run2.c_str());
            EXPECT_EQ(desktop_start("org.velumo.test", path(c.path2).c_str()), DESKTOP_OTHER) << c.name;
        }
        bool raised = false;
        for (int i = 0; i < 1000 && !raised; i++) raised = desktop_poll(nullptr).raise;
        EXPECT_TRUE(raised) << c.name << ": the first copy is asked for its window";
        desktop_stop();
        // Another folder beside it is another window.
        ASSERT_EQ(mkdir((base + "/Other").c_str(), 0700), 0);
        {
            ScopedEnv env("XDG_RUNTIME_DIR", run1.empty() ? nullptr : run1.c_str());
            ASSERT_EQ(desktop_start("org.velumo.test", path(c.path1).c_str()), DESKTOP_FIRST) << c.name;
            EXPECT_EQ(desktop_start("org.velumo.test", (base + "/Other").c_str()), DESKTOP_FIRST) << c.name;
        }
        desktop_stop();
        chmod(run1.c_str(), 0700);
        chmod(run2.c_str(), 0700);
    }
}

namespace {

// The lock file in the runtime folder, found by its name's shape.
std::string runtime_lock(const std::string &runtime) {
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::directory_iterator(runtime))
        if (e.path().extension() == ".lock") found.push_back(e.path().string());
    return found.size() == 1 ? found[0] : std::string();
}

std::string file_text(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

} // namespace

// A link planted at the lock's name is neither followed (its target keeps
// its text) nor taken for a lock; the lock inside the data folder still keeps
// the second launch out.
TEST(DesktopInstance, ALinkAtTheLocksNameIsLeftAlone) {
    ScratchDataDir scratch{"locklink"};
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const std::string run = scratch.dir() + "/run", data = scratch.dir() + "/Velu";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", run.c_str());
    ASSERT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    desktop_stop();
    const std::string lock = runtime_lock(run);
    ASSERT_FALSE(lock.empty());
    const std::string victim = scratch.dir() + "/precious.txt";
    {
        FILE *f = std::fopen(victim.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("years of notes\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(unlink(lock.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), lock.c_str()), 0);
    // The lock then falls back to the data folder, where a hard link to the
    // user's file is refused as well.
    const std::string inside = data + "/.velumo.lock";
    ASSERT_EQ(link(victim.c_str(), inside.c_str()), 0);

    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    EXPECT_EQ(file_text(victim), "years of notes\n");
    struct stat st;
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    desktop_stop();

    // With only the hard link gone, the folder's own lock stands in for the
    // runtime folder's.
    ASSERT_EQ(unlink(inside.c_str()), 0);
    ASSERT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_OTHER);
    while (!desktop_poll(nullptr).raise) {
    }
    desktop_stop();
    EXPECT_EQ(file_text(victim), "years of notes\n");
}

// Another user holding a lock at either place never keeps this user's copy
// from its window.
TEST(DesktopInstance, AnotherUsersLockIsNoReasonToLeave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (uid 65534)";
    ScratchDataDir scratch{"lockother"};
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const std::string run = scratch.dir() + "/run", data = scratch.dir() + "/Velu";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(data.c_str(), 0777), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", run.c_str());
    ASSERT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    desktop_stop();
    const std::string lock = runtime_lock(run);
    ASSERT_FALSE(lock.empty());
    const std::string inside = data + "/.velumo.lock";
    for (const std::string &f : {lock, inside}) {
        unlink(f.c_str());
        const int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // A pid that is a live process of this user's: ours.
        const std::string pid = std::to_string(getpid()) + "\n";
        ASSERT_EQ(write(fd, pid.data(), pid.size()), (ssize_t)pid.size());
        close(fd);
        ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // Opened first (the folders are closed to that user), then held as it.
        const int a = open(lock.c_str(), O_RDWR), b = open(inside.c_str(), O_RDWR);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        if (a < 0 || b < 0 || flock(a, LOCK_EX) != 0 || flock(b, LOCK_EX) != 0) _exit(3);
        if (write(ready[1], "1", 1) != 1) _exit(4);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the other user's process holds both locks";
    close(ready[0]);
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_FIRST);
    EXPECT_FALSE(desktop_poll(nullptr).raise);
    desktop_stop();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

namespace {

// desktop_start in a child process, as a second launch is: 0 FIRST, 1 OTHER.
// The parent answers the bus meanwhile, as the running copy's frames do.
int start_elsewhere(const std::string &data_home, const std::string &root, const char *runtime, bool *raised) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        runtime ? setenv("XDG_RUNTIME_DIR", runtime, 1) : unsetenv("XDG_RUNTIME_DIR");
        _exit(desktop_start("org.velumo.test", root.c_str()) == DESKTOP_OTHER ? 1 : 0);
    }
    int status = 0;
    for (;;) {
        if (desktop_poll(nullptr).raise) *raised = true;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) break;
        if (r < 0) return -1;
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Two data homes on one bus: each copy has its own name and window; a second
// launch on the same folder, written another way and with no lock to find,
// is sent to the first by the bus.
TEST(DesktopInstance, TwoDataHomesOnOneBus) {
    DaemonBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon to start";
    ScratchDataDir scratch{"twohomes"};
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str());
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string h1 = scratch.dir() + "/one", h2 = scratch.dir() + "/two";
    ASSERT_EQ(mkdir(h1.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(h2.c_str(), 0700), 0);
    ScopedEnv home1("XDG_DATA_HOME", h1.c_str());
    // Neither folder exists yet: only the bus can tell the copies apart.
    ASSERT_EQ(desktop_start("org.velumo.test", (h1 + "/Velu").c_str()), DESKTOP_FIRST);
    bool raised = false;
    EXPECT_EQ(start_elsewhere(h2, h2 + "/Velu", nullptr, &raised), 0) << "another data home gets its own window";
    EXPECT_FALSE(raised) << "and the first window is not called for";
    EXPECT_EQ(start_elsewhere(h1, h1 + "//Velu/", nullptr, &raised), 1) << "the same folder is the first copy's";
    EXPECT_TRUE(raised);
    desktop_stop();
}

// A bus that takes the connection and never answers costs a launch a few
// seconds, not its window: the claim goes on through the locks.
TEST(DesktopInstance, AMuteBusAtStart) {
    ScratchDataDir scratch{"mutebus"};
    MuteBus mute(scratch.dir() + "/bus");
    ASSERT_FALSE(mute.address.empty());
    session_bus_reset_for_test();
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", mute.address.c_str());
    const std::string run = scratch.dir() + "/run", data = scratch.dir() + "/Velu";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", run.c_str());
    auto started = std::async(std::launch::async, [&] { return desktop_start("org.velumo.test", data.c_str()); });
    if (started.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "desktop_start still waits on the mute bus after two minutes";
        std::_Exit(1);
    }
    EXPECT_EQ(started.get(), DESKTOP_FIRST);
    EXPECT_EQ(desktop_start("org.velumo.test", data.c_str()), DESKTOP_OTHER) << "the lock still holds";
    while (!desktop_poll(nullptr).raise) {
    }
    // Known to be mute: the next connection gives up without waiting again.
    EXPECT_EQ(session_bus_open("a test"), nullptr);
    desktop_stop();
    session_bus_reset_for_test();
}

// The claim follows the data: after this copy moved its data folder, a launch
// that finds the data at the new place comes to this window, and the old
// place is free. A folder moved away by someone else is noticed.
TEST(DesktopInstance, TheClaimFollowsAMove) {
    ScratchDataDir scratch{"lockmove"};
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    for (const bool runtime_usable : {true, false}) {
        SCOPED_TRACE(runtime_usable ? "runtime folder" : "lock inside the data folder");
        const std::string base = scratch.dir() + (runtime_usable ? "/a" : "/b");
        const std::string run = base + "/run", home = base + "/Velu", moved = base + "/Elsewhere";
        ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(moved.c_str(), 0700), 0);
        ScopedEnv env("XDG_RUNTIME_DIR", runtime_usable ? run.c_str() : nullptr);
        ASSERT_EQ(desktop_start("org.velumo.test", home.c_str()), DESKTOP_FIRST);
        EXPECT_FALSE(desktop_data_moved_away());
        desktop_follow_data("org.velumo.test", (moved + "/").c_str());
        EXPECT_EQ(desktop_start("org.velumo.test", moved.c_str()), DESKTOP_OTHER) << "the data's new place is ours";
        bool raised = false;
        for (int i = 0; i < 1000 && !raised; i++) raised = desktop_poll(nullptr).raise;
        EXPECT_TRUE(raised);
        EXPECT_FALSE(desktop_data_moved_away());
        struct stat st;
        EXPECT_NE(lstat((home + "/.velumo.lock").c_str(), &st), 0) << "nothing of ours stays in the old folder";
        // Moved on by another copy while this one runs: said, not saved into.
        ASSERT_EQ(rename(moved.c_str(), (base + "/Third").c_str()), 0);
        EXPECT_TRUE(desktop_data_moved_away());
        desktop_stop();
        // The old place was given up with the move.
        EXPECT_EQ(desktop_start("org.velumo.test", home.c_str()), DESKTOP_FIRST);
        desktop_stop();
    }
}

} // namespace
