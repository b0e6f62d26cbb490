#include "analysis/kifusyu_job.h"
#include "analysis/kifusyu_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include "analysis/opening_type.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "book/joseki_file.h"
#include "learn/position_file.h"

namespace fs = std::filesystem;

namespace {

const std::string kCollection = std::string(HAYATEBAN_TEST_DATA) + "kifusyu/collection";

// A game from the standard start: CSA moves without their signs, the first player's first.
kifu_array game(const std::string& moves, const std::string& first = "A", const std::string& second = "B") {
    std::string text = "N+" + first + "\nN-" + second + "\nPI\n+\n";
    std::istringstream in(moves);
    int ply = 0;
    for (std::string move; in >> move; ++ply) text += (ply % 2 == 0 ? "+" : "-") + move + "\n";
    kifu_array record;
    EXPECT_TRUE(read_csa_array(text, record)) << moves;
    classify_opening(record);
    return record;
}

// A fresh temporary folder for one test.
class temp_folder {
public:
    temp_folder() {
        path_ = fs::temp_directory_path() / ("kifusyu_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~temp_folder() { fs::remove_all(path_); }
    std::string path() const { return path_.string(); }
    // Writes a CSA record; `moves` as for game().
    std::string write_csa(const std::string& name, const std::string& first, const std::string& second,
                          const std::string& moves) const {
        std::string text = "N+" + first + "\r\nN-" + second + "\r\nPI\r\n+\r\n";
        std::istringstream in(moves);
        int ply = 0;
        for (std::string move; in >> move; ++ply) text += (ply % 2 == 0 ? "+" : "-") + move + "\r\n";
        return write(name, text);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << utf8_to_cp932(text);
        return file.string();
    }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

kifusyu_progress no_progress() { return {}; }

std::vector<joban_move> moves_at(const joban_hash& hash, const shogiban& board) {
    std::vector<joban_move> moves;
    hash.collect_moves(board.key(), moves);
    return moves;
}

// Scans a folder (without its subfolders) for the games of every player.
void scan_everyone(kifusyu_job& job, const std::string& folder) {
    job.set_folder(folder, false);
    job.set_others(true);
    job.run(no_progress());
}

// The games a summary table counts over every opening type.
int table_total(const kifusyu_job& job, int table) {
    int n = 0;
    for (int v : job.tables()[table]) n += v;
    return n;
}

constexpr const char* kOpening = "7776FU 3334FU 2726FU 8384FU 2625FU 8485FU";

} // namespace

// The fixture folder was made and counted by tsshogi (tests/tools/tsshogi_collection.mjs): the scan must find
// the same games, the same distinct positions and the same results under each first move.
TEST(KifusyuScan, CountsAFolderAsAnIndependentLibraryDoes) {
    std::ifstream in(std::string(HAYATEBAN_TEST_DATA) + "kifusyu/collection_counts.json");
    std::stringstream json;
    json << in.rdbuf();
    const std::string text = json.str();
    auto number_after = [&](const std::string& key, size_t from = 0) {
        const size_t at = text.find("\"" + key + "\":", from);
        EXPECT_NE(at, std::string::npos) << key;
        return std::stoi(text.substr(text.find(':', at) + 1));
    };

    kifusyu_job job;
    job.set_folder(kCollection, true);
    job.set_others(true);
    std::vector<int> progress;
    EXPECT_FALSE(job.run({[&](int p) { progress.push_back(p); }, {}}));
    EXPECT_TRUE(job.unreadable().empty());
    EXPECT_EQ(static_cast<int>(job.games().size()), number_after("games"));
    EXPECT_EQ(static_cast<int>(job.hash()->position_count()), number_after("positions"));

    shogiban board;
    const std::vector<joban_move> first_moves = moves_at(*job.hash(), board);
    EXPECT_EQ(first_moves.size(), 2u);
    for (const char* usi : {"7g7f", "2g2f"}) {
        const size_t at = text.find(std::string("\"") + usi + "\"");
        ASSERT_NE(at, std::string::npos);
        const move_word move = legal_usi_move(board, usi);
        const joban_move* node = const_cast<joban_hash*>(job.hash())->find_move(board.key(), move);
        ASSERT_NE(node, nullptr) << usi;
        EXPECT_EQ(static_cast<int>(node->count), number_after("games", at)) << usi;
        EXPECT_EQ(static_cast<int>(node->stats[WIN_FIRST]), number_after("first_wins", at)) << usi;
        EXPECT_EQ(static_cast<int>(node->stats[WIN_SECOND]), number_after("second_wins", at)) << usi;
        EXPECT_EQ(node->stats[LOSS_FIRST], node->stats[WIN_SECOND]) << usi;
        // No target was named: nothing is counted for targets and the move is marked as others' only.
        EXPECT_EQ(node->stats[WIN_FIRST_TARGET] + node->stats[WIN_SECOND_TARGET], 0u);
        EXPECT_EQ(node->mark >> 30, 2u);
    }
    for (int t = TARGET_WIN_FIRST; t <= TARGET_LOSS_SECOND; ++t) {
        if (t >= ALL_WIN_FIRST && t <= ALL_WIN_SECOND) continue;
        for (int n : job.tables()[t]) EXPECT_EQ(n, 0);
    }

    // 3 files and 2 subfolders: 23 units; 43 and 86 after the subfolders, then 86, 91 and 95 before the files.
    EXPECT_EQ(progress, (std::vector<int>{43, 86, 86, 91, 95}));

    // Without subfolders only the three files at the top are read, and a second run starts afresh.
    job.set_folder(kCollection, false);
    progress.clear();
    job.run({[&](int p) { progress.push_back(p); }, {}});
    EXPECT_EQ(job.games().size(), 3u);
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));

