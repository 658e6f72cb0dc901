// The Data tab of the settings screen: its figures (walked on a worker
// thread), its buttons, the notice line that reports what they did, the
// import's confirmation and pick dialogs, and the delete-all dialog.
//
// Sections, in order: the notice line; sizes and paths as shown; the figures'
// worker (FiguresWalker); the tab itself (settings_data_tab); the import
// summary and failure texts; the transfers' results, taken each frame; the
// import, pick and delete-all dialogs.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/scaled.h"
#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "settings/programs.h"
#include "settings/settings_file.h"
#include "settings/settings_pages.h"
#include "settings/settings_pages_internal.h"
#include "speech/speech.h"
#include "transfer/transfer.h"

using namespace settings_detail;

namespace {

Notice g_notice;

void set_line(char *dst, const char *text) { snprintf(dst, 256, "%.255s", text ? text : ""); }

// A path too long for the line keeps its end, where the file's name is.
void set_line_end(char *dst, const char *text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n <= 255) return set_line(dst, text);
    const char *from = text + n - 252;
    while ((*from & 0xC0) == 0x80) from++;
    snprintf(dst, 256, "...%s", from);
}

void take_transfer_results(AppState *app);

// The sentence telling why the data folder is not the chosen one, or null.
const char *root_notice_text() {
    static char text[600];
    const char *path = nullptr;
    switch (data_root_notice(&path)) {
    case DATA_ROOT_POINTER_MISSING: {
        char shown[512];
        settings_display_path(path, shown, sizeof shown);
        locale_format(text, sizeof text, "data_folder_missing", shown);
        return text;
    }
    case DATA_ROOT_LINK_MISSING: {
        char shown[512];
        settings_display_path(path, shown, sizeof shown);
        locale_format(text, sizeof text, "data_link_missing", shown);
        return text;
    }
    case DATA_ROOT_POINTER_UNREADABLE: return locale_get("data_pointer_unreadable");
    case DATA_ROOT_OVERRIDE_REFUSED: return locale_get("data_override_refused");
    default: return nullptr;
    }
}

// The import waiting for its confirmation, and the fallback's choices.
struct ImportAsk {
    int waiting; // a confirmation or a pick list is due
    int shown;   // its dialog is open
    int kind;    // DIALOG_IMPORT_CONFIRM or DIALOG_IMPORT_PICK
    DataArchiveSummary summary;
    std::vector<std::string> picks;
};
ImportAsk g_ask;

void open_data_tab(AppState *app) {
    app->session.screen = SCREEN_SETTINGS;
    app->settings_category = 2;
    app->settings_tab = 0;
}

// Files the program saved in the default folder while the chosen one was
// away, looked up every few seconds and after every write of the store.
int stranded_count(std::string *where) {
    static double checked = -1e9;
    static unsigned counter = ~0u;
    static int count = 0;
    static std::string at;
    const double now = plat::get_time();
    if (counter != data_change_counter() || now - checked >= 2.0 || now < checked) {
        checked = now;
        counter = data_change_counter();
        count = data_stranded_sessions(&at);
    }
    if (where) *where = at;
    return count;
}

// The chosen folder is looked for again; when it is back, its settings and
// programs are the ones in use.
void look_again(AppState *app) {
    notice_clear();
    if (data_root_look_again() && !data_root_away()) {
        settings_load(app);
        programs_load(app);
        char shown[512];
        settings_display_path(data_root_dir(), shown, sizeof shown);
        notice_info(locale_get("data_folder_back"), nullptr);
        set_line_end(g_notice.line2, shown);
        notice_set_folder(data_root_dir());
        return;
    }
    notice_error(locale_get("data_folder_still_missing"));
}

void bring_stranded() {
    notice_clear();
    DataMoveProgress p;
    char line[256];
    if (data_gather_stranded(&p)) {
        locale_format(line, sizeof line, "data_gathered", p.copied + p.same, p.conflicts);
        notice_info(line, nullptr);
        return;
    }
    char reason[160];
    settings_failure_reason(p.why.failure, p.why.error, reason, sizeof reason);
    locale_format(line, sizeof line, "move_failed_because", reason);
    notice_error(line);
}

// Another computer's programs met in a merge of data folders were kept
// beside the folder's own ("programs.ini.moved-..."): both lists become one,
// and the copies go once nothing of them is left out.
void merge_moved_programs(AppState *app) {
    const std::string root = data_root_dir();
    DIR *d = opendir(root.c_str());
    if (!d) return;
    std::vector<std::string> copies;
    while (const dirent *e = readdir(d))
        if (std::strncmp(e->d_name, "programs.ini.moved-", 19) == 0) copies.push_back(root + "/" + e->d_name);
    closedir(d);
    if (copies.empty()) return;
    programs_load(app);
    std::vector<std::string> merged;
    for (const std::string &path : copies) {
        static char text[16 * 1024];
        size_t len = 0;
        if (plat::read_file_capped(path.c_str(), text, sizeof text, &len) != plat::READ_OK) continue;
        ProgramList incoming{};
        programs_parse(&incoming, text, len);
        if (programs_merge(&app->programs, &incoming) == 0) merged.push_back(path);
    }
    if (!programs_save(app)) return;
    for (const std::string &path : merged) unlink(path.c_str());
    programs_load(app);
}

