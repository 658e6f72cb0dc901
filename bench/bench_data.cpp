// The cost of the data walks on ten years of daily sessions (3,650 files).
// The settings screen's data tab asks for the session count and the total size
// on every frame it shows, so the two together are measured against a frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "data/data.h"
#include "plat.h"

namespace {

std::string g_base;

void remove_tree() {
    if (g_base.empty()) return;
    nftw(g_base.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); },
         16, FTW_DEPTH | FTW_PHYS);
}

// Builds the tree once per run: one session a day from 2015-01-01 on.
void use_ten_year_tree() {
    plat::set_trace_log_level(plat::LOG_WARNING);
    if (g_base.empty()) {
        char tmpl[] = "/tmp/velumo-bench-data-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        g_base = tmpl;
        std::atexit(remove_tree);
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
        setenv("XDG_DATA_HOME", g_base.c_str(), 1);
        data_reset_root_for_test();
        const char *root = data_root_dir();
        struct tm start {};
        start.tm_year = 115;
        start.tm_mon = 0;
        start.tm_mday = 1;
        start.tm_hour = 12;
        time_t t = timegm(&start);
        for (int day = 0; day < 3650; ++day, t += 86400) {
            struct tm d;
            gmtime_r(&t, &d);
            char dir[512], path[600];
            std::snprintf(dir, sizeof dir, "%s/%04d/%02d/%02d", root, d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
            ensure_dir(dir);
            std::snprintf(path, sizeof path, "%s/velu-0715%02d", dir, day % 60);
            FILE *f = std::fopen(path, "w");
            if (!f) std::abort();
            std::fputs("45\n62\n71\n", f);
            std::fclose(f);
        }
    }
    setenv("XDG_DATA_HOME", g_base.c_str(), 1);
    data_reset_root_for_test();
    data_root_dir();
}

void BM_CountSessions(benchmark::State &state) {
    use_ten_year_tree();
    for (auto _ : state) benchmark::DoNotOptimize(data_count_sessions());
}
BENCHMARK(BM_CountSessions)->Unit(benchmark::kMillisecond);

void BM_TotalSize(benchmark::State &state) {
    use_ten_year_tree();
    for (auto _ : state) benchmark::DoNotOptimize(data_total_size());
}
BENCHMARK(BM_TotalSize)->Unit(benchmark::kMillisecond);

// What the data tab pays per frame.
void BM_CountAndSizeTogether(benchmark::State &state) {
    use_ten_year_tree();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data_count_sessions());
        benchmark::DoNotOptimize(data_total_size());
    }
}
BENCHMARK(BM_CountAndSizeTogether)->Unit(benchmark::kMillisecond);

void BM_FullDatedWalk(benchmark::State &state) {
    use_ten_year_tree();
    for (auto _ : state) {
        long long sum = 0;
        data_walk_sessions_dated([](const char *path, int y, int m, int d, void *u) {
            *static_cast<long long *>(u) += y + m + d + path[0];
            return 1;
        }, &sum);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FullDatedWalk)->Unit(benchmark::kMillisecond);

}  // namespace

// Other benchmark files may bring their own entry point; this one gives way.
__attribute__((weak)) int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
