// The history screen: the year/month/day/session tree, its scrolling, and the
// day editor with its inline field, on-screen keypad and delete confirmation.
#pragma once

#include <cstddef>

#include "core/app_state.h"
#include "core/history_types.h"

void history_screen(AppState *app);
// One row of the tree; 1 when clicked this frame. Rows outside the list's
// viewport do not react.
int history_row(AppState *app, int x, int y, int w, int h, const char *label, int selected, int indent);
// A session's row label; a breath-hold table's names its kind and its longest hold.
void history_format_session_label(const HistoryEntry *entry, char *buf, size_t size);
// "CO2 table" and the like, for a HistoryEntry's table_kind.
const char *history_table_kind_name(int kind);
// The program a session ran: "Program: name", with its rounds, breaths and
// speed when with_values; "" when none was recorded.
void history_format_program(const HistoryEntry *e, bool with_values, char *buf, size_t size);
void history_format_round_label(const HistoryEntry *entry, int round, char *buf);

// Day editor pieces.
int history_row_button(int right_x, int row_y, int row_h, int slot, Texture2D icon, int fallback);
void history_edit_field(AppState *app, const HistoryEntry *entry, int x, int y, int w, int h, int size);
int history_keypad_height();
void history_keypad(AppState *app, const HistoryEntry *entry);
