// Why an export or an import could not write: each reason the user is told
// (a missing folder, a name taken by a folder, a name too long, a read-only
// folder, a full disk, a missing ZIP library) made to happen for real. The
// read-only folder and the full disk are small file systems mounted in a
// private mount namespace of a child process; where the system allows none,
// those cases are skipped.
#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/zip_lib.h"
#include "data_fixture.h"

using namespace data_test;

namespace {

class ArchiveFailureTest : public DataTest {
  protected:
    std::string work; // where exports go, outside the data directory

    void SetUp() override {
        DataTest::SetUp();
        work = base + "/work";
        ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
        put("2025/01/02/velu-080000", "45\n");
        put("2025/01/03/velu-080000", "50\n60\n");
    }
};

std::string describe(const DataFailureInfo &why) {
    return std::to_string(why.failure) + "/" + (why.error ? std::strerror(why.error) : "-");
}

TEST_F(ArchiveFailureTest, ExportSaysWhatStoodInTheWay) {
    put("../work/taken/keep", "k");
    put("../work/kept.zip", "older");
    struct Case {
        const char *what;
        std::string path;
        int keep_existing;
        DataFailureInfo expected;
    } cases[] = {
        {"missing folder", work + "/no/such/dir/out.zip", 0, {DATA_FAIL_SYSTEM, ENOENT}},
        {"a folder has the name", work + "/taken", 0, {DATA_FAIL_NOT_REGULAR, 0}},
        {"name over 255 bytes", work + "/" + std::string(252, 'x') + ".zip", 0, {DATA_FAIL_SYSTEM, ENAMETOOLONG}},
        {"name taken, not replacing", work + "/kept.zip", 1, {DATA_FAIL_EXISTS, 0}},
        // A legal name of up to 255 bytes is written.
        {"name of 255 bytes", work + "/" + std::string(251, 'x') + ".zip", 0, {DATA_FAIL_NONE, 0}},
        {"name of 244 bytes", work + "/" + std::string(240, 'x') + ".zip", 1, {DATA_FAIL_NONE, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFailureInfo why{DATA_FAIL_OTHER, -1};
        const int written = data_export_archive_to(c.path.c_str(), c.keep_existing, &why);
        EXPECT_EQ(written, c.expected.failure == DATA_FAIL_NONE ? 1 : 0);
        EXPECT_EQ(describe(why), describe(c.expected));
    }
    EXPECT_EQ(*read_text(work + "/kept.zip"), "older");
    for (const auto &[name, text] : tree_files(work)) EXPECT_NE(name[0], '.') << "temporary file left: " << name;
}

TEST_F(ArchiveFailureTest, WithoutTheZipLibraryNothingClaimsTheArchiveIsBad) {
    const std::string zip = work + "/good.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    ASSERT_EQ(data_zip_available(), 1);

    zip_lib_set_name_for_test("libvelumo-no-such-zip.so.4");
    EXPECT_EQ(data_zip_available(), 0);
    DataFailureInfo why;
    EXPECT_EQ(data_export_archive_to((work + "/again.zip").c_str(), 0, &why), 0);
    EXPECT_EQ(why.failure, DATA_FAIL_NO_ZIP_LIBRARY);
    DataArchiveSummary summary{};
    EXPECT_EQ(data_archive_summary(zip.c_str(), &summary), 0);
    EXPECT_FALSE(exists(work + "/again.zip"));

    zip_lib_set_name_for_test(nullptr);
    EXPECT_EQ(data_zip_available(), 1);
    EXPECT_EQ(data_archive_summary(zip.c_str(), &summary), 1);
    EXPECT_EQ(summary.sessions, 2);
}

// Runs body in a child with a mount namespace of its own, after mounting a
// tmpfs with the given options at dir; body's text comes back. "skip" when
// the system allows no such mount.
std::string with_mount(const std::string &dir, const char *options, unsigned long flags,
                       const std::function<std::string()> &body) {
    int fds[2];
    if (pipe(fds) != 0) return "skip";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto answer = [&](const std::string &text) {
            ssize_t n = write(fds[1], text.data(), text.size());
            (void)n;
            _exit(0);
        };
        bool alone = unshare(CLONE_NEWNS) == 0;
        if (!alone && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // Without privileges: the same user, as root of its own namespace.
            const std::string uid = "0 " + std::to_string(getuid()) + " 1",
                              gid = "0 " + std::to_string(getgid()) + " 1";
            alone = write_text("/proc/self/setgroups", "deny") && write_text("/proc/self/uid_map", uid) &&
                    write_text("/proc/self/gid_map", gid);
        }
        if (!alone || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", flags, options) != 0)
            answer("skip");
        answer(body());
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

TEST_F(ArchiveFailureTest, ReadOnlyFolderAndFullDisk) {
    struct Case {
        const char *what;
        const char *options;
        unsigned long flags;
        std::string expected;
    } cases[] = {
        {"read-only folder", "size=64k", MS_RDONLY, describe({DATA_FAIL_SYSTEM, EROFS})},
        {"full disk", "size=4k", 0, describe({DATA_FAIL_SYSTEM, ENOSPC})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = with_mount(work, c.options, c.flags, [&] {
            // Fill what there is, so not even the archive's first page fits.
            write_text(work + "/filler", std::string(4096, 'f'));
            DataFailureInfo why;
            data_export_archive_to((work + "/out.zip").c_str(), 0, &why);
            return describe(why);
        });
        if (text == "skip") GTEST_SKIP() << "no private mounts here";
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ArchiveFailureTest, ImportOntoAFullOrReadOnlyDiskCountsWhatCouldNotBeWritten) {
    const std::string zip = work + "/good.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    ASSERT_EQ(data_delete_all_sessions(), 2);
    struct Case {
        const char *what, *options;
        unsigned long flags;
        int error;
    } cases[] = {
        {"full disk", "size=4k", 0, ENOSPC},
        {"read-only data folder", "size=64k", MS_RDONLY, EROFS}, // no day folder can be made
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = with_mount(root, c.options, c.flags, [&] {
            write_text(root + "/filler", std::string(4096, 'f'));
            DataImportProgress progress;
            int ok = data_import_archive_with(zip.c_str(), &progress);
            return std::to_string(ok) + " imported " + std::to_string(progress.imported) + " failed " +
                   std::to_string(progress.failed) + " unwritten " + std::to_string(progress.unwritten) + " " +
                   std::strerror(progress.write_error);
        });
        if (text == "skip") GTEST_SKIP() << "no private mounts here";
        EXPECT_EQ(text, "0 imported 0 failed 2 unwritten 2 " + std::string(std::strerror(c.error)));
    }
}

} // namespace