// The notice of a finished export: the file's name, the folder below it, and
// a button that opens the folder. Saved without asking (every dialog failed),
// it says so first.
void notice_exported(const std::string &path, bool unasked) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    char line[256];
    locale_format(line, sizeof line, unasked ? "exported_unasked" : "exported_to", plat::get_file_name(path.c_str()));
    char shown[512];
    settings_display_path(dir.c_str(), shown, sizeof shown);
    notice_info(line, shown);
    notice_set_folder(dir.c_str());
}

} // namespace

// ---- Notice ----

void notice_clear() {
    g_notice.line1[0] = g_notice.line2[0] = g_notice.folder[0] = '\0';
    g_notice.kind = NOTICE_NONE;
    g_notice.line2_error = 0;
}

void notice_error(const char *text) {
    speech_announce(text); // a notice is read aloud as it appears
    set_line(g_notice.line1, text);
    g_notice.line2[0] = g_notice.folder[0] = '\0';
    g_notice.kind = NOTICE_ERROR;
    g_notice.line2_error = 0;
}

void notice_info(const char *line1, const char *line2) {
    speech_announce(line1);
    speech_announce(line2);
    set_line(g_notice.line1, line1);
    set_line(g_notice.line2, line2);
    g_notice.folder[0] = '\0';
    g_notice.kind = NOTICE_INFO;
    g_notice.line2_error = 0;
}

void notice_set_folder(const char *dir) { snprintf(g_notice.folder, sizeof g_notice.folder, "%s", dir ? dir : ""); }

const Notice &notice_current() { return g_notice; }

// ---- Helpers shared with tests ----

void settings_format_size(long long bytes, char *buf, int size) {
    if (!buf || size <= 0) return;
    if (bytes <= 1023)
        snprintf(buf, (size_t)size, "%lld B", bytes);
    else if (bytes <= 1048575)
        snprintf(buf, (size_t)size, "%.1f KB", (double)((float)bytes * 0.0009765625f));
    else
        snprintf(buf, (size_t)size, "%.1f MB", (double)((float)bytes * 0.00000095367431640625f));
}

void settings_display_path(const char *root, char *buf, int size) {
    if (!buf || size <= 0) return;
    if (!root) root = "";
    const char *rest = strncmp(root, "/home/", 6) == 0 ? strchr(root + 6, '/') : nullptr;
    if (rest)
        snprintf(buf, (size_t)size, "~%s", rest);
    else
        snprintf(buf, (size_t)size, "%s", root);
}

void settings_storage_text(const char *root, int room, int size, char *buf, int bufsize) {
    if (!buf || bufsize <= 0) return;
    char shown[512];
    settings_display_path(root, shown, sizeof shown);
    locale_format(buf, (size_t)bufsize, "storage_label", shown);
    if (kovra_measure_text(buf, size) <= room) return;
    // A path too long for the box keeps its end, the part that names the
    // folder, behind "...": dropping whole characters from its front until
    // the line fits (or only the last character is left).
    const char *tail = shown;
    char cut[516];
    while (tail[0] && tail[1]) {
        tail++;
        while ((*tail & 0xC0) == 0x80) tail++; // never split a UTF-8 sequence
        snprintf(cut, sizeof cut, "...%s", tail);
        locale_format(buf, (size_t)bufsize, "storage_label", cut);
        if (kovra_measure_text(buf, size) <= room) return;
    }
}

// ---- The tab ----

namespace {

// The Data tab's count and size walk the whole tree (about 10 ms with ten
// years of daily sessions), so they are kept, and taken again in the
// background: when the store wrote something, when the data root changed,
// when the tab is opened again, and otherwise every few seconds for changes
// made by other programs. The figures shown meanwhile are the last ones; only
// a tab with nothing to show yet, or one opened again after the program's own
// writes, waits for a walk in the frame, so it never opens on a wrong number.
constexpr double FIGURES_MAX_AGE_S = 3.0;

struct DataFigures {
    bool valid;
    unsigned counter;
    std::string root;
    double taken_at;
    long long last_frame; // the frame that last showed them
    int count;
    long long bytes;
    int conflicts; // of count: sync tools' conflict copies
};
DataFigures g_figures{};

// One walk at a time on its own thread; the frame thread collects the result.
class FiguresWalker {
  public:
    ~FiguresWalker() { join(); }
    bool busy() const { return thread_.joinable(); }
    void start(const std::string &root, unsigned counter) {
        join();
        done_.store(false);
        result_ = DataFigures{};
        result_.root = root;
        result_.counter = counter;
        thread_ = std::thread([this] {
            data_count_size_conflicts_at(result_.root.c_str(), &result_.count, &result_.bytes, &result_.conflicts);
            done_.store(true, std::memory_order_release);
        });
    }
    // The walk's figures, once: false when none ran, or while it runs unless
    // told to wait for it.
    bool take(DataFigures *out, bool wait) {
        if (!thread_.joinable() || (!wait && !done_.load(std::memory_order_acquire))) return false;
        join();
        *out = result_;
        return true;
    }

