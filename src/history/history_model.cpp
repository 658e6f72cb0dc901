// The history's rules apart from drawing: reading one session file, the
// order of the list, the selection of the year/month/day tree, the inline
// editor's text, and the edits and deletions written through the data store.
// The kept list itself lives in history_list.cpp.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "data/data.h"
#include "history/history.h"
#include "plat.h"
#include "tables/table_plan.h"

namespace {

long long (*g_clock)() = nullptr;

// Today's local date; false when it cannot be had.
bool today(int *y, int *m, int *d) {
    time_t now = g_clock ? (time_t)g_clock() : time(nullptr);
    struct tm tmv;
    if (now == (time_t)-1 || !localtime_r(&now, &tmv)) return false;
    *y = tmv.tm_year + 1900;
    *m = tmv.tm_mon + 1;
    *d = tmv.tm_mday;
    return true;
}

void clear_edit(HistoryState *h) {
    h->refusal = nullptr;
    h->edit_active = 0;
    h->edit_kind = HISTORY_EDIT_NONE;
    h->edit_round = -1;
    h->edit_cursor = 0;
    h->edit_path[0] = '\0';
    h->edit_text[0] = '\0';
}

// Notes why a change was refused, for the screen to say; returns 0.
int refuse(HistoryState *h, const char *key) {
    h->refusal = key;
    return 0;
}

int refuse(HistoryState *h, DataRefusal why) {
    const char *key = data_refusal_key(why);
    return refuse(h, key[0] ? key : data_refusal_key(DATA_REFUSED_WRITE));
}

bool is_table_path(const char *path) {
    const char *slash = strrchr(path, '/');
    return data_parse_table_name(slash ? slash + 1 : path, nullptr, nullptr, nullptr) != 0;
}

// A table file's text as it is now, for an edit: the file, not the listed
// copy, decides which steps exist. false when it cannot be read.
bool read_table_text(const char *path, std::string *out) {
    char buf[4097];
    size_t n = 0;
    if (plat::read_file_capped(path, buf, sizeof buf - 1, &n) != plat::READ_OK) return false;
    out->assign(buf, n);
    return true;
}

// The file's steps the list shows as holds, in order (history_read_table's
// rule): a step without a hold is passed over, so a shown index is no step
// index.
std::vector<TableStepLine> shown_table_steps(const std::string &text) {
    std::vector<TableStepLine> shown;
    for (const TableStepLine &l : table_step_lines(text.c_str()))
        if (l.step.hold > 0 && (int)shown.size() < HISTORY_MAX_HOLDS) shown.push_back(l);
    return shown;
}

// The shown hold i of a table set to value, in place in its line so every
// other byte of the file stays; a first contraction later than the new hold
// goes, as a session's does.
int edit_table_hold(HistoryState *h, const char *path, int i, int value) {
    std::string text;
    if (!read_table_text(path, &text)) return refuse(h, DATA_REFUSED_MISSING);
    const std::vector<TableStepLine> shown = shown_table_steps(text);
    if (i < 0 || i >= (int)shown.size()) return refuse(h, DATA_REFUSED_MISSING);
    const TableStepLine &l = shown[(size_t)i];
    std::string line = text.substr(l.offset, l.length);
    // Words of the line: "step", planned rest, rest, planned hold, hold,
    // ended, mark.
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t at = 0; at < line.size();) {
        at = line.find_first_not_of(" \t\r\v\f", at);
        if (at == std::string::npos) break;
        size_t end = line.find_first_of(" \t\r\v\f", at);
        if (end == std::string::npos) end = line.size();
        words.emplace_back(at, end - at);
        at = end;
    }
    if (words.size() < 6) return refuse(h, DATA_REFUSED_MISSING);
    // The later words first, so the earlier ones' places still hold. A hold
    // set below its plan was ended early: the file says so, as a table run
    // does; one set to its plan or beyond ran its length. An open hold (the
    // max test's) was always ended by the user.
    if (words.size() > 6 && l.step.contraction > value) line.replace(words[6].first, words[6].second, "-");
    if (l.step.planned_hold > 0)
        line.replace(words[5].first, words[5].second, value < l.step.planned_hold ? "stopped" : "full");
    line.replace(words[4].first, words[4].second, std::to_string(value));
    text.replace(l.offset, l.length, line);
    DataRefusal why = DATA_DONE;
    const unsigned before = data_change_counter();
    if (!data_replace_table(path, text.data(), text.size(), &why)) return refuse(h, why);
    history_note_own_change(path, before);
    return 1;
}

