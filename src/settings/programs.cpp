// Programs: the built-ins, the file's reader and writer, and the changes
// made from home and the Programs tab. The file holds one block per program
// in the user's order:
//
//   chosen 1
//   [program]
//   builtin classic
//   hidden 0
//   speed 6
//   ...
//   [program]
//   name Morning
//   speed 7
//   ...
//
// Keys a build does not know are passed over, so a later one can add lines.
#include "settings/programs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "settings/settings_file.h"

namespace {

// Far above what twelve programs take; a larger file is damaged and only its
// beginning counts.
constexpr size_t PROGRAMS_READ_CAP = 16 * 1024;
constexpr size_t PROGRAMS_TEXT_SIZE = 8 * 1024;

// Set when the file exists but could not be read: it holds the user's
// programs all the same, so nothing is written over it this run.
bool g_keep_unreadable_file = false;

const char *const BUILTIN_WORDS[PROGRAM_BUILTIN_COUNT + 1] = {"", "gentle", "classic", "longer"};
const char *const BUILTIN_NAME_KEYS[PROGRAM_BUILTIN_COUNT + 1] = {"", "program_gentle", "program_classic",
                                                                  "program_longer"};

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The ranges the settings screen offers; the start speed never above the speed.
ProgramValues clamp_values(ProgramValues v) {
    v.speed = clamp_int(v.speed, 1, 12);
    v.rounds = clamp_int(v.rounds, 1, BREATH_MAX_ROUNDS);
    v.breaths = clamp_int(v.breaths, 15, 80);
    v.pause = clamp_int(v.pause, 0, 30);
    v.progressive = v.progressive != 0 ? 1 : 0;
    v.start_speed = clamp_int(v.start_speed, 1, v.speed);
    return v;
}

// Spaces and control characters off both ends; control characters inside
// become spaces (a name is one line of the file). Cut at a character's start.
void clean_name(const char *in, char out[PROGRAM_NAME_MAX]) {
    out[0] = '\0';
    if (!in) return;
    while (*in && (unsigned char)*in <= ' ') in++;
    size_t n = 0;
    for (; in[n] && n < PROGRAM_NAME_MAX - 1; n++) out[n] = (unsigned char)in[n] < ' ' ? ' ' : in[n];
    // A multi-byte character cut in two would read as a wrong one.
    if (in[n])
        while (n > 0 && ((unsigned char)in[n] & 0xC0) == 0x80) n--;
    out[n] = '\0';
    while (n > 0 && (unsigned char)out[n - 1] <= ' ') out[--n] = '\0';
}

Program builtin_program(int builtin) {
    Program p{};
    p.builtin = builtin;
    p.values = program_builtin_values(builtin);
    return p;
}

bool shown(const ProgramList *list, int i) { return i >= 0 && i < list->count && !list->items[i].hidden; }

} // namespace

ProgramValues program_builtin_values(int builtin) {
    switch (builtin) {
    // Slower, shorter rounds and a longer rest between them, to learn the rhythm.
    case PROGRAM_GENTLE: return ProgramValues{4, 3, 20, 5, 1, 2};
    // The settings the program starts with.
    case PROGRAM_CLASSIC: return ProgramValues{6, 4, 30, 2, 1, 3};
    case PROGRAM_LONGER: return ProgramValues{7, 6, 40, 3, 1, 3};
    default: return ProgramValues{6, 4, 30, 2, 1, 3};
    }
}

const char *program_builtin_word(int builtin) {
    return builtin >= 1 && builtin <= PROGRAM_BUILTIN_COUNT ? BUILTIN_WORDS[builtin] : "";
}

void programs_defaults(ProgramList *list) {
    const int loaded = list->loaded;
    *list = ProgramList{};
    for (int b = 1; b <= PROGRAM_BUILTIN_COUNT; b++) list->items[list->count++] = builtin_program(b);
    list->chosen = -1;
    list->loaded = loaded;
}

bool program_values_equal(const ProgramValues &a, const ProgramValues &b) {
    return a.speed == b.speed && a.rounds == b.rounds && a.breaths == b.breaths && a.pause == b.pause &&
           a.progressive == b.progressive && a.start_speed == b.start_speed;
}

const char *program_display_name(const Program *p) {
    if (!p) return "";
    if (p->name[0]) return p->name;
    if (p->builtin >= 1 && p->builtin <= PROGRAM_BUILTIN_COUNT) return locale_get(BUILTIN_NAME_KEYS[p->builtin]);
    return "";
}