  private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
    std::atomic<bool> done_{false};
    DataFigures result_{};
};
FiguresWalker g_walker;

// The sync copy's two buttons as last drawn.
Rectangle g_keep_rect{}, g_use_rect{};

std::string current_root() {
    const char *root = data_root_dir();
    return root ? root : "";
}

const DataFigures &data_figures() {
    const std::string root = current_root();
    const double now = plat::get_time();
    const long long frame = plat::get_frame_count();
    const unsigned counter = data_change_counter();
    DataFigures &f = g_figures;

    DataFigures fresh;
    if (g_walker.take(&fresh, false) && fresh.root == root) {
        f.count = fresh.count;
        f.bytes = fresh.bytes;
        f.conflicts = fresh.conflicts;
        f.counter = fresh.counter;
        f.root = root;
        f.taken_at = now;
        f.valid = true;
    }

    const bool reopened = frame > f.last_frame + 1;
    const bool wrong_root = f.root != root;
    const bool written = f.counter != counter;
    if (!f.valid || wrong_root || (reopened && written)) {
        // Nothing right to show: a walk already under way for this store and
        // its state is waited for (it began before the tab opened), otherwise
        // one is made now. The counter is read first, so a write during the
        // walk shows next time.
        DataFigures running;
        if (g_walker.take(&running, true) && running.root == root && running.counter == counter) {
            f.count = running.count;
            f.bytes = running.bytes;
            f.conflicts = running.conflicts;
        } else {
            data_count_size_conflicts_at(root.c_str(), &f.count, &f.bytes, &f.conflicts);
        }
        f.counter = counter;
        f.root = root;
        f.taken_at = now;
        f.valid = true;
    } else if (!g_walker.busy() && (written || reopened || now - f.taken_at >= FIGURES_MAX_AGE_S || now < f.taken_at)) {
        g_walker.start(root, counter);
        f.taken_at = now; // the next timed refresh counts from this one
    }
    f.last_frame = frame;
    return f;
}

// Nothing could show the folder: say so, and where it is.
void open_folder_failed(const char *dir) {
    char folder[sizeof g_notice.folder];
    std::snprintf(folder, sizeof folder, "%s", dir);
    notice_error(locale_get("open_folder_failed"));
    set_line(g_notice.line2, folder);
}

} // namespace

void settings_data_figures_warm() {
    const std::string root = current_root();
    DataFigures &f = g_figures;
    if ((f.valid && f.root == root) || g_walker.busy()) return;
    g_walker.start(root, data_change_counter());
}

void settings_sync_copy_buttons_for_test(Rectangle *keep, Rectangle *use) {
    if (keep) *keep = g_keep_rect;
    if (use) *use = g_use_rect;
}

void settings_data_figures_shown(int *count, long long *bytes, int *conflicts) {
    if (conflicts) *conflicts = g_figures.conflicts;
    if (count) *count = g_figures.count - g_figures.conflicts;
    if (bytes) *bytes = g_figures.bytes;
}

