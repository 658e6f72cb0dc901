// The breath-hold tables' files in the store: their names, saving one, and
// the walks that find them. The sessions' own walks never see them (they list
// "velu-" names only), so counts, figures and older builds are unchanged; the
// export, import and delete-all reach them through these walks.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

// A table file is a few dozen short lines; anything larger is not one.
constexpr size_t TABLE_MAX_SIZE = 4096;

} // namespace

int data_parse_table_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strncmp(name, "table-", 6) != 0) return 0;
    // The session rule on the same six digits: "velu-" + the digits is one.
    char as_session[12] = "velu-";
    if (std::strlen(name + 6) != 6) return 0;
    std::memcpy(as_session + 5, name + 6, 7);
    return data_parse_session_name(as_session, hour, minute, second);
}

int data_save_table(const char *text, size_t len, char *out_path, size_t out_size, DataRefusal *why) {
    if (!data_table_text_plausible(text, len)) {
        if (why) *why = DATA_REFUSED_INVALID;
        return 0;
    }
    return save_dated("table-", "table", text, len, out_path, out_size, why);
}

int data_replace_table(const char *path, const char *text, size_t len, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    auto refused = [why](DataRefusal r) {
        if (why) *why = r;
        return 0;
    };
    if (!path || !path[0] || !data_table_text_plausible(text, len)) return refused(DATA_REFUSED_INVALID);
    // An edit of a table deleted meanwhile would bring it back.
    if (!path_exists(path)) return refused(DATA_REFUSED_MISSING);
    const plat::SaveResult r = plat::save_file_atomic(path, text, len, plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "DATA: %s: %s", path, plat::save_result_text(r));
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to replace table %s", path);
        return refused(DATA_REFUSED_WRITE);
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: replaced table %s", path);
    return 1;
}

int data_table_text_plausible(const char *text, size_t len) {
    if (!text || len < 6 || len > TABLE_MAX_SIZE || std::strncmp(text, "kind ", 5) != 0) return 0;
    // Printable lines only: a NUL (which ends every reader's text early) or
    // any other control character means the file is something else.
    if (std::memchr(text, '\0', len)) return 0;
    size_t pos = 0;
    DataLine line;
    while (data_next_line(text, len, &pos, &line))
        for (size_t i = 0; i < line.length; i++)
            if ((unsigned char)line.text[i] < 0x20 || (unsigned char)line.text[i] > 0x7e) return 0;
    return 1;
}

namespace {

using NameTest = bool (*)(const char *name);

void list_day(const char *day_path, NameTest wanted, DataTableVisitor visitor, int year, int month, int day,
              void *user) {
    if (!day_path || !visitor) return;
    DIR *dir = opendir(day_path);
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent *e = readdir(dir))
        if (wanted(e->d_name)) names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    char path[PATH_SIZE];
    for (const std::string &n : names)
        if (build_path(path, "%s/%s", day_path, n.c_str())) visitor(path, n.c_str(), year, month, day, user);
}

bool is_table(const char *name) { return data_parse_table_name(name, nullptr, nullptr, nullptr) != 0; }

bool is_copy(const char *name) {
    int copy = 0;
    const int kind = data_parse_record_name(name, &copy, nullptr, nullptr, nullptr);
    return copy && (kind == DATA_RECORD_TABLE || kind == DATA_RECORD_MARKS);
}

void walk_days(const char *root, NameTest wanted, DataTableVisitor visitor, void *user) {
    if (!root || !visitor) return;
    struct Ctx {
        NameTest wanted;
        DataTableVisitor visitor;
        void *user;
    } ctx{wanted, visitor, user};
    DataTreeVisitor v{};
    v.user = &ctx;
    v.folder = [](const char *path, int depth, int year, int month, int day, void *u) {
        if (depth == 3) {
            const Ctx *c = static_cast<const Ctx *>(u);
            list_day(path, c->wanted, c->visitor, year, month, day, c->user);
            return false; // the sessions in it are not wanted here
        }
        return true;
    };
    data_walk_tree(root, v);
}

} // namespace

void data_list_day_tables(const char *day_path, DataTableVisitor visitor, int year, int month, int day, void *user) {
    list_day(day_path, is_table, visitor, year, month, day, user);
}

void data_walk_tables_at(const char *root, DataTableVisitor visitor, void *user) {
    walk_days(root, is_table, visitor, user);
}

void data_list_day_copies(const char *day_path, DataTableVisitor visitor, int year, int month, int day, void *user) {
    list_day(day_path, is_copy, visitor, year, month, day, user);
}

void data_walk_copies_at(const char *root, DataTableVisitor visitor, void *user) {
    walk_days(root, is_copy, visitor, user);
}