void programs_parse(ProgramList *list, const char *text, size_t len) {
    const int loaded = list->loaded;
    *list = ProgramList{};
    list->loaded = loaded;
    int chosen = -1;            // the block the file names as chosen
    int block_of[PROGRAMS_MAX]; // the block each kept program came from
    int block_index = -1;
    // A block over the limit is read into a scratch record and dropped.
    Program scratch{};
    Program *cur = nullptr;
    bool in_block = false;
    auto finish = [&] {
        if (!in_block) return;
        in_block = false;
        if (cur == &scratch) return;
        Program &p = list->items[list->count];
        p.values = clamp_values(p.values);
        // A built-in once only; a program needs a name or a built-in behind it.
        bool duplicate = false;
        for (int i = 0; i < list->count && p.builtin; i++) duplicate |= list->items[i].builtin == p.builtin;
        if (!p.builtin) p.hidden = 0; // only built-ins are hidden; others are deleted
        if (duplicate || (!p.builtin && !p.name[0])) return;
        block_of[list->count++] = block_index;
    };
    size_t pos = 0;
    while (text && pos < len) {
        size_t end = pos;
        while (end < len && text[end] != '\n') end++;
        char line[256];
        size_t n = std::min(end - pos, sizeof line - 1);
        std::memcpy(line, text + pos, n);
        line[n] = '\0';
        pos = end + 1;
        // NULs and a carriage return end the line's text.
        n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
        if (std::strcmp(line, "[program]") == 0) {
            finish();
            block_index++;
            in_block = true;
            if (list->count < PROGRAMS_MAX) {
                cur = &list->items[list->count];
                *cur = Program{};
                cur->values = program_builtin_values(PROGRAM_CLASSIC);
            } else {
                cur = &scratch;
            }
            continue;
        }
        char *space = std::strchr(line, ' ');
        if (!space) continue;
        *space = '\0';
        const char *key = line, *value = space + 1;
        if (!in_block) {
            if (std::strcmp(key, "chosen") == 0) chosen = ini_text_to_int(value);
            continue;
        }
        ProgramValues &v = cur->values;
        if (std::strcmp(key, "name") == 0) {
            clean_name(value, cur->name);
        } else if (std::strcmp(key, "builtin") == 0) {
            cur->builtin = 0;
            for (int b = 1; b <= PROGRAM_BUILTIN_COUNT; b++)
                if (std::strcmp(value, BUILTIN_WORDS[b]) == 0) cur->builtin = b;
        } else if (std::strcmp(key, "hidden") == 0) {
            cur->hidden = ini_text_to_int(value) != 0 ? 1 : 0;
        } else if (std::strcmp(key, "speed") == 0) {
            v.speed = ini_text_to_int(value);
        } else if (std::strcmp(key, "rounds") == 0) {
            v.rounds = ini_text_to_int(value);
        } else if (std::strcmp(key, "breaths") == 0) {
            v.breaths = ini_text_to_int(value);
        } else if (std::strcmp(key, "pause") == 0) {
            v.pause = ini_text_to_int(value);
        } else if (std::strcmp(key, "progressive") == 0) {
            v.progressive = ini_text_to_int(value);
        } else if (std::strcmp(key, "start_speed") == 0) {
            v.start_speed = ini_text_to_int(value);
        }
    }
    finish();
    // "chosen" counts the file's blocks, dropped ones included.
    list->chosen = -1;
    for (int i = 0; i < list->count && chosen >= 0; i++)
        if (block_of[i] == chosen && !list->items[i].hidden) list->chosen = i;
    // Built-ins the text lacks come back; full lists give them the last places.
    for (int b = 1; b <= PROGRAM_BUILTIN_COUNT; b++) {
        bool present = false;
        for (int i = 0; i < list->count; i++) present |= list->items[i].builtin == b;
        if (present) continue;
        if (list->count == PROGRAMS_MAX) {
            // Full: the last of the user's programs makes room.
            int last = PROGRAMS_MAX - 1;
            while (last >= 0 && list->items[last].builtin) last--;
            if (last < 0) continue;
            for (int i = last; i + 1 < list->count; i++) list->items[i] = list->items[i + 1];
            list->count--;
            if (list->chosen == last)
                list->chosen = -1;
            else if (list->chosen > last)
                list->chosen--;
        }
        list->items[list->count++] = builtin_program(b);
    }
}