void settings_data_tab(AppState *app, int cx, int cw, int y) {
    const int ts = kovra_text_size();
    KovraColors c = kovra_colors();
    const DataFigures &figures = data_figures();
    // A copy a sync tool left is no session of its own: it has its own line.
    int n = figures.count - figures.conflicts;
    long long bytes = figures.bytes;
    char size_text[32];
    settings_format_size(bytes, size_text, sizeof size_text);

    kovra_draw_text(locale_get("data_management_label"), cx, y, ts, c.text);
    const int b = y + S(30);
    // Conflict copies a sync tool left get a line of their own, only when any exist.
    const int conflict_h = figures.conflicts > 0 ? S(22) : 0;
    const int box_h = S(90) + conflict_h;
    plat::draw_rectangle(cx, b, cw, box_h, kovra_darken(c.background, 8));
    kovra_draw_bevel(cx, b, cw, box_h, kovra_lighten(c.background, 35), kovra_darken(c.background, 45));
    const int tx = cx + S(16);
    char line[64];
    locale_format(line, sizeof line, "total_sessions_label", n);
    kovra_draw_text(line, tx, b + S(16), ts, c.text);
    locale_format(line, sizeof line, "data_size_label", size_text);
    kovra_draw_text(line, tx, b + S(16) + S(22), ts, c.text);
    if (conflict_h) {
        locale_format(line, sizeof line, "data_conflicts_label", figures.conflicts);
        kovra_draw_text(line, tx, b + S(16) + 2 * S(22), ts, kovra_error_color(kovra_darken(c.background, 8)));
    }
    char storage[544];
    settings_storage_text(data_root_dir(), cw - 2 * S(16), ts, storage, sizeof storage);
    kovra_draw_text(storage, tx, b + S(16) + 2 * S(22) + conflict_h, ts, c.muted);

    const char *import_label = locale_get("import_data_button");
    const char *export_label = locale_get("export_data_button");
    const char *csv_label = locale_get("export_csv_button");
    const char *delete_label = locale_get("delete_all_data_button");
    // While a dialog is open or an import runs, the buttons rest: one
    // transfer at a time, and nothing deleted under an import.
    const bool busy = transfer_busy() != 0;
    const int normal = busy ? KOVRA_BUTTON_QUIET : KOVRA_BUTTON_NORMAL;
    // The folder in use is not the one chosen: said here for as long as it
    // lasts, with a way to look for it again; sessions saved meanwhile in the
    // default folder are offered back once it is there.
    const int notes_top = b + box_h + S(12);
    int ry = notes_top;
    std::string stranded_at;
    if (const char *why = root_notice_text()) {
        ry += draw_wrapped(why, cx, ry, cw, kovra_error_color(c.background)) * S(16) + S(8);
        if (data_root_away()) {
            const char *look = locale_get("look_again_button");
            if (kovra_button(cx, ry, button_width(look), S(36), look, normal) && !busy) look_again(app);
            ry += S(36) + S(12);
        }
    } else if (const int stranded = stranded_count(&stranded_at)) {
        char shown[512], text[700];
        settings_display_path(stranded_at.c_str(), shown, sizeof shown);
        locale_format(text, sizeof text, "data_stranded", stranded, shown);
        ry += draw_wrapped(text, cx, ry, cw, c.text) * S(16) + S(8);
        const char *bring = locale_get("bring_sessions_button");
        if (kovra_button(cx, ry, button_width(bring), S(36), bring, normal) && !busy) bring_stranded();
        ry += S(36) + S(12);
    }
    int yc = ry;
    // A sync tool kept another computer's settings or programs beside ours:
    // named here, with the choice of which to keep, until it is settled.
    const std::vector<std::string> &copies = settings_sync_copies();
    g_keep_rect = g_use_rect = Rectangle{};
    if (!copies.empty()) {
        const std::string copy = copies.front();
        char text[600];
        locale_format(text, sizeof text, "sync_copy_label", plat::get_file_name(copy.c_str()));
        yc += draw_wrapped(text, cx, yc, cw, kovra_error_color(c.background)) * S(16) + S(8);
        const char *keep_label = locale_get("sync_copy_keep_this");
        const char *use_label = locale_get("sync_copy_use_other");
        const int kw = button_width(keep_label), uw = button_width(use_label);
        const bool beside = kw + S(12) + uw <= cw;
        const int uy = beside ? yc : yc + S(36) + S(12);
        const int ux = beside ? cx + kw + S(12) : cx;
        int choice = -1;
        g_keep_rect = Rectangle{(float)cx, (float)yc, (float)kw, (float)S(36)};
        g_use_rect = Rectangle{(float)ux, (float)uy, (float)uw, (float)S(36)};
        if (kovra_button(cx, yc, kw, S(36), keep_label, normal) && !busy) choice = 0;
        if (kovra_button(ux, uy, uw, S(36), use_label, normal) && !busy) choice = 1;
        if (choice >= 0) {
            if (settings_settle_sync_copy(app, copy.c_str(), choice == 1))
                notice_info(locale_get(choice == 1 ? "sync_copy_taken" : "sync_copy_kept"), nullptr);
            else
                notice_error(locale_get("sync_copy_failed"));
        }
        yc = uy + S(36);
    }
    const int yi = yc + S(12);
    const int ye = yi + S(36) + S(12);
    // Export CSV sits beside Export when both fit the column, else below it.
    const int ew = button_width(export_label), csw = button_width(csv_label);
    const bool side = ew + S(12) + csw <= cw;
    const int ycsv = side ? ye : ye + S(36) + S(12);
    const int xcsv = side ? cx + ew + S(12) : cx;
    const int yd = ycsv + S(36) + S(12);
    // Restore sits beside Import when both fit the column, else under the
    // backup line at the end of the tab.
    const char *restore_label = locale_get("restore_backup_button");
    const int iw = button_width(import_label), rw = button_width(restore_label);
    const bool restore_side = iw + S(12) + rw <= cw;
    const std::string backups = data_backup_dir();
    // Asked in the order drawn, left to right, so Tab follows the eye.
    if (kovra_button(cx, yi, iw, S(36), import_label, normal) && !busy) {
        notice_clear();
        transfer_start_import();
        // A list to pick from opens from the next frame, away from this click.
        take_transfer_results(app);
    }
    if (restore_side && kovra_button(cx + iw + S(12), yi, rw, S(36), restore_label, normal) && !busy) {
        notice_clear();
        transfer_start_import_from(data_backup_restore_dir().c_str());
        take_transfer_results(app);
    }
    if (kovra_button(cx, ye, ew, S(36), export_label, normal) && !busy) {
        notice_clear();
        transfer_start_export(TRANSFER_EXPORT_ZIP);
        take_transfer_results(app);
    }
    if (kovra_button(xcsv, ycsv, csw, S(36), csv_label, normal) && !busy) {
        notice_clear();
        transfer_start_export(TRANSFER_EXPORT_CSV);
        take_transfer_results(app);
    }
    if (kovra_button(cx, yd, button_width(delete_label), S(36), delete_label,
                     busy ? KOVRA_BUTTON_QUIET : KOVRA_BUTTON_DANGER) &&
        !busy) {
        if (data_has_sessions()) {
            app->dialog_open = 1;
            app->dialog_kind = DIALOG_DELETE_ALL;
        } else {
            notice_error(locale_get("no_data_to_delete"));
        }
    }
    int ny = yd + S(36) + S(16);
    TransferProgress progress = transfer_progress();
    if (progress.importing || progress.moving) {
        char line[128];
        if (progress.moving)
            locale_format(line, sizeof line, "moving_label",
                          progress.total > 0 ? (int)((long long)progress.done * 100 / progress.total) : 0);
        else if (progress.importing == 2 && progress.total > 0)
            locale_format(line, sizeof line, "importing_label", (int)((long long)progress.done * 100 / progress.total));
        else
            locale_format(line, sizeof line, "import_reading");
        kovra_draw_text(line, cx, ny, ts, c.text);
        const int by = ny + S(22), bh = S(10);
        plat::draw_rectangle(cx, by, cw, bh, kovra_darken(c.background, 12));
        const long long filled = progress.total > 0 ? (long long)cw * progress.done / progress.total : 0;
        if (filled > 0) plat::draw_rectangle(cx, by, (int)filled, bh, c.button);
        kovra_draw_bevel(cx, by, cw, bh, kovra_darken(c.background, 45), kovra_lighten(c.background, 35));
        ny = by + bh + S(16);
        if (progress.moving) {
            // Stopping takes back what was copied; the data stays where it is.
            const char *cancel = locale_get("cancel_button");
            if (kovra_button(cx, ny, button_width(cancel), S(36), cancel, KOVRA_BUTTON_MUTED)) transfer_cancel_move();
            ny += S(36) + S(16);
        }
    }
    if (progress.dialog_waiting) {
        // A desktop dialog that may never come: the user can stop waiting.
        ny += S(16) * draw_wrapped(locale_get("file_dialog_waiting"), cx, ny, cw, c.text) + S(8);
        const char *cancel = locale_get("cancel_button");
        if (kovra_button(cx, ny, button_width(cancel), S(36), cancel, KOVRA_BUTTON_MUTED)) transfer_cancel_dialog();
        ny += S(36) + S(16);
    }
    int end_y = ny;
    if (g_notice.line1[0]) {
        // The error red is deepened or lightened as far as the page needs.
        const Color red = kovra_error_color(c.background);
        Color col = g_notice.kind == NOTICE_ERROR ? red : c.text;
        // Long file names and folders wrap, or keep their end, within the column.
        int lines = draw_wrapped(g_notice.line1, cx, ny, cw, col);
        if (g_notice.line2[0])
            lines += draw_wrapped(g_notice.line2, cx, ny + lines * S(16), cw, g_notice.line2_error ? red : c.muted);
        end_y = ny + lines * S(16) + S(16);
        if (g_notice.folder[0]) {
            const char *open_label = locale_get("open_folder_button");
            const int oy = ny + lines * S(16) + S(12);
            end_y = oy + S(36) + S(16);
            static char opening[sizeof g_notice.folder];
            if (kovra_button(cx, oy, button_width(open_label), S(36), open_label, KOVRA_BUTTON_MUTED)) {
                std::snprintf(opening, sizeof opening, "%s", g_notice.folder);
                if (!transfer_open_folder(opening)) open_folder_failed(opening);
            }
            // Or a program took it and then gave up (no file manager): told as well.
            if (transfer_take_open_failure()) open_folder_failed(opening);
        }
    }
    // The last automatic backup, and the way back to one.
    const int yb = end_y;
    // Looked up every few seconds, not every frame: a backup is written at
    // most once a day.
    static double backup_checked = -1e9;
    static long long last = 0;
    if (plat::get_time() - backup_checked >= 2.0 || plat::get_time() < backup_checked) {
        backup_checked = plat::get_time();
        last = data_backup_last(backups.c_str(), data_backup_legacy_dir().c_str());
    }
    char backup_line[128];
    if (last > 0) {
        const time_t t = (time_t)last;
        struct tm tm;
        char when[32] = "";
        if (localtime_r(&t, &tm)) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
        locale_format(backup_line, sizeof backup_line, "data_last_backup", when);
    } else {
        snprintf(backup_line, sizeof backup_line, "%s", locale_get("data_no_backup"));
    }
    // Wrapped in the column: a long language's date would run under the scroll bar.
    const int backup_lines = std::max(1, draw_wrapped(backup_line, cx, yb, cw, c.muted));
    const int yr = yb + S(26) + (backup_lines - 1) * S(16);
    if (!restore_side && kovra_button(cx, yr, rw, S(36), restore_label, normal) && !busy) {
        notice_clear();
        transfer_start_import_from(data_backup_restore_dir().c_str());
        take_transfer_results(app);
    }
    // Where the data lives: another folder of the user's choice.
    const int ym = restore_side ? yr : yr + S(36) + S(12);
    const char *move_label = locale_get("move_data_button");
    if (kovra_button(cx, ym, button_width(move_label), S(36), move_label, normal) && !busy) {
        notice_clear();
        transfer_start_move();
        take_transfer_results(app);
    }
    // Whether backups are made, and where.
    const int yt = ym + S(36) + S(16);
    int backups_on = data_backup_enabled();
    if (kovra_checkbox(cx, yt, locale_get("backups_toggle_label"), &backups_on)) {
        data_backup_set_enabled(backups_on);
        settings_save(app);
    }
    char shown[512], folder_line[600];
    settings_display_path(backups.c_str(), shown, sizeof shown);
    locale_format(folder_line, sizeof folder_line, "backup_folder_label", shown);
    // A long folder keeps its end, where its name is, and the words before it.
    const int label_w = kovra_measure_text(folder_line, ts) - kovra_measure_text(shown, ts);
    locale_format(folder_line, sizeof folder_line, "backup_folder_label", fit_end(shown, cw - label_w, ts).c_str());
    kovra_draw_text(folder_line, cx, yt + S(36), ts, c.muted);
    const char *folder_label = locale_get("backup_folder_button");
    if (kovra_button(cx, yt + S(36) + S(26), button_width(folder_label), S(36), folder_label, normal) && !busy) {
        notice_clear();
        transfer_start_backup_folder();
        take_transfer_results(app);
    }
}

