// The locale catalogue: parses the compiled-in language list and locale files
// into tables and answers lookups with the current language, then English,
// then the key itself. Plain malloc'd buffers, so a failed allocation only
// drops the text concerned instead of ending the program.
#include "locale/locale.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets.h"

namespace {

// Holds the interface texts in one global catalogue and hands out pointers into it. The public
// catalogue calls pass through ensure_loaded, so the first of them runs locale_init, which reads
// the index and the English file through read_file and parses them into g_locale.
// locale_set_language then fills or empties the second table, and locale_get searches that table
// before the English one. Returned texts belong to the tables: a language switch frees those of
// the current language, while English texts last until locale_shutdown. The state has no lock, so
// calls from several threads need their own ordering.
struct LocaleState {
    LocaleTable english;
    LocaleTable current; // empty while English is current
    LanguageList languages;
    char current_code[32];
    int loaded;
    LocaleTextSource source;
};

// The null source makes read_file use the compiled-in files, and loaded at 0 makes the first
// catalogue call load them.
LocaleState g_locale = {{}, {}, {}, "en", 0, nullptr};

char *copy_text(const char *text) {
    std::size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// For pieces of a larger text, such as part of a line, that have no terminator of their own. The
// caller frees the copy.
char *copy_span(const char *text, std::size_t n) {
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// The caller frees the result. It may be null, which both parsers accept and treat as nothing to
// read.
char *read_file(const char *path) { return g_locale.source ? g_locale.source(path) : kovra_asset_text(path); }

// Calls line(begin, length) for each line of text. A line ends at CR or LF; the
// pairs CR LF and LF CR each count as one break. A break at the very end does
// not open another (empty) line.
template <typename LineFn> void for_each_line(const char *text, LineFn line) {
    if (!text) return;
    const char *p = text;
    while (*p) {
        const char *end = p;
        while (*end && *end != '\r' && *end != '\n') ++end;
        // The line is passed as a pointer into the text and is not terminated, so callbacks must
        // stay within the length.
        line(p, static_cast<std::size_t>(end - p));
        if (!*end) break;
        char first = *end++;
        // Only two different characters form a pair. "a\n\nb" therefore gives "a", an empty line
        // and "b", while "a\r\nb" gives just "a" and "b".
        if ((first == '\r' && *end == '\n') || (first == '\n' && *end == '\r')) ++end;
        p = end;
    }
}

// The text being collected for a pending key. Starts small and doubles.
struct TextBuffer {
    char *data;
    std::size_t length;
    // Bytes allocated, including room for the terminator.
    std::size_t capacity;
    int failed; // an append ran out of memory: the record is dropped
};

// Keeps the allocation for the next record and lifts the failed mark, so one record that ran out
// of memory does not cost the records after it.
void buffer_clear(TextBuffer *b) {
    b->length = 0;
    b->failed = 0;
    if (b->data) b->data[0] = '\0';
}

void buffer_append(TextBuffer *b, const char *s, std::size_t n) {
    if (b->failed) return;
    // The extra byte is for the terminator. With length 120 and n 10, need is 131, so a capacity
    // of 128 doubles to 256.
    std::size_t need = b->length + n + 1;
    if (need > b->capacity) {
        std::size_t cap = b->capacity ? b->capacity : 128;
        while (cap < need) cap *= 2;
        // Kept apart from b->data because a failed realloc leaves the old block allocated; the
        // buffer still owns it and frees it later.
        char *grown = static_cast<char *>(std::realloc(b->data, cap));
        if (!grown) {
            b->failed = 1;
            return;
        }
        b->data = grown;
        b->capacity = cap;
    }
    std::memcpy(b->data + b->length, s, n);
    b->length += n;
    b->data[b->length] = '\0';
}

void free_languages(LanguageList *list) {
    for (int i = 0; i < list->count; ++i) {
        std::free(list->items[i].code);
        std::free(list->items[i].name);
    }
    std::free(list->items);
    *list = LanguageList{};
}

int append_language(LanguageList *list, const char *code, std::size_t code_len, const char *name,
                    std::size_t name_len) {
    if (list->count == list->capacity) {
        int cap = list->capacity ? list->capacity * 2 : 8;
        auto *grown = static_cast<LanguageInfo *>(
            std::realloc(list->items, sizeof(LanguageInfo) * static_cast<std::size_t>(cap)));
        if (!grown) return 0;
        list->items = grown;
        list->capacity = cap;
    }
    char *c = copy_span(code, code_len);
    char *n = copy_span(name, name_len);
    // Either copy may have failed alone. free ignores null, so the one that succeeded is released
    // and the list keeps its old count.
    if (!c || !n) {
        std::free(c);
        std::free(n);
        return 0;
    }
    list->items[list->count++] = LanguageInfo{c, n};
    return 1;
}

void ensure_loaded() {
    if (!g_locale.loaded) locale_init();
}

void set_current_code(const char *code) {
    std::snprintf(g_locale.current_code, sizeof g_locale.current_code, "%s", code);
}

} // namespace

// ---- Tables and parsing ----

int locale_table_put(LocaleTable *table, const char *key, const char *text) {
    if (!table || !key || !text) return 0;
    for (int i = 0; i < table->count; ++i) {
        if (std::strcmp(table->entries[i].key, key) == 0) {
            // Copied before the old text is freed, so text may even point at the entry's own
            // string.
            char *copy = copy_text(text);
            if (!copy) return 0; // keep the old text rather than lose the entry
            std::free(table->entries[i].text);
            table->entries[i].text = copy;
            return 1;
        }
    }
    if (table->count == table->capacity) {
        int cap = table->capacity ? table->capacity * 2 : 32;
        auto *grown = static_cast<LocaleEntry *>(
            std::realloc(table->entries, sizeof(LocaleEntry) * static_cast<std::size_t>(cap)));
        if (!grown) return 0;
        table->entries = grown;
        table->capacity = cap;
    }
    char *k = copy_text(key);
    char *t = copy_text(text);
    if (!k || !t) {
        std::free(k);
        std::free(t);
        return 0;
    }
    // The count grows only once both copies exist, so lookups never meet a half-filled entry.
    table->entries[table->count++] = LocaleEntry{k, t};
    return 1;
}

// The result points into the entries array. A later locale_table_put may move that array, so don't
// hold the pointer across one.
const LocaleEntry *locale_table_find(const LocaleTable *table, const char *key) {
    if (!table || !key) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (std::strcmp(table->entries[i].key, key) == 0) return &table->entries[i];
    }
    return nullptr;
}

void locale_table_free(LocaleTable *table) {
    if (!table) return;
    for (int i = 0; i < table->count; ++i) {
        std::free(table->entries[i].key);
        std::free(table->entries[i].text);
    }
    std::free(table->entries);
    *table = LocaleTable{};
}

// Without a pending key, text lines are ignored. For the lines "[a]", "Hello", an empty one,
// "World" and "---", the buffer grows from "Hello" to "Hello\n" to "Hello\n\nWorld", which is
// stored under a. When a key occurs twice, the later record replaces the earlier.
void locale_parse_text(LocaleTable *table, const char *text) {
    if (!table || !text) return;
    char *key = nullptr; // the pending key, if any
    TextBuffer pending{};
    // Appending nothing still allocates the buffer and terminates it, so a record without text
    // lines stores an empty string.
    buffer_append(&pending, "", 0);

    auto store = [&]() {
        if (key && !pending.failed) locale_table_put(table, key, pending.data ? pending.data : "");
        std::free(key);
        key = nullptr;
        buffer_clear(&pending);
    };

    for_each_line(text, [&](const char *line, std::size_t n) {
        // "[]" is too short to be a key and counts as ordinary text. Inside a record, a text line
        // wholly in brackets starts a new record.
        if (n > 2 && line[0] == '[' && line[n - 1] == ']') {
            // A new key line drops a record that was never closed.
            std::free(key);
            // If this copy fails, key is null and the lines up to the next key line are skipped.
            key = copy_span(line + 1, n - 2);
            buffer_clear(&pending);
        } else if (n == 3 && std::memcmp(line, "---", 3) == 0) {
            store();
        } else if (key) {
            // Leading empty lines vanish; inner and trailing ones are kept.
            if (pending.length > 0) buffer_append(&pending, "\n", 1);
            buffer_append(&pending, line, n);
        }
    });
    store(); // a file may end inside a record
    std::free(pending.data);
}

void locale_parse_index(LanguageList *list, const char *text) {
    if (!list || !text) return;
    for_each_line(text, [&](const char *line, std::size_t n) {
        if (n == 0 || line[0] == '#') return;
        // The search is bounded by n because the line runs on into the rest of the file. The first
        // bar separates, so a name may contain further bars.
        const char *bar = static_cast<const char *>(std::memchr(line, '|', n));
        if (!bar) return;
        std::size_t code_len = static_cast<std::size_t>(bar - line);
        // For "de|Deutsch" n is 10 and code_len is 2, which leaves 7 for the name.
        std::size_t name_len = n - code_len - 1;
        if (code_len == 0 || name_len == 0) return;
        append_language(list, line, code_len, bar + 1, name_len);
    });
}

// ---- The catalogue ----

void locale_init() {
    if (g_locale.loaded) return;
    locale_table_free(&g_locale.english);
    locale_table_free(&g_locale.current);
    free_languages(&g_locale.languages);

    char *index = read_file("locales/index.txt");
    locale_parse_index(&g_locale.languages, index);
    std::free(index);
    int has_english = 0;
    // Searched by hand because locale_language_index calls ensure_loaded, which would enter this
    // function again while loaded is still 0.
    for (int i = 0; i < g_locale.languages.count; ++i) {
        if (std::strcmp(g_locale.languages.items[i].code, "en") == 0) has_english = 1;
    }
    // Keeps English on offer even when the index is absent or omits it; it then comes last in the
    // list.
    if (!has_english) append_language(&g_locale.languages, "en", 2, "English", 7);

    char *english = read_file("locales/en.txt");
    locale_parse_text(&g_locale.english, english);
    std::free(english);

    set_current_code("en");
    // Set even when a file could not be read, so lookups don't repeat the loading each time.
    g_locale.loaded = 1;
}

void locale_shutdown() {
    // The text source stays set, so the next catalogue call loads again from the same place.
    locale_table_free(&g_locale.english);
    locale_table_free(&g_locale.current);
    free_languages(&g_locale.languages);
    set_current_code("en");
    g_locale.loaded = 0;
}

void locale_set_text_source(LocaleTextSource source) {
    locale_shutdown();
    g_locale.source = source;
}

int locale_set_language(const char *code) {
    ensure_loaded();
    // English lives in its own table, so choosing it only empties the current one and reads no
    // file.
    if (!code || !code[0] || std::strcmp(code, "en") == 0) {
        locale_table_free(&g_locale.current);
        set_current_code("en");
        return 1;
    }
    // Checked before anything is freed, so a code outside the list leaves the present language in
    // force. It also means that only listed codes become part of a file path.
    if (locale_language_index(code) < 0) return 0;

    // Freed before the read. If the file is then missing, the empty table already means English
    // and only the code has to follow.
    locale_table_free(&g_locale.current);
    char path[64];
    std::snprintf(path, sizeof path, "locales/%s.txt", code);
    char *text = read_file(path);
    if (!text) {
        set_current_code("en");
        return 0;
    }
    locale_parse_text(&g_locale.current, text);
    std::free(text);
    set_current_code(code);
    return 1;
}

const char *locale_get(const char *key) {
    if (!key) return "";
    ensure_loaded();
    const LocaleEntry *e = locale_table_find(&g_locale.current, key);
    // An entry with an empty text counts as found and hides the English one.
    if (e && e->text) return e->text;
    e = locale_table_find(&g_locale.english, key);
    if (e && e->text) return e->text;
    // This is the caller's own pointer, so it lives only as long as the key passed in.
    return key;
}

void locale_format(char *buf, std::size_t size, const char *key, ...) {
    if (!buf || size == 0) return;
    const char *format = locale_get(key);
    va_list args;
    va_start(args, key);
    // A negative result means an encoding error, after which buf is not relied on. A result that
    // was merely cut is not negative and is kept.
    if (std::vsnprintf(buf, size, format, args) < 0) buf[0] = '\0';
    va_end(args);
}

int locale_plural(const char *code, long long n) {
    // Tested first, so 1 takes the same form for every code, even a null one. Negative counts
    // match no special case and end as many.
    if (n == 1) return LOCALE_PLURAL_ONE;
    if (!code) return LOCALE_PLURAL_MANY;
    if (std::strcmp(code, "cs") == 0 && n >= 2 && n <= 4) return LOCALE_PLURAL_FEW;
    if (std::strcmp(code, "fr") == 0 && n == 0) return LOCALE_PLURAL_ONE;
    return LOCALE_PLURAL_MANY;
}

void locale_format_count(char *buf, std::size_t size, const char *stem, int n) {
    if (!buf || size == 0) return;
    if (!stem) {
        buf[0] = '\0';
        return;
    }
    ensure_loaded();
    // Indexed by the LocalePlural values, so the order here must follow that enum.
    static const char *const suffixes[] = {"_one", "_few", "_many"};
    const int form = locale_plural(g_locale.current_code, n);
    char key[128];
    std::snprintf(key, sizeof key, "%s%s", stem, suffixes[form]);
    if (form == LOCALE_PLURAL_FEW) {
        // Only English has no few form, so the few text is looked for in the
        // current language alone: English's would put an English word into a
        // Czech sentence.
        const LocaleEntry *e = locale_table_find(&g_locale.current, key);
        // With "cs", n 3 and the stem "day", a missing "day_few" becomes "day_many". locale_format
        // then looks that key up in the usual way, which may still end at English.
        if (!e || !e->text) std::snprintf(key, sizeof key, "%s%s", stem, suffixes[LOCALE_PLURAL_MANY]);
    }
    // n is passed as an int, so a conversion in the text must take an int. A text without a
    // conversion is fine, as printf ignores surplus arguments.
    locale_format(buf, size, key, n);
}

int locale_language_count() {
    ensure_loaded();
    return g_locale.languages.count;
}

const char *locale_language_code(int index) {
    ensure_loaded();
    if (index < 0 || index >= g_locale.languages.count) return "";
    // Owned by the list, which a language switch leaves alone; valid until locale_shutdown.
    return g_locale.languages.items[index].code;
}

const char *locale_language_name(int index) {
    ensure_loaded();
    if (index < 0 || index >= g_locale.languages.count) return "";
    return g_locale.languages.items[index].name;
}

const char *locale_current_code() {
    ensure_loaded();
    // Points at the fixed buffer in g_locale, so a pointer kept by the caller shows the new code
    // after a switch.
    return g_locale.current_code;
}

int locale_language_index(const char *code) {
    ensure_loaded();
    if (!code) return -1;
    for (int i = 0; i < g_locale.languages.count; ++i) {
        if (std::strcmp(g_locale.languages.items[i].code, code) == 0) return i;
    }
    return -1;
}

int locale_current_index() { return locale_language_index(locale_current_code()); }