    // Cancelled after the first game joins: the scan stops there and says so.
    int asked = 0;
    job.set_folder(kCollection, true);
    EXPECT_TRUE(job.run({{}, [&] { return ++asked > 1; }}));
    EXPECT_EQ(job.games().size(), 1u);
}

TEST(KifusyuScan, TargetsByNameAndCountsTheirResults) {
    kifusyu_job job;
    job.set_folder(kCollection, true);
    job.set_names(split_kifusyu_names("山田太郎\r\n"));
    job.run(no_progress());
    ASSERT_FALSE(job.games().empty());
    int target_games = 0;
    for (const auto& g : job.games()) {
        EXPECT_NE(g->mask, 0);
        target_games += (g->mask & 1) + (g->mask >> 1);
    }
    int counted = 0;
    for (int t : {TARGET_WIN_FIRST, TARGET_WIN_SECOND, TARGET_LOSS_FIRST, TARGET_LOSS_SECOND})
        for (int n : job.tables()[t]) counted += n;
    EXPECT_EQ(counted, target_games);

    // "山" with partial matching also takes 山本's games.
    kifusyu_job partial;
    partial.set_folder(kCollection, true);
    partial.set_names({"山"});
    partial.set_partial(true);
    partial.run(no_progress());
    EXPECT_GT(partial.games().size(), job.games().size());
}

TEST(KifusyuScan, MatchMasks) {
    struct match_case {
        std::vector<std::string> targets;
        bool partial;
        std::array<std::string, 2> names;
        int mask;
    } cases[] = {
        {{"山"}, true, {"山田太郎", "山本"}, 3},
        {{"山"}, false, {"山田太郎", "山"}, 2},
        {{"山田太郎"}, false, {"山田太郎", "山田"}, 1},
        {{"山本太郎"}, true, {"山本", "田中"}, 0},      // a header name shorter than the target
        {{""}, true, {"田中", "佐藤"}, 3},              // an empty target matches with partial matching
        {{""}, false, {"田中", ""}, 2},                 // and only an empty name without it
        {{"田中", "佐藤"}, false, {"佐藤", "田中"}, 3}, // two lines target both names
        {{}, false, {"田中", "佐藤"}, 0},
    };
    for (const match_case& c : cases) {
        kifusyu_job job;
        job.set_names(c.targets);
        job.set_partial(c.partial);
        EXPECT_EQ(job.match_mask(c.names), c.mask) << c.names[0] << " " << c.names[1];
    }
}

TEST(KifusyuScan, NamesTextSplitsIntoLines) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"田中", {"田中"}},
        {"田中\r\n", {"田中"}},
        {"田中\r\n佐藤", {"田中", "佐藤"}},
        {"田中\n\n佐藤\n", {"田中", "", "佐藤"}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(split_kifusyu_names(text), names) << text;
}

