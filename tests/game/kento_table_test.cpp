#include "game/kento_table.h"

#include <gtest/gtest.h>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "core/types.h"

namespace {

kento_candidate candidate(const char* text, std::int32_t value, move_word move) {
    kento_candidate c;
    c.text1 = text;
    c.value = value;
    c.move = move;
    return c;
}

std::vector<std::string> texts_of(const analysis_record& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.line_count; ++i) out.push_back(r.lines[i].text1);
    return out;
}

const move_word A = make_move(make_square(7, 7), make_square(7, 6), PAWN, false);
const move_word B = make_move(make_square(2, 7), make_square(2, 6), PAWN, false);
const move_word C = make_move(make_square(5, 7), make_square(5, 6), PAWN, false);
const move_word D = make_move(make_square(6, 9), make_square(7, 8), GOLD, false);
const move_word X = make_move(make_square(3, 9), make_square(3, 8), SILVER, false);

TEST(KentoTable, FourCandidatesAtDepthFourAreSortedForTheSideToMove) {
    struct sort_case {
        int side;
        std::vector<std::string> expected;
    };
    const sort_case cases[] = {
        {FIRST, {"b", "d", "a", "c"}},
        {SECOND, {"c", "a", "d", "b"}},
    };
    for (const sort_case& c : cases) {
        kento_table table;
        const position_key key{};
        restore_analysis(table, analysis_cache{}, key, c.side);
        ASSERT_EQ(begin_depth(table, 4), 0);
        const kento_candidate found[] = {candidate("a", 50, A), candidate("b", 120, B), candidate("c", -30, C),
                                         candidate("d", 80, D)};
        int n = 0;
        for (const kento_candidate& f : found) insert_candidate(table.record, f, ++n, c.side, 4);
        EXPECT_EQ(texts_of(table.record), c.expected);
        EXPECT_EQ(table.record.header3, 4);
    }
}

TEST(KentoTable, EqualValuesKeepTheEarlierCandidateFirst) {
    analysis_record r;
    insert_candidate(r, candidate("first", 10, A), 1, FIRST, 4);
    insert_candidate(r, candidate("second", 10, B), 2, FIRST, 4);
    EXPECT_EQ(texts_of(r), (std::vector<std::string>{"first", "second"}));
}

TEST(KentoTable, ADeeperStepReplacesTheOldListOneByOne) {
    kento_table table;
    restore_analysis(table, analysis_cache{}, position_key{}, FIRST);
    ASSERT_EQ(begin_depth(table, 4), 0);
    int n = 0;
    for (const kento_candidate& f : {candidate("a", 120, A), candidate("b", 80, B), candidate("c", 50, C),
                                     candidate("d", -30, D)})
        insert_candidate(table.record, f, ++n, FIRST, 4);

    ASSERT_EQ(begin_depth(table, 6), 0);
    // The old b comes back first: it leaves the old part of the list, which stays below it.
    insert_candidate(table.record, candidate("b6", 90, B), 1, FIRST, 4);
    EXPECT_EQ(texts_of(table.record), (std::vector<std::string>{"b6", "a", "c", "d"}));
    EXPECT_EQ(table.record.header3, 1);
    // A new move ranks above b6; the list keeps four entries, the last old one drops out.
    insert_candidate(table.record, candidate("x6", 100, X), 2, FIRST, 4);
    EXPECT_EQ(texts_of(table.record), (std::vector<std::string>{"x6", "b6", "a", "c"}));
    // A smaller wanted count (changed during the analysis) cuts the list at the next candidate.
    insert_candidate(table.record, candidate("a6", 95, A), 3, FIRST, 3);
    EXPECT_EQ(texts_of(table.record), (std::vector<std::string>{"x6", "a6", "b6"}));
}

TEST(KentoTable, ResumesAStoredAnalysisFromTheCache) {
    analysis_cache cache;
    analysis_record stored;
    stored.side = SECOND;
    stored.header2 = 10;
    stored.header3 = 3;
    stored.line_count = 5;
    for (int i = 0; i < 5; ++i) stored.lines[i] = candidate("m", -i, A);
    stored.tail1 = MATE_STATUS_THREAT;
    const position_key key{0x12345678u, 0x9abcdef0u, 0};
    ASSERT_TRUE(cache.insert(key, stored));

    kento_table table;
    const std::array<int, 2> mates = restore_analysis(table, cache, key, SECOND);
    EXPECT_EQ(mates, (std::array<int, 2>{MATE_STATUS_THREAT, MATE_STATUS_NONE}));
    EXPECT_EQ(table.record.header2, 10);
    EXPECT_EQ(table.record.line_count, 4);  // cut to the wanted count
    EXPECT_EQ(table.shown_depth, 10);
    EXPECT_TRUE(table.changed);
    EXPECT_FALSE(table.done);
    for (int d = 4; d < 10; d += 2) EXPECT_EQ(begin_depth(table, d), std::nullopt) << d;
    EXPECT_EQ(begin_depth(table, 10), 3);
    EXPECT_EQ(begin_depth(table, 12), 0);

    // No candidate done at the stored depth: the depth reached is the one before.
    stored.header3 = 0;
    ASSERT_TRUE(cache.insert(key, stored));
    restore_analysis(table, cache, key, SECOND);
    EXPECT_EQ(table.shown_depth, 8);

    // An unknown position starts empty.
    restore_analysis(table, cache, position_key{1, 2, 3}, FIRST);
    EXPECT_EQ(table.record.header2, 0);
    EXPECT_EQ(table.record.line_count, 0);
    EXPECT_EQ(mate_status(table.record, FIRST), MATE_STATUS_NONE);
}

