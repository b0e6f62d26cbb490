// The story program's game block and problem files.
#include "game/story_game_block.h"
#include "game/story_messages.h"
#include "game/story_problem_set.h"

#include "core/position_key.h"
#include "core/sfen.h"
#include "core/shogiban.h"
#include "game/levels.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// A program folder whose "story/problems/" holds the fixtures, plus files a test writes itself.
struct story_folder {
    std::filesystem::path path;
    story_folder() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("hayateban-story-" + std::to_string(rd()));
        std::filesystem::create_directories(path / "story");
        std::filesystem::copy(std::filesystem::path(HAYATEBAN_TEST_DATA) / "story", path / "story" / "problems",
                              std::filesystem::copy_options::recursive);
    }
    ~story_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string folder() const { return path.string() + "/"; }
    // Writes a problem file as the story program's data is written: CP932 with CR LF.
    void write(const std::string& name, const std::string& utf8) const {
        const std::filesystem::path p = path / "story" / "problems" / name;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(write_file_atomic(p.string(), utf8_to_cp932(to_crlf(utf8))));
    }
};

StoryGameBlock sample_block() {
    StoryGameBlock b;
    b.players[0] = {"あなた", -1, 10, 1, 30, 0};
    b.players[1] = {"香車の精", 12, 10, 1, 30, 2};
    b.title = "第一章　旅立ち";
    return b;
}

move_word first_book_move(const StoryProblemSet& story, const shogiban& board) {
    move_value_list moves;
    if (!story.book.list_moves(position_key::from_board(board), moves) || moves.empty()) return 0;
    return moves.first()->move;
}

}  // namespace

TEST(story_game_block, round_trip_and_exact_size) {
    const std::string bytes = EncodeStoryGameBlock(sample_block());
    ASSERT_EQ(bytes.size(), kStoryGameBlockSize);
    const std::optional<StoryGameBlock> back = DecodeStoryGameBlock(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->players[0].name, "あなた");
    EXPECT_EQ(back->players[1].name, "香車の精");
    EXPECT_EQ(back->players[1].level, 12);
    EXPECT_EQ(back->players[1].opening_style, 2);
    EXPECT_EQ(back->title, "第一章　旅立ち");
    // Only the whole block is taken.
    EXPECT_FALSE(DecodeStoryGameBlock(bytes.substr(0, 231)));
    EXPECT_FALSE(DecodeStoryGameBlock(bytes + '\0'));
    EXPECT_FALSE(DecodeStoryGameBlock(""));
}

TEST(story_game_block, texts_without_a_zero_end_at_their_field) {
    std::string bytes = EncodeStoryGameBlock(sample_block());
    // The first name fills its 64 bytes with 32 two-byte characters; the title's last byte is a lead byte
    // whose trail byte would lie in the next field.
    std::string name;
    for (int i = 0; i < 32; ++i) name += "飛";
    bytes.replace(0, 64, utf8_to_cp932(name));
    std::string title = "a";
    for (int i = 0; i < 31; ++i) title += "角";
    std::string title_bytes = utf8_to_cp932(title) + utf8_to_cp932("角").substr(0, 1);
    ASSERT_EQ(title_bytes.size(), 64u);
    bytes.replace(168, 64, title_bytes);
    const std::optional<StoryGameBlock> b = DecodeStoryGameBlock(bytes);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->players[0].name, name);
    EXPECT_EQ(b->players[0].level, -1) << "the name's field does not run into the numbers";
    EXPECT_EQ(b->title, title);
}

