// The language lists the tests parse are theirs to free: the catalogue keeps
// its own list for the whole run and never hands one out.
#pragma once

#include <cstdlib>

#include "locale/locale.h"

inline void free_language_list(LanguageList *list) {
    for (int i = 0; i < list->count; ++i) {
        std::free(list->items[i].code);
        std::free(list->items[i].name);
    }
    std::free(list->items);
    *list = LanguageList{};
}