void settings_import_summary_text(int sessions, int fresh, int replace, char *buf, int size) {
    // Nothing replaced: "988 new, 0 replacing" would only make one stop and count.
    if (replace == 0) {
        locale_format(buf, (size_t)size, "import_summary_new", fresh);
        return;
    }
    locale_format(buf, (size_t)size, "import_summary", sessions, fresh, replace);
}

void settings_failure_reason(int failure, int error, char *buf, int size) {
    const char *key = "reason_unknown";
    switch (failure) {
    case DATA_FAIL_EXISTS: key = "reason_exists"; break;
    case DATA_FAIL_NOT_REGULAR: key = "reason_not_regular"; break;
    case DATA_FAIL_SYSTEM:
        switch (error) {
        case EROFS: key = "reason_read_only"; break;
        case EACCES:
        case EPERM: key = "reason_no_permission"; break;
        case ENOSPC:
        case EDQUOT: key = "reason_disk_full"; break;
        case ENAMETOOLONG: key = "reason_name_too_long"; break;
        case EISDIR: key = "reason_not_regular"; break;
        case ENOENT:
        case ENOTDIR: key = "reason_no_folder"; break;
        default: key = error ? "reason_system_error" : "reason_unknown"; break;
        }
        break;
    default: break;
    }
    locale_format(buf, (size_t)size, key, error);
}

