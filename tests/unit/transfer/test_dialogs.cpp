// The chain of file dialogs, run against stand-ins: shell scripts named zenity
// and kdialog on PATH, and a session bus of our own on which the test itself
// plays the portal. Whatever way the portal fails, the next dialog gets its
// turn; a dialog that crashes or ends with a code of its own hands over too;
// only when nothing is left is the export saved without asking; and a dialog
// that ignores SIGTERM is ended at shut-down all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dbus/dbus.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bus/session_bus.h"
#include "common/private_bus.h"
#include "common/read_file.h"
#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "transfer/transfer.h"

namespace fs = std::filesystem;

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

void write_file(const std::string &path, const std::string &text, bool executable = false) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A stand-in dialog: appends its name to the calls file, then runs body.
std::string stand_in(const std::string &name, const std::string &calls, const std::string &body) {
    return "#!/bin/sh\necho " + name + " >>'" + calls + "'\n" + body + "\n";
}
// zenity's answer to a save dialog that is accepted: the name it was offered.
const char *ACCEPT_OFFERED = "for a in \"$@\"; do case $a in --filename=*) echo \"${a#--filename=}\";; esac; done";

// Stand-ins on PATH, documents folder, a store with one session, no bus.
class DialogChainTest : public ::testing::Test {
  protected:
    ScratchDataDir data{"dialogs"};
    std::string bin, docs, calls, saved_path;