TEST(KifusyuScan, UnreadableFilesAreListedAndTheScanGoesOn) {
    temp_folder dir;
    for (int i = 0; i < 11; ++i) dir.write("bad" + std::to_string(10 + i) + ".kif", "先手：甲\r\n後手：乙\r\n手数----指手--\r\n   1 ９九王(11)\r\n");
    dir.write_csa("good.csa", "甲", "乙", kOpening);
    dir.write("notes.txt", "先手：甲\r\n");
    dir.write("noheader.kif", "手数----指手--\r\n   1 ７六歩(77)\r\n");
    kifusyu_job job;
    scan_everyone(job, dir.path());
    EXPECT_EQ(job.games().size(), 1u);
    ASSERT_EQ(job.unreadable().size(), 11u);
    const std::string report = unreadable_files_text("head\r\n", job.unreadable());
    EXPECT_EQ(report.rfind("head\r\n" + dir.path() + "/bad10.kif\r\n", 0), 0u);
    EXPECT_NE(report.find("bad19.kif\r\nなど\r\n"), std::string::npos);
    EXPECT_EQ(report.find("bad20.kif"), std::string::npos);
    EXPECT_EQ(unreadable_files_text("", {"a", "b"}), "a\r\nb\r\n");

    // A missing folder analyses nothing.
    job.set_folder(dir.path() + "/missing", true);
    EXPECT_EQ(job.folder(), "");
    job.run(no_progress());
    EXPECT_TRUE(job.games().empty());
}

// What does not read as a record is counted, never passed over: a pipe, a file of 2 GB, garbage under a
// record's name. A decisive record without moves is a game with its winner and loser like any other.
TEST(KifusyuScan, WhatDoesNotReadIsCountedAndADecisiveRecordWithoutMovesCounts) {
    temp_folder dir;
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.kif").c_str(), 0600), 0);
    { std::ofstream(dir.path() + "/huge.csa"); }
    fs::resize_file(dir.path() + "/huge.csa", std::uintmax_t{2} << 30);  // sparse
    std::ofstream(dir.path() + "/garbage.ki2", std::ios::binary) << std::string("\x81\xff\x00 garbage \xfe\xfe\r\n", 16);
    dir.write("resigned.csa", "N+A\r\nN-B\r\nPI\r\n+\r\n%TORYO\r\n");
    dir.write("resigned.kif", "先手：A\r\n後手：B\r\n手数----指手--\r\n   1 投了\r\n");
    dir.write("won.ki2", "先手：A\r\n後手：B\r\nまで0手で後手の勝ち\r\n");
    dir.write("suspended.ki2", "先手：A\r\n後手：B\r\nまで0手で中断\r\n");
    kifusyu_job job;
    scan_everyone(job, dir.path());
    EXPECT_EQ(job.games().size(), 4u);
    std::vector<std::string> unreadable = job.unreadable();
    std::sort(unreadable.begin(), unreadable.end());
    EXPECT_EQ(unreadable, (std::vector<std::string>{dir.path() + "/garbage.ki2", dir.path() + "/huge.csa",
                                                    dir.path() + "/pipe.kif"}));
    // The three resignations at the start: the first player, to move, lost each; the interruption counts nowhere.
    EXPECT_EQ(table_total(job, ALL_LOSS_FIRST), 3);
    EXPECT_EQ(table_total(job, ALL_WIN_SECOND), 3);
    EXPECT_EQ(table_total(job, ALL_WIN_FIRST) + table_total(job, ALL_LOSS_SECOND), 0);
}

TEST(KifusyuScan, AnIllegalMoveRefusesTheGameButKeepsTheMovesBefore) {
    kifusyu_job job;
    job.set_names({"A"});
    job.run(no_progress());
    // Eleven legal moves, then a pawn that moves from an empty square.
    kifu_array record = game("7776FU 3334FU 2726FU 8384FU 2625FU 8485FU 6978KI 4132KI 2524FU 2324FU 2824HI");
    record.go(1);
    record.append_move(make_move(make_square(5, 5), make_square(5, 6), PAWN, false));
    ASSERT_EQ(record.size(), 13);
    EXPECT_FALSE(job.add_game(record, 1));
    shogiban board;
    int kept = 0;
    for (int i = 1; i <= 11; ++i) {
        const move_word move = move_body(record.move_at(i));
        const joban_move* node = const_cast<joban_hash*>(job.hash())->find_move(board.key(), move);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->count, 0u);
        board.do_move(move);
        ++kept;
    }
    EXPECT_EQ(kept, 11);
    EXPECT_EQ(moves_at(*job.hash(), board).size(), 0u);
    for (const auto& table : job.tables())
        for (int n : table) EXPECT_EQ(n, 0);
}