namespace {

// What finished since the last look becomes a notice or a waiting dialog.
// Called by the frame and right after each action, so an answer that is
// ready at once shows in the same frame.
void take_transfer_results(AppState *app) {
    TransferResult r;
    if (transfer_poll(&r)) {
        char line[256];
        switch (r.outcome) {
        case TRANSFER_EXPORTED: notice_exported(r.path, r.unasked != 0); break;
        case TRANSFER_EXPORT_FAILED: {
            if (r.failure == DATA_FAIL_NO_ZIP_LIBRARY) {
                locale_format(line, sizeof line, "zip_library_missing_write", DATA_ZIP_PACKAGE);
            } else {
                char reason[160];
                settings_failure_reason(r.failure, r.error, reason, sizeof reason);
                locale_format(line, sizeof line, "export_failed_because", reason);
            }
            notice_error(line);
            // Where it was meant to go, as the storage line shows paths.
            char shown[512];
            settings_display_path(r.path.c_str(), shown, sizeof shown);
            set_line_end(g_notice.line2, shown);
            break;
        }
        case TRANSFER_NOTHING_TO_EXPORT: notice_error(locale_get("no_data_to_export")); break;
        case TRANSFER_NOT_ARCHIVE:
            if (r.failure == DATA_FAIL_NO_ZIP_LIBRARY) {
                locale_format(line, sizeof line, "zip_library_missing_read", DATA_ZIP_PACKAGE);
                notice_error(line);
            } else {
                notice_error(locale_get("import_not_archive"));
            }
            set_line(g_notice.line2, plat::get_file_name(r.path.c_str()));
            break;
        case TRANSFER_CONFIRM:
            if (r.summary.sessions < 1 && r.summary.tables < 1 && r.summary.copies < 1) {
                transfer_confirm(0);
                transfer_poll(nullptr); // its "cancelled" would hide the reason
                notice_error(locale_get("import_empty_archive"));
                set_line(g_notice.line2, plat::get_file_name(r.path.c_str()));
                break;
            }
            g_ask = ImportAsk{1, 0, DIALOG_IMPORT_CONFIRM, r.summary, {}};
            break;
        case TRANSFER_PICK: {
            std::vector<std::string> dirs = {transfer_documents_dir(), transfer_downloads_dir()};
            g_ask = ImportAsk{1, 0, DIALOG_IMPORT_PICK, {}, transfer_zip_files(dirs, 6)};
            break;
        }
        case TRANSFER_IMPORTED:
            locale_format(line, sizeof line, "imported_sessions", r.imported);
            if (r.unwritten > 0) {
                // The archive was fine; the disk or the folder was not.
                char reason[160], second[256];
                settings_failure_reason(DATA_FAIL_SYSTEM, r.error, reason, sizeof reason);
                locale_format(second, sizeof second, "import_unwritten", r.unwritten, reason);
                notice_error(line);
                set_line(g_notice.line2, second);
                g_notice.line2_error = 1;
            } else if (r.failed > 0) {
                char second[256];
                locale_format(second, sizeof second, "import_partial", r.failed);
                notice_info(line, second);
            } else {
                notice_info(line, nullptr);
            }
            break;
        case TRANSFER_IMPORT_FAILED:
            if (r.failure == DATA_FAIL_NO_ZIP_LIBRARY) {
                locale_format(line, sizeof line, "zip_library_missing_read", DATA_ZIP_PACKAGE);
                notice_error(line);
            } else if (r.unwritten > 0) {
                char reason[160];
                settings_failure_reason(DATA_FAIL_SYSTEM, r.error, reason, sizeof reason);
                locale_format(line, sizeof line, "import_failed_because", reason);
                notice_error(line);
            } else {
                notice_error(locale_get("import_failed"));
            }
            break;
        case TRANSFER_IMPORT_CANCELLED: notice_error(locale_get("import_cancelled")); break;
        case TRANSFER_NOT_LOCAL: notice_error(locale_get("only_local_files")); break;
        case TRANSFER_MOVED: {
            // A folder with settings of its own keeps them: the program takes
            // them up (the incoming ones wait beside them, renamed).
            if (r.adopted_settings) settings_load(app);
            merge_moved_programs(app);
            char shown[512];
            settings_display_path(r.path.c_str(), shown, sizeof shown);
            char both[600] = "", part[300];
            if (r.same > 0 || r.conflicts > 0) {
                locale_format(part, sizeof part, "moved_merged", r.same, r.conflicts);
                std::snprintf(both, sizeof both, "%s ", part);
            }
            // What was not the program's stayed where it was, and is named.
            if (r.left_behind > 0) {
                locale_format(part, sizeof part, "moved_left_behind", r.left_behind, r.left_example.c_str());
                std::snprintf(both + std::strlen(both), sizeof both - std::strlen(both), "%s ", part);
            }
            std::snprintf(both + std::strlen(both), sizeof both - std::strlen(both), "%s",
                          locale_get(r.own_folder ? "moved_own_folder" : "moved_to"));
            notice_info(both, nullptr);
            set_line_end(g_notice.line2, shown);
            notice_set_folder(r.path.c_str());
            break;
        }
        case TRANSFER_MOVE_REFUSED: {
            char reason[160];
            switch (r.failure) {
            case DATA_MOVE_SAME: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_same")); break;
            case DATA_MOVE_INSIDE: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_inside")); break;
            case DATA_MOVE_IN_TREE: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_in_tree")); break;
            case DATA_MOVE_SYSTEM: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_system")); break;
            case DATA_MOVE_PENDING: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_pending")); break;
            case DATA_MOVE_OVERRIDDEN:
                std::snprintf(line, sizeof line, "%s", locale_get("move_refused_overridden"));
                break;
            case DATA_MOVE_NOT_WRITABLE:
                settings_failure_reason(DATA_FAIL_SYSTEM, r.error, reason, sizeof reason);
                locale_format(line, sizeof line, "move_refused_not_writable", reason);
                break;
            default: std::snprintf(line, sizeof line, "%s", locale_get("move_refused_path")); break;
            }
            notice_error(line);
            char shown[512];
            settings_display_path(r.path.c_str(), shown, sizeof shown);
            set_line_end(g_notice.line2, shown);
            break;
        }
        case TRANSFER_MOVE_FAILED: {
            char reason[160];
            settings_failure_reason(r.failure, r.error, reason, sizeof reason);
            locale_format(line, sizeof line, "move_failed_because", reason);
            notice_error(line);
            break;
        }
        case TRANSFER_MOVE_CANCELLED: notice_info(locale_get("move_cancelled"), nullptr); break;
        case TRANSFER_BACKUP_FOLDER: {
            // The folder is kept in the settings file, one line of at most
            // INI_VALUE_MAX bytes.
            if (!data_folder_path_ok(r.path.c_str()) || r.path.size() > INI_VALUE_MAX) {
                notice_error(locale_get("move_refused_path"));
                set_line_end(g_notice.line2, r.path.c_str());
                break;
            }
            data_backup_set_dir(r.path.c_str());
            settings_save(app);
            char shown[512];
            settings_display_path(r.path.c_str(), shown, sizeof shown);
            notice_info(locale_get("backup_folder_set"), nullptr);
            set_line_end(g_notice.line2, shown);
            notice_set_folder(r.path.c_str());
            break;
        }
        case TRANSFER_NO_FOLDER_DIALOG: notice_error(locale_get("no_folder_dialog")); break;
        default: break;
        }
    }
}

} // namespace

