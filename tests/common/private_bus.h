// A session bus of the test's own (a dbus-daemon it starts and ends), and a
// mute one: a socket that takes connections and never says a word, as a bus
// that hangs does.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

struct DaemonBus {
    pid_t pid = -1;
    std::string address; // empty when no dbus-daemon could start

    DaemonBus() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string print = "--print-address=" + std::to_string(fds[1]);
        const char *argv[] = {"dbus-daemon", "--session", "--nofork", print.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, const_cast<char **>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char buf[512];
        size_t got = 0;
        while (pid > 0 && got < sizeof buf - 1) {
            const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n <= 0) break;
            got += (size_t)n;
            if (std::memchr(buf, '\n', got)) break;
        }
        close(fds[0]);
        buf[got] = '\0';
        if (char *nl = std::strchr(buf, '\n')) *nl = '\0';
        address = buf;
    }
    ~DaemonBus() {
        if (pid <= 0) return;
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    DaemonBus(const DaemonBus &) = delete;
    DaemonBus &operator=(const DaemonBus &) = delete;
};

struct MuteBus {
    int fd = -1;
    std::string path;
    std::string address;

    explicit MuteBus(const std::string &socket_path) : path(socket_path) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        unlink(path.c_str());
        // The kernel completes each connection from the backlog; nothing
        // here ever reads or writes.
        if (fd < 0 || bind(fd, (sockaddr *)&sa, sizeof sa) != 0 || listen(fd, 128) != 0) return;
        address = "unix:path=" + path;
    }
    ~MuteBus() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
    MuteBus(const MuteBus &) = delete;
    MuteBus &operator=(const MuteBus &) = delete;
};

// Sets an environment variable for a scope and puts back what was there.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const char *n, const char *value) : name(n) {
        if (const char *v = std::getenv(n)) {
            had = true;
            old = v;
        }
        value ? setenv(n, value, 1) : unsetenv(n);
    }
    ~ScopedEnv() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
};