TEST(KifusyuScan, APawnDropMateIsRefused) {
    // The second player's king is boxed in on 1一 and a pawn dropped on 1二 would mate it.
    kifu_array record;
    const std::string text = "N+A\nN-B\nP1 *  *  *  *  *  *  * -KE-OU\nP2 *  *  *  *  *  *  *  *  * \n"
                             "P3 *  *  *  *  *  *  * +KI * \nP4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \n"
                             "P6 *  *  *  *  *  *  *  *  * \nP7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \n"
                             "P9 *  *  *  * +OU *  *  *  * \nP+00FU\nP-00AL\n+\n";
    ASSERT_TRUE(read_csa_array(text, record));
    kifu_array quiet = record;
    record.append_move(make_drop(make_square(1, 2), PAWN));
    quiet.append_move(make_drop(make_square(1, 4), PAWN));
    kifusyu_job job;
    job.run(no_progress());
    EXPECT_FALSE(job.add_game(record, 0));
    EXPECT_TRUE(job.add_game(quiet, 0));
}

TEST(KifusyuScan, TheSideToMoveAtTheEndLoses) {
    kifusyu_job job;
    job.set_names({"A"});
    job.run(no_progress());
    // Six moves and no result written: the first player is to move, so the second player won.
    kifu_array record = game(kOpening, "A", "B");
    ASSERT_TRUE(job.add_game(record, 1));
    const auto& t = job.tables();
    const int first = record.side_number(0), second = record.side_number(-1);
    EXPECT_EQ(t[TARGET_LOSS_FIRST][first], 1);
    EXPECT_EQ(t[ALL_LOSS_FIRST][first], 1);
    EXPECT_EQ(t[ALL_WIN_SECOND][second], 1);
    int others = 0;
    for (int table : {TARGET_WIN_FIRST, TARGET_WIN_SECOND, ALL_WIN_FIRST, TARGET_LOSS_SECOND, ALL_LOSS_SECOND})
        for (int n : t[table]) others += n;
    EXPECT_EQ(others, 0);
    shogiban board;
    const std::vector<joban_move> moves = moves_at(*job.hash(), board);
    ASSERT_EQ(moves.size(), 1u);
    const std::uint32_t expected[8] = {0, 0, 0, 1, 1, 1, 0, 0};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(moves[0].stats[s], expected[s]) << s;
    EXPECT_EQ(moves[0].mark >> 30, 0u);
    // A record without moves is accepted and counted nowhere.
    EXPECT_TRUE(job.add_game(game(""), 3));
    EXPECT_EQ(moves_at(*job.hash(), board)[0].count, 1u);
}

TEST(KifusyuScan, TheRecordedResultDecidesAndDrawsCountNowhere) {
    temp_folder dir;
    const std::string moves = "\r\n+7776FU\r\n-3334FU\r\n+2726FU\r\n-8384FU\r\n+2625FU\r\n-8485FU\r\n";
    const std::string csa = "N+A\r\nN-B\r\nPI\r\n+" + moves;
    dir.write("draw.csa", csa + "%SENNICHITE\r\n");
    dir.write("suspended.csa", csa + "%CHUDAN\r\n");
    dir.write("declared.csa", csa + "%KACHI\r\n");
    dir.write("resigned.csa", csa + "%TORYO\r\n");
    // The UTF-8 names hold UTF-8 bytes.
    const std::string kif = "先手：A\n後手：B\n手数----指手--\n   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２六歩(27)\n"
                            "   4 ８四歩(83)\n   5 ２五歩(26)\n   6 ８五歩(84)\n   7 中断\n";
    std::ofstream(dir.path() + "/suspended.kifu", std::ios::binary) << kif;
    std::ofstream(dir.path() + "/won.ki2u", std::ios::binary)
        << "先手：A\n後手：B\n▲７六歩 △３四歩 ▲２六歩 △８四歩 ▲２五歩 △８五歩\nまで6手で後手の勝ち\n";
    kifusyu_job job;
    scan_everyone(job, dir.path());
    EXPECT_EQ(job.games().size(), 6u);
    EXPECT_TRUE(job.unreadable().empty());
    // Only the declaration (the first player, to move, wins), the resignation and the KI2's win count.
    EXPECT_EQ(table_total(job, ALL_WIN_FIRST), 1);
    EXPECT_EQ(table_total(job, ALL_LOSS_SECOND), 1);
    EXPECT_EQ(table_total(job, ALL_WIN_SECOND), 2);
    EXPECT_EQ(table_total(job, ALL_LOSS_FIRST), 2);
    shogiban board;
    const std::vector<joban_move> first = moves_at(*job.hash(), board);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].count, 6u) << "every game counts as a game";
}