TEST(KentoTable, RestartRequestRaisesTheChangedFlag) {
    kento_table table;
    table.request_restart(true);
    EXPECT_TRUE(table.changed);
    EXPECT_TRUE(table.analysable);
    table.changed = false;
    table.request_restart(false);
    EXPECT_TRUE(table.changed);
    EXPECT_FALSE(table.analysable);
    table.wanted_count = 0;
    EXPECT_EQ(table.candidate_count(), 1);
    table.wanted_count = 12;
    EXPECT_EQ(table.candidate_count(), 10);
}

TEST(KentoTable, MoveAndLineTexts) {
    EXPECT_EQ(candidate_move_text("▲７六歩", 0), "▲７六歩");
    EXPECT_EQ(candidate_move_text("▲７六歩", MARK_ESCAPE), "▲７六歩(詰めろ逃れ)");
    EXPECT_EQ(candidate_move_text("▲７六歩", MARK_THREAT), "▲７六歩(詰めろ)");
    EXPECT_EQ(candidate_move_text("▲７六歩", MARK_ESCAPE | MARK_THREAT), "▲７六歩(詰めろ逃れの詰めろ)");

    const auto none = [](std::size_t) { return std::optional<std::pair<std::string, std::string>>{}; };
    struct line_case {
        const char* what;
        std::vector<std::string> texts;
        const char* expected;
    };
    const line_case cases[] = {
        {"a single move", {"▲７六歩"}, "---"},
        {"a book move", {"▲７六歩", "定跡手"}, "----"},
        {"the rest of the line", {"▲７六歩", "△３四歩", "▲２六歩"}, "△３四歩▲２六歩"},
        {"a pass ends the line", {"▲７六歩", "△３四歩", "▲パス", "△８四歩"}, "△３四歩"},
        {"a pass as the reply", {"▲７六歩", "△パス", "▲２六歩"}, "---"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(candidate_line_text(c.texts, none), c.expected);
    }

    // A position of the line analysed before: its first candidate continues the line, which stops there.
    const auto after_second = [](std::size_t i) {
        return i == 2 ? std::optional(std::pair<std::string, std::string>{"△８四歩", "▲６八銀"}) : std::nullopt;
    };
    EXPECT_EQ(candidate_line_text({"▲７六歩", "△３四歩", "▲２六歩", "△４四歩"}, after_second),
              "△３四歩▲２六歩△８四歩▲６八銀");
}

// The first legal move of the board.
move_word first_legal(const shogiban& b) {
    move_list moves;
    generate_all_moves(b, moves);
    for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
        if (b.is_legal(p->move)) return p->move;
    return 0;
}

// The lookup walks the line from the board and finds the first cached position after two or more moves;
// a move that cannot be made ends the walk.
TEST(cached_line_lookup, finds_the_cached_position_reached_by_the_line) {
    shogiban start;
    shogiban walk(start);
    std::vector<move_word> line;
    std::vector<position_key> keys;
    for (int i = 0; i < 4; ++i) {
        line.push_back(first_legal(walk));
        walk.do_move(line.back());
        keys.push_back(walk.key());
    }
    analysis_cache cache;
    analysis_record seen;
    seen.line_count = 1;
    seen.lines[0].text1 = "<seen>";
    seen.lines[0].text2 = "<line>";
    ASSERT_TRUE(cache.insert(keys[2], seen));
    analysis_record empty;
    ASSERT_TRUE(cache.insert(keys[1], empty));  // a record without lines lends nothing

    const auto lookup = cached_line_lookup(start, line, cache);
    EXPECT_FALSE(lookup(1));
    const auto found = lookup(2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, "<seen>");
    EXPECT_EQ(found->second, "<line>");
    EXPECT_FALSE(lookup(3));
    EXPECT_FALSE(lookup(4)) << "past the line's end";

    const std::vector<std::string> texts = {"a", "b", "c", "d"};
    EXPECT_EQ(candidate_line_text(texts, cached_line_lookup(start, line, cache)), "bc<seen><line>");

    std::vector<move_word> broken = line;
    broken[1] = broken[0];  // the same piece cannot move from its old square again
    EXPECT_FALSE(cached_line_lookup(start, broken, cache)(2));
}

// Four plies played: the analyses of earlier positions stay when deep enough for their distance.
TEST(drop_shallow_ancestors, keeps_deep_enough_analyses_of_earlier_positions) {
    shogiban board;
    std::vector<position_key> keys;  // keys[k]: the position k plies from the start
    keys.push_back(board.key());
    for (int i = 0; i < 4; ++i) {
        board.do_move(first_legal(board));
        keys.push_back(board.key());
    }
    analysis_cache cache;
    const auto store = [&](int ply, int depth) {
        analysis_record r;
        r.header2 = depth;
        ASSERT_TRUE(cache.insert(keys[ply], r));
    };
    store(4, 4);  // the position itself stays whatever its depth
    store(3, 2);  // 1 ply back: needs 2
    store(2, 3);  // 2 plies back: needs 4
    store(1, 6);  // 3 plies back: needs 6
    store(0, 7);  // 4 plies back: needs 8
    EXPECT_EQ(drop_shallow_ancestors(cache, board), 2);
    analysis_record out;
    for (const auto& [ply, kept] : std::vector<std::pair<int, bool>>{{4, true}, {3, true}, {2, false}, {1, true}, {0, false}})
        EXPECT_EQ(cache.contains(keys[ply], out), kept) << ply;
}

}  // namespace