// The shown hold i's step taken out of the table; with no hold left to show
// the table itself goes. 1 on success, else why not.
int delete_table_hold(const char *path, int i, DataRefusal *why) {
    std::string text;
    *why = DATA_REFUSED_MISSING;
    if (!read_table_text(path, &text)) return 0;
    const std::vector<TableStepLine> shown = shown_table_steps(text);
    if (i < 0 || i >= (int)shown.size()) return 0;
    if (shown.size() == 1) return data_delete_session(path, why);
    const TableStepLine &l = shown[(size_t)i];
    const bool newline = l.offset + l.length < text.size();
    text.erase(l.offset, l.length + (newline ? 1 : 0));
    return data_replace_table(path, text.data(), text.size(), why);
}

} // namespace

// ---- Reading ----

int is_all_digits(const char *text, int n) {
    if (!text || n < 0) return 0;
    for (int i = 0; i < n; i++)
        if (text[i] < '0' || text[i] > '9') return 0;
    return text[n] == '\0';
}

void history_read_session(const char *path, HistoryEntry *entry) {
    if (!entry) return;
    entry->hold_count = 0;
    entry->average_hold = 0;
    for (int &h : entry->holds) h = 0;
    for (int &c : entry->contractions) c = DATA_NO_CONTRACTION;
    if (!path) return;
    // The store's one reader: a bounded prefix (a stray large file costs no
    // more than a small one), never a pipe or device under a session's name.
    entry->hold_count = data_read_session_file(path, entry->holds, HISTORY_MAX_HOLDS);
    long long sum = 0;
    for (int i = 0; i < entry->hold_count; i++) sum += entry->holds[i];
    if (entry->hold_count > 0) entry->average_hold = (int)(sum / entry->hold_count);
    if (entry->hold_count > 0) data_read_contractions(path, entry->holds, entry->hold_count, entry->contractions);
    SessionProgram program;
    entry->has_program = entry->hold_count > 0 && data_read_program(path, &program) ? 1 : 0;
    std::snprintf(entry->program_name, sizeof entry->program_name, "%s", entry->has_program ? program.name : "");
    entry->program_rounds = program.rounds;
    entry->program_breaths = program.breaths;
    entry->program_speed = program.speed;
}

void history_read_table(const char *path, HistoryEntry *entry) {
    if (!entry) return;
    entry->hold_count = 0;
    entry->average_hold = 0;
    entry->table_kind = TABLE_NONE;
    entry->has_program = 0;
    entry->program_name[0] = '\0';
    for (int &h : entry->holds) h = 0;
    for (int &c : entry->contractions) c = DATA_NO_CONTRACTION;
    char buf[4097];
    size_t n = 0;
    if (!path || plat::read_file_capped(path, buf, sizeof buf - 1, &n) != plat::READ_OK) return;
    buf[n] = '\0';
    TableRecord r;
    if (!table_parse(buf, &r)) return;
    entry->table_kind = r.kind;
    long long sum = 0;
    for (const TableStepResult &s : r.steps) {
        if (entry->hold_count >= HISTORY_MAX_HOLDS || s.hold <= 0) continue;
        entry->contractions[entry->hold_count] =
            s.contraction >= 0 && s.contraction <= s.hold ? s.contraction : DATA_NO_CONTRACTION;
        entry->holds[entry->hold_count++] = s.hold;
        sum += s.hold;
    }
    if (entry->hold_count > 0) entry->average_hold = (int)(sum / entry->hold_count);
}