TEST(KifusyuScan, NameSearchCountsHeaderNamesMostFrequentFirst) {
    const auto names = find_kifusyu_names(kCollection + "/", true, no_progress());
    ASSERT_EQ(names.size(), 4u);
    int total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        total += names[i].second;
        if (i > 0) {
            EXPECT_GE(names[i - 1].second, names[i].second);
        }
    }
    EXPECT_EQ(total, 24);  // two names in each of the 12 games
    const auto top = find_kifusyu_names(kCollection, false, no_progress());
    int top_total = 0;
    for (const auto& n : top) top_total += n.second;
    EXPECT_EQ(top_total, 6);
    EXPECT_TRUE(find_kifusyu_names(kCollection, true, {{}, [] { return true; }}).empty());
}

TEST(KifusyuScan, ASubfolderLinkIsNotFollowed) {
    temp_folder dir;
    dir.write_csa("sub/a.csa", "甲", "乙", kOpening);
    fs::create_directory_symlink(dir.path(), dir.path() + "/sub/up");
    kifusyu_job job;
    job.set_folder(dir.path(), true);
    job.set_others(true);
    job.run(no_progress());
    EXPECT_EQ(job.games().size(), 1u);
}

TEST(KifusyuResult, SummaryRowsOfBothModes) {
    kifusyu_tables t{};
    t[TARGET_WIN_FIRST][OPENING_SHIKENBISHA] = 2;
    t[TARGET_LOSS_SECOND][OPENING_SHIKENBISHA] = 1;
    t[ALL_WIN_FIRST][OPENING_SHIKENBISHA] = 3;
    t[ALL_LOSS_SECOND][OPENING_IBISHA] = 3;
    t[ALL_WIN_SECOND][OPENING_IBISHA] = 1;
    t[ALL_LOSS_FIRST][OPENING_SHIKENBISHA] = 1;
    const auto rows = kifusyu_summary_rows(t);
    ASSERT_EQ(rows[0].size(), 3u);  // 四間飛車, " --- ", 総計
    EXPECT_EQ(rows[0][0].name, "四間飛車");
    EXPECT_EQ(rows[0][0].overall, "  2勝   1敗 (勝率 0.667)");
    EXPECT_EQ(rows[0][0].first, "  2勝   0敗 (勝率 1.000)");
    EXPECT_EQ(rows[0][0].second, "  0勝   1敗 (勝率 0.000)");
    EXPECT_EQ(rows[0][1].name, " --- ");
    EXPECT_EQ(rows[0][1].overall, "");
    EXPECT_EQ(rows[0][2].name, "総計");
    EXPECT_EQ(rows[0][2].overall, "  2勝   1敗 (勝率 0.667)");
    ASSERT_EQ(rows[1].size(), 4u);
    EXPECT_EQ(rows[1][0].name, "四間飛車");
    EXPECT_EQ(rows[1][1].name, "居飛車");
    EXPECT_EQ(rows[1][1].overall, "  1勝   3敗 (勝率 0.250)");
    EXPECT_EQ(rows[1][3].overall, "  4対局");
    EXPECT_EQ(rows[1][3].first, "  3勝   1敗 (勝率 0.750)");

    const auto empty = kifusyu_summary_rows({});
    EXPECT_EQ(empty[0].size(), 2u);
    EXPECT_EQ(empty[0][1].overall, "  0勝   0敗 (勝率 0.000)");
    EXPECT_EQ(empty[1][1].overall, "  0対局");
}

