// Interface texts by key, in the user's language. The language list and one
// text file per language are compiled in; English stays loaded for the whole
// run so a text missing from a translation shows in English, never as a hole.
#pragma once

#include <cstddef>

// One text of a language table. Both strings are owned by the table.
struct LocaleEntry {
    char *key;
    char *text; // may hold line breaks
};

// The texts of one language in file order. Lookups scan from the first entry,
// which is plenty for the hundred-odd texts of a language.
struct LocaleTable {
    LocaleEntry *entries;
    int count;
    int capacity;
};

// One language offered to the user: its code ("de") and its own name ("Deutsch").
struct LanguageInfo {
    char *code;
    char *name;
};

// ---- The catalogue (one instance for the program) ----

// Loads the language list and the English texts; does nothing once loaded.
// Every other catalogue call loads on first use, so calling it is optional.
void locale_init();
// Frees everything the catalogue holds and forgets that it was loaded.
void locale_shutdown();

// Makes code the current language. 1 when it is now in force. 0 when the code
// is not offered (nothing changes) or its file is missing (English is then in
// force). A null or empty code, or "en", selects English.
int locale_set_language(const char *code);

// The text for key in the current language, else in English, else the key
// itself; "" for a null key. Valid until the next language switch.
const char *locale_get(const char *key);
// printf into buf with the text of key as the format. The shipped texts keep
// the conversions of their English originals (the unit tests guard this), so
// callers pass the arguments the English text asks for. The result is cut to
// size - 1 bytes and always terminated; nothing happens for a null buf or size 0.
void locale_format(char *buf, std::size_t size, const char *key, ...);

// ---- Counts ----

// The form of a noun after a count. Czech tells one (1), few (2 to 4) and many
// (0, 5 and up: "1 den", "3 dny", "5 dní"); French counts 0 with one ("0 jour");
// every other shipped language has one for 1 and many otherwise (a language
// without plurals gives both the same text).
enum LocalePlural {
    LOCALE_PLURAL_ONE = 0,
    LOCALE_PLURAL_FEW = 1,
    LOCALE_PLURAL_MANY = 2,
};
int locale_plural(const char *code, long long n);
// locale_format with n and the text of stem + "_one", "_few" or "_many", the
// form the current language wants for n. A language file from before the few
// texts existed keeps working: its own many text stands in.
void locale_format_count(char *buf, std::size_t size, const char *stem, int n);

int locale_language_count();                 // at least 1
const char *locale_language_code(int index); // "" outside the list
const char *locale_language_name(int index); // "" outside the list
const char *locale_current_code();
int locale_language_index(const char *code); // first exact match, or -1
int locale_current_index();

// ---- Tables and parsing (also used by the tests) ----

// Adds key with text, or replaces the text of an entry with the same key.
// Returns 0 when memory runs out (the table is left as it was).
int locale_table_put(LocaleTable *table, const char *key, const char *text);
// The entry with exactly this key, or null.
const LocaleEntry *locale_table_find(const LocaleTable *table, const char *key);
// Frees every entry and the array, leaving an empty table.
void locale_table_free(LocaleTable *table);
// Reads the records of a locale file ("[key]", text lines, "---") into table.
// Malformed lines are skipped; parsing never fails as a whole.
void locale_parse_text(LocaleTable *table, const char *text);

// A growable list of languages, as read from the index file.
struct LanguageList {
    LanguageInfo *items;
    int count;
    int capacity;
};
// Appends the "code|name" lines of an index file to list.
void locale_parse_index(LanguageList *list, const char *text);

// Where the catalogue reads its files: by default the compiled-in file table.
// Tests swap in their own texts; the returned buffer is released with free().
// Setting a source also unloads the catalogue so the next call reads afresh.
using LocaleTextSource = char *(*)(const char *path);
void locale_set_text_source(LocaleTextSource source); // null restores the default
