// Pieces the history screen and its day editor share; not for other modules.
#pragma once

#include <cstddef>
#include <vector>

#include "app/app_state.h"
#include "history/history_types.h"
#include "kovra.h"

bool history_same_day(const AppState *app, const HistoryEntry &e);
void history_session_key(const HistoryEntry &e, char *buf, size_t size);

// While alive and `on`, the toolkit sees the mouse far away from everything,
// so the controls drawn meanwhile neither hover nor click.
class HistoryMouseBlock {
public:
    explicit HistoryMouseBlock(bool on) : on_(on) {
        if (!on_) return;
        saved_ = kovra_camera();
        Camera2D away = saved_;
        away.target = Vector2{-1.0e7f, -1.0e7f};
        kovra_set_camera(away);
    }
    ~HistoryMouseBlock() { release(); }
    void release() {
        if (on_) kovra_set_camera(saved_);
        on_ = false;
    }
    HistoryMouseBlock(const HistoryMouseBlock &) = delete;
    HistoryMouseBlock &operator=(const HistoryMouseBlock &) = delete;

private:
    bool on_;
    Camera2D saved_{};
};

// Scrolls the edited row into view once per new edit target.
void history_scroll_edit_into_view(AppState *app, const std::vector<HistoryEntry> &list,
                                   int max_scroll, int view_h, int row_h);
// Draws the selected day's editor rows starting at y. false when it stopped
// the frame early (it has then ended the clip itself).
bool history_day_editor(AppState *app, const std::vector<HistoryEntry> &list, int col_x,
                        int col_w, int y, int row_h);
// The delete confirmation, and the cleanup of a deletion left pending.
void history_delete_dialog(AppState *app);