TEST(story_game_block, plan_of_the_block) {
    struct plan_case {
        const char* what;
        int levels[2];
        int minutes;
        int byoyomi;
        int consideration;
        int style;
        int human;
        int main_time;
        int byoyomi_out;
        int consideration_out;
        int style_out;
    };
    const plan_case cases[] = {
        {"human first", {-1, 12}, 10, 30, 1, 2, 0, 600, 30, 1, 2},
        {"human second", {5, -1}, 3, 10, 0, 1, 1, 180, 10, 0, 1},
        {"two -1 levels: the first is human", {-1, -1}, 1, 0, 0, 0, 0, 60, 0, 0, 0},
        {"10^6 minutes are clamped", {-1, 3}, 1000000, 0, 0, 0, 0, 999 * 60, 0, 0, 0},
        {"negative minutes are untimed", {-1, 3}, -7, 0, 0, 0, 0, -1, 0, 0, 0},
        {"counts out of range", {-1, 3}, 0, 1 << 30, -4, 0, 0, 0, kStoryMaxByoyomi, 0, 0},
        {"an unknown style counts as 0", {-1, 3}, 0, 0, 1000, 9, 0, 0, 0, kStoryMaxConsideration, 0},
    };
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryGameBlock b = sample_block();
        for (int i = 0; i < 2; ++i) {
            b.players[i].level = c.levels[i];
            b.players[i].minutes = c.minutes;
            b.players[i].byoyomi = c.byoyomi;
            b.players[i].consideration = c.consideration;
            b.players[i].opening_style = c.style;
        }
        const std::optional<StoryGameBlock> decoded = DecodeStoryGameBlock(EncodeStoryGameBlock(b));
        ASSERT_TRUE(decoded);
        const StoryGamePlan plan = MakeStoryGamePlan(*decoded, 2);
        const int computer = 1 - c.human;
        EXPECT_EQ(plan.human_index, c.human);
        EXPECT_EQ(plan.human_second, c.human == 1);
        EXPECT_EQ(plan.setup.player_kind[c.human], GameSetup::kHuman);
        EXPECT_EQ(plan.setup.player_kind[computer], GameSetup::kComputer);
        EXPECT_EQ(plan.setup.strength[c.human], 0);
        EXPECT_EQ(plan.setup.strength[computer], LevelRating(c.levels[computer]));
        EXPECT_EQ(plan.setup.opening_mask[c.human], 0);
        EXPECT_EQ(plan.setup.opening_mask[computer], c.style_out);
        EXPECT_EQ(plan.setup.main_time[0], c.main_time);
        EXPECT_EQ(plan.setup.byoyomi[1], c.byoyomi_out);
        EXPECT_EQ(plan.setup.consideration[1], c.consideration_out);
        EXPECT_EQ(plan.setup.name[1], "香車の精");
        EXPECT_TRUE(plan.setup.ponder);
        EXPECT_EQ(plan.setup.search_threads, 2);
        EXPECT_EQ(plan.title, "第一章　旅立ち");
    }
}

TEST(story_messages, frames_carry_two_signed_words) {
    std::string wire = encode_story_message(UM_STORY_RESULT, 0, 1) + encode_story_message(UM_STORY_PROBLEM, 312, -1);
    frame f;
    ASSERT_EQ(decode_frame(wire, f, story_frame_max), frame_status::ok);
    std::optional<story_message> m = decode_story_message(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, UM_STORY_RESULT);
    EXPECT_EQ(m->lparam, 1);
    ASSERT_EQ(decode_frame(wire, f, story_frame_max), frame_status::ok);
    m = decode_story_message(f);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wparam, 312);
    EXPECT_EQ(m->lparam, -1);
    EXPECT_FALSE(decode_story_message(frame{UM_STORY_END, "short"}));
    EXPECT_FALSE(decode_story_message(frame{UM_GAME_OVER, std::string(8, '\0')}));
    std::string huge = encode_frame(UM_STORY_END, std::string(story_frame_max + 1, 'x'));
    EXPECT_EQ(decode_frame(huge, f, story_frame_max), frame_status::bad);
}

TEST(story_problem_set, file_names) {
    struct name_case {
        int edition;
        int number;
        const char* name;
        const char* marker;
    };
    const name_case cases[] = {
        {0, 10105, "sazanami/problem2-05.kif", ""},
        {0, 7, "sazanami/problem1-07.kif", ""},
        {1, 203, "pebble/problem2-03.kif", ""},
        {2, 312, "tapestry/problem03-1.kif", "*第１問"},
        {2, 10345, "tapestry/problem03-2.kif", "*第１問"},
        {2, 369, "tapestry/problem03-2.kif", "*第３問"},
        {2, 1295, "tapestry/problem12-3.kif", "*第３問"},
        // The tens digit 0 would index the marker table at -1, and a negative number makes a negative name.
        {2, 305, "", ""},
        {0, -3, "", ""},
        {2, -312, "", ""},
        {4, 1, "unknown", ""},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edition) + " " + std::to_string(c.number));
        std::string marker = "?";
        EXPECT_EQ(StoryProblemFileName(c.edition, c.number, &marker), c.name);
        EXPECT_EQ(marker, c.marker);
    }
}