int programs_format(const ProgramList *list, char *out, size_t size) {
    if (!out || size == 0) return -1;
    size_t used = 0;
    auto put = [&](const char *fmt, auto... args) {
        if (used >= size) return;
        int n = std::snprintf(out + used, size - used, fmt, args...);
        used = n < 0 ? size : used + (size_t)n;
    };
    put("chosen %d\n", list->chosen);
    for (int i = 0; i < list->count; i++) {
        const Program &p = list->items[i];
        const ProgramValues &v = p.values;
        put("%s", "[program]\n");
        if (p.builtin) put("builtin %s\n", program_builtin_word(p.builtin));
        if (p.name[0]) put("name %s\n", p.name);
        if (p.builtin) put("hidden %d\n", p.hidden ? 1 : 0);
        put("speed %d\nrounds %d\nbreaths %d\npause %d\nprogressive %d\nstart_speed %d\n", v.speed, v.rounds, v.breaths,
            v.pause, v.progressive, v.start_speed);
    }
    if (used >= size) return -1;
    return (int)used;
}

const char *programs_path(char *buf, int size) {
    if (!buf || size <= 0) return buf;
    int n = std::snprintf(buf, (size_t)size, "%s/programs.ini", data_root_dir());
    if (n < 0 || n >= size) buf[0] = '\0';
    return buf;
}

ProgramValues programs_current_values(const AppState *app) {
    Settings s = settings_current(app);
    return clamp_values(ProgramValues{s.speed, s.max_rounds, s.max_breaths, s.pause_seconds, s.progressive_speed,
                                      s.progressive_start_speed});
}

void programs_load(AppState *app) {
    ProgramList *list = &app->programs;
    char path[512];
    programs_path(path, sizeof path);
    char *text = static_cast<char *>(std::malloc(PROGRAMS_READ_CAP));
    size_t len = 0;
    plat::ReadResult r = plat::READ_MISSING;
    if (text && path[0]) r = plat::read_file_capped(path, text, PROGRAMS_READ_CAP, &len);
    g_keep_unreadable_file = r == plat::READ_UNREADABLE || r == plat::READ_NOT_REGULAR;
    const ProgramValues current = programs_current_values(app);
    if (r == plat::READ_OK || r == plat::READ_TOO_LARGE) {
        programs_parse(list, text, len);
        // Settings changed where the programs were not known: they stay the
        // user's own.
        if (list->chosen >= 0 && !program_values_equal(list->items[list->chosen].values, current)) list->chosen = -1;
    } else {
        if (g_keep_unreadable_file)
            plat::trace_log(plat::LOG_WARNING, "VELU: cannot read the programs file %s; leaving it as it is", path);
        programs_defaults(list);
        // A first start: the settings are one of the built-ins (the classic
        // one unless changed), which is then the one shown on home.
        for (int i = 0; i < list->count && list->chosen < 0; i++)
            if (program_values_equal(list->items[i].values, current)) list->chosen = i;
    }
    std::free(text);
    list->loaded = 1;
    app->programs_page = ProgramsPage{};
    app->programs_page.cursor = -1;
}

bool programs_save(const AppState *app) {
    char path[512];
    programs_path(path, sizeof path);
    if (!path[0] || g_keep_unreadable_file) return false;
    static char text[PROGRAMS_TEXT_SIZE];
    int n = programs_format(&app->programs, text, sizeof text);
    if (n < 0) return false;
    plat::SaveResult r = plat::save_file_atomic(path, text, (size_t)n, plat::SAVE_FOLLOW_LINK, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "VELU: could not write the programs file %s (%s)", path,
                        plat::save_result_text(r));
        return false;
    }
    return true;
}

void programs_choose(AppState *app, int index) {
    ProgramList *list = &app->programs;
    if (!shown(list, index)) return;
    list->chosen = index;
    const ProgramValues v = list->items[index].values;
    BreathState *s = &app->session;
    s->progressive = v.progressive;
    s->start_speed = v.start_speed;
    breath_configure(s, v.speed, v.rounds, v.breaths, v.pause);
    s->start_speed = clamp_int(v.start_speed, 1, s->speed);
    speed_preview_reset(app);
    plat::trace_log(plat::LOG_INFO, "VELU: program %d chosen: speed %d, %d rounds of %d breaths", index, s->speed,
                    s->max_rounds, counter3_parse(&s->max_breaths));
    settings_save(app); // also writes this file: the choice is part of it
    programs_save(app);
}

int programs_neighbour(const ProgramList *list, int dir) {
    const int n = list->count;
    if (n <= 0) return -1;
    const int from = list->chosen >= 0 ? list->chosen : (dir > 0 ? -1 : n);
    for (int k = 1; k <= n; k++) {
        int i = ((from + dir * k) % n + n) % n;
        if (shown(list, i)) return i;
    }
    return -1;
}

void programs_follow_settings(AppState *app) {
    ProgramList *list = &app->programs;
    if (!list->loaded || list->chosen < 0 || list->chosen >= list->count) return;
    const ProgramValues v = programs_current_values(app);
    Program &p = list->items[list->chosen];
    if (program_values_equal(p.values, v)) return;
    p.values = v;
    programs_save(app);
}