void history_read_marks_copy(const char *path, HistoryEntry *entry) {
    if (!entry) return;
    entry->hold_count = 0;
    entry->average_hold = 0;
    for (int &h : entry->holds) h = 0;
    for (int &c : entry->contractions) c = DATA_NO_CONTRACTION;
    char buf[256];
    size_t n = 0;
    if (!path || plat::read_file_capped(path, buf, sizeof buf, &n) != plat::READ_OK) return;
    const int count = data_parse_contraction_lines(buf, entry->holds, entry->contractions, HISTORY_MAX_HOLDS);
    if (count <= 0) return;
    entry->hold_count = count;
    long long sum = 0;
    for (int i = 0; i < count; i++) sum += entry->holds[i];
    entry->average_hold = (int)(sum / count);
}

bool history_compare_newest_first(const HistoryEntry &a, const HistoryEntry &b) {
    // Day folders by path; within a day by the time of day, since a table's
    // name sorts apart from the sessions' names; then by name (a sync copy
    // beside its session).
    const char *sa = strrchr(a.path, '/'), *sb = strrchr(b.path, '/');
    const size_t la = sa ? (size_t)(sa - a.path) : 0, lb = sb ? (size_t)(sb - b.path) : 0;
    const int dirs = strncmp(a.path, b.path, std::min(la, lb));
    if (dirs != 0 || la != lb) return dirs != 0 ? dirs > 0 : la > lb;
    const int ta = a.hour * 3600 + a.minute * 60 + a.second, tb = b.hour * 3600 + b.minute * 60 + b.second;
    if (ta != tb) return ta > tb;
    return strcmp(a.path, b.path) > 0;
}

// ---- Selection ----

void history_reset_selection(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    history_refresh();
    const std::vector<HistoryEntry> &list = history_entries();
    int y = 0, m = 0, d = 0;
    bool have_today = today(&y, &m, &d);
    if (!list.empty()) {
        const HistoryEntry *pick = &list[0];
        if (have_today) {
            for (const HistoryEntry &e : list) {
                if (e.year == y && e.month == m && e.day == d) {
                    pick = &e;
                    break;
                }
            }
        }
        h->selected_year = pick->year;
        h->selected_month = pick->month;
        h->selected_day = pick->day;
        h->level = HISTORY_LEVEL_MONTH;
    } else {
        if (!have_today) y = m = d = 0;
        h->selected_year = y;
        h->selected_month = m;
        h->selected_day = d;
        h->level = HISTORY_LEVEL_NONE;
    }
    h->selected_session[0] = '\0';
    h->scroll_offset = 0;
}

void history_check_selection(AppState *app) {
    if (!app) return;
    const std::vector<HistoryEntry> &list = history_entries();
    if (list.empty()) return;
    HistoryState *h = &app->history;
    if (h->level <= 0 || h->selected_year == 0) {
        history_reset_selection(app);
        return;
    }
    bool found = false;
    for (const HistoryEntry &e : list) {
        if (e.year != h->selected_year) continue;
        if (h->level >= HISTORY_LEVEL_MONTH && e.month != h->selected_month) continue;
        if (h->level >= HISTORY_LEVEL_DAY && e.day != h->selected_day) continue;
        found = true;
        break;
    }
    if (!found) history_reset_selection(app);
}

void history_open(AppState *app) {
    if (!app) return;
    history_reset_selection(app);
    app->session.screen = SCREEN_HISTORY;
}

void history_init(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    h->scroll_offset = 0;
    h->level = HISTORY_LEVEL_NONE;
    h->selected_year = h->selected_month = h->selected_day = 0;
    h->selected_session[0] = '\0';
    h->view = HISTORY_VIEW_LIST;
    h->progress_span = 0;
    clear_edit(h);
    history_clear_delete(app);
}

