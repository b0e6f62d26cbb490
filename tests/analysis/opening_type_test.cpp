#include "analysis/opening_type.h"

#include <gtest/gtest.h>

#include <sstream>

#include "records/csa_filter.h"
#include "records/kifu_array.h"

namespace {

// A game from the standard start: CSA moves without their signs, the first player's first.
kifu_array game(const std::string& moves) {
    std::string text = "PI\n+\n";
    std::istringstream in(moves);
    int ply = 0;
    for (std::string move; in >> move; ++ply) text += (ply % 2 == 0 ? "+" : "-") + move + "\n";
    kifu_array record;
    EXPECT_TRUE(read_csa_array(text, record)) << moves;
    return record;
}

// The second player's four-file rook as move 18 or, with one more waiting move, as move 20; the first player
// only pushes edge and centre pawns.
const std::string kFirstWaits = "7776FU 1716FU 9796FU 3736FU 5756FU 4746FU 6766FU 1615FU 9695FU 2726FU ";
std::string second_rook_at(int move) {
    const char* second[] = {"3334FU", "1314FU", "9394FU", "4344FU", "6364FU", "5354FU", "7374FU", "9192KY",
                            "3132GI"};
    std::istringstream first(kFirstWaits);
    std::string moves;
    const int waits = move / 2 - 1;
    for (int i = 0; i < waits; ++i) {
        std::string f;
        first >> f;
        moves += f + " " + second[i] + " ";
    }
    std::string f;
    first >> f;
    return moves + f + " 8242HI";
}

struct opening_case {
    const char* shows;
    std::string moves;
    int first, second;
    bool decided;
};

TEST(OpeningType, ClassifiesRealOpenings) {
    const opening_case cases[] = {
        {"no moves", "", OPENING_OTHER, OPENING_OTHER, false},
        {"横歩取り: the rook takes on ３四 as move 15",
         "7776FU 3334FU 2726FU 8384FU 2625FU 8485FU 6978KI 4132KI 2524FU 2324FU 2824HI 8586FU 8786FU 8286HI 2434HI",
         OPENING_YOKOFUDORI, OPENING_YOKOFUDORI, true},
        {"角換わり: ▲７七角 then △同角成",
         "7776FU 8384FU 2726FU 4132KI 8877KA 3334FU 7978GI 2277UM 7877GI", OPENING_KAKUGAWARI,
         OPENING_KAKUGAWARI, true},
        {"角換わり: the first player takes on ２二 from ７七 after △８四歩",
         "7776FU 3334FU 8877KA 8384FU 7722UM 3122GI", OPENING_KAKUGAWARI, OPENING_KAKUGAWARI, true},
        {"角換わり: the second player takes on ８八 before ▲２五歩",
         "7776FU 3334FU 2726FU 4132KI 2625FU 2288UM 7988GI", OPENING_KAKUGAWARI, OPENING_KAKUGAWARI, true},
        {"相掛かり: ▲２五歩 as move 3, △８五歩 as move 6", "2726FU 8384FU 2625FU 4132KI 6978KI 8485FU",
         OPENING_AIGAKARI, OPENING_AIGAKARI, true},
        {"no 相掛かり when △８五歩 comes as move 8", "2726FU 8384FU 2625FU 4132KI 6978KI 7162GI 3938GI 8485FU",
         OPENING_OTHER, OPENING_OTHER, false},
        {"矢倉 on both sides",
         "7776FU 8384FU 7968GI 3334FU 6766FU 7162GI 5756FU 5354FU 3948GI 3142GI 4958KI 4132KI 6978KI 5141OU "
         "5867KI 6152KI 6877GI 4233GI 8879KA 2231KA",
         OPENING_YAGURA, OPENING_YAGURA, true},
        {"only the first player's 矢倉 castle, found by the late test",
         "7776FU 8384FU 7968GI 3334FU 6766FU 7162GI 5756FU 5354FU 3948GI 3142GI 4958KI 4132KI 6978KI 5141OU "
         "5867KI 6152KI 6877GI 4233GI",
         OPENING_YAGURA, OPENING_OTHER, false},
        {"四間飛車 against 居飛車穴熊",
         "7776FU 8384FU 6766FU 8485FU 8877KA 3334FU 2868HI 5142OU 5948OU 4232OU 4838OU 2233KA 3828OU 3222OU "
         "3938GI 1112KY 1716FU 2211OU",
         OPENING_SHIKENBISHA, OPENING_IBISHA_ANAGUMA, true},
        {"相振り飛車: ▲６八飛 as move 19, △３二飛 as move 12",
         "7776FU 3334FU 6766FU 1314FU 1716FU 9394FU 9796FU 4344FU 7978GI 6364FU 3736FU 8232HI 5756FU 5162OU "
         "4746FU 6272OU 2726FU 7182GI 2868HI",
         OPENING_AIFURIBISHA, OPENING_AIFURIBISHA, true},
        {"四間飛車 against 左美濃", "7776FU 3334FU 2726FU 4344FU 2625FU 2233KA 7978GI 8242HI", OPENING_HIDARI_MINO,
         OPENING_SHIKENBISHA, true},
        {"四間飛車 against 居飛車急戦", "7776FU 3334FU 2726FU 4344FU 2625FU 2233KA 7968GI 8242HI",
         OPENING_IBISHA_KYUSEN, OPENING_SHIKENBISHA, true},
        {"a ranging rook as move 18 counts", second_rook_at(18), OPENING_IBISHA, OPENING_SHIKENBISHA, true},
        {"a ranging rook as move 20 is too late", second_rook_at(20), OPENING_OTHER, OPENING_OTHER, false},
    };
    for (const opening_case& c : cases) {
        SCOPED_TRACE(c.shows);
        kifu_array record = game(c.moves);
        std::array<int, 2> types{-1, -1};
        EXPECT_EQ(classify_opening_moves(record, types), c.decided);
        EXPECT_EQ(types[0], c.first);
        EXPECT_EQ(types[1], c.second);
    }
}

TEST(OpeningType, ClassifyOpeningStoresNamesAndNumbersAndEndsAtTheLastMove) {
    kifu_array record = game("7776FU 3334FU 2726FU 4344FU 2625FU 2233KA 7978GI 8242HI");
    record.go(0);
    classify_opening(record);
    EXPECT_EQ(record.side_number(FIRST), OPENING_HIDARI_MINO);
    EXPECT_EQ(record.side_number(SECOND), OPENING_SHIKENBISHA);
    EXPECT_EQ(record.side_text(FIRST), "左美濃");
    EXPECT_EQ(record.side_text(SECOND), "四間飛車");
    EXPECT_EQ(record.current_index(), record.size() - 1);

    kifu_array empty = game("");
    classify_opening(empty);
    EXPECT_EQ(empty.side_text(FIRST), "その他");
    EXPECT_EQ(empty.side_text(SECOND), "その他");
}

TEST(OpeningType, WithinCountsEntriesFromTheStart) {
    kifu_array record = game("7776FU 3334FU 2726FU");
    const move_word third = make_move(make_square(2, 7), make_square(2, 6), PAWN, false);
    EXPECT_FALSE(record_has_move_within(record, third, 3));
    EXPECT_TRUE(record_has_move_within(record, third, 4));
    // Past the end the last entry is looked at again.
    EXPECT_TRUE(record_has_move_within(record, third, 40));
    // A stored cost in the high bits does not matter.
    EXPECT_TRUE(record_has_move_within(record, with_cost(third, 77), 4));
}

TEST(OpeningType, NamesAndCount) {
    EXPECT_EQ(opening_type_count(), 14);
    EXPECT_EQ(opening_type_name(0), "横歩取り");
    EXPECT_EQ(opening_type_name(12), "相振り飛車");
    EXPECT_EQ(opening_type_name(13), "その他");
    EXPECT_EQ(opening_type_name(14), "不明");
    EXPECT_EQ(opening_type_name(-1), "不明");
}

}  // namespace
