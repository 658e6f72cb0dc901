// The Progress view's statistics. Everything works on day numbers so that a
// month end, a year end or a leap day needs no special case: the calendar is
// consulted only when turning folder dates into numbers and back.
#include "history/progress_stats.h"

#include "tables/table_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Years are counted from March so the leap day falls at the end of a year;
// 400-year cycles of 146097 days repeat exactly.
int days_before_march_year(int y) {
    // C++ division rounds toward zero, so a negative year is shifted by 399 first to land in the
    // cycle below it: year -1 gives era -1 and year_of_era 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100;
}

// 1970-03-01 counted from 0000-03-01, minus the 59 days of January and
// February 1970: makes 1970-01-01 day 0.
constexpr int kEpochShift = 719468;

// A month outside 1..12 has 0 days, which makes progress_valid_date refuse every day in it.
int days_in_month(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return lengths[month - 1];
}

// Numbers months without a gap at New Year: December 2023 is 24287 and January 2024 is 24288.
// Month loops and same-month tests can then use plain integers; month_start turns an index back
// into the day number of the 1st.
int month_index(int date) {
    int y, m, d;
    progress_date_parts(date, &y, &m, &d);
    return y * 12 + (m - 1);
}

int month_start(int index) { return progress_date_number(index / 12, index % 12 + 1, 1); }

// Folds one day into its bucket and adds to the running totals the average is made from. Days must
// arrive oldest first: the strict comparison then keeps the earliest date, and its program, when
// two days share the best. Testing has_data lets a first day with a best of 0 count too.
void add_day(ProgressPoint *p, const ProgressDay &d, long long *sum, long long *count) {
    if (d.holds <= 0) return; // practice without a measure: no point of the holds' lines
    if (!p->has_data || d.best > p->best) {
        p->best = d.best;
        p->best_date = d.date;
        p->has_program = d.has_program;
        p->program = d.program;
    }
    p->has_data = 1;
    *sum += d.sum;
    *count += d.holds;
}

// Rounds halves up in integer arithmetic: 5 over 2 is (10 + 2) / 4 = 3, and 7 over 3 is (14 + 3) /
// 6 = 2. No holds gives 0.
int rounded_average(long long sum, long long count) {
    if (count <= 0) return 0;
    return (int)((sum * 2 + count) / (count * 2));
}

} // namespace

// The sessions hold spans into the entries instead of copies, so the entries must outlive the
// result and stay unchanged while it is in use. The tables flag picks either breath-hold tables or
// the other sessions, never a mix.
void progress_sessions_from(const std::vector<HistoryEntry> &entries, std::vector<ProgressSession> *out, bool tables) {
    if (!out) return;
    out->clear();
    out->reserve(entries.size());
    for (const HistoryEntry &e : entries) {
        if (e.conflict) continue; // a copy of a session already counted
        // The clamp keeps the spans below inside the entry's arrays whatever count was stored.
        const int n = std::clamp(e.hold_count, 0, HISTORY_MAX_HOLDS);
        if ((e.table_kind != 0) != tables) continue;
        if (tables) {
            if (n == 0) continue;
            // A max test measures what the user can hold; the other tables'
            // holds are set lengths, which measure nothing. A CO2 table's
            // first contractions show how the body adapts.
            if (e.table_kind == TABLE_MAX) {
                // Only the longest hold is passed on, so holds of 90, 120 and 105 count as a
                // single 120 and the shorter ones don't lower the average.
                const int *longest = std::max_element(e.holds, e.holds + n);
                out->push_back(ProgressSession{e.year, e.month, e.day, std::span<const int>(longest, 1)});
            } else {
                std::span<const int> marks;
                if (e.table_kind == TABLE_CO2) marks = std::span<const int>(e.contractions, (size_t)n);
                // Holds stay empty and the practice flag is set: the day still counts as a session
                // and towards streaks, but not towards bests or averages.
                out->push_back(ProgressSession{e.year, e.month, e.day, {}, marks, true});
            }
            continue;
        }
        out->push_back(ProgressSession{e.year, e.month, e.day, std::span<const int>(e.holds, (size_t)n),
                                       std::span<const int>(e.contractions, (size_t)n), false,
                                       e.has_program ? e.program_name : nullptr});
    }
}

