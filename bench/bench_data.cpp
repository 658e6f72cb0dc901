// The cost of the data walks on ten years of daily sessions (3,650 files):
// the data tab's figures (taken on a worker thread) and the exports (made on
// the frame that asks for them).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/data.h"
#include "plat.h"
#include "transfer/transfer.h"

namespace {

std::string g_top; // one data directory per tree size below it

void remove_tree() {
    if (g_top.empty()) return;
    nftw(
        g_top.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Points the store at a tree of one session a day from 2015-01-01 on, built
// on first use and kept for the run.
void use_tree(int days) {
    plat::set_trace_log_level(plat::LOG_WARNING);
    if (g_top.empty()) {
        char tmpl[] = "/tmp/velumo-bench-data-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        g_top = tmpl;
        std::atexit(remove_tree);
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
    }
    std::string base = g_top + "/" + std::to_string(days);
    bool fresh = ::mkdir(base.c_str(), 0777) == 0;
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    data_reset_root_for_test();
    const char *root = data_root_dir();
    if (!fresh) return;
    struct tm start {};
    start.tm_year = 115;
    start.tm_mday = 1;
    start.tm_hour = 12;
    time_t t = timegm(&start);
    for (int day = 0; day < days; ++day, t += 86400) {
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

// Ten years of daily sessions, and one year for scale.
void tree_sizes(benchmark::internal::Benchmark *b) { b->Arg(3650)->Arg(365)->Unit(benchmark::kMillisecond); }

void BM_CountSessions(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data_count_sessions());
}
BENCHMARK(BM_CountSessions)->Apply(tree_sizes);

void BM_TotalSize(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(data_total_size());
}
BENCHMARK(BM_TotalSize)->Apply(tree_sizes);

// The walk the data tab's worker makes for both figures at once.
void BM_CountAndSizeOneWalk(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    const std::string root = data_root_dir();
    for (auto _ : state) {
        int count = 0;
        long long bytes = 0;
        data_count_and_size_at(root.c_str(), &count, &bytes);
        benchmark::DoNotOptimize(count + bytes);
    }
}
BENCHMARK(BM_CountAndSizeOneWalk)->Apply(tree_sizes);

// What Export and Export CSV cost the frame that runs them.
void BM_ExportArchive(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    const std::string out = g_top + "/export.zip";
    for (auto _ : state) benchmark::DoNotOptimize(data_export_archive(out.c_str()));
    ::remove(out.c_str());
}
BENCHMARK(BM_ExportArchive)->Apply(tree_sizes);

void BM_ExportCsvText(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(transfer_sessions_csv().size());
}
BENCHMARK(BM_ExportCsvText)->Apply(tree_sizes);

// What the data tab paid per frame before its figures were kept.
void BM_CountAndSizeTogether(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(data_count_sessions());
        benchmark::DoNotOptimize(data_total_size());
    }
}
BENCHMARK(BM_CountAndSizeTogether)->Apply(tree_sizes);

void BM_FullDatedWalk(benchmark::State &state) {
    use_tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long long sum = 0;
        data_walk_sessions_dated(
            [](const char *path, int y, int m, int d, void *u) {
                *static_cast<long long *>(u) += y + m + d + path[0];
                return 1;
            },
            &sum);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FullDatedWalk)->Apply(tree_sizes);

} // namespace

// Other benchmark files may bring their own entry point; this one gives way.
__attribute__((weak)) int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