TEST(story_problem_set, next_move_problem_with_its_answer_line) {
    story_folder folder;
    StoryProblemSet story;
    ASSERT_TRUE(story.Load(2, folder.folder())) << story.error;
    EXPECT_EQ(story.type, StoryProblemSet::next_move_problem);
    EXPECT_EQ(story.title, "次の一手　第一問");
    EXPECT_EQ(story.hint, "角道を開けましょう");
    EXPECT_EQ(story.level, 3);
    EXPECT_FALSE(story.no_retry);
    EXPECT_EQ(move_to_usi(story.answer), "7g7f");
    EXPECT_TRUE(story.IsAnswer(story.answer | 5u << 21)) << "a search cost does not matter";
    EXPECT_NE(story.record_text.find("手合割：平手"), std::string::npos);
    EXPECT_EQ(story.record_text.find("</problem>"), std::string::npos);
    // The answer line: each answer as the reply of its position.
    shogiban board;
    ASSERT_NE(story.BookContext(), nullptr);
    EXPECT_EQ(move_to_usi(first_book_move(story, board)), "7g7f");
    board.do_move(story.answer);
    EXPECT_EQ(move_to_usi(first_book_move(story, board)), "3c3d");

    ASSERT_TRUE(story.Load(10002, folder.folder()));
    EXPECT_TRUE(story.no_retry) << "numbers from 10000 on are not retried";
}

TEST(story_problem_set, mate_and_game_problems) {
    story_folder folder;
    StoryProblemSet story;
    ASSERT_TRUE(story.Load(3, folder.folder())) << story.error;
    EXPECT_EQ(story.type, StoryProblemSet::mate_problem);
    EXPECT_EQ(story.hint, "金を捨てます");
    EXPECT_EQ(story.book.position_count(), 3u) << "２三金打, 同　玉 and ３四角打 each in its own position";
    // Problem 10105 of edition 0 is problem2-05.kif, never retried.
    ASSERT_TRUE(story.Load(10105, folder.folder())) << story.error;
    EXPECT_EQ(story.type, StoryProblemSet::game_problem);
    EXPECT_EQ(story.level, 0);
    EXPECT_TRUE(story.no_retry);
    EXPECT_EQ(story.BookContext(), nullptr) << "no answers, no prescribed replies";
}

TEST(story_problem_set, edition_two_reads_up_to_its_marker) {
    story_folder folder;
    StoryProblemSet story;
    story.edition = 2;
    struct marker_case {
        int number;
        const char* last_line;
    };
    // 312: up to the line of the marker for problem １ and one line more; 310 stops at the marker.
    const marker_case cases[] = {{312, "   2 ３四歩(33)"}, {310, "*第１問"}, {325, "   4 ８四歩(83)"}, {330, "*第３問"}};
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(story.Load(c.number, folder.folder())) << story.error;
        const std::string& text = story.record_text;
        ASSERT_GE(text.size(), 2u);
        const std::size_t start = text.rfind('\n', text.size() - 2);
        EXPECT_EQ(text.substr(start + 1), std::string(c.last_line) + "\n");
        EXPECT_EQ(text.find("手合割：平手"), 0u);
    }
}

TEST(story_problem_set, problems_that_fail_to_load) {
    story_folder folder;
    folder.write("sazanami/problem1-10.kif", "<problem>\ntype=nextone\n</problem>\n手合割：平手\n");
    folder.write("sazanami/problem1-11.kif", "<problem>\ntype=nextone\nans=７五歩(77)\n</problem>\n手合割：平手\n");
    folder.write("sazanami/problem1-12.kif", "<problem>\nans=角を打つ\n</problem>\n手合割：平手\n");
    folder.write("sazanami/problem1-13.kif", "<problem>\ntype=fight\n手合割：平手\n");
    folder.write("tapestry/problem04-1.kif", "手合割：平手\n*第２問\n");
    struct failure_case {
        const char* what;
        int edition;
        int number;
    };
    const failure_case cases[] = {
        {"no file", 0, 44},
        {"a next-move problem without an answer", 0, 10},
        {"an answer that is not legal on its position", 0, 11},
        {"an answer that does not read", 0, 12},
        {"a header without its end", 0, 13},
        {"an edition-2 file without the problem's marker", 2, 412},
        {"an edition-2 number with tens digit 0", 2, 302},
        {"a negative number", 0, -2},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        StoryProblemSet story;
        story.edition = c.edition;
        EXPECT_FALSE(story.Load(c.number, folder.folder()));
        EXPECT_FALSE(story.error.empty());
    }
}

TEST(story_problem_set, long_lines_are_read_whole) {
    story_folder folder;
    std::string hint;
    for (int i = 0; i < 700; ++i) hint += "歩";  // 1400 bytes in CP932
    folder.write("pebble/problem1-01.kif", "<problem>\ntype=fight\nhint=" + hint + "\ntitle=長い\n</problem>\n手合割：平手\n");
    StoryProblemSet story;
    story.edition = 1;
    ASSERT_TRUE(story.Load(1, folder.folder())) << story.error;
    EXPECT_EQ(story.hint, hint);
    EXPECT_EQ(story.title, "長い");
}