void settings_transfer_frame(AppState *app, int can_show) {
    take_transfer_results(app);
    if (!g_ask.waiting) return;
    if (g_ask.shown) {
        // Closed without an answer (the back key): the same as Cancel.
        if (!(app->dialog_open && app->dialog_kind == g_ask.kind)) {
            g_ask.waiting = g_ask.shown = 0;
            if (g_ask.kind == DIALOG_IMPORT_CONFIRM)
                transfer_confirm(0);
            else
                transfer_pick(nullptr);
        }
        return;
    }
    if (!can_show || app->dialog_open) return;
    open_data_tab(app);
    app->dialog_open = 1;
    app->dialog_kind = g_ask.kind;
    g_ask.shown = 1;
}

void settings_import_file(AppState *app, const char *path) {
    if (transfer_busy() || g_ask.waiting) return;
    open_data_tab(app);
    notice_clear();
    transfer_open_archive(path);
}

void settings_import_confirm_dialog(AppState *app) {
    char message[256];
    settings_import_summary_text(g_ask.summary.sessions, g_ask.summary.fresh, g_ask.summary.replace, message,
                                 sizeof message);
    int r = kovra_dialog(locale_get("import_data_dialog_title"), message, locale_get("cancel_button"),
                         locale_get("import_confirm_button"));
    if (r == 0) return;
    app->dialog_open = 0;
    app->dialog_kind = DIALOG_NONE;
    g_ask.waiting = g_ask.shown = 0;
    transfer_confirm(r == 2 ? 1 : 0);
    take_transfer_results(app);
}

