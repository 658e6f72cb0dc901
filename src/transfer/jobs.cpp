// The export and import flows as a small state machine the frame thread
// advances once per frame. Reading an archive and importing it run on one
// worker thread; the worker only touches the data store and hands its result
// back under a lock, so nothing but the frame thread ever draws or logs to the
// screen. One flow at a time: while one runs, the buttons cannot start another.
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "data/zip_lib.h"
#include "locale/locale.h"
#include "plat.h"
#include "transfer/transfer.h"
#include "transfer/transfer_internal.h"

extern char **environ;

using namespace transfer_detail;

namespace {

enum Phase {
    PHASE_IDLE,
    PHASE_EXPORT_DIALOG,
    PHASE_IMPORT_DIALOG,
    PHASE_READING,
    PHASE_CONFIRM,
    PHASE_PICK,
    PHASE_IMPORTING,
    PHASE_MOVE_DIALOG,
    PHASE_MOVING,
    PHASE_MOVE_FINISH, // the copy is done; the finish waits for a running backup
    PHASE_BACKUP_DIALOG,
};

struct Jobs {
    Phase phase = PHASE_IDLE;
    int export_kind = TRANSFER_EXPORT_ZIP;
    std::string archive; // the archive read or being imported

    std::thread worker;
    std::mutex lock;
    bool worker_done = false;
    TransferResult worker_result; // under lock
    std::unique_ptr<DataImportProgress> progress;
    // The move: its job (the frame thread's until the worker starts, the
    // worker's while it copies) and the progress both threads see.
    DataMoveJob *move = nullptr;
    std::unique_ptr<DataMoveProgress> move_progress;
    std::string move_chosen; // the folder the user chose for it

    bool has_result = false; // a result made on the frame thread, not yet polled
    TransferResult result;
    std::vector<pid_t> openers; // file managers started, reaped when they end
};
Jobs g_jobs;

void post(const TransferResult &r) {
    g_jobs.result = r;
    g_jobs.has_result = true;
}

void not_local() {
    g_jobs.phase = PHASE_IDLE;
    TransferResult r;
    r.outcome = TRANSFER_NOT_LOCAL;
    post(r);
}

void run_worker(void (*body)(const std::string &path, TransferResult *out), const std::string &path) {
    // The archive library is looked for here, on the frame thread: a failed
    // load sets SDL's error text, which SDL keeps per thread and never frees
    // for a thread it did not start.
    zip_lib();
    g_jobs.worker_done = false;
    g_jobs.worker = std::thread([body, path] {
        TransferResult r;
        body(path, &r);
        std::lock_guard<std::mutex> guard(g_jobs.lock);
        g_jobs.worker_result = r;
        g_jobs.worker_done = true;
    });
}

void read_archive(const std::string &path, TransferResult *out) {
    out->path = path;
    out->outcome = data_archive_summary(path.c_str(), &out->summary) ? TRANSFER_CONFIRM : TRANSFER_NOT_ARCHIVE;
    // Without the ZIP library every archive looks like no archive at all.
    if (out->outcome == TRANSFER_NOT_ARCHIVE && !data_zip_available()) out->failure = DATA_FAIL_NO_ZIP_LIBRARY;
}

void import_archive(const std::string &path, TransferResult *out) {
    out->path = path;
    int ok = data_import_archive_with(path.c_str(), g_jobs.progress.get());
    out->imported = g_jobs.progress->imported;
    out->failed = g_jobs.progress->failed;
    out->unwritten = g_jobs.progress->unwritten;
    out->error = g_jobs.progress->write_error;
    out->outcome = ok ? TRANSFER_IMPORTED : TRANSFER_IMPORT_FAILED;
    if (!ok && !data_zip_available()) out->failure = DATA_FAIL_NO_ZIP_LIBRARY;
}

// Writes the export to path; on failure why says what stood in the way.
bool write_export(const std::string &path, bool no_replace, DataFailureInfo *why) {
    if (g_jobs.export_kind == TRANSFER_EXPORT_ZIP) return data_export_archive_to(path.c_str(), no_replace, why) != 0;
    std::string csv = transfer_sessions_csv();
    plat::SaveResult r = plat::save_file_atomic(path.c_str(), csv.data(), csv.size(),
                                                no_replace ? plat::SAVE_NO_REPLACE : plat::SAVE_REPLACE, nullptr, 0);
    // The failing step's errno is still there: the clean-up after it succeeds.
    const int error = errno;
    if (r != plat::SAVE_OK) {
        why->failure = r == plat::SAVE_EXISTS        ? DATA_FAIL_EXISTS
                       : r == plat::SAVE_NOT_REGULAR ? DATA_FAIL_NOT_REGULAR
                                                     : DATA_FAIL_SYSTEM;
        why->error = why->failure == DATA_FAIL_SYSTEM ? error : 0;
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to write %s: %s", path.c_str(),
                        why->failure == DATA_FAIL_SYSTEM ? std::strerror(error) : plat::save_result_text(r));
        return false;
    }
    plat::trace_log(plat::LOG_INFO, "DATA: exported rounds to %s", path.c_str());
    return true;
}

