// The desktop's file dialogs without blocking a frame: the portal first, then
// zenity or kdialog as a child process whose answer is read from a pipe once
// per frame. Children are started with an argument vector, never a shell, so
// a title or a folder name is only ever text.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "plat.h"
#include "transfer/transfer.h"
#include "transfer/transfer_internal.h"

// Runs one file or folder dialog at a time as a state machine whose whole state is the global
// g_chain. dialog_start picks a stage, and repeated dialog_poll calls move it on until an answer
// other than DIALOG_RUNNING comes back. A portal that turns out unavailable, or a tool that ends
// with an unexpected status, hands over to the next tool in the list within the same poll, so the
// caller just sees the dialog still running. g_chain has no lock, so start, poll and abort belong
// on one thread.
extern char **environ;

namespace transfer_detail {
namespace {

// STAGE_TEST: a folder a test chose, answered at the first poll.
enum Stage { STAGE_NONE, STAGE_PORTAL, STAGE_TOOL, STAGE_TEST };

// child and out_fd mean something only in STAGE_TOOL and are -1 otherwise. ask is a copy, because
// a fallback tool may be started many polls after dialog_start returned.
struct Chain {
    Stage stage = STAGE_NONE;
    DialogAsk ask;
    std::vector<std::string> tools; // still to try, in order
    pid_t child = -1;
    int out_fd = -1;
    std::string output;
    std::chrono::steady_clock::time_point started;
};
Chain g_chain;
bool g_desktop_dialogs = true;
// Kept apart from the folder text, since an empty folder is a valid test answer: it stands for a
// cancelled dialog.
bool g_test_folder_set = false;
std::string g_test_folder;

bool on_path(const char *tool) {
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        // Empty and relative entries are skipped, so the current directory never supplies the
        // tool: "/usr/bin::/bin" tries just the two absolute folders.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + tool;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

// A KDE session gets its own dialog first; everywhere else zenity.
std::vector<std::string> tool_order() {
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    bool kde = desktop && std::strstr(desktop, "KDE");
    std::vector<std::string> order =
        kde ? std::vector<std::string>{"kdialog", "zenity"} : std::vector<std::string>{"zenity", "kdialog"};
    std::vector<std::string> present;
    for (const std::string &t : order)
        if (on_path(t.c_str())) present.push_back(t);
    return present;
}

// The trailing slash matters when opening: folder "/home/u" gives "/home/u/", a place to start in,
// while saving "a.csv" gives "/home/u/a.csv".
std::vector<std::string> tool_argv(const std::string &tool, const DialogAsk &ask) {
    std::string start = ask.folder + "/" + (ask.save ? ask.name : std::string());
    const std::string filter_name = ask.filter_name.empty() ? ask.pattern : ask.filter_name;
    if (ask.pick_folder) {
        if (tool == "zenity")
            return {"zenity", "--file-selection", "--directory", "--title=" + ask.title, "--filename=" + start};
        return {"kdialog", "--title", ask.title, "--getexistingdirectory", ask.folder};
    }
    if (tool == "zenity") {
        std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + ask.title, "--filename=" + start,
                                         "--file-filter=" + filter_name + " | " + ask.pattern};
        if (ask.save) {
            // Both inserts land right after "--file-selection", the second behind the first, so
            // the title and the filter stay at the end.
            argv.insert(argv.begin() + 2, "--save");
            argv.insert(argv.begin() + 3, "--confirm-overwrite");
        }
        return argv;
    }
    // kdialog takes the start and the filter as two plain arguments after
    // the option, so "--" cannot be used; the start is always absolute.
    return {"kdialog", "--title",
            ask.title, ask.save ? "--getsavefilename" : "--getopenfilename",
            start,     ask.pattern + "|" + filter_name};
}

// On success the chain owns the child and the pipe's read end; on failure both pipe ends are
// closed and the stage is left alone, so next_tool can go on.
bool spawn_tool(const std::string &tool) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = tool_argv(tool, g_chain.ask);
    std::vector<char *> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn returns.
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe ends are close-on-exec; the duplicate on standard output is not, so that is the one
    // end the tool keeps.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int err = posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        plat::trace_log(plat::LOG_WARNING, "VELU: could not start %s: %s", tool.c_str(), std::strerror(err));
        return false;
    }
    // Without this, reading from a dialog that is still open would stall the frame.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    g_chain.child = pid;
    g_chain.out_fd = fds[0];
    g_chain.output.clear();
    g_chain.stage = STAGE_TOOL;
    plat::trace_log(plat::LOG_INFO, "VELU: file dialog through %s", tool.c_str());
    return true;
}

// Each tool leaves the list before it is tried, so none is started twice and the fallback must
// end. With none left the stage is STAGE_NONE.
bool next_tool() {
    while (!g_chain.tools.empty()) {
        std::string tool = g_chain.tools.front();
        g_chain.tools.erase(g_chain.tools.begin());
        if (spawn_tool(tool)) return true;
    }
    g_chain.stage = STAGE_NONE;
    return false;
}

