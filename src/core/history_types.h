// The history screen's lasting state, embedded in the application record.
#pragma once

constexpr int HISTORY_MAX_HOLDS = 12;

enum HistoryLevel {
    HISTORY_LEVEL_NONE = 0,
    HISTORY_LEVEL_YEAR = 1,
    HISTORY_LEVEL_MONTH = 2,
    HISTORY_LEVEL_DAY = 3,
    HISTORY_LEVEL_EDIT = 4,
};

enum HistoryEditKind {
    HISTORY_EDIT_NONE = 0,
    HISTORY_EDIT_TIME = 1,
    HISTORY_EDIT_ROUND = 2,
};

enum HistoryDeleteKind {
    HISTORY_DELETE_NONE = 0,
    HISTORY_DELETE_SESSION = 1,
    HISTORY_DELETE_ROUND = 2,
};

// What the Progress view's chart shows.
enum ProgressSource {
    PROGRESS_SOURCE_BREATHING = 0, // the breathing sessions' holds
    PROGRESS_SOURCE_TABLES = 1,    // the max tests, and the CO2 tables' first contractions
    PROGRESS_SOURCE_BOTH = 2,      // the breathing figures, the tables' line beside
    PROGRESS_SOURCE_COUNT = 3,
};

enum HistoryView {
    HISTORY_VIEW_LIST = 0,
    HISTORY_VIEW_PROGRESS = 1,
};

struct HistoryEntry {
    char path[512];
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int hold_count;
    int average_hold;
    int holds[HISTORY_MAX_HOLDS];
    // Each hold's first contraction in seconds, -1 where none was marked.
    int contractions[HISTORY_MAX_HOLDS];
    // A sync tool's copy of the session at this time (its name says so):
    // listed beside it, never counted in figures.
    int conflict;
    // A breath-hold table's file (TableKind, src/tables), listed beside the
    // sessions and never counted in the breathing figures; 0 for a session.
    // Its holds are the holds as practised.
    int table_kind;
    // The program a breathing session ran (the file beside it): has_program
    // 0 when none was recorded (an older build's session); an empty name is
    // the user's own settings.
    int has_program;
    char program_name[64];
    int program_rounds, program_breaths, program_speed;
};

struct HistoryState {
    int scroll_offset;
    int level;
    int selected_year;
    int selected_month;
    int selected_day;
    char selected_session[16];
    int edit_active;
    int edit_kind;
    int edit_round;
    int edit_cursor;
    char edit_path[512];
    char edit_text[16];
    int delete_kind;
    int delete_round;
    char delete_path[512];
    int view;            // HISTORY_VIEW_*: the tree or the progress chart
    int progress_span;   // PROGRESS_SPAN_* of the chart
    int progress_source; // ProgressSource
    // Locale key of why the last save or deletion was refused, shown until the
    // user changes the text, leaves the edit or the dialog; null when none.
    const char *refusal;
};
