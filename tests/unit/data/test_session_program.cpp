// The program a session ran, in its own file beside the session: the text
// both ways, a name no session walk takes, and the file following its
// session through rename, deletion, a save at the same second and
// delete-all, as the first-contraction marks do.

#include <string>

#include "data_fixture.h"

using namespace data_test;

namespace {

SessionProgram classic() {
    SessionProgram p{};
    std::snprintf(p.name, sizeof p.name, "%s", "Classic");
    p.speed = 6;
    p.rounds = 4;
    p.breaths = 30;
    p.pause = 2;
    p.progressive = 1;
    p.start_speed = 3;
    return p;
}

class SessionProgramTest : public DataTest {
  protected:
    std::string program_of(const std::string &session) {
        char path[512];
        EXPECT_EQ(data_program_path(session.c_str(), path, sizeof path), 1);
        return path;
    }
};

} // namespace

TEST(SessionProgramText, WritesKeyLinesAndReadsThemBackTolerantly) {
    char text[512];
    ASSERT_GT(data_format_program(classic(), text, sizeof text), 0);
    EXPECT_STREQ(text, "name Classic\nspeed 6\nrounds 4\nbreaths 30\npause 2\nprogressive 1\nstart_speed 3\n");
    SessionProgram back;
    ASSERT_TRUE(data_parse_program(text, &back));
    EXPECT_STREQ(back.name, "Classic");
    EXPECT_EQ(back.breaths, 30);
    EXPECT_EQ(back.start_speed, 3);
    // A later build's line is passed over; a name of the user's own settings is empty.
    ASSERT_TRUE(data_parse_program("name \nlater 7\nrounds 3\r\n", &back));
    EXPECT_STREQ(back.name, "");
    EXPECT_EQ(back.rounds, 3);
    EXPECT_FALSE(data_parse_program("", &back));
    // A name with a line break typed into it stays one line.
    SessionProgram odd = classic();
    std::snprintf(odd.name, sizeof odd.name, "%s", "two\nlines");
    ASSERT_GT(data_format_program(odd, text, sizeof text), 0);
    ASSERT_TRUE(data_parse_program(text, &back));
    EXPECT_STREQ(back.name, "two lines");
    EXPECT_EQ(back.speed, 6);
}

// Neither a session nor a sync tool's copy of one (no name starting with
// "velu-" or with a session's name), so older builds' walks pass it by.
TEST(SessionProgramText, NoWalkTakesTheProgramForASession) {
    EXPECT_EQ(data_parse_program_name("prog-071502", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(data_parse_session_name("prog-071502", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(data_parse_conflict_name("prog-071502", nullptr, nullptr, nullptr), 0);
    for (const char *name : {"prog-246000", "prog-07150", "prog-0715020", "velu-071502"})
        EXPECT_EQ(data_parse_program_name(name, nullptr, nullptr, nullptr), 0) << name;
    char path[512];
    EXPECT_EQ(data_program_path("/d/2025/03/07/velu-071502", path, sizeof path), 1);
    EXPECT_STREQ(path, "/d/2025/03/07/prog-071502");
    EXPECT_EQ(data_program_path("/d/2025/03/07/table-071502", path, sizeof path), 0);
}

TEST_F(SessionProgramTest, FollowsItsSessionAndNeverReachesAnother) {
    std::string a = put("2025/03/07/velu-071502", "95\n110\n");
    ASSERT_EQ(data_write_program(a.c_str(), classic()), 1);
    EXPECT_EQ(read_text(a), "95\n110\n") << "the session's lines stay exactly";
    EXPECT_EQ(data_count_sessions(), 1);
    SessionProgram back;
    ASSERT_TRUE(data_read_program(a.c_str(), &back));
    EXPECT_STREQ(back.name, "Classic");

    // A new time for the session: its program goes along.
    const std::string b = root + "/2025/03/07/velu-081502";
    ASSERT_EQ(data_rename_session(a.c_str(), b.c_str()), 1);
    EXPECT_FALSE(exists(program_of(a)));
    ASSERT_TRUE(data_read_program(b.c_str(), &back));
    EXPECT_EQ(back.breaths, 30);

    // A program some deleted session left at the new name goes.
    const std::string c = root + "/2025/03/07/velu-091502";
    put("2025/03/07/prog-091502", "name Stale\n");
    ASSERT_EQ(data_rename_session(b.c_str(), c.c_str()), 1);
    ASSERT_TRUE(data_read_program(c.c_str(), &back));
    EXPECT_STREQ(back.name, "Classic");
    put("2025/03/07/prog-101502", "name Stale\n");
    ASSERT_EQ(data_rename_session(c.c_str(), (root + "/2025/03/07/velu-101502").c_str()), 1);
    const std::string d = root + "/2025/03/07/velu-101502";
    ASSERT_TRUE(data_read_program(d.c_str(), &back));
    EXPECT_STREQ(back.name, "Classic");

    // The session deleted: its program with it.
    ASSERT_EQ(data_delete_session(d.c_str()), 1);
    EXPECT_FALSE(exists(program_of(d)));

    // One an older build left when it deleted a session is not handed to
    // the next session saved in that second.
    data_set_clock_for_test([] { return static_cast<time_t>(1741331702); }); // 2025-03-07 07:15:02 UTC
    put("2025/03/07/prog-071502", "name Stale\n");
    const int holds[] = {95};
    char saved[512];
    ASSERT_EQ(data_save_session(holds, 1, saved, sizeof saved), 1);
    EXPECT_EQ(std::string(saved), a);
    EXPECT_FALSE(data_read_program(a.c_str(), &back));

    // Delete-all takes it too.
    ASSERT_EQ(data_write_program(a.c_str(), classic()), 1);
    EXPECT_EQ(data_delete_all_sessions(), 1);
    EXPECT_FALSE(exists(program_of(a)));
}