void drain_output() {
    char buf[1024];
    for (;;) {
        ssize_t n = read(g_chain.out_fd, buf, sizeof buf);
        if (n > 0) {
            // Past the cap the data is still read but dropped, so a talkative tool cannot fill
            // memory or block on a full pipe.
            if (g_chain.output.size() < 65536) g_chain.output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
}

// Asks the child to end, and ends it when it does not listen: the window
// closes within a moment even when a dialog ignores SIGTERM.
void stop_child(pid_t pid) {
    using clock = std::chrono::steady_clock;
    auto wait_until = [pid](clock::time_point deadline) {
        for (;;) {
            pid_t r = waitpid(pid, nullptr, WNOHANG);
            // An error other than EINTR also counts as ended: there is no such child left to wait
            // for.
            if (r == pid || (r < 0 && errno != EINTR)) return true;
            if (clock::now() >= deadline) return false;
            usleep(10000);
        }
    };
    kill(pid, SIGTERM);
    if (wait_until(clock::now() + std::chrono::milliseconds(300))) return;
    plat::trace_log(plat::LOG_WARNING, "VELU: the file dialog did not end; killing it");
    kill(pid, SIGKILL);
    wait_until(clock::now() + std::chrono::milliseconds(300));
}

// Does not reap: the child must already have been waited for, as its id is forgotten here.
void close_tool() {
    if (g_chain.out_fd >= 0) close(g_chain.out_fd);
    g_chain.out_fd = -1;
    g_chain.child = -1;
}

int poll_tool(std::string *path) {
    drain_output();
    int status = 0;
    pid_t r = waitpid(g_chain.child, &status, WNOHANG);
    if (r == 0) return DIALOG_RUNNING;
    // The tool may have written its path between the first drain and its exit, so the pipe is read
    // once more before it is closed.
    drain_output();
    close_tool();
    const int code = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string out = g_chain.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // Only an absolute path counts as a choice: "/home/u/a.csv\n" with status 0 is chosen once the
    // newline is stripped. Status 0 without such a path, or status 1, is a cancel; a signal gives
    // -1 and moves on to the next tool.
    if (code == 0 && !out.empty() && out[0] == '/') {
        g_chain.stage = STAGE_NONE;
        *path = out;
        return DIALOG_CHOSEN;
    }
    if (code == 0 || code == 1) {
        g_chain.stage = STAGE_NONE;
        return DIALOG_CANCELLED;
    }
    // The tool could not show itself (no display, a broken install): the
    // next one may.
    plat::trace_log(plat::LOG_WARNING, "VELU: file dialog ended with status %d", code);
    if (next_tool()) return DIALOG_RUNNING;
    return DIALOG_UNAVAILABLE;
}

} // namespace

bool dialog_start(const DialogAsk &ask) {
    dialog_abort();
    // Checked before the desktop switch, so a test's folder is answered even with desktop dialogs
    // turned off.
    if (ask.pick_folder && g_test_folder_set) {
        g_chain.stage = STAGE_TEST;
        return true;
    }
    if (!g_desktop_dialogs) return false;
    g_chain.started = std::chrono::steady_clock::now();
    g_chain.ask = ask;
    // Listed before the portal is tried, so the fallback is ready if the portal gives up during a
    // later poll.
    g_chain.tools = tool_order();
    if (portal_start(ask)) {
        g_chain.stage = STAGE_PORTAL;
        return true;
    }
    return next_tool();
}

int dialog_poll(std::string *path) {
    switch (g_chain.stage) {
    case STAGE_PORTAL: {
        int r = portal_poll(path);
        if (r != DIALOG_UNAVAILABLE) {
            if (r != DIALOG_RUNNING) g_chain.stage = STAGE_NONE;
            return r;
        }
        // The portal's request is dropped before a tool starts, and next_tool sets the new stage.
        portal_abort();
        return next_tool() ? DIALOG_RUNNING : DIALOG_UNAVAILABLE;
    }
    case STAGE_TOOL: return poll_tool(path);
    case STAGE_TEST:
        g_chain.stage = STAGE_NONE;
        if (g_test_folder.empty()) return DIALOG_CANCELLED;
        *path = g_test_folder;
        return DIALOG_CHOSEN;
    default: return DIALOG_UNAVAILABLE;
    }
}

// Counted from dialog_start and not restarted by a fallback, so time spent on the portal is
// included.
bool dialog_waiting_long() {
    return (g_chain.stage == STAGE_PORTAL || g_chain.stage == STAGE_TOOL) &&
           std::chrono::steady_clock::now() - g_chain.started > std::chrono::seconds(2);
}

// Harmless when nothing runs. With a tool open it can block for about 600 ms, two waits of 300 ms
// in stop_child.
void dialog_abort() {
    if (g_chain.stage == STAGE_PORTAL) portal_abort();
    if (g_chain.stage == STAGE_TOOL && g_chain.child > 0) {
        stop_child(g_chain.child);
        close_tool();
    }
    g_chain.stage = STAGE_NONE;
}

} // namespace transfer_detail

void transfer_set_desktop_dialogs_for_test(int on) { transfer_detail::g_desktop_dialogs = on != 0; }

// Null removes the test answer; an empty string keeps it set and makes the poll report a cancel.
void transfer_set_folder_choice_for_test(const char *folder) {
    transfer_detail::g_test_folder_set = folder != nullptr;
    transfer_detail::g_test_folder = folder ? folder : "";
}
