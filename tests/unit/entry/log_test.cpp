// The program's log and start-up report: line format in the file, which lines
// the report keeps and where it stops, the failure text with its hint, the
// scale bookkeeping of the layout metrics, and the global record pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/log.h"
#include "app/main_loop.h"
#include "app/metrics.h"
#include "plat.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    std::string dir, file;
    void SetUp() override {
        char tmpl[] = "/tmp/velumo-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/velu.log";
        log_reset_startup_report();
        plat::set_trace_log_level(plat::LOG_ALL);
        ASSERT_TRUE(log_open(file.c_str()));
    }
    void TearDown() override {
        log_close();
        plat::set_trace_log_level(plat::LOG_INFO);
        log_reset_startup_report();
        std::remove(file.c_str());
        rmdir(dir.c_str());
    }
    std::string contents() const {
        std::ifstream f(file, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(LogTest, EveryLevelIsWrittenAsBracketedNameAndMessage) {
    plat::trace_log(plat::LOG_TRACE, "t");
    plat::trace_log(plat::LOG_DEBUG, "d %d", 1);
    plat::trace_log(plat::LOG_INFO, "VELU: Windows startup");
    plat::trace_log(plat::LOG_WARNING, "w");
    plat::trace_log(plat::LOG_ERROR, "e");
    plat::trace_log(plat::LOG_FATAL, "f");
    plat::trace_log(9, "odd level");
    EXPECT_EQ(contents(), "[TRACE] t\n[DEBUG] d 1\n[INFO] VELU: Windows startup\n[WARNING] w\n[ERROR] e\n[FATAL] f\n"
                          "[INFO] odd level\n");
    // Only warnings and worse go into the report.
    EXPECT_STREQ(log_startup_report(), "[WARNING] w\n[ERROR] e\n[FATAL] f\n[INFO] odd level\n");
}

TEST_F(LogTest, EmptyWarningWritesALineButAddsNothingToTheReport) {
    plat::trace_log(plat::LOG_WARNING, "%s", "");
    EXPECT_EQ(contents(), "[WARNING] \n");
    EXPECT_STREQ(log_startup_report(), "");
}

TEST_F(LogTest, ReportKeepsTheFirst2047CharactersAndStopsThere) {
    std::string expected;
    for (int i = 0; i < 100; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "[WARNING] OpenGL line %03d padding\n", i);
        expected += line;
        plat::trace_log(plat::LOG_WARNING, "OpenGL line %03d padding", i);
    }
    ASSERT_GT(expected.size(), 2048u);
    EXPECT_EQ(std::string(log_startup_report()), expected.substr(0, 2047));
    plat::trace_log(plat::LOG_ERROR, "late");
    EXPECT_EQ(std::strlen(log_startup_report()), 2047u);
    char text[3072];
    startup_failure_text(text, sizeof text);
    EXPECT_NE(std::strstr(text, "graphics driver or virtual GPU problem"), nullptr);
}

TEST_F(LogTest, MessagesLongerThanTheBufferAreCut) {
    std::string big(2000, 'x');
    plat::trace_log(plat::LOG_INFO, "%s", big.c_str());
    EXPECT_EQ(contents(), "[INFO] " + big.substr(0, 1023) + "\n");
}

TEST_F(LogTest, FailureTextWithoutAndWithAHint) {
    char text[3072];
    startup_failure_text(text, sizeof text);
    EXPECT_STREQ(text, "Velumo could not create a window.\n\nNo detailed startup error was reported.\n"
                       "A full log was written to velu.log next to the executable.");
    plat::trace_log(plat::LOG_WARNING, "PLAT: No display found");
    startup_failure_text(text, sizeof text);
    EXPECT_STREQ(text, "Velumo could not create a window.\n\n[WARNING] PLAT: No display found\n\n"
                       "A full log was written to velu.log next to the executable.");
    for (const char *word : {"OpenGL", "WGL", "GLFW"}) {
        log_reset_startup_report();
        plat::trace_log(plat::LOG_ERROR, "no %s context", word);
        startup_failure_text(text, sizeof text);
        EXPECT_NE(std::strstr(text, "\nThis is usually a graphics driver"), nullptr) << word;
    }
}

TEST(TextContains, CaseSensitiveAndNeverForAnEmptyPart) {
    EXPECT_TRUE(text_contains("an OpenGL error", "OpenGL"));
    EXPECT_FALSE(text_contains("an opengl error", "OpenGL"));
    EXPECT_FALSE(text_contains("anything", ""));
    EXPECT_FALSE(text_contains(nullptr, "x"));
    EXPECT_FALSE(text_contains("x", nullptr));
}

TEST(Metrics, ScaleFollowsTheHeightAndNeverDropsBelowOne) {
    metrics_reset();
    EXPECT_EQ(g_layout_metrics.width, 320);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    struct Case {
        int w, h;
        float raw, ui;
    } cases[] = {
        {640, 1120, 2.0f, 2.0f}, {1000, 300, 300.0f / 560.0f, 1.0f}, {400, 700, 1.25f, 1.25f}, {320, 560, 1.0f, 1.0f}};
    for (const Case &c : cases) {
        metrics_update(c.w, c.h);
        EXPECT_EQ(g_layout_metrics.width, c.w);
        EXPECT_EQ(g_layout_metrics.height, c.h);
        EXPECT_FLOAT_EQ(g_layout_metrics.raw_scale, c.raw) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, c.ui) << c.w << "x" << c.h;
    }
    // An unchanged size keeps what was computed when it last changed.
    g_layout_metrics.ui_scale = 7.0f;
    metrics_update(320, 560);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 7.0f);
    metrics_reset();
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    EXPECT_EQ(g_layout_metrics.base_height, 560);
}

TEST_F(LogTest, GlobalPointerWarnsWhileUnsetAndLogsWhenSet) {
    EXPECT_EQ(get_global_velu_app(), nullptr);
    static AppState record;
    set_global_velu_app(&record);
    EXPECT_EQ(get_global_velu_app(), &record);
    std::string log = contents();
    EXPECT_NE(log.find("[WARNING] WARNING: get_global_velu_app called with NULL pointer\n"), std::string::npos);
    EXPECT_NE(log.find("[INFO] VELU: Global app pointer set to 0x"), std::string::npos);
}

} // namespace