std::string proposed_name() { return transfer_export_name(g_jobs.export_kind == TRANSFER_EXPORT_CSV, 0, 0, 0); }

void post_export(const std::string &path, bool written, const DataFailureInfo &why) {
    g_jobs.phase = PHASE_IDLE;
    TransferResult r;
    r.path = path;
    r.outcome = written ? TRANSFER_EXPORTED : TRANSFER_EXPORT_FAILED;
    if (!written) {
        r.failure = why.failure;
        r.error = why.error;
    }
    post(r);
}

void finish_export(const std::string &path) {
    DataFailureInfo why;
    post_export(path, write_export(path, false, &why), why);
}

// No desktop dialog: the documents folder under the proposed name, or the
// first free " (n)" variant of it. unasked: a dialog was tried and failed, so
// the user expected to be asked.
void fallback_export(bool unasked = false) {
    const std::string dir = transfer_documents_dir();
    const std::string name = proposed_name();
    DataFailureInfo why{DATA_FAIL_EXISTS, 0};
    std::string path;
    // A name taken between the check and the write moves on to the next one.
    for (int attempt = 0; attempt < 3 && why.failure == DATA_FAIL_EXISTS; ++attempt) {
        path = transfer_free_path(dir, name);
        if (path.empty()) break;
        if (write_export(path, true, &why)) {
            post_export(path, true, why);
            g_jobs.result.unasked = unasked ? 1 : 0;
            return;
        }
    }
    if (path.empty()) path = dir + "/" + name;
    post_export(path, false, why);
}

void start_pick() {
    g_jobs.phase = PHASE_PICK;
    TransferResult r;
    r.outcome = TRANSFER_PICK;
    post(r);
}

void end_move() {
    data_move_end(g_jobs.move);
    g_jobs.move = nullptr;
    g_jobs.move_progress.reset();
}

void post_move(int outcome, const std::string &path, int failure, int error) {
    g_jobs.phase = PHASE_IDLE;
    TransferResult r;
    r.outcome = outcome;
    r.path = path;
    r.failure = failure;
    r.error = error;
    if (g_jobs.move_progress) {
        r.copied = g_jobs.move_progress->copied;
        r.same = g_jobs.move_progress->same;
        r.conflicts = g_jobs.move_progress->conflicts;
        r.adopted_settings = g_jobs.move_progress->adopted_settings;
        r.left_behind = g_jobs.move_progress->left_behind;
        r.left_example = g_jobs.move_progress->left_example;
    }
    if (outcome == TRANSFER_MOVED) r.own_folder = path != g_jobs.move_chosen ? 1 : 0;
    end_move();
    post(r);
}

