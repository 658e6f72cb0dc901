// The reminder's texts: the calendar expression, the time and day values of
// the settings file, and the two unit files. Everything here is pure and
// checks its input, since what it returns ends up in files a service manager
// acts on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "remind/remind.h"

namespace {

const char *const kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

bool valid_days(int days) { return days > 0 && days <= REMIND_ALL_DAYS; }
bool valid_minute(int minute) { return minute >= 0 && minute < 24 * 60; }

} // namespace

bool remind_time_text(int minute, char *buf, int size) {
    if (!buf || size < 6) return false;
    if (!valid_minute(minute)) {
        buf[0] = '\0';
        return false;
    }
    std::snprintf(buf, (size_t)size, "%02d:%02d", minute / 60, minute % 60);
    return true;
}

int remind_step_time(int minute, int hours, int fives) {
    constexpr int STEP = 5;
    if (!valid_minute(minute)) return minute;
    int h = minute / 60, m = minute % 60;
    h = ((h + hours) % 24 + 24) % 24;
    if (fives > 0) m = (m / STEP * STEP + STEP) % 60;
    if (fives < 0) m = ((m + 60 - 1) / STEP * STEP) % 60;
    return h * 60 + m;
}

bool remind_parse_time(const char *text, int *minute) {
    if (!text || std::strlen(text) != 5 || text[2] != ':') return false;
    for (int i : {0, 1, 3, 4})
        if (text[i] < '0' || text[i] > '9') return false;
    const int h = (text[0] - '0') * 10 + (text[1] - '0');
    const int m = (text[3] - '0') * 10 + (text[4] - '0');
    if (h > 23 || m > 59) return false;
    if (minute) *minute = h * 60 + m;
    return true;
}

bool remind_parse_days(const char *text, int *days) {
    if (!text || std::strlen(text) != 7) return false;
    int bits = 0;
    for (int i = 0; i < 7; i++) {
        if (text[i] != '0' && text[i] != '1') return false;
        if (text[i] == '1') bits |= 1 << i;
    }
    if (days) *days = bits;
    return true;
}

void remind_days_text(int days, char *buf) {
    for (int i = 0; i < 7; i++) buf[i] = (days >> i) & 1 ? '1' : '0';
    buf[7] = '\0';
}

std::string remind_calendar(int days, int minute) {
    char time[8];
    if (!valid_days(days) || !remind_time_text(minute, time, sizeof time)) return "";
    std::string out;
    if (days != REMIND_ALL_DAYS) {
        // Consecutive days are joined into ranges, which reads as a person
        // would say it ("Mon..Fri") and keeps the line short.
        for (int i = 0; i < 7;) {
            if (!((days >> i) & 1)) {
                i++;
                continue;
            }
            int j = i;
            while (j + 1 < 7 && ((days >> (j + 1)) & 1)) j++;
            if (!out.empty()) out += ',';
            out += kDayNames[i];
            if (j - i >= 2)
                out += std::string("..") + kDayNames[j];
            else if (j == i + 1)
                out += std::string(",") + kDayNames[j];
            i = j + 1;
        }
        out += ' ';
    }
    return out + "*-*-* " + time + ":00";
}

std::string remind_unit_dir() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/systemd/user";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/systemd/user";
    return "";
}

std::string remind_timer_unit(int days, int minute) {
    const std::string calendar = remind_calendar(days, minute);
    if (calendar.empty()) return "";
    return "# Written by Velumo (Settings, Sound, Daily reminder); turning the reminder off removes it.\n"
           "[Unit]\n"
           "Description=Velumo daily practice reminder\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=" +
           calendar +
           "\n"
           // A reminder missed while the computer was off comes when it is on again.
           "Persistent=true\n"
           "Unit=velumo-reminder.service\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

namespace {

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates):
// systemd refuses a unit file line that is not.
bool valid_utf8(const char *text) {
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        const unsigned c = *p;
        int more;
        unsigned cp, min;
        if (c < 0x80) {
            p++;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        p++;
        for (int i = 0; i < more; i++, p++) {
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

} // namespace

bool remind_program_path_ok(const char *program) {
    if (!program || program[0] != '/' || !valid_utf8(program)) return false;
    for (const char *p = program; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        // systemd takes no executable whose name holds a quote or a
        // backslash ("contains special characters"), however it is escaped.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '\'') return false;
    }
    return true;
}

std::string remind_service_unit(const char *program) {
    if (!remind_program_path_ok(program)) return "";
    // The path is one quoted word of the command line. Specifiers are
    // expanded in it, so a percent sign is doubled; variables are not (a
    // doubled dollar sign would stay doubled), so a dollar sign stays as it is.
    std::string quoted = "\"";
    for (const char *p = program; *p; p++) {
        if (*p == '%')
            quoted += "%%";
        else
            quoted += *p;
    }
    quoted += '"';
    return "# Written by Velumo together with velumo-reminder.timer.\n"
           "[Unit]\n"
           "Description=Velumo daily practice reminder\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           quoted + " --remind\n";
}