int programs_add_current(AppState *app, const char *name) {
    ProgramList *list = &app->programs;
    if (list->count >= PROGRAMS_MAX) return -1;
    Program p{};
    clean_name(name, p.name);
    if (!p.name[0]) return -1;
    p.values = programs_current_values(app);
    list->items[list->count] = p;
    list->chosen = list->count++;
    programs_save(app);
    return list->chosen;
}

bool programs_rename(AppState *app, int index, const char *name) {
    ProgramList *list = &app->programs;
    if (index < 0 || index >= list->count) return false;
    char clean[PROGRAM_NAME_MAX];
    clean_name(name, clean);
    if (!clean[0]) return false;
    Program &p = list->items[index];
    // A built-in given back its own translated name keeps following the language.
    if (p.builtin && std::strcmp(clean, locale_get(BUILTIN_NAME_KEYS[p.builtin])) == 0) clean[0] = '\0';
    std::memcpy(p.name, clean, sizeof p.name);
    programs_save(app);
    return true;
}

int programs_move(AppState *app, int index, int dir) {
    ProgramList *list = &app->programs;
    if (!shown(list, index) || (dir != 1 && dir != -1)) return index;
    int other = index + dir;
    while (other >= 0 && other < list->count && !shown(list, other)) other += dir;
    if (other < 0 || other >= list->count) return index;
    std::swap(list->items[index], list->items[other]);
    if (list->chosen == index)
        list->chosen = other;
    else if (list->chosen == other)
        list->chosen = index;
    programs_save(app);
    return other;
}

void programs_remove(AppState *app, int index) {
    ProgramList *list = &app->programs;
    if (index < 0 || index >= list->count) return;
    if (list->chosen == index) list->chosen = -1;
    if (list->items[index].builtin) {
        list->items[index].hidden = 1;
    } else {
        for (int i = index; i + 1 < list->count; i++) list->items[i] = list->items[i + 1];
        list->count--;
        if (list->chosen > index) list->chosen--;
    }
    programs_save(app);
}

bool programs_any_hidden(const ProgramList *list) {
    for (int i = 0; i < list->count; i++)
        if (list->items[i].hidden) return true;
    return false;
}

void programs_show_hidden(AppState *app) {
    for (int i = 0; i < app->programs.count; i++) app->programs.items[i].hidden = 0;
    programs_save(app);
}

namespace {

bool user_name_taken(const ProgramList *list, const char *name, int *index) {
    for (int i = 0; i < list->count; i++)
        if (!list->items[i].builtin && std::strcmp(list->items[i].name, name) == 0) {
            if (index) *index = i;
            return true;
        }
    return false;
}

} // namespace

int programs_merge(ProgramList *list, const ProgramList *incoming) {
    if (!list || !incoming) return 0;
    int left_out = 0;
    for (int i = 0; i < incoming->count; i++) {
        const Program &p = incoming->items[i];
        if (p.builtin || !p.name[0]) continue;
        Program add = p;
        add.hidden = 0;
        // The same program under its name (or under the name an earlier
        // merge gave it) is there already.
        int at = -1;
        bool there = false;
        for (int n = 2; user_name_taken(list, add.name, &at) && n < 1000; n++) {
            if (program_values_equal(list->items[at].values, p.values)) {
                there = true;
                break;
            }
            char suffix[16];
            const int sl = std::snprintf(suffix, sizeof suffix, " (%d)", n);
            // The name is cut to leave room for the number, never inside a character.
            size_t keep = std::strlen(p.name);
            if (keep > PROGRAM_NAME_MAX - 1 - (size_t)sl) keep = PROGRAM_NAME_MAX - 1 - (size_t)sl;
            while (keep > 0 && ((unsigned char)p.name[keep] & 0xC0) == 0x80) keep--;
            std::snprintf(add.name, sizeof add.name, "%.*s%s", (int)keep, p.name, suffix);
        }
        if (there) continue;
        if (list->count >= PROGRAMS_MAX) {
            left_out++;
            continue;
        }
        list->items[list->count++] = add;
    }
    return left_out;
}

bool programs_record_session(const AppState *app, const char *session_path) {
    SessionProgram program{};
    if (app->programs.chosen >= 0 && app->programs.chosen < app->programs.count)
        std::snprintf(program.name, sizeof program.name, "%s",
                      program_display_name(&app->programs.items[app->programs.chosen]));
    const ProgramValues v = programs_current_values(app);
    program.speed = v.speed;
    program.rounds = v.rounds;
    program.breaths = v.breaths;
    program.pause = v.pause;
    program.progressive = v.progressive;
    program.start_speed = v.start_speed;
    return data_write_program(session_path, program);
}