int history_back(AppState *app) {
    if (!app) return 0;
    HistoryState *h = &app->history;
    // The chart is the list's neighbour, not a step below it, and the list's
    // open day editor is out of sight behind it: back leaves the history, as
    // the header's close button does from either view.
    if (h->view == HISTORY_VIEW_PROGRESS) {
        clear_edit(h);
        return 0;
    }
    if (h->edit_active) {
        clear_edit(h);
        return 1;
    }
    if (h->level >= HISTORY_LEVEL_EDIT) {
        h->level = HISTORY_LEVEL_DAY;
        h->scroll_offset = 0;
        return 1;
    }
    return 0;
}

int history_is_editing(const AppState *app) { return app && app->history.edit_active; }

// ---- Inline editor ----

void history_open_time_edit(AppState *app, const HistoryEntry *entry) {
    if (!app || !entry) return;
    HistoryState *h = &app->history;
    h->refusal = nullptr;
    h->edit_active = 1;
    h->edit_kind = HISTORY_EDIT_TIME;
    h->edit_round = -1;
    snprintf(h->edit_path, sizeof h->edit_path, "%s", entry->path);
    snprintf(h->edit_text, sizeof h->edit_text, "%02d:%02d", entry->hour % 100, entry->minute % 100);
    h->edit_cursor = (int)strlen(h->edit_text);
}

void history_open_round_edit(AppState *app, const HistoryEntry *entry, int round) {
    if (!app || !entry || round < 0 || round >= HISTORY_MAX_HOLDS) return;
    HistoryState *h = &app->history;
    h->refusal = nullptr;
    h->edit_round = round;
    h->edit_active = 1;
    h->edit_kind = HISTORY_EDIT_ROUND;
    snprintf(h->edit_path, sizeof h->edit_path, "%s", entry->path);
    snprintf(h->edit_text, sizeof h->edit_text, "%d", entry->holds[round]);
    h->edit_cursor = (int)strlen(h->edit_text);
}

void history_close_edit(AppState *app) {
    if (app) clear_edit(&app->history);
}

void history_clamp_cursor(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    int len = (int)strlen(h->edit_text);
    if (h->edit_cursor < 0) h->edit_cursor = 0;
    if (h->edit_cursor > len) h->edit_cursor = len;
}

void history_insert_char(AppState *app, char ch) {
    if (!app) return;
    HistoryState *h = &app->history;
    bool time_edit = h->edit_kind == HISTORY_EDIT_TIME;
    int max = time_edit ? 5 : 3;
    int len = (int)strlen(h->edit_text);
    history_clamp_cursor(app);
    h->refusal = nullptr;
    int &cur = h->edit_cursor;
    bool digit = ch >= '0' && ch <= '9';
    if (time_edit && digit && cur < len && h->edit_text[cur] == ':') cur++;
    if (len < max) {
        memmove(h->edit_text + cur + 1, h->edit_text + cur, (size_t)(len - cur + 1));
        h->edit_text[cur] = ch;
        cur++;
        return;
    }
    if (cur >= len) return;
    if (time_edit && h->edit_text[cur] == ':' && ch != ':') return;
    h->edit_text[cur] = ch;
    cur++;
}

void history_backspace(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    history_clamp_cursor(app);
    int len = (int)strlen(h->edit_text);
    if (h->edit_cursor <= 0 || len == 0) return;
    h->refusal = nullptr;
    memmove(h->edit_text + h->edit_cursor - 1, h->edit_text + h->edit_cursor, (size_t)(len - h->edit_cursor + 1));
    h->edit_cursor--;
}

void history_delete_forward(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    int len = (int)strlen(h->edit_text);
    if (h->edit_cursor < 0 || h->edit_cursor >= len) return;
    h->refusal = nullptr;
    memmove(h->edit_text + h->edit_cursor, h->edit_text + h->edit_cursor + 1, (size_t)(len - h->edit_cursor));
}

