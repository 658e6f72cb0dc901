// The desktop's language, as the environment names it, matched against the
// languages the program carries.
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/desktop.h"
#include "desktop/desktop_internal.h"
#include "plat.h"

namespace {

// Matches by exact comparison, and the first equal entry wins. A null entry in codes is skipped
// but still counts towards the index. An empty code, which is what "C" and "POSIX" give, is turned
// away here.
int index_of(const std::string &code, const char *const *codes, int count) {
    if (code.empty()) return -1;
    for (int i = 0; i < count; i++)
        if (codes[i] && code == codes[i]) return i;
    return -1;
}

} // namespace

int desktop_language_index(const DesktopLocaleSources &env, const char *const *codes, int count) {
    using desktop_detail::language_of;
    // LANGUAGE is a list of preferences; gettext ignores it under the C locale.
    const char *effective = env.lc_all && env.lc_all[0]             ? env.lc_all
                            : env.lc_messages && env.lc_messages[0] ? env.lc_messages
                                                                    : env.lang;
    // Only a variable that is set and names no language counts as the C locale. With nothing set,
    // LANGUAGE is still read.
    bool c_locale = effective && effective[0] && language_of(effective).empty();
    if (env.language && env.language[0] && !c_locale) {
        std::string list = env.language;
        size_t at = 0;
        // For "fr:de" the items start at 0 and 3, and the next start, 6, is past the size of 5 and
        // ends the loop. Empty items match nothing.
        while (at <= list.size()) {
            size_t end = list.find(':', at);
            if (end == std::string::npos) end = list.size();
            int i = index_of(language_of(list.substr(at, end - at).c_str()), codes, count);
            if (i >= 0) return i;
            at = end + 1;
        }
    }
    // The first set variable returns even when its language is not carried, so the fallback list
    // is read only when all three are unset or empty.
    for (const char *v : {env.lc_all, env.lc_messages, env.lang}) {
        if (!v || !v[0]) continue;
        // The first variable that is set decides, as it does for every program.
        return index_of(language_of(v), codes, count);
    }
    if (env.fallback)
        for (const char *const *f = env.fallback; *f; f++)
            if (int i = index_of(language_of(*f), codes, count); i >= 0) return i;
    return -1;
}

int desktop_preferred_language(const char *const *codes, int count) {
    // The list has one slot more than kMax, so its closing null fits even after eight locales.
    constexpr int kMax = 8;
    char locales[kMax][16];
    const char *list[kMax + 1];
    int n = plat::preferred_locales(locales, kMax);
    for (int i = 0; i < n; i++) list[i] = locales[i];
    list[n] = nullptr;
    DesktopLocaleSources env{std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                             std::getenv("LANG"), list};
    return desktop_language_index(env, codes, count);
}