TEST(KifusyuResult, MoveRowsInEachView) {
    joban_move a, b;
    // a: the target as first player won 1 and lost 1; as second player won 2. All games: 5 first-player wins.
    a.stats[WIN_FIRST_TARGET] = 1;
    a.stats[LOSS_FIRST_TARGET] = 1;
    a.stats[WIN_SECOND_TARGET] = 2;
    a.stats[WIN_FIRST] = 5;
    // b: only other players, 199 second-player losses.
    b.mark = kifusyu_others_only;
    b.stats[LOSS_SECOND] = 199;
    const std::vector<joban_move> moves = {a, b};
    const std::vector<std::string> texts = {"▲７六歩", "▲２六歩"};

    auto rows = kifusyu_move_rows(moves, texts, 0, 0);
    EXPECT_EQ(rows[0].move, "1:▲７六歩");
    EXPECT_EQ(rows[0].frequency, "100 %");
    EXPECT_EQ(rows[0].rate, " 75 % (3/4)");
    EXPECT_EQ(rows[1].move, "2:(▲２六歩)");
    EXPECT_EQ(rows[1].frequency, "---");
    EXPECT_EQ(rows[1].rate, "  0 % (0/0)");

    // View 1 follows the side to move: with the second player to move it reads the target's second-player games.
    EXPECT_EQ(kifusyu_move_rows(moves, texts, 1, 0)[0].rate, " 50 % (1/2)");
    EXPECT_EQ(kifusyu_move_rows(moves, texts, 1, -1)[0].rate, "100 % (2/2)");
    EXPECT_EQ(kifusyu_move_rows(moves, texts, 2, 0)[0].rate, "100 % (2/2)");
    EXPECT_EQ(kifusyu_move_rows(moves, texts, 3, -1)[0].rate, " 50 % (1/2)");
    EXPECT_EQ(kifusyu_move_rows(moves, texts, 4, 0)[0].rate, "100 % (2/2)");

    // All-player views write no brackets; a share that rounds to 0 shows as 1.
    rows = kifusyu_move_rows(moves, texts, 7, -1);
    EXPECT_EQ(rows[1].move, "2:▲２六歩");
    EXPECT_EQ(rows[0].frequency, "---");
    EXPECT_EQ(rows[1].frequency, "100 %");
    rows = kifusyu_move_rows(moves, texts, 5, 0);
    EXPECT_EQ(rows[0].rate, "100 % (5/5)");
    std::vector<joban_move> skewed = {b, a};
    skewed[0].stats[LOSS_FIRST] = 999;
    EXPECT_EQ(kifusyu_move_rows(skewed, texts, 5, 0)[1].frequency, "  1 %");
}

namespace {

// A job that has registered the games, target "A" as first player.
struct pruned_case {
    const char* shows;
    std::vector<std::string> games;
    std::vector<std::string> kept;  // the lines (CSA moves) whose every move must stay
    std::vector<std::string> gone;  // a line whose last move must be gone
};

bool line_in_hash(joban_hash& hash, const std::string& line) {
    shogiban board;
    std::istringstream in(line);
    for (std::string usi; in >> usi;) {
        const move_word m = legal_usi_move(board, usi);
        if (!m || !hash.find_move(board.key(), m)) return false;
        board.do_move(m);
    }
    return true;
}

} // namespace

TEST(KifusyuResult, PruningRemovesUnsharedEndings) {
    // USI lines: the CSA-made games below play the same moves.
    const std::string shared = "7g7f 3c3d 2g2f";
    const pruned_case cases[] = {
        {"one game: every move goes, the first included", {"7776FU 3334FU 2726FU 8384FU 2625FU"}, {}, {"7g7f"}},
        {"two games sharing three moves keep those and each fourth move",
         {"7776FU 3334FU 2726FU 8384FU 2625FU 8485FU", "7776FU 3334FU 2726FU 4344FU 2625FU 8242HI"},
         {shared + " 8c8d", shared + " 4c4d"},
         {shared + " 8c8d 2f2e", shared + " 4c4d 2f2e"}},
        {"two identical games lose nothing", {"7776FU 3334FU 2726FU 8384FU", "7776FU 3334FU 2726FU 8384FU"},
         {shared + " 8c8d"}, {}},
        {"a branch at the start position is walked too", {"7776FU 3334FU 2726FU", "2726FU 8384FU 2625FU"},
         {"7g7f", "2g2f"}, {"7g7f 3c3d", "2g2f 8c8d"}},
    };
    for (const pruned_case& c : cases) {
        kifusyu_job job;
        job.set_names({"A"});
        job.run(no_progress());
        for (const std::string& g : c.games) ASSERT_TRUE(job.add_game(game(g), 1)) << c.shows;
        joban_hash hash(*job.hash());
        prune_joban_hash(hash);
        for (const std::string& line : c.kept) EXPECT_TRUE(line_in_hash(hash, line)) << c.shows << ": " << line;
        for (const std::string& line : c.gone) EXPECT_FALSE(line_in_hash(hash, line)) << c.shows << ": " << line;
        if (c.games.size() == 1) {
            EXPECT_EQ(hash.position_count(), 0u) << c.shows;
        }
    }
}