int history_parse_time(const char *text, int *hour, int *minute) {
    if (!text) return 0;
    size_t len = strlen(text);
    auto dig = [](char c) { return c >= '0' && c <= '9'; };
    int hh, mm;
    if (len == 5) {
        if (text[2] != ':' || !dig(text[0]) || !dig(text[1]) || !dig(text[3]) || !dig(text[4])) return 0;
        hh = (text[0] - '0') * 10 + (text[1] - '0');
        mm = (text[3] - '0') * 10 + (text[4] - '0');
    } else if (len == 4) {
        if (!is_all_digits(text, 4)) return 0;
        hh = (text[0] - '0') * 10 + (text[1] - '0');
        mm = (text[2] - '0') * 10 + (text[3] - '0');
    } else {
        return 0;
    }
    if (hh > 23 || mm > 59) return 0;
    if (hour) *hour = hh;
    if (minute) *minute = mm;
    return 1;
}

int history_parse_hold(const char *text, int *value) {
    if (!text || !text[0]) return 0;
    int v = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        if (v <= 999) v = v * 10 + (*p - '0');
    }
    if (v < 1 || v > 999) return 0;
    if (value) *value = v;
    return 1;
}

int history_commit_edit(AppState *app, const HistoryEntry *entry) {
    if (!app || !entry) return 0;
    HistoryState *h = &app->history;
    if (!h->edit_active) return 0;
    DataRefusal why = DATA_DONE;
    if (h->edit_kind == HISTORY_EDIT_TIME) {
        int hh, mm;
        if (!history_parse_time(h->edit_text, &hh, &mm)) return refuse(h, "refused_time_format");
        const char *slash = strrchr(entry->path, '/');
        if (!slash) return refuse(h, DATA_REFUSED_MISSING);
        char dir[512];
        snprintf(dir, sizeof dir, "%.*s", (int)(slash - entry->path), entry->path);
        char new_path[512];
        // A table keeps its own prefix: a session at that time is no clash.
        const char *prefix = is_table_path(entry->path) ? "table-" : "velu-";
        int n = snprintf(new_path, sizeof new_path, "%s/%s%02d%02d%02d", dir, prefix, hh, mm, entry->second % 100);
        if (n < 0 || (size_t)n >= sizeof new_path) return refuse(h, DATA_REFUSED_PATH_TOO_LONG);
        unsigned before = data_change_counter();
        if (!data_rename_session(entry->path, new_path, &why)) return refuse(h, why);
        history_note_own_change(new_path, before);
    } else if (h->edit_kind == HISTORY_EDIT_ROUND) {
        int i = h->edit_round;
        if (i < 0 || i >= entry->hold_count) return refuse(h, DATA_REFUSED_MISSING);
        int v;
        if (!history_parse_hold(h->edit_text, &v)) return refuse(h, "refused_hold_format");
        if (is_table_path(entry->path)) {
            if (!edit_table_hold(h, entry->path, i, v)) return 0;
            clear_edit(h);
            return 1;
        }
        // The file, not the listed copy, holds the other rounds: another
        // program may have changed them since the list was read.
        HistoryEntry fresh;
        memset(&fresh, 0, sizeof fresh);
        history_read_session(entry->path, &fresh);
        if (i >= fresh.hold_count) return refuse(h, DATA_REFUSED_MISSING);
        fresh.holds[i] = v;
        // The round keeps its first contraction while the hold still reaches it.
        if (fresh.contractions[i] > v) fresh.contractions[i] = DATA_NO_CONTRACTION;
        unsigned before = data_change_counter();
        if (!data_replace_session(entry->path, fresh.holds, fresh.hold_count, &why)) return refuse(h, why);
        // The marks name their holds: written after the holds they name.
        data_write_contractions(entry->path, fresh.holds, fresh.contractions, fresh.hold_count);
        history_note_own_change(entry->path, before);
    } else {
        return 0;
    }
    clear_edit(h);
    return 1;
}

// ---- Deletion ----

void history_request_delete(AppState *app, const HistoryEntry *entry, int kind, int round) {
    if (!app || !entry) return;
    HistoryState *h = &app->history;
    clear_edit(h);
    h->delete_kind = kind;
    h->delete_round = kind == HISTORY_DELETE_ROUND ? round : -1;
    snprintf(h->delete_path, sizeof h->delete_path, "%s", entry->path);
    app->dialog_open = 1;
    app->dialog_kind = DIALOG_HISTORY_DELETE;
}