int progress_date_number(int year, int month, int day) {
    // March-based: January and February belong to the year before.
    const int y = month <= 2 ? year - 1 : year;
    const int m = month <= 2 ? month + 9 : month - 3; // March 0 .. February 11
    // (153 * m + 2) / 5 is the number of days before month m when counting from March: 0, 31, 61,
    // 92 and so on. For 1970-01-01, m is 10 and the day of the year 306; with the 719162 days
    // before March 1969 that makes 719468, which the shift brings to 0.
    const int day_of_year = (153 * m + 2) / 5 + day - 1;
    return days_before_march_year(y) + day_of_year - kEpochShift;
}

void progress_date_parts(int date, int *year, int *month, int *day) {
    const int z = date + kEpochShift;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int day_of_era = z - era * 146097;
    // The divisions take out the leap days so that 365 divides evenly. On a cycle's last day,
    // 146096, the sum is 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it
    // would spill into year 400.
    const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Reverses the month formula above: day 30 gives 152 / 153 = 0, still March, and day 31 gives
    // 157 / 153 = 1, the first of April.
    const int m = (5 * day_of_year + 2) / 153; // March 0 .. February 11
    const int d = day_of_year - (153 * m + 2) / 5 + 1;
    const int mon = m < 10 ? m + 3 : m - 9;
    if (year) *year = year_of_era + era * 400 + (mon <= 2 ? 1 : 0);
    if (month) *month = mon;
    if (day) *day = d;
}

int progress_weekday(int date) {
    // 1970-01-01 was a Thursday (3 counting from Monday).
    const int w = (date + 3) % 7;
    // The remainder is negative for some dates before 1970: day -4 gives -1, which becomes 6, a
    // Sunday.
    return w < 0 ? w + 7 : w;
}

int progress_valid_date(int year, int month, int day) {
    return year >= 1 && year <= 9999 && day >= 1 && day <= days_in_month(year, month);
}

// Returns one ProgressDay per date in ascending order. The binary searches and streak counts below
// depend on both properties.
std::vector<ProgressDay> progress_days(std::span<const ProgressSession> sessions) {
    std::vector<ProgressDay> days;
    days.reserve(sessions.size());
    for (const ProgressSession &s : sessions) {
        if ((s.holds.empty() && !s.practice) || !progress_valid_date(s.year, s.month, s.day)) continue;
        ProgressDay d{progress_date_number(s.year, s.month, s.day), 0, 0, 0, 1, 0, 0, false, {}};
        for (size_t i = 0; i < s.holds.size(); i++) {
            // A negative hold is taken as 0 but still counts as a hold in the average.
            const int v = std::max(0, s.holds[i]);
            if (i == 0 || v > d.best) d.best = v;
            d.sum += v;
        }
        d.holds = (int)s.holds.size();
        d.has_program = s.program != nullptr;
        if (s.program) d.program = s.program;
        // A practice session has no holds to pair its contractions with, so all of them are read;
        // otherwise marks beyond the last hold are ignored.
        const size_t marks = s.practice ? s.contractions.size() : std::min(s.contractions.size(), s.holds.size());
        for (size_t i = 0; i < marks; i++) {
            // A negative mark means no contraction was recorded, while 0 is a real value and is
            // counted.
            if (s.contractions[i] < 0) continue;
            d.contraction_sum += s.contractions[i];
            d.contractions++;
        }
        days.push_back(d);
    }
    // Being stable, the sort keeps a day's sessions in the order given, which decides whose
    // program is kept when their bests are equal.
    std::stable_sort(days.begin(), days.end(),
                     [](const ProgressDay &a, const ProgressDay &b) { return a.date < b.date; });
    // Sessions of one day are neighbours now: fold them together.
    size_t out = 0;
    for (size_t i = 0; i < days.size(); i++) {
        if (out > 0 && days[out - 1].date == days[i].date) {
            ProgressDay &d = days[out - 1];
            // The program follows the day's best hold. This must run before best and holds are
            // updated below; the holds == 0 test lets the first measured session replace a
            // practice one even if its best is 0.
            if (days[i].holds > 0 && (d.holds == 0 || days[i].best > d.best)) {
                d.has_program = days[i].has_program;
                d.program = days[i].program;
            }
            d.best = std::max(d.best, days[i].best);
            d.sum += days[i].sum;
            d.holds += days[i].holds;
            d.sessions += days[i].sessions;
            d.contraction_sum += days[i].contraction_sum;
            d.contractions += days[i].contractions;
        } else {
            days[out++] = days[i];
        }
    }
    days.resize(out);
    return days;
}