    void SetUp() override {
        bin = data.dir() + "/bin";
        docs = data.dir() + "/Documents";
        calls = data.dir() + "/calls.txt";
        fs::create_directories(bin);
        fs::create_directories(docs);
        write_file(data_root_dir() + std::string("/2025/03/07/velu-071502"), "45\n60\n");
        const char *path = std::getenv("PATH");
        saved_path = path ? path : "";
        // The stand-ins need sh, cat and kill; no real dialog may answer.
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_CURRENT_DESKTOP");
        transfer_set_desktop_dialogs_for_test(1);
        transfer_set_date_for_test(2025, 3, 7);
    }
    void TearDown() override {
        transfer_shutdown();
        transfer_set_date_for_test(0, 0, 0);
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void tool(const std::string &name, const std::string &body) {
        write_file(bin + "/" + name, stand_in(name, calls, body), true);
    }
    // Polls like the frame loop until a result comes (serve runs between polls).
    TransferResult wait_result(const std::function<void()> &serve = {}) {
        TransferResult r;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            if (serve) serve();
            if (transfer_poll(&r)) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no result";
        return r;
    }
    std::vector<std::string> documents() {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(docs)) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(DialogChainTest, ADialogThatEndsUnexpectedlyHandsOverToTheNextOne) {
    const std::string picked = data.dir() + "/picked by kdialog.zip";
    tool("kdialog", "echo '" + picked + "'");
    struct Case {
        const char *what, *zenity;
    } cases[] = {
        {"exit code of its own", "exit 3"},
        {"crash", "kill -SEGV $$"},
        {"exit code -1", "exit 255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(calls);
        fs::remove(picked);
        tool("zenity", c.zenity);
        ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
        TransferResult r = wait_result();
        EXPECT_EQ(r.outcome, TRANSFER_EXPORTED);
        EXPECT_EQ(r.path, picked);
        EXPECT_TRUE(fs::is_regular_file(picked));
        EXPECT_EQ(read_file(calls), "zenity\nkdialog\n");
        EXPECT_TRUE(documents().empty()) << "nothing is saved without asking while a dialog is left";
        EXPECT_FALSE(transfer_busy());
    }
}

TEST_F(DialogChainTest, OnlyWhenEveryDialogFailedIsTheExportSavedWithoutAsking) {
    tool("zenity", "kill -SEGV $$");
    tool("kdialog", "exit 254");
    ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_CSV), 1);
    TransferResult r = wait_result();
    EXPECT_EQ(read_file(calls), "zenity\nkdialog\n");
    EXPECT_EQ(r.outcome, TRANSFER_EXPORTED);
    EXPECT_EQ(r.path, docs + "/velumo-sessions-2025-03-07.csv");
    EXPECT_TRUE(r.unasked) << "the notice must say it was saved without asking";
    // The user's own cancel is no failure: nothing is written.
    tool("zenity", "exit 1");
    ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (transfer_busy() && Clock::now() < deadline) {
        transfer_poll(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(transfer_busy());
    EXPECT_EQ(documents(), std::vector<std::string>{"velumo-sessions-2025-03-07.csv"});
}

TEST_F(DialogChainTest, ShutDownEndsADialogThatIgnoresSigterm) {
    const std::string pid_file = data.dir() + "/dialog.pid";
    tool("zenity", "trap '' TERM\necho $$ >'" + pid_file + "'\nwhile :; do sleep 1; done");
    ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
    const auto started = Clock::now() + std::chrono::seconds(20);
    while (read_file(pid_file).empty() && Clock::now() < started) {
        transfer_poll(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t dialog = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()));
    ASSERT_GT(dialog, 0);
    // On a thread of its own, so a shut-down that never returns fails the
    // test instead of hanging it.
    std::atomic<bool> done{false};
    std::thread closer([&done] {
        transfer_shutdown();
        done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done) << "shut-down waits for the dialog for ever";
    if (!done) kill(dialog, SIGKILL);
    closer.join();
    EXPECT_NE(kill(dialog, 0), 0) << "the dialog still runs";
    EXPECT_FALSE(transfer_busy());
}

// ---- The portal's failures ----

// A session bus that starts no services, run for one test.
class PrivateBus {
  public:
    explicit PrivateBus(const std::string &dir) {
        const std::string conf = dir + "/bus.conf";
        write_file(conf, "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                         "</busconfig>");
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string conf_arg = "--config-file=" + conf, fd_arg = "--print-address=" + std::to_string(fds[1]);
        char *argv[] = {const_cast<char *>("dbus-daemon"), const_cast<char *>(conf_arg.c_str()),
                        const_cast<char *>(fd_arg.c_str()), const_cast<char *>("--nofork"), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        close(fds[1]);
        char buf[512];
        ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n > 0) {
            address_.assign(buf, static_cast<size_t>(n));
            while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        }
    }
    ~PrivateBus() { stop(); }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    const std::string &address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// The test as the portal: owns its name and answers each FileChooser call
// the way the case asks.
// PORTAL_NO_RESPONSE: the call is answered with a request object whose
// Response never comes (a portal whose dialog backend hangs).
enum PortalMode { PORTAL_ERROR, PORTAL_SILENT, PORTAL_RESPONSE_FAILED, PORTAL_NO_RESPONSE };
class StandInPortal {
  public:
    StandInPortal(const std::string &address, PortalMode mode) : mode_(mode) {
        DBusError err;
        dbus_error_init(&err);
        conn_ = dbus_connection_open_private(address.c_str(), &err);
        if (conn_ && dbus_bus_register(conn_, &err))
            owned_ = dbus_bus_request_name(conn_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                           &err) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free(&err);
    }
    ~StandInPortal() {
        if (conn_) {
            dbus_connection_close(conn_);
            dbus_connection_unref(conn_);
        }
    }
    bool owned() const { return owned_; }
    int calls() const { return calls_; }
    // The request objects the caller closed, in order.
    const std::vector<std::string> &closed() const { return closed_; }
    void serve() {
        if (!conn_ || !dbus_connection_read_write(conn_, 0)) return;
        while (DBusMessage *msg = dbus_connection_pop_message(conn_)) {
            if (dbus_message_is_method_call(msg, "org.freedesktop.portal.FileChooser", "SaveFile") ||
                dbus_message_is_method_call(msg, "org.freedesktop.portal.FileChooser", "OpenFile"))
                answer(msg);
            else if (dbus_message_is_method_call(msg, "org.freedesktop.portal.Request", "Close"))
                closed_.push_back(dbus_message_get_path(msg));
            dbus_message_unref(msg);
        }
    }

  private:
    void answer(DBusMessage *call) {
        ++calls_;
        if (mode_ == PORTAL_SILENT) return;
        if (mode_ == PORTAL_NO_RESPONSE) {
            const std::string handle = "/org/freedesktop/portal/desktop/request/stand_in/" + std::to_string(calls_);
            const char *text = handle.c_str();
            DBusMessage *reply = dbus_message_new_method_return(call);
            dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &text, DBUS_TYPE_INVALID);
            dbus_connection_send(conn_, reply, nullptr);
            dbus_message_unref(reply);
            dbus_connection_flush(conn_);
            return;
        }
        if (mode_ == PORTAL_ERROR) {
            DBusMessage *error = dbus_message_new_error(call, DBUS_ERROR_FAILED, "no file chooser here");
            dbus_connection_send(conn_, error, nullptr);
            dbus_message_unref(error);
            dbus_connection_flush(conn_);
            return;
        }
        // A request object, then its Response with code 2: the portal could
        // not show its dialog.
        const char *handle = "/org/freedesktop/portal/desktop/request/stand_in/1";
        DBusMessage *reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
        dbus_connection_send(conn_, reply, nullptr);
        dbus_message_unref(reply);
        DBusMessage *sig = dbus_message_new_signal(handle, "org.freedesktop.portal.Request", "Response");
        // Sent to the caller alone: it listens on the path it computed itself,
        // and hears of this one only with the reply.
        dbus_message_set_destination(sig, dbus_message_get_sender(call));
        DBusMessageIter args, dict;
        dbus_uint32_t code = 2;
        dbus_message_iter_init_append(sig, &args);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        dbus_message_iter_close_container(&args, &dict);
        dbus_connection_send(conn_, sig, nullptr);
        dbus_message_unref(sig);
        dbus_connection_flush(conn_);
    }
    PortalMode mode_;
    DBusConnection *conn_ = nullptr;
    bool owned_ = false;
    int calls_ = 0;
    std::vector<std::string> closed_;
};

TEST_F(DialogChainTest, EveryWayThePortalFailsHandsOverToTheNextDialog) {
    tool("zenity", ACCEPT_OFFERED);
    struct Case {
        const char *what;
        int mode; // a PortalMode, or -1: no portal on the bus
        bool bus_dies;
    } cases[] = {
        {"no portal on the bus", -1, false},        {"an error for an answer", PORTAL_ERROR, false},
        {"no answer at all", PORTAL_SILENT, false}, {"the dialog could not be shown", PORTAL_RESPONSE_FAILED, false},
        {"the bus goes away", PORTAL_SILENT, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrivateBus bus(data.dir());
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        std::unique_ptr<StandInPortal> portal;
        if (c.mode >= 0) {
            portal = std::make_unique<StandInPortal>(bus.address(), static_cast<PortalMode>(c.mode));
            ASSERT_TRUE(portal->owned());
        }
        fs::remove(calls);
        for (const std::string &name : documents()) fs::remove(docs + "/" + name);

        ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
        TransferResult r = wait_result([&] {
            if (!portal) return;
            portal->serve();
            if (c.bus_dies && portal->calls() > 0) bus.stop();
        });
        if (portal) {
            EXPECT_EQ(portal->calls(), 1) << "the portal is asked first";
        }
        EXPECT_EQ(read_file(calls), "zenity\n");
        EXPECT_EQ(r.outcome, TRANSFER_EXPORTED);
        EXPECT_EQ(r.path, docs + "/velumo-export-2025-03-07.zip");
        EXPECT_FALSE(r.unasked) << "zenity asked";
        EXPECT_FALSE(transfer_busy());
    }
}

// Folder dialogs: zenity with --directory, kdialog's own question for a
// folder; a tool asked for a file instead answers nothing. The chosen folder
// comes back for the backups, and for a move the data ends up there.
TEST_F(DialogChainTest, FolderDialogsAskForAFolderAndTheMoveGoesThere) {
    const std::string folder = data.dir() + "/chosen folder";
    fs::create_directories(folder);
    const std::string answer_if =
        "for a in \"$@\"; do [ \"$a\" = %s ] && { echo '" + folder + "'; exit 0; }; done; exit 5";
    char zenity[512], kdialog[512];
    std::snprintf(zenity, sizeof zenity, answer_if.c_str(), "--directory");
    std::snprintf(kdialog, sizeof kdialog, answer_if.c_str(), "--getexistingdirectory");
    struct Case {
        const char *what;
        std::string zenity_body, calls;
    } cases[] = {
        {"zenity", zenity, "zenity\n"},
        {"kdialog after a zenity that fails", "exit 3", "zenity\nkdialog\n"},
    };
    tool("kdialog", kdialog);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(calls);
        tool("zenity", c.zenity_body);
        ASSERT_EQ(transfer_start_backup_folder(), 1);
        TransferResult r = wait_result();
        EXPECT_EQ(r.outcome, TRANSFER_BACKUP_FOLDER);
        EXPECT_EQ(r.path, folder);
        EXPECT_EQ(read_file(calls), c.calls);
    }
    const std::string old_root = data_root_dir();
    ASSERT_EQ(transfer_start_move(), 1);
    TransferResult r = wait_result();
    EXPECT_EQ(r.outcome, TRANSFER_MOVED);
    EXPECT_EQ(r.path, folder);
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(read_file(folder + "/2025/03/07/velu-071502"), "45\n60\n");
    EXPECT_FALSE(fs::exists(old_root + "/2025/03/07/velu-071502"));
    EXPECT_EQ(std::string(data_root_dir()), folder);
    // Without any dialog the user hears so.
    fs::remove(bin + "/zenity");
    fs::remove(bin + "/kdialog");
    setenv("PATH", bin.c_str(), 1);
    ASSERT_EQ(transfer_start_move(), 1);
    EXPECT_EQ(wait_result().outcome, TRANSFER_NO_FOLDER_DIALOG);
}

// A portal that takes the request and never answers it: after the wait the
// request is closed and zenity asked; a user who stops waiting sooner closes
// it too, and may start again at once.
TEST_F(DialogChainTest, ARequestNeverAnsweredIsClosedAndTheNextDialogAsked) {
    tool("zenity", ACCEPT_OFFERED);
    PrivateBus bus(data.dir());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    StandInPortal portal(bus.address(), PORTAL_NO_RESPONSE);
    ASSERT_TRUE(portal.owned());

    transfer_set_portal_wait_for_test(1500);
    ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
    TransferResult r = wait_result([&] { portal.serve(); });
    EXPECT_EQ(r.outcome, TRANSFER_EXPORTED);
    EXPECT_EQ(read_file(calls), "zenity\n") << "the next dialog in line";
    for (int i = 0; i < 2000 && portal.closed().empty(); i++) {
        portal.serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(portal.closed().size(), 1u) << "the request abandoned is closed";
    EXPECT_EQ(portal.closed()[0], "/org/freedesktop/portal/desktop/request/stand_in/1");

    // The usual long wait; the user gives up once offered to.
    transfer_set_portal_wait_for_test(0);
    fs::remove(calls);
    ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!transfer_progress().dialog_waiting && Clock::now() < deadline) {
        portal.serve();
        EXPECT_EQ(transfer_poll(nullptr), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(transfer_progress().dialog_waiting) << "the user is offered to stop waiting";
    EXPECT_EQ(portal.calls(), 2);
    transfer_cancel_dialog();
    EXPECT_FALSE(transfer_busy());
    for (int i = 0; i < 2000 && portal.closed().size() < 2; i++) {
        portal.serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(portal.closed().size(), 2u);
    EXPECT_EQ(portal.closed()[1], "/org/freedesktop/portal/desktop/request/stand_in/2");
    EXPECT_FALSE(fs::exists(calls)) << "nothing else was asked";
    EXPECT_EQ(transfer_start_export(TRANSFER_EXPORT_ZIP), 1) << "Export works again";
    transfer_cancel_dialog();
}

// A bus that accepts and never answers (a bare socket, or a bus daemon that
// stopped) neither holds up the click nor the frames after it: zenity is
// asked once the bus has had its few seconds.
TEST_F(DialogChainTest, AMuteBusHandsOverToTheNextDialog) {
    tool("zenity", ACCEPT_OFFERED);
    MuteBus socket_only(data.dir() + "/mute");
    ASSERT_FALSE(socket_only.address.empty());
    DaemonBus stopped;
    if (stopped.address.empty()) GTEST_SKIP() << "no dbus-daemon to start";
    kill(stopped.pid, SIGSTOP);
    for (const std::string &address : {socket_only.address, stopped.address}) {
        SCOPED_TRACE(address);
        session_bus_reset_for_test();
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        fs::remove(calls);
        for (const std::string &name : documents()) fs::remove(docs + "/" + name);
        auto started = std::async(std::launch::async, [] { return transfer_start_export(TRANSFER_EXPORT_ZIP); });
        if (started.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "the click still waits on the bus after two minutes";
            std::_Exit(1);
        }
        ASSERT_EQ(started.get(), 1);
        EXPECT_EQ(transfer_poll(nullptr), 0) << "still waiting, and the frame goes on";
        TransferResult r = wait_result();
        EXPECT_EQ(r.outcome, TRANSFER_EXPORTED);
        EXPECT_EQ(read_file(calls), "zenity\n");
    }
    session_bus_reset_for_test();
}

} // namespace