void history_clear_delete(AppState *app) {
    if (!app) return;
    HistoryState *h = &app->history;
    h->delete_kind = HISTORY_DELETE_NONE;
    h->delete_round = -1;
    h->delete_path[0] = '\0';
    if (!h->edit_active) h->refusal = nullptr;
    if (app->dialog_kind == DIALOG_HISTORY_DELETE) {
        app->dialog_open = 0;
        app->dialog_kind = DIALOG_NONE;
    }
}

int history_confirm_delete(AppState *app) {
    if (!app) return 0;
    HistoryState *h = &app->history;
    int ok = 0;
    DataRefusal why = DATA_DONE;
    unsigned before = data_change_counter();
    const char *slash = strrchr(h->delete_path, '/');
    int copy = 0;
    data_parse_record_name(slash ? slash + 1 : h->delete_path, &copy, nullptr, nullptr, nullptr);
    if (h->delete_kind == HISTORY_DELETE_SESSION && copy) {
        // A copy goes as its settling says: with its marks, wherever they lie.
        ok = data_resolve_conflict(h->delete_path, DATA_CONFLICT_DELETE, nullptr, 0, &why);
    } else if (h->delete_kind == HISTORY_DELETE_SESSION) {
        ok = data_delete_session(h->delete_path, &why);
    } else if (h->delete_kind == HISTORY_DELETE_ROUND && is_table_path(h->delete_path)) {
        ok = delete_table_hold(h->delete_path, h->delete_round, &why);
    } else if (h->delete_kind == HISTORY_DELETE_ROUND) {
        // The file, not the listed copy, decides which rounds exist.
        HistoryEntry fresh;
        memset(&fresh, 0, sizeof fresh);
        history_read_session(h->delete_path, &fresh);
        int r = h->delete_round;
        if (r < 0 || r >= fresh.hold_count) return refuse(h, DATA_REFUSED_MISSING);
        int rest[HISTORY_MAX_HOLDS] = {0}, rest_marks[HISTORY_MAX_HOLDS];
        int n = 0;
        // A deleted hold takes its mark with it; the others keep theirs.
        for (int i = 0; i < fresh.hold_count; i++)
            if (i != r) {
                rest_marks[n] = fresh.contractions[i];
                rest[n++] = fresh.holds[i];
            }
        ok = data_replace_session(h->delete_path, rest, n, &why);
        if (ok && n > 0) data_write_contractions(h->delete_path, rest, rest_marks, n);
    } else {
        return 0;
    }
    if (!ok) return refuse(h, why);
    history_note_own_change(h->delete_path, before);
    h->selected_session[0] = '\0';
    history_clear_delete(app);
    h->scroll_offset = 0;
    return 1;
}

int history_resolve_conflict(AppState *app, const HistoryEntry *entry, int choice) {
    if (!app || !entry || !entry->conflict) return 0;
    HistoryState *h = &app->history;
    history_close_edit(app);
    // The entry lies in the kept list, which the change below may rebuild.
    char path[sizeof entry->path], kept[sizeof entry->path];
    snprintf(path, sizeof path, "%s", entry->path);
    const unsigned before = data_change_counter();
    DataRefusal why = DATA_DONE;
    if (!data_resolve_conflict(path, choice, kept, sizeof kept, &why)) return refuse(h, why);
    history_note_own_change(path, before);
    if (kept[0]) history_note_own_change(kept, before);
    h->refusal = nullptr;
    h->selected_session[0] = '\0';
    return 1;
}

int history_today(int *year, int *month, int *day) {
    int y = 0, m = 0, d = 0;
    const bool ok = today(&y, &m, &d);
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
    return ok ? 1 : 0;
}

void history_set_clock_for_test(long long (*clock)()) { g_clock = clock; }
