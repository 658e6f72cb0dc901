// libzip's functions, looked up when an archive is first read or written
// instead of linked: with its compression and crypto libraries it added
// several milliseconds to every start of the program, which needs it only
// for export and import.
#pragma once

#include <zip.h>

#define VELUMO_ZIP_FUNCTIONS(X)                                                                                        \
    X(zip_close)                                                                                                       \
    X(zip_discard)                                                                                                     \
    X(zip_error_fini)                                                                                                  \
    X(zip_error_init)                                                                                                  \
    X(zip_fclose)                                                                                                      \
    X(zip_file_add)                                                                                                    \
    X(zip_fopen_index)                                                                                                 \
    X(zip_fread)                                                                                                       \
    X(zip_get_num_entries)                                                                                             \
    X(zip_name_locate)                                                                                                 \
    X(zip_open)                                                                                                        \
    X(zip_open_from_source)                                                                                            \
    X(zip_set_file_compression)                                                                                        \
    X(zip_source_buffer)                                                                                               \
    X(zip_source_buffer_create)                                                                                        \
    X(zip_source_close)                                                                                                \
    X(zip_source_free)                                                                                                 \
    X(zip_source_keep)                                                                                                 \
    X(zip_source_open)                                                                                                 \
    X(zip_source_read)                                                                                                 \
    X(zip_source_seek)                                                                                                 \
    X(zip_source_tell)                                                                                                 \
    X(zip_stat_index)                                                                                                  \
    X(zip_stat_init)

struct ZipLib {
#define X(f) decltype(&::f) f;
    VELUMO_ZIP_FUNCTIONS(X)
#undef X
};

// The functions, or null when libzip cannot be loaded (logged once). Loaded
// on the first call, from any thread; stays loaded.
const ZipLib *zip_lib();

// ---- Test hook ----
// Loads the library under another name from the next zip_lib() on (null:
// the real one again), so a test can see the program without it. Not to be
// called while an archive is being read or written.
void zip_lib_set_name_for_test(const char *soname);