void settings_import_pick_dialog(AppState *app) {
    const int W = g_frame_w, H = g_frame_h;
    const int ts = kovra_text_size();
    KovraColors c = kovra_colors();
    const int rows = (int)g_ask.picks.size();
    const int w = std::min(W - 2 * S(16), S(300));
    const int row_h = S(36), gap = S(8);
    // Nothing to list: the line says where it looked, wrapped inside the box.
    RichTextSpec empty{};
    empty.text = locale_get("import_pick_empty");
    empty.width = w - 2 * S(16);
    empty.size = ts;
    empty.color = kovra_darken(c.text, 40);
    const int empty_h = rows == 0 ? std::max(row_h, kovra_rich_text_height(empty) + S(8)) : 0;
    const int h = S(16) + S(24) + (rows == 0 ? empty_h + gap : rows * (row_h + gap)) + S(8) + row_h + S(16);
    const int x = (W - w) / 2, y = std::max(0, (H - h) / 2);
    plat::draw_rectangle(0, 0, W, H, Color{0, 0, 0, 100});
    kovra_probe_cover(0, 0, W, H);
    plat::draw_rectangle(x, y, w, h, c.background);
    kovra_probe_panel(x, y, w, h);
    kovra_draw_bevel(x, y, w, h, kovra_lighten(c.background, 35), kovra_darken(c.background, 45));
    kovra_draw_text(locale_get("import_pick_title"), x + S(16), y + S(16), ts, c.text);
    int ry = y + S(16) + S(24) + S(8);
    const char *chosen = nullptr;
    if (rows == 0) {
        int ey = ry + S(8);
        kovra_rich_text_draw(empty, x + S(16), &ey);
    }
    // Its own dialog: Tab stays on its rows and Cancel, never the page behind.
    kovra_focus_modal();
    for (int i = 0; i < rows; i++, ry += row_h + gap) {
        // A name wider than the row keeps its end: dates differ there.
        std::string name = fit_end(plat::get_file_name(g_ask.picks[i].c_str()), w - 2 * S(16) - S(16), ts);
        if (kovra_button(x + S(16), ry, w - 2 * S(16), row_h, name.c_str(), KOVRA_BUTTON_MUTED))
            chosen = g_ask.picks[i].c_str();
    }
    if (rows == 0) ry += empty_h + gap;
    const char *cancel = locale_get("cancel_button");
    const bool cancelled = kovra_button(x + w - S(16) - button_width(cancel), ry + S(8), button_width(cancel), row_h,
                                        cancel, KOVRA_BUTTON_NORMAL) != 0;
    if (!chosen && !cancelled) return;
    std::string path = chosen ? chosen : "";
    app->dialog_open = 0;
    app->dialog_kind = DIALOG_NONE;
    g_ask.waiting = g_ask.shown = 0;
    transfer_pick(chosen ? path.c_str() : nullptr);
}

void settings_delete_all_dialog(AppState *app) {
    int r = kovra_dialog_destructive(locale_get("delete_all_data_title"), locale_get("delete_all_data_message"),
                                     locale_get("cancel_button"), locale_get("delete_button"));
    if (r == 1) {
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
        notice_error(locale_get("delete_cancelled"));
    } else if (r == 2) {
        long long d = data_delete_all_sessions();
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
        if (d < 1) {
            notice_error(locale_get("no_data_to_delete"));
        } else {
            char text[128];
            locale_format(text, sizeof text, d == 1 ? "deleted_session_one" : "deleted_sessions", d);
            notice_info(text, nullptr);
        }
    }
}
