// Build-time generator of the translated menu entry and AppStream metadata:
// their texts come from the program's own catalogue (locales/*.txt), so a
// translation changed there reaches the desktop too and the two never drift.
//
// Usage:
//   gen_desktop_l10n desktop <locales dir> <in .desktop> <out> KEY=catalogue_key...
//     Each named key's line takes the English text of its catalogue entry, and
//     is followed by one KEY[lang]= line per language that translates it.
//   gen_desktop_l10n metainfo <locales dir> <in .xml> <out>
//     A line <tag>{{catalogue_key}}</tag> takes the English text, and is
//     followed by one <tag xml:lang="lang"> copy per language that translates it.
// Languages are those of locales/index.txt. A missing English text is an error.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Catalogue = std::map<std::string, std::string>;

bool read_text(const std::string &path, std::string *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The catalogue's syntax: "[key]", the text's lines, "---".
Catalogue parse_catalogue(const std::string &text) {
    Catalogue c;
    std::string key, value;
    bool open = false;
    for (const std::string &line : lines_of(text)) {
        if (!open && line.size() > 2 && line.front() == '[' && line.back() == ']' &&
            line.find(' ') == std::string::npos) {
            key = line.substr(1, line.size() - 2);
            value.clear();
            open = true;
        } else if (open && line == "---") {
            c[key] = value;
            open = false;
        } else if (open) {
            value += (value.empty() ? "" : "\n") + line;
        }
    }
    return c;
}

// The language tags the desktop uses where the catalogue's code is shorter.
std::string desktop_tag(const std::string &code) { return code == "zh" ? "zh_CN" : code; }

std::string xml_escape(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A menu entry's value is one line; a text of several lines is joined.
std::string desktop_value(const std::string &s) {
    std::string out;
    for (char c : s) out += c == '\n' ? ' ' : c;
    return out;
}

int fail(const std::string &why) {
    std::fprintf(stderr, "gen_desktop_l10n: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 5) return fail("usage: gen_desktop_l10n desktop|metainfo LOCALES IN OUT [KEY=catalogue_key...]");
    const std::string mode = argv[1], dir = argv[2], in_path = argv[3], out_path = argv[4];
    if (mode != "desktop" && mode != "metainfo") return fail("unknown mode " + mode);

    std::string index_text;
    if (!read_text(dir + "/index.txt", &index_text)) return fail("cannot read " + dir + "/index.txt");
    std::vector<std::pair<std::string, Catalogue>> languages; // English first
    Catalogue english;
    for (const std::string &line : lines_of(index_text)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos || bar == 0) continue;
        const std::string code = line.substr(0, bar);
        std::string text;
        if (!read_text(dir + "/" + code + ".txt", &text)) return fail("cannot read the catalogue of " + code);
        if (code == "en")
            english = parse_catalogue(text);
        else
            languages.emplace_back(code, parse_catalogue(text));
    }
    if (english.empty()) return fail("no English catalogue");

    std::map<std::string, std::string> desktop_keys; // entry key -> catalogue key
    for (int i = 5; i < argc; i++) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) return fail("not KEY=catalogue_key: " + arg);
        desktop_keys[arg.substr(0, eq)] = arg.substr(eq + 1);
    }

    std::string in_text;
    if (!read_text(in_path, &in_text)) return fail("cannot read " + in_path);
    std::string out;
    size_t used = 0;
    for (const std::string &line : lines_of(in_text)) {
        if (mode == "desktop") {
            const size_t eq = line.find('=');
            const auto it = eq == std::string::npos ? desktop_keys.end() : desktop_keys.find(line.substr(0, eq));
            if (it == desktop_keys.end()) {
                out += line + "\n";
                continue;
            }
            const auto en = english.find(it->second);
            if (en == english.end()) return fail("no English text for " + it->second);
            out += it->first + "=" + desktop_value(en->second) + "\n";
            for (const auto &[code, texts] : languages) {
                const auto t = texts.find(it->second);
                if (t == texts.end() || t->second.empty() || t->second == en->second) continue;
                out += it->first + "[" + desktop_tag(code) + "]=" + desktop_value(t->second) + "\n";
            }
            used++;
            continue;
        }
        const size_t open = line.find("{{");
        const size_t close = open == std::string::npos ? open : line.find("}}", open + 2);
        if (close == std::string::npos) {
            out += line + "\n";
            continue;
        }
        const std::string key = line.substr(open + 2, close - open - 2);
        const std::string before = line.substr(0, open), after = line.substr(close + 2);
        const size_t tag_end = before.rfind('>');
        if (tag_end == std::string::npos) return fail("no element around {{" + key + "}}");
        const auto en = english.find(key);
        if (en == english.end()) return fail("no English text for " + key);
        out += before + xml_escape(en->second) + after + "\n";
        for (const auto &[code, texts] : languages) {
            const auto t = texts.find(key);
            if (t == texts.end() || t->second.empty() || t->second == en->second) continue;
            out += before.substr(0, tag_end) + " xml:lang=\"" + desktop_tag(code) + "\">" + xml_escape(t->second) +
                   after + "\n";
        }
        used++;
    }
    if (mode == "desktop" && used != desktop_keys.size()) return fail("a key named is missing from " + in_path);
    if (used == 0) return fail("nothing to translate in " + in_path);

    std::ofstream o(out_path, std::ios::binary);
    o << out;
    return o.good() ? 0 : fail("cannot write " + out_path);
}