ProgressFigures progress_figures(const std::vector<ProgressDay> &days, int today) {
    ProgressFigures f{};
    // -1 stands for no hold yet, which progress_format_hold prints as "-".
    f.best = -1;
    f.month_best = -1;
    const int this_month = month_index(today);
    int run = 0;
    for (size_t i = 0; i < days.size(); i++) {
        const ProgressDay &d = days[i];
        f.total_sessions += d.sessions;
        f.total_days++;
        // Strictly greater: the personal best dates from the first time it was held.
        if (d.holds > 0 && d.best > f.best) {
            f.best = d.best;
            f.best_date = d.date;
        }
        if (d.holds > 0 && month_index(d.date) == this_month) f.month_best = std::max(f.month_best, d.best);
        // Day numbers 10, 11, 13, 14, 15 give runs of 1, 2, 1, 2, 3, so the longest streak is 3.
        // Practice days count here as well.
        run = i > 0 && days[i - 1].date == d.date - 1 ? run + 1 : 1;
        f.longest_streak = std::max(f.longest_streak, run);
    }
    // The current streak ends today, or yesterday while today is still open.
    auto at = [&](int date) {
        auto it =
            std::lower_bound(days.begin(), days.end(), date, [](const ProgressDay &d, int v) { return d.date < v; });
        return it != days.end() && it->date == date ? (long)(it - days.begin()) : -1L;
    };
    long i = at(today);
    // With no entry on either day the index stays negative and the current streak remains 0.
    if (i < 0) i = at(today - 1);
    if (i >= 0) {
        int n = 1;
        while (i > 0 && days[(size_t)i - 1].date == days[(size_t)i].date - 1) {
            n++;
            i--;
        }
        f.current_streak = n;
    }
    return f;
}