// The chosen folder is checked on the frame thread (a few system calls),
// then the copy runs on the worker.
void start_moving(const std::string &folder) {
    const std::string from = data_root_dir();
    int error = 0;
    const int refusal = data_move_check(from.c_str(), folder.c_str(), &error);
    if (refusal != DATA_MOVE_OK) {
        // Inside another data tree: the notice names that tree's root.
        const std::string tree = refusal == DATA_MOVE_IN_TREE ? data_move_tree_root(from.c_str(), folder.c_str()) : "";
        post_move(TRANSFER_MOVE_REFUSED, tree.empty() ? folder : tree, refusal, error);
        return;
    }
    g_jobs.move_chosen = folder;
    while (g_jobs.move_chosen.size() > 1 && g_jobs.move_chosen.back() == '/') g_jobs.move_chosen.pop_back();
    g_jobs.phase = PHASE_MOVING;
    g_jobs.move = data_move_begin(from.c_str(), folder.c_str());
    g_jobs.move_progress = std::make_unique<DataMoveProgress>();
    g_jobs.worker_done = false;
    DataMoveJob *job = g_jobs.move;
    DataMoveProgress *progress = g_jobs.move_progress.get();
    g_jobs.worker = std::thread([job, progress] {
        TransferResult r;
        r.outcome = data_move_copy(job, progress) ? TRANSFER_MOVED
                    : progress->stop.load()       ? TRANSFER_MOVE_CANCELLED
                                                  : TRANSFER_MOVE_FAILED;
        std::lock_guard<std::mutex> guard(g_jobs.lock);
        g_jobs.worker_result = r;
        g_jobs.worker_done = true;
    });
}

// On the frame thread, once the copy is done and no backup reads the old
// folder: what changed meanwhile follows, the pointer, then the old files go.
void finish_moving() {
    if (data_backup_running()) return; // the next frame
    DataMoveProgress *p = g_jobs.move_progress.get();
    if (data_move_finish(g_jobs.move, p)) {
        post_move(TRANSFER_MOVED, data_root_dir(), DATA_FAIL_NONE, 0);
        return;
    }
    post_move(TRANSFER_MOVE_FAILED, std::string(), p->why.failure, p->why.error);
}

void start_folder_dialog(Phase phase, const char *title_key, const std::string &start) {
    DialogAsk ask;
    ask.pick_folder = true;
    ask.title = locale_get(title_key);
    ask.folder = start;
    ask.parent = plat::window_parent_handle();
    g_jobs.phase = phase;
    if (!dialog_start(ask)) {
        g_jobs.phase = PHASE_IDLE;
        TransferResult r;
        r.outcome = TRANSFER_NO_FOLDER_DIALOG;
        post(r);
    }
}

// An opener that started but gave up (xdg-open's exit 3: no program for
// the folder) opened nothing: its exit status is the answer, kept until the
// screen that asked takes it.
bool g_open_failed = false;

void reap_openers() {
    for (size_t i = 0; i < g_jobs.openers.size();) {
        int status = 0;
        const pid_t r = waitpid(g_jobs.openers[i], &status, WNOHANG);
        if (r == 0) {
            ++i;
            continue;
        }
        if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            plat::trace_log(plat::LOG_WARNING, "VELU: the program opening a folder failed (exit status %d)",
                            WEXITSTATUS(status));
            g_open_failed = true;
        }
        g_jobs.openers.erase(g_jobs.openers.begin() + static_cast<long>(i));
    }
}

} // namespace

int transfer_busy() { return g_jobs.phase != PHASE_IDLE ? 1 : 0; }

int transfer_start_export(int kind) {
    if (transfer_busy()) return 0;
    g_jobs.export_kind = kind == TRANSFER_EXPORT_CSV ? TRANSFER_EXPORT_CSV : TRANSFER_EXPORT_ZIP;
    if (!data_has_records()) {
        TransferResult r;
        r.outcome = TRANSFER_NOTHING_TO_EXPORT;
        post(r);
        return 1;
    }
    DialogAsk ask;
    ask.save = true;
    ask.title = locale_get("export_data_dialog_title");
    ask.folder = transfer_documents_dir();
    ask.name = proposed_name();
    ask.pattern = g_jobs.export_kind == TRANSFER_EXPORT_CSV ? "*.csv" : "*.zip";
    ask.filter_name = locale_get(g_jobs.export_kind == TRANSFER_EXPORT_CSV ? "file_filter_csv" : "file_filter_zip");
    ask.parent = plat::window_parent_handle();
    g_jobs.phase = PHASE_EXPORT_DIALOG;
    if (!dialog_start(ask)) fallback_export();
    return 1;
}