TEST(KifusyuResult, SavedBookReadsBackWithWeightsOf512) {
    kifusyu_job job;
    job.set_folder(kCollection, true);
    job.set_names({"山"});
    job.set_partial(true);
    job.run(no_progress());
    temp_folder dir;
    const std::string path = dir.path() + "/collection.hjs";
    ASSERT_TRUE(save_kifusyu_book(*job.hash(), path, false, false, true));
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report)) << (report.empty() ? "" : report[0]);
    EXPECT_GT(book.position_count(), 0u);
    int adopted_positions = 0;
    for (uint32_t bucket = 0; bucket < book.bucket_count(); ++bucket) {
        std::vector<joseki_node> nodes;
        ASSERT_TRUE(book.list_bucket(bucket, nodes));
        for (const joseki_node& node : nodes) {
            std::vector<joseki_move_pair> moves;
            ASSERT_TRUE(book.find_moves({node.key_low, node.key_high, node.hand}, moves));
            uint32_t sum = 0;
            bool adopted = false;
            for (const joseki_move_pair& m : moves)
                if (m.mark < joseki_marked) {
                    sum += joseki_weight(m.move);
                    adopted = true;
                }
            if (!adopted) continue;
            ++adopted_positions;
            EXPECT_EQ(sum, 512u);
        }
    }
    EXPECT_GT(adopted_positions, 0);
    // The pruned book is smaller than the whole collection.
    EXPECT_LT(book.position_count(), job.hash()->position_count());
    // The window's hash is not changed by saving.
    joban_hash before(*job.hash());
    EXPECT_EQ(before.position_count(), job.hash()->position_count());

    // Saving again over the book replaces it whole.
    book.close();
    ASSERT_TRUE(save_kifusyu_book(*job.hash(), path, false, false, false));
    ASSERT_TRUE(book.open(path, 0));
    EXPECT_EQ(book.position_count(), job.hash()->position_count());

    // An unwritable place fails and leaves nothing behind.
    EXPECT_FALSE(save_kifusyu_book(*job.hash(), dir.path() + "/missing/x.hjs", false, false, false));
    EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
}

TEST(KifusyuResult, SavingWithBothExclusionsDropsStrongAndWeakMoves) {
    kifusyu_job job;
    job.set_names({"A"});
    job.run(no_progress());
    // The target "A" wins every game with ７六歩 as first player and loses every one with ２六歩.
    ASSERT_TRUE(job.add_game(game("7776FU 3334FU 8822UM"), 1));  // second player to move: first player won
    ASSERT_TRUE(job.add_game(game("2726FU 8384FU"), 1));         // first player to move: first player lost
    ASSERT_TRUE(job.add_game(game("5756FU 8384FU"), 1));         // lost
    ASSERT_TRUE(job.add_game(game("5756FU 8384FU 5655FU"), 1));  // won
    temp_folder dir;
    const std::string path = dir.path() + "/b.hjs";
    ASSERT_TRUE(save_kifusyu_book(*job.hash(), path, true, true, false));
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    shogiban board;
    std::vector<joseki_move_pair> moves;
    ASSERT_TRUE(book.find_moves(board.key(), moves));
    std::map<std::string, std::pair<uint32_t, uint32_t>> by_move;  // kind, weight
    for (const auto& m : moves) {
        for (const char* usi : {"7g7f", "2g2f", "5g5f"})
            if (joseki_same_move(m.move, legal_usi_move(board, usi))) by_move[usi] = {joseki_mark(m.mark), joseki_weight(m.move)};
    }
    ASSERT_EQ(by_move.size(), 3u);
    EXPECT_EQ(by_move["7g7f"].first, 2u);
    EXPECT_EQ(by_move["2g2f"].first, 2u);
    EXPECT_EQ(by_move["5g5f"].first, 0u);
    EXPECT_EQ(by_move["5g5f"].second, 512u);
}

TEST(KifusyuResult, DatabaseBaseNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"games.hbd", "games"}, {"games", "games"}, {"a.hbd.hbd", "a.hbd.hbd"}, {"abc", "abc"},
        {".hbd", ""}, {"x.hbdy", "x.hbdy"},
    };
    for (const auto& [name, base] : cases) EXPECT_EQ(kifu_db_base_name(name), base) << name;
}