std::vector<ProgressPoint> progress_points(const std::vector<ProgressDay> &days, int span, int today) {
    std::vector<ProgressPoint> points;
    // Bucket starts, oldest first; the last bucket ends at end_date.
    std::vector<int> starts;
    int end_date = today;
    if (span == PROGRESS_SPAN_30_DAYS) {
        for (int i = 29; i >= 0; i--) starts.push_back(today - i);
    } else if (span == PROGRESS_SPAN_12_MONTHS) {
        const int this_week = today - progress_weekday(today);
        // 52 weeks starting on Mondays, the last one being the current week, which runs on to its
        // Sunday.
        for (int i = 51; i >= 0; i--) starts.push_back(this_week - 7 * i);
        end_date = this_week + 6;
    } else if (span == PROGRESS_SPAN_ALL) {
        // Without days there is no first month to start from, so the result is empty; the two
        // fixed spans still return their buckets, with no data in them.
        if (days.empty()) return points;
        // A day dated after today still gets a bucket.
        const int last = std::max(month_index(days.back().date), month_index(today));
        for (int m = month_index(days.front().date); m <= last; m++) starts.push_back(month_start(m));
        end_date = month_start(last + 1) - 1;
    } else {
        return points;
    }
    points.resize(starts.size());
    // Skips days older than the first bucket. From here the iterator only moves forward, so each
    // day falls into one bucket at most.
    auto it = std::lower_bound(days.begin(), days.end(), starts.front(),
                               [](const ProgressDay &d, int v) { return d.date < v; });
    for (size_t b = 0; b < starts.size(); b++) {
        ProgressPoint &p = points[b];
        p.first_date = starts[b];
        p.last_date = b + 1 < starts.size() ? starts[b + 1] - 1 : end_date;
        long long sum = 0, count = 0, marked_sum = 0, marked = 0;
        for (; it != days.end() && it->date <= p.last_date; ++it) {
            add_day(&p, *it, &sum, &count);
            marked_sum += it->contraction_sum;
            marked += it->contractions;
        }
        p.average = rounded_average(sum, count);
        // -1 marks a bucket without contractions, since an average of 0 is a possible value.
        p.contraction = marked > 0 ? rounded_average(marked_sum, marked) : -1;
    }
    return points;
}

void progress_compute(std::span<const ProgressSession> sessions, int today, ProgressStats *out) {
    if (!out) return;
    // The days come first because the figures and every span's points are built from them.
    out->days = progress_days(sessions);
    out->figures = progress_figures(out->days, today);
    for (int s = 0; s < PROGRESS_SPAN_COUNT; s++) out->points[s] = progress_points(out->days, s, today);
}

void progress_format_hold(int seconds, char *buf, std::size_t size) {
    if (!buf || size == 0) return;
    if (seconds < 0) {
        snprintf(buf, size, "-");
        return;
    }
    // Minutes don't roll over into hours: 125 gives "2:05" and 3600 gives "60:00".
    snprintf(buf, size, "%d:%02d", seconds / 60, seconds % 60);
}

void progress_format_date(const char *pattern, int date, char *buf, std::size_t size) {
    if (!buf || size == 0) return;
    buf[0] = '\0';
    if (!pattern) return;
    int y, m, d;
    progress_date_parts(date, &y, &m, &d);
    size_t used = 0;
    auto put = [&](const char *text, size_t n) {
        // Cuts the text to the room left, keeping one byte for the terminator.
        n = std::min(n, size - 1 - used);
        memcpy(buf + used, text, n);
        used += n;
        buf[used] = '\0';
    };
    for (const char *p = pattern; *p && used + 1 < size;) {
        struct Token {
            const char *name;
            const char *format;
            int value;
        };
        // For 5 March, "{d}.{mm}." becomes "5.03.". The closing brace is part of each name, so
        // "{d}" can't match the start of "{dd}" and the order here doesn't matter.
        const Token tokens[] = {
            {"{dd}", "%02d", d}, {"{d}", "%d", d}, {"{mm}", "%02d", m}, {"{m}", "%d", m}, {"{y}", "%d", y}};
        bool matched = false;
        for (const Token &t : tokens) {
            const size_t n = strlen(t.name);
            if (strncmp(p, t.name, n) != 0) continue;
            char num[16];
            const int len = snprintf(num, sizeof num, t.format, t.value);
            put(num, (size_t)std::max(0, len));
            p += n;
            matched = true;
            break;
        }
        // Anything that isn't a known token, including an unknown one in braces, is copied through
        // byte by byte.
        if (!matched) put(p++, 1);
    }
}

// Compares only the buckets' first dates: a last week that starts in December and ends in January
// doesn't count as crossing.
bool progress_points_cross_year(const std::vector<ProgressPoint> &points) {
    if (points.empty()) return false;
    int first = 0, last = 0, m = 0, d = 0;
    progress_date_parts(points.front().first_date, &first, &m, &d);
    progress_date_parts(points.back().first_date, &last, &m, &d);
    return first != last;
}