int transfer_start_import() { return transfer_start_import_from(nullptr); }

int transfer_start_import_from(const char *folder) {
    if (transfer_busy()) return 0;
    DialogAsk ask;
    ask.save = false;
    ask.title = locale_get("import_data_dialog_title");
    ask.folder = folder && folder[0] ? std::string(folder) : transfer_documents_dir();
    ask.pattern = "*.zip";
    ask.filter_name = locale_get("file_filter_zip");
    ask.parent = plat::window_parent_handle();
    g_jobs.phase = PHASE_IMPORT_DIALOG;
    if (!dialog_start(ask)) start_pick();
    return 1;
}

int transfer_start_move() {
    if (transfer_busy()) return 0;
    start_folder_dialog(PHASE_MOVE_DIALOG, "move_data_dialog_title", transfer_documents_dir());
    return 1;
}

void transfer_cancel_move() {
    if (g_jobs.phase == PHASE_MOVING && g_jobs.move_progress) g_jobs.move_progress->stop.store(true);
}

int transfer_start_backup_folder() {
    if (transfer_busy()) return 0;
    start_folder_dialog(PHASE_BACKUP_DIALOG, "backup_folder_dialog_title", data_backup_base_dir());
    return 1;
}

int transfer_open_archive(const char *path) {
    if (!path || !path[0]) return 0;
    if (g_jobs.phase != PHASE_IDLE && g_jobs.phase != PHASE_PICK) return 0;
    g_jobs.phase = PHASE_READING;
    g_jobs.archive = path;
    run_worker(read_archive, g_jobs.archive);
    return 1;
}

void transfer_confirm(int yes) {
    if (g_jobs.phase != PHASE_CONFIRM) return;
    if (!yes) {
        g_jobs.phase = PHASE_IDLE;
        TransferResult r;
        r.outcome = TRANSFER_IMPORT_CANCELLED;
        post(r);
        return;
    }
    g_jobs.phase = PHASE_IMPORTING;
    g_jobs.progress = std::make_unique<DataImportProgress>();
    run_worker(import_archive, g_jobs.archive);
}

void transfer_pick(const char *path) {
    if (g_jobs.phase != PHASE_PICK) return;
    if (!path || !path[0]) {
        g_jobs.phase = PHASE_IDLE;
        return;
    }
    transfer_open_archive(path);
}

int transfer_poll(TransferResult *out) {
    reap_openers();
    std::string chosen;
    switch (g_jobs.phase) {
    case PHASE_EXPORT_DIALOG:
        switch (dialog_poll(&chosen)) {
        case DIALOG_CHOSEN: finish_export(chosen); break;
        case DIALOG_CANCELLED: g_jobs.phase = PHASE_IDLE; break;
        case DIALOG_NOT_LOCAL: not_local(); break;
        case DIALOG_UNAVAILABLE: fallback_export(true); break;
        default: break;
        }
        break;
    case PHASE_IMPORT_DIALOG:
        switch (dialog_poll(&chosen)) {
        case DIALOG_CHOSEN:
            g_jobs.phase = PHASE_IDLE;
            transfer_open_archive(chosen.c_str());
            break;
        case DIALOG_CANCELLED: g_jobs.phase = PHASE_IDLE; break;
        case DIALOG_NOT_LOCAL: not_local(); break;
        case DIALOG_UNAVAILABLE: start_pick(); break;
        default: break;
        }
        break;
    case PHASE_MOVE_DIALOG:
    case PHASE_BACKUP_DIALOG: {
        const bool move = g_jobs.phase == PHASE_MOVE_DIALOG;
        switch (dialog_poll(&chosen)) {
        case DIALOG_CHOSEN:
            if (move) {
                start_moving(chosen);
            } else {
                g_jobs.phase = PHASE_IDLE;
                TransferResult r;
                r.outcome = TRANSFER_BACKUP_FOLDER;
                r.path = chosen;
                post(r);
            }
            break;
        case DIALOG_CANCELLED: g_jobs.phase = PHASE_IDLE; break;
        case DIALOG_NOT_LOCAL: not_local(); break;
        case DIALOG_UNAVAILABLE: {
            g_jobs.phase = PHASE_IDLE;
            TransferResult r;
            r.outcome = TRANSFER_NO_FOLDER_DIALOG;
            post(r);
            break;
        }
        default: break;
        }
        break;
    }
    case PHASE_MOVING: {
        TransferResult r;
        {
            std::lock_guard<std::mutex> guard(g_jobs.lock);
            if (!g_jobs.worker_done) break;
            r = g_jobs.worker_result;
        }
        g_jobs.worker.join();
        g_jobs.worker_done = false;
        if (r.outcome == TRANSFER_MOVED) {
            g_jobs.phase = PHASE_MOVE_FINISH;
            finish_moving();
        } else {
            post_move(r.outcome, std::string(), g_jobs.move_progress->why.failure, g_jobs.move_progress->why.error);
        }
        break;
    }
    case PHASE_MOVE_FINISH: finish_moving(); break;
    case PHASE_READING:
    case PHASE_IMPORTING: {
        bool done = false;
        TransferResult r;
        {
            std::lock_guard<std::mutex> guard(g_jobs.lock);
            done = g_jobs.worker_done;
            if (done) r = g_jobs.worker_result;
        }
        if (!done) break;
        g_jobs.worker.join();
        g_jobs.worker_done = false;
        g_jobs.phase = r.outcome == TRANSFER_CONFIRM ? PHASE_CONFIRM : PHASE_IDLE;
        if (r.outcome != TRANSFER_CONFIRM) g_jobs.progress.reset();
        post(r);
        break;
    }
    default: break;
    }
    if (!g_jobs.has_result) return 0;
    g_jobs.has_result = false;
    if (!out) {
        g_jobs.result = TransferResult{};
        return 0;
    }
    *out = g_jobs.result;
    g_jobs.result = TransferResult{};
    return 1;
}

