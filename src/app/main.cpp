// Program entry: opens the log, creates the window (or tells the user why it
// could not), starts the application record and runs the frame loop at a
// fixed 60 frames per second until the window is closed or Escape asks to quit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/log.h"
#include "app/main_loop.h"
#include "app/shell.h"
#include "assets/asset_table.h"
#include "core/metrics.h"
#include "data/data.h"
#include "desktop/desktop.h"
#include "plat.h"
#include "remind/remind.h"
#include "settings/reminder_section.h"
#include "transfer/transfer.h"

namespace {

// One record for the whole run, zero-initialised, never freed.
AppState g_app_state;

} // namespace

int main(int argc, char **argv) {
    // Before anything else can reach SDL: it takes new memory functions only
    // while it has allocated nothing.
    plat::install_memory_functions();
    // Every path below reads the compiled-in files: the reminder's run its
    // texts, the window its icon and the first frame everything else.
    kovra_use_assets(velumo_assets);
    desktop_prevent_bus_autolaunch();
    const CommandLine cl = command_line_parse(argc, argv, stdout, stderr);
    if (!cl.run) return command_line_close(stdout, stderr, cl.exit_code);

    // The sessions and the log live below the home folder; without one they
    // would land in whatever folder the program was started from, where
    // nobody finds them again and the next start from elsewhere loses them.
    char home[512];
    if (!plat::home_folder(home, sizeof home)) {
        std::fputs("velumo: no home folder: HOME is unset (or not an absolute path) and the password\n"
                   "database has no entry for this user. Velumo keeps its sessions and log in the\n"
                   "home folder; set HOME and start it again.\n",
                   stderr);
        return 1;
    }
    // Libraries and the helpers the program starts (file dialogs, xdg-open)
    // read HOME themselves; an empty or relative one would have them write their
    // caches into the working directory after all.
    if (const char *env = std::getenv("HOME"); !env || env[0] != '/') setenv("HOME", home, 1);

    // The timer's run: a notification and no window, unless its action asks
    // for the practice, which then starts like any other launch.
    if (cl.remind) {
        bool start_app = false;
        const int code = remind_run(&start_app);
        if (!start_app) return code;
    }

    // One window per data directory: a second launch brings the first one
    // forward instead of opening a window that would write the same files.
    if (desktop_start(VELUMO_APP_ID, data_root_path()) == DESKTOP_OTHER) {
        std::fputs("velumo: already running; its window was brought to the front\n", stderr);
        return 0;
    }

    const int width = g_window_config.width;
    const int height = g_window_config.height;
    // On a 2x desktop the window opens twice the design size, like its
    // neighbours; the layout and text follow the window's size from there.
    plat::set_config_flags(plat::FLAG_WINDOW_RESIZABLE | plat::FLAG_WINDOW_DESKTOP_SCALE);
    // The working directory of a menu launch is the home folder: no place for
    // a log, so it goes to the user's state folder instead.
    char log_file[512];
    log_default_path(log_file, sizeof log_file);
    log_open_rotated(log_file);
    plat::trace_log(plat::LOG_INFO, "VELU: Windows startup");
    if (desktop_bus_dropped())
        plat::trace_log(plat::LOG_WARNING, "VELU: the session bus did not answer in time; going on without it");
    plat::set_app_identity("velumo", "Velumo", "Practising breathing");
    plat::init_window(width, height, g_window_config.title);
    if (!plat::is_window_ready()) {
        plat::trace_log(plat::LOG_ERROR, "VELU: InitWindow failed");
        show_startup_failure();
        log_close();
        return 1;
    }

    // The desktop shows this in its title bar, task bar and window switcher:
    // every size the program carries, so none is scaled from another.
    {
        constexpr int kMaxIcons = 16;
        Image images[kMaxIcons];
        int count = 0;
        for (int i = 0; i < velumo_assets.picture_count && count < kMaxIcons; i++) {
            const IconPicture &icon = velumo_assets.pictures[i];
            if (!icon.name || std::strcmp(icon.name, "velumo") != 0 || !icon.data) continue;
            images[count] = plat::load_image_from_memory(".png", icon.data, (int)icon.size);
            if (images[count].data) count++;
        }
        plat::set_window_icon(images, count);
        for (int i = 0; i < count; i++) plat::unload_image(images[i]);
    }

    // Links open through the desktop portal first, as folders do.
    plat::set_url_opener(desktop_open_uri);
    metrics_reset();
    data_defer_stale_temp_cleanup();
    app_init(&g_app_state);
    set_global_velu_app(&g_app_state);
    plat::trace_log(plat::LOG_INFO, "VELU: Global app pointer set");
    if (g_app_state.fullscreen && !plat::is_window_fullscreen()) plat::toggle_fullscreen();
    plat::set_target_fps(60);
    // Escape means different things on different screens; the shell decides.
    plat::set_exit_key(plat::KEY_NULL);

    frame_stats_begin();
    bool first = true;
    unsigned backup_seen = 0;
    char claimed_root[1024];
    std::snprintf(claimed_root, sizeof claimed_root, "%s", data_root_path());
    bool moved_away_told = false;
    while (!plat::window_should_close() && !g_app_state.quit_requested) {
        run_frame(&g_app_state);
        frame_stats_tick();
        // After the first picture is up: the leftovers of interrupted writes
        // go, then the history is read, beside the home screen (which writes
        // nothing until the user acts, and any act waits for both); on
        // another first screen the leftovers go here, before its next frame.
        if (first && g_app_state.session.screen == SCREEN_HOME)
            start_history_prefetch();
        else if (first)
            data_remove_stale_temp_files();
        // Today's backup, when the program starts and after each change it
        // makes (a save): written on a worker, a failure told once.
        if (first || data_change_counter() != backup_seen) {
            backup_seen = data_change_counter();
            data_backup_start();
        }
        if (data_backup_poll(nullptr) < 0) {
            std::snprintf(g_app_state.toast_key, sizeof g_app_state.toast_key, "%s", "backup_failed");
            g_app_state.toast_frames = 4 * 60;
        }
        // The one-window claim follows a move this copy made; a folder
        // another copy moved away is said, once.
        if (std::strcmp(claimed_root, data_root_path()) != 0) {
            std::snprintf(claimed_root, sizeof claimed_root, "%s", data_root_path());
            desktop_follow_data(VELUMO_APP_ID, claimed_root);
        } else if (plat::get_frame_count() % 120 == 0 && !transfer_progress().moving && !moved_away_told &&
                   desktop_data_moved_away()) {
            moved_away_told = true;
            plat::trace_log(plat::LOG_WARNING, "VELU: the data folder %s was moved or removed by someone else",
                            claimed_root);
            std::snprintf(g_app_state.toast_key, sizeof g_app_state.toast_key, "%s", "data_moved_away");
            g_app_state.toast_frames = 10 * 60;
        }
        first = false;
    }
    finish_history_prefetch();
    frame_stats_report();
    // An import still running finishes the session it is writing first.
    transfer_shutdown();
    // A backup being written is finished, not cut off.
    data_backup_poll(nullptr, true);
    // A reminder time changed just before closing still reaches the timer.
    settings_reminder_finish(&g_app_state);
    desktop_stop();

    plat::close_window();
    log_close();
    return 0;
}
