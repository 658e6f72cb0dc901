// A rewrite interrupted at any moment must leave each session file either as
// it was or as it was meant to become. A child process rewrites files in a
// loop and is killed without warning; the parent then reads every file.

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "data_fixture.h"

using namespace data_test;

namespace {

// Two versions of different lengths, so a torn file would show as neither.
const std::vector<int> OLD_HOLDS{11, 22, 33, 44, 55, 66, 77, 88, 99, 111, 222, 333};
const std::vector<int> NEW_HOLDS{5};

std::string text_of(const std::vector<int> &holds) {
    std::string s;
    for (int h : holds) s += std::to_string(h) + "\n";
    return s;
}

} // namespace

TEST_F(DataTest, KilledRewritesLeaveEachFileFullyOldOrFullyNew) {
    const int files = 8;
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i)
        paths.push_back(put("2025/06/0" + std::to_string(i + 1) + "/velu-120000", text_of(OLD_HOLDS)));
    const std::string old_text = text_of(OLD_HOLDS), new_text = text_of(NEW_HOLDS);

    std::mt19937 rng(20251215);
    std::uniform_int_distribution<int> delay_us(200, 20000);
    int torn = 0, rounds_with_new = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            plat::set_trace_log_callback(nullptr);
            plat::set_trace_log_level(plat::LOG_NONE);
            for (unsigned n = 0;; ++n) {
                const std::vector<int> &h = (n / files) % 2 ? OLD_HOLDS : NEW_HOLDS;
                data_replace_session(paths[n % files].c_str(), h.data(), static_cast<int>(h.size()));
            }
        }
        usleep(static_cast<useconds_t>(delay_us(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        for (const std::string &p : paths) {
            std::optional<std::string> t = read_text(p);
            if (!t || (*t != old_text && *t != new_text)) ++torn;
            if (t && *t == new_text) ++rounds_with_new;
        }
    }
    EXPECT_EQ(torn, 0);
    // The child did get to rewrite files, or the test proved nothing.
    EXPECT_GT(rounds_with_new, 0);
    // Temporary files a kill left behind are invisible to the walks.
    EXPECT_EQ(data_count_sessions(), files);
}