namespace {
bool dialog_phase() {
    return g_jobs.phase == PHASE_EXPORT_DIALOG || g_jobs.phase == PHASE_IMPORT_DIALOG ||
           g_jobs.phase == PHASE_MOVE_DIALOG || g_jobs.phase == PHASE_BACKUP_DIALOG;
}
} // namespace

void transfer_cancel_dialog() {
    if (!dialog_phase()) return;
    dialog_abort();
    g_jobs.phase = PHASE_IDLE;
}

TransferProgress transfer_progress() {
    TransferProgress p{0, 0, 0, 0, 0};
    if (dialog_phase()) p.dialog_waiting = dialog_waiting_long() ? 1 : 0;
    if ((g_jobs.phase == PHASE_MOVING || g_jobs.phase == PHASE_MOVE_FINISH) && g_jobs.move_progress) {
        p.moving = 1;
        p.total = g_jobs.move_progress->total.load();
        p.done = g_jobs.move_progress->done.load();
        return p;
    }
    if (g_jobs.phase == PHASE_READING) p.importing = 1;
    if (g_jobs.phase == PHASE_IMPORTING && g_jobs.progress) {
        p.importing = 2;
        p.total = g_jobs.progress->total.load();
        p.done = g_jobs.progress->done.load();
    }
    return p;
}

void transfer_shutdown() {
    dialog_abort();
    if (g_jobs.progress) g_jobs.progress->stop.store(true);
    // A move not yet finished stops and takes back its copies: the data
    // stays where it was, whole.
    if (g_jobs.move_progress) g_jobs.move_progress->stop.store(true);
    if (g_jobs.worker.joinable()) {
        plat::trace_log(plat::LOG_INFO, "VELU: waiting for the import to finish its current session");
        g_jobs.worker.join();
    }
    g_jobs.worker_done = false;
    g_jobs.progress.reset();
    // A copy complete but not yet finished: its copies go, as for a stop.
    end_move();
    g_jobs.phase = PHASE_IDLE;
    g_jobs.has_result = false;
}

bool transfer_open_folder(const char *dir) { return desktop_open_folder(dir); }

void transfer_reap_later(pid_t pid) { g_jobs.openers.push_back(pid); }

bool transfer_take_open_failure() {
    reap_openers();
    const bool failed = g_open_failed;
    g_open_failed = false;
    return failed;
}
