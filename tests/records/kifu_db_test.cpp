// The game-record database: its exact file layout, lookups, duplicates, damaged files, failures to write and
// the folder walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <random>

#include "../platform/temp_folder.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/text_encoding.h"
#include "records/kifu_db.h"
#include "records/kifu_tree.h"
#include "records_test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string fixtures = std::string(HAYATEBAN_TEST_DATA) + "kifudb/";

// A record move of a piece on the board; kind_after differs from kind for a promotion.
kifu_move board_move(int from_file, int from_rank, int to_file, int to_rank, int kind, int owner_bit, int kind_after = 0) {
    return {kifu_square::board(from_file, from_rank, kind, owner_bit),
            kifu_square::board(to_file, to_rank, kind_after ? kind_after : kind, owner_bit)};
}

const kifu_move p76 = board_move(7, 7, 7, 6, 14, 0);
const kifu_move p34 = board_move(3, 3, 3, 4, 14, 1);
const kifu_move p26 = board_move(2, 7, 2, 6, 14, 0);
const kifu_move p84 = board_move(8, 3, 8, 4, 14, 1);
const kifu_move b22 = board_move(8, 8, 2, 2, 4, 0, 5);

// The standard start position after the moves.
kifu_position after(std::initializer_list<kifu_move> moves) {
    kifu_position p;
    for (const kifu_move& m : moves) EXPECT_TRUE(p.make_move(m));
    return p;
}

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return v;
}

std::uint32_t slot_of(const kifu_position& p, std::uint32_t slots) {
    const position_key key = p.signature().key();
    return (key.low + key.high) % slots;
}

// A temporary folder holding a copy of the three-record fixture folder under "records/".
struct three_records {
    TempFolder temp;
    std::string folder = temp / "records";
    std::string base = folder + "/games";
    three_records() { fs::copy(fixtures + "three", folder, fs::copy_options::recursive); }
};

std::vector<std::string> lines_of(kifu_db& db, const kifu_position& p) {
    std::vector<std::string> lines;
    db.find_position(p, lines);
    return lines;
}

TEST(KifuDb, ExactBytesAfterBuildingThreeFiles) {
    three_records t;
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(t.base, t.folder, failed));
    EXPECT_TRUE(failed.empty());

    // Subfolders before files, names in order; CR LF after every line.
    EXPECT_EQ(file_text(t.base + ".hbs"), "HBSDB 1\r\nsub/c.ki2\r\na.csa\r\nb.kif\r\n");

    // sub/c.ki2: 76 34 26; a.csa: 76 34 22UM and a result (the same position again); b.kif: 76 84.
    const std::string index = file_text(t.base + ".hbd");
    constexpr std::uint32_t slots = 100000, first = 60 + 4 * slots;
    ASSERT_EQ(index.size(), first + 5 * 64 + 8 * 8);
    EXPECT_EQ(index.substr(0, 4), "HBDB");
    const std::uint32_t header[] = {1, slots, 0, 0, 5, 8};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u32_at(index, 4 + 4 * i), header[i]) << "header word " << i;
    EXPECT_EQ(index.substr(28, 32), std::string(32, '\0'));

    // Entries and blocks in the order they were made; lines at 9 (sub/c.ki2), 20 (a.csa), 27 (b.kif).
    struct entry_case {
        const char* what;
        kifu_position position;
        std::uint32_t offset;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;  // {block offset, line offset}, newest first
    } entries[] = {
        {"76", after({p76}), first, {{first + 304, 27}, {first + 216, 20}, {first + 64, 9}}},
        {"76 34", after({p76, p34}), first + 72, {{first + 224, 20}, {first + 136, 9}}},
        {"76 34 26", after({p76, p34, p26}), first + 144, {{first + 208, 9}}},
        {"76 34 22UM", after({p76, p34, b22}), first + 232, {{first + 296, 20}}},
        {"76 84", after({p76, p84}), first + 312, {{first + 376, 27}}},
    };
    for (const entry_case& e : entries) {
        SCOPED_TRACE(e.what);
        const auto signature = e.position.signature().bytes();
        EXPECT_EQ(index.substr(e.offset, 56), std::string(signature.begin(), signature.end()));
        EXPECT_EQ(u32_at(index, 60 + 4 * slot_of(e.position, slots)), e.offset) << "the slot names the entry";
        EXPECT_EQ(u32_at(index, e.offset + 60), 0u) << "alone in its slot";
        std::uint32_t block = u32_at(index, e.offset + 56);
        for (const auto& [offset, line] : e.blocks) {
            ASSERT_EQ(block, offset);
            EXPECT_EQ(u32_at(index, block), line);
            block = u32_at(index, block + 4);
        }
        EXPECT_EQ(block, 0u) << "the chain ends";
    }
}

TEST(KifuDb, FindsNewestFirstInBothModes) {
    three_records t;
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(t.base, t.folder, failed));
    // The same position with two pawn entries trading squares: one signature.
    kifu_piece_list swapped = after({p76}).pieces();
    auto pawn_at = [&](int square) {
        return std::find_if(swapped.begin(), swapped.end(), [&](const kifu_piece& p) { return p.square == square; });
    };
    std::swap(pawn_at(sq(7, 6))->square, pawn_at(sq(1, 7))->square);
    kifu_position permuted;
    ASSERT_TRUE(permuted.set(swapped, -1));

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        kifu_db db;
        ASSERT_TRUE(db.open(t.base, mode));
        EXPECT_EQ(lines_of(db, after({p76})), (std::vector<std::string>{"b.kif", "a.csa", "sub/c.ki2"}));
        EXPECT_EQ(lines_of(db, permuted), (std::vector<std::string>{"b.kif", "a.csa", "sub/c.ki2"}));
        EXPECT_EQ(lines_of(db, after({p76, p34})), (std::vector<std::string>{"a.csa", "sub/c.ki2"}));
        EXPECT_EQ(lines_of(db, after({p76, p84})), (std::vector<std::string>{"b.kif"}));

        std::vector<std::string> lines{"left over"};
        EXPECT_FALSE(db.find_position(kifu_position(), lines)) << "the start positions are not stored";
        EXPECT_TRUE(lines.empty()) << "a miss empties the list";
        EXPECT_TRUE(db.close());
    }
}

TEST(KifuDb, PartialSearchListsPositionsHoldingTheBoardPieces) {
    three_records t;
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(t.base, t.folder, failed));
    kifu_db db;
    ASSERT_TRUE(db.open(t.base, 0));
    struct partial_case {
        const char* what;
        kifu_position query;
        std::vector<kifu_position> expected;
    } cases[] = {
        {"only the first player's pawn on 7六, second player to move", {},
         {after({p76}), after({p76, p34, p26}), after({p76, p34, b22})}},
        {"a whole stored position finds itself alone", after({p76}), {after({p76})}},
        {"the same pawn with the first player to move", {}, {after({p76, p34}), after({p76, p84})}},
    };
    ASSERT_TRUE(cases[0].query.set(make_list({{14, sq(7, 6), 0}}), -1));
    ASSERT_TRUE(cases[2].query.set(make_list({{14, sq(7, 6), 0}}), 0));
    for (const partial_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kifu_position> found{kifu_position()};
        ASSERT_TRUE(db.list_positions(c.query, found));
        ASSERT_EQ(found.size(), c.expected.size());
        for (const kifu_position& e : c.expected)
            EXPECT_EQ(std::count(found.begin(), found.end(), e), 1);
    }
}

TEST(KifuDb, PositionRepeatedInOneRecordIsListedOnce) {
    TempFolder temp;
    fs::copy_file(fixtures + "repeat.kif", temp / "repeat.kif");
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(temp / "games", temp.path(), failed));

    kifu_db db;
    ASSERT_TRUE(db.open(temp / "games", 1));
    // ５八飛 ５二飛 ２八飛 ８二飛 ５八飛 中断: four positions, the last of them the start position.
    EXPECT_EQ(db.current_header().entry_count, 4u);
    EXPECT_EQ(db.current_header().occurrence_count, 4u);
    const kifu_position rook58 = after({board_move(2, 8, 5, 8, 2, 0)});
    EXPECT_EQ(lines_of(db, rook58), std::vector<std::string>{"repeat.kif"});
    EXPECT_EQ(lines_of(db, kifu_position()), std::vector<std::string>{"repeat.kif"});

    EXPECT_FALSE(db.add_position(rook58, "repeat.kif")) << "already listed";
    EXPECT_TRUE(db.add_record_file(temp / "repeat.kif", temp.path())) << "duplicates are no failure";
    EXPECT_EQ(db.current_header().occurrence_count, 4u);
    EXPECT_TRUE(db.add_position(rook58, "other.kif"));
    EXPECT_EQ(lines_of(db, rook58), (std::vector<std::string>{"other.kif", "repeat.kif"}));
}

TEST(KifuDb, AddingToAReopenedDatabaseWritesTheSameBytesAsOneBuild) {
    three_records t;
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(t.base, t.folder, failed));

    const std::string base = t.folder + "/step";
    kifu_db db;
    ASSERT_TRUE(db.create(base, kifu_db::default_slot_count));
    ASSERT_TRUE(db.add_record_file(t.folder + "/sub/c.ki2", t.folder));
    ASSERT_TRUE(db.close());
    ASSERT_TRUE(db.open(base, 1));
    ASSERT_TRUE(db.add_record_file(t.folder + "/a.csa", t.folder));
    ASSERT_TRUE(db.add_record_file(t.folder + "/b.kif", t.folder));
    ASSERT_TRUE(db.add_record_file(t.folder + "/sub/c.ki2", t.folder + "/")) << "a known name gets no new line";
    ASSERT_TRUE(db.close());

    EXPECT_EQ(file_text(base + ".hbs"), file_text(t.base + ".hbs"));
    EXPECT_TRUE(file_text(base + ".hbd") == file_text(t.base + ".hbd"));
}

TEST(KifuDb, NamesAreCp932AndRelative) {
    TempFolder temp;
    fs::create_directories(temp / "棋譜");
    fs::copy_file(fixtures + "three/b.kif", temp / "棋譜/対局.kif");
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(temp / "db", temp.path(), failed));
    EXPECT_EQ(file_text(temp / "db.hbs"), "HBSDB 1\r\n" + utf8_to_cp932("棋譜/対局.kif") + "\r\n");
    kifu_db db;
    ASSERT_TRUE(db.open(temp / "db", 0));
    EXPECT_EQ(lines_of(db, after({p76})), std::vector<std::string>{"棋譜/対局.kif"});
}

TEST(KifuDb, DamagedFilesAreRefused) {
    const std::string good_data = "HBSDB 1\r\n";
    struct damage_case {
        const char* what;
        std::uint32_t version;
        std::uint32_t slots;
        std::size_t index_size;  // 0: the whole table
        std::string data;        // "<none>": no data file
        bool index_missing;
    } cases[] = {
        {"a first line with more on it", 1, 16, 0, "HBSDB 1x\r\n", false},
        {"a first line without CR LF", 1, 16, 0, "HBSDB 1", false},
        {"another version", 2, 16, 0, good_data, false},
        {"no slots", 1, 0, 0, good_data, false},
        {"a slot table cut short", 1, 16, 60 + 4 * 15, good_data, false},
        {"a header cut short", 1, 16, 59, good_data, false},
        {"no data file", 1, 16, 0, "<none>", false},
        {"no index file", 1, 16, 0, good_data, true},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        std::string index(60 + 4 * c.slots, '\0');
        index.replace(0, 4, "HBDB");
        for (int b = 0; b < 4; ++b) {
            index[4 + b] = static_cast<char>(c.version >> (8 * b));
            index[8 + b] = static_cast<char>(c.slots >> (8 * b));
        }
        if (c.index_size) index.resize(c.index_size);
        if (!c.index_missing) temp.write("db.hbd", index);
        if (c.data != "<none>") temp.write("db.hbs", c.data);
        for (int mode : {0, 1}) {
            kifu_db db;
            EXPECT_FALSE(db.open(temp / "db", mode)) << mode;
            EXPECT_FALSE(db.is_open());
            std::vector<std::string> lines;
            EXPECT_FALSE(db.find_position(after({p76}), lines));
        }
    }
    // The magic itself is not checked: the same files with a good first line open.
    TempFolder temp;
    std::string index(60 + 4 * 16, '\0');
    index.replace(0, 12, std::string("XXXX\1\0\0\0\x10\0\0\0", 12));
    temp.write("db.hbd", index);
    temp.write("db.hbs", good_data);
    kifu_db db;
    EXPECT_TRUE(db.open(temp / "db", 0));
}

TEST(KifuDb, OneSlotChainsNewEntriesInFront) {
    TempFolder temp;
    const kifu_position positions[] = {after({p76}), after({p76, p34}), after({p76, p34, p26})};
    {
        kifu_db db;
        ASSERT_TRUE(db.create(temp / "db", 1));
        for (const kifu_position& p : positions) ASSERT_TRUE(db.add_position(p, "a.kif"));
        ASSERT_TRUE(db.close());
    }
    // Entries at 64, 136 and 208, each followed by its block; the slot names the newest.
    const std::string index = file_text(temp / "db.hbd");
    ASSERT_EQ(index.size(), 64u + 3 * 72);
    EXPECT_EQ(u32_at(index, 60), 208u);
    EXPECT_EQ(u32_at(index, 208 + 60), 136u);
    EXPECT_EQ(u32_at(index, 136 + 60), 64u);
    EXPECT_EQ(u32_at(index, 64 + 60), 0u);
    kifu_db db;
    ASSERT_TRUE(db.open(temp / "db", 0));
    for (const kifu_position& p : positions) EXPECT_EQ(lines_of(db, p), std::vector<std::string>{"a.kif"});
}

// The database as the plain algorithm keeps it on disk: every lookup walks the slot's chain and the entry's
// blocks. The in-memory index of a writable database must give the same bytes.
struct chain_walking_db {
    std::string index;
    std::string data = "HBSDB 1\r\n";
    std::map<std::string, std::uint32_t> lines;
    std::uint32_t entries = 0, occurrences = 0;

    explicit chain_walking_db(std::uint32_t slots) : index(60 + 4 * slots, '\0') {
        index.replace(0, 12, std::string("HBDB\1\0\0\0", 8) + std::string(4, '\0'));
        put(8, slots);
    }
    std::uint32_t get(std::size_t at) const { return u32_at(index, at); }
    void put(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) index[at + i] = static_cast<char>(v >> (8 * i));
    }
    void add(const kifu_position& p, const std::string& name) {
        auto [named, fresh] = lines.emplace(name, static_cast<std::uint32_t>(data.size()));
        if (fresh) data += utf8_to_cp932(name) + "\r\n";
        const auto s = p.signature().bytes();
        const std::string signature(s.begin(), s.end());
        const std::size_t slot = 60 + 4 * std::size_t{slot_of(p, get(8))};
        std::uint32_t entry = get(slot);
        while (entry != 0 && index.compare(entry, 56, signature) != 0) entry = get(entry + 60);
        if (entry == 0) {
            entry = static_cast<std::uint32_t>(index.size());
            index += signature + std::string(8, '\0');
            put(entry + 60, get(slot));
            put(slot, entry);
            ++entries;
        }
        for (std::uint32_t b = get(entry + 56); b != 0; b = get(b + 4))
            if (get(b) == named->second) return;
        const auto block = static_cast<std::uint32_t>(index.size());
        index += std::string(8, '\0');
        put(block, named->second);
        put(block + 4, get(entry + 56));
        put(entry + 56, block);
        ++occurrences;
    }
    std::string index_bytes() {
        put(20, entries);
        put(24, occurrences);
        return index;
    }
};

TEST(KifuDb, SameBytesAsWalkingTheChains) {
    // Forty games of 30 random legal plies whose first six plies follow one of three openings, added as
    // records under names with Japanese text, then the first ten once more; seven slots make long chains.
    std::mt19937 rng(2024);
    std::vector<std::pair<kifu_position, std::string>> adds;
    for (int game = 0; game < 40; ++game) {
        std::mt19937 opening(static_cast<unsigned>(game % 3));
        shogiban board;
        kifu_position position;
        for (int ply = 0; ply < 30; ++ply) {
            move_list legal;
            if (generate_legal_moves(board, legal) == 0) break;
            std::vector<move_word> moves;
            for (const list_node& n : legal) moves.push_back(n.move);
            const move_word m = moves[(ply < 6 ? opening() : rng()) % moves.size()];
            kifu_node node;
            static_cast<kifu_node_data&>(node) = kifu_node_data::from_move(m, board.side());
            ASSERT_TRUE(position.make_move(node));
            board.do_move(m);
            adds.emplace_back(position, "対局" + std::to_string(game) + ".kif");
        }
    }
    for (std::size_t i = 0; i < 300; ++i) adds.push_back(adds[i]);

    TempFolder temp;
    chain_walking_db expected(7);
    kifu_db db;
    ASSERT_TRUE(db.create(temp / "db", 7));
    for (std::size_t i = 0; i < adds.size(); ++i) {
        if (i == adds.size() / 2) {
            ASSERT_TRUE(db.close()) << "and on from the files";
            ASSERT_TRUE(db.open(temp / "db", 1));
        }
        expected.add(adds[i].first, adds[i].second);
        db.add_position(adds[i].first, adds[i].second);
    }
    ASSERT_TRUE(db.close());
    EXPECT_EQ(file_text(temp / "db.hbs"), expected.data);
    EXPECT_TRUE(file_text(temp / "db.hbd") == expected.index_bytes());
}

// The index bytes of a one-slot database at temp/db holding the position after 7g7f under "a.kif": the
// header and slot, the entry at 64, its block at 128.
std::string one_entry_index(const TempFolder& temp) {
    kifu_db db;
    EXPECT_TRUE(db.create(temp / "db", 1));
    EXPECT_TRUE(db.add_position(after({p76}), "a.kif"));
    EXPECT_TRUE(db.close());
    std::string index = file_text(temp / "db.hbd");
    EXPECT_EQ(index.size(), 64u + 64 + 8);
    return index;
}

TEST(KifuDb, LoopingChainsEndInFailure) {
    TempFolder temp;
    kifu_db db;
    // The entry's chain and block point back at themselves.
    std::string index = one_entry_index(temp);
    index.replace(64 + 60, 4, std::string("\x40\0\0\0", 4));
    index.replace(128 + 4, 4, std::string("\x80\0\0\0", 4));
    temp.write("db.hbd", index);

    ASSERT_TRUE(db.open(temp / "db", 0));
    std::vector<std::string> lines;
    EXPECT_FALSE(db.find_position(after({p76}), lines));
    EXPECT_FALSE(db.find_position(after({p76, p34}), lines)) << "not found along a loop";
    std::vector<kifu_position> positions;
    EXPECT_FALSE(db.list_positions(kifu_position(), positions));
    db.close();
    EXPECT_FALSE(db.open(temp / "db", 1)) << "a writable database needs sound chains";
}

TEST(KifuDb, WritesNeverReuseRecordsInUse) {
    TempFolder temp;
    kifu_db db;
    const std::string good = one_entry_index(temp);
    const auto with_word = [&](std::size_t at, std::uint32_t word) {
        std::string index = good;
        for (int b = 0; b < 4; ++b) index[at + b] = static_cast<char>(word >> (8 * b));
        return index;
    };
    // A free list reaching the live entry or past the end of the file is forgotten, not taken from.
    for (const auto& [index, what] : {std::pair{with_word(12, 64), "free entry at the live entry"},
                                      std::pair{with_word(16, 64 + 8), "free block inside the live entry"},
                                      std::pair{with_word(16, 200), "free block past the end"}}) {
        SCOPED_TRACE(what);
        temp.write("db.hbd", index);
        {
            kifu_db writable;
            ASSERT_TRUE(writable.open(temp / "db", 1));
            ASSERT_TRUE(writable.add_position(after({p76, p34}), "b.kif"));
            ASSERT_TRUE(writable.close());
        }
        ASSERT_TRUE(db.open(temp / "db", 0));
        std::vector<std::string> lines;
        EXPECT_TRUE(db.find_position(after({p76}), lines));
        EXPECT_EQ(lines, std::vector<std::string>{"a.kif"});
        EXPECT_TRUE(db.find_position(after({p76, p34}), lines));
        EXPECT_EQ(lines, std::vector<std::string>{"b.kif"});
        db.close();
    }
    // Chains that share or overlap records, or reach into the slot table, are not opened for writing.
    for (const auto& [index, what] : {std::pair{with_word(64 + 56, 64 + 8), "a block inside the entry"},
                                      std::pair{with_word(64 + 56, 56), "a block in the slot table"}}) {
        SCOPED_TRACE(what);
        temp.write("db.hbd", index);
        EXPECT_FALSE(db.open(temp / "db", 1));
        EXPECT_TRUE(db.open(temp / "db", 0)) << "reading stays possible";
        db.close();
    }
}

TEST(KifuDb, AnEntryInAnotherSlotsChainIsNotAddedTo) {
    TempFolder temp;
    kifu_db db;
    ASSERT_TRUE(db.create(temp / "db", 2));
    const kifu_position p = after({p76});
    ASSERT_TRUE(db.add_position(p, "a.kif"));
    ASSERT_TRUE(db.close());
    // Move the entry's chain head to the other slot, where no lookup of the position looks.
    std::string index = file_text(temp / "db.hbd");
    const std::size_t right = 60 + 4 * slot_of(p, 2), wrong = 60 + 4 * (1 - slot_of(p, 2));
    index.replace(wrong, 4, index.substr(right, 4));
    index.replace(right, 4, std::string(4, '\0'));
    temp.write("db.hbd", index);
    ASSERT_TRUE(db.open(temp / "db", 1));
    ASSERT_TRUE(db.add_position(p, "b.kif"));
    ASSERT_TRUE(db.close());
    ASSERT_TRUE(db.open(temp / "db", 0));
    std::vector<std::string> lines;
    EXPECT_TRUE(db.find_position(p, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"b.kif"});
}

TEST(KifuDb, AnEntryThatIsNoPositionIsSkippedForWriting) {
    TempFolder temp;
    kifu_db db;
    // The entry gets a piece code past the board's 162 squares and the hand and box codes.
    std::string index = one_entry_index(temp);
    index[64] = static_cast<char>(200);
    temp.write("db.hbd", index);
    ASSERT_TRUE(db.open(temp / "db", 1));
    ASSERT_TRUE(db.add_position(after({p76}), "b.kif"));
    ASSERT_TRUE(db.close());
    ASSERT_TRUE(db.open(temp / "db", 0));
    std::vector<std::string> lines;
    EXPECT_TRUE(db.find_position(after({p76}), lines));
    EXPECT_EQ(lines, std::vector<std::string>{"b.kif"});
}

TEST(KifuDb, UnwritableTargetsReportFailure) {
    three_records t;
    t.temp.write("plain", "a regular file");
    const std::string base = t.temp / "plain/games";  // its folder is a file: nothing can be written there
    std::vector<std::string> failed;
    EXPECT_FALSE(build_kifu_db(base, t.folder, failed));
    kifu_db db;
    EXPECT_FALSE(db.create(base, 16));
    EXPECT_FALSE(db.add_record_file(t.folder + "/a.csa", t.folder)) << "nothing open";

    // Written at close: the folder turns into a file before that.
    fs::create_directories(t.temp / "gone");
    ASSERT_TRUE(db.create(t.temp / "gone/games", 16));
    ASSERT_TRUE(db.add_record_file(t.folder + "/a.csa", t.folder));
    fs::rename(t.temp / "gone", t.temp / "moved");
    t.temp.write("gone", "a regular file");
    EXPECT_FALSE(db.close());
    EXPECT_EQ(file_text(t.temp / "moved/games.hbs"), "HBSDB 1\r\n") << "the files of before stay";
}

TEST(KifuDb, ReadOnlyDatabasesTakeNothing) {
    three_records t;
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(t.base, t.folder, failed));
    const std::string before = file_text(t.base + ".hbd");
    kifu_db db;
    ASSERT_TRUE(db.open(t.base, 0));
    EXPECT_FALSE(db.create(t.base, 16)) << "already open";
    EXPECT_FALSE(db.open(t.base, 0)) << "already open";
    EXPECT_FALSE(db.add_record_file(t.folder + "/a.csa", t.folder));
    EXPECT_FALSE(db.add_position(kifu_position(), "x.kif"));
    EXPECT_FALSE(db.write_line(9, "x"));
    EXPECT_EQ(db.allocate_entry(), 0u);
    EXPECT_TRUE(db.close());
    EXPECT_EQ(file_text(t.base + ".hbd"), before);
}

TEST(KifuDb, FolderWalk) {
    TempFolder temp;
    const std::string folder = temp / "records";
    fs::create_directories(folder + "/deeper");
    fs::copy_file(fixtures + "three/a.csa", folder + "/a.csa");
    fs::copy_file(fixtures + "three/b.kif", folder + "/deeper/b.kif");
    fs::copy_file(fixtures + "three/b.kif", folder + "/UPPER.KIF");
    temp.write("records/note.txt", "not a record");
    temp.write("records/broken.kif", "   1 ９九玉(11)\r\n");
    fs::create_directory_symlink(folder, folder + "/loop");
    fs::create_directory_symlink(folder + "/deeper", folder + "/again");

    std::vector<std::string> failed{"earlier"};
    EXPECT_FALSE(build_kifu_db(temp / "games", folder, failed)) << "one file did not read";
    EXPECT_EQ(failed, (std::vector<std::string>{"earlier", folder + "/broken.kif"}));
    EXPECT_EQ(file_text(temp / "games.hbs"), "HBSDB 1\r\nrecords/deeper/b.kif\r\nrecords/a.csa\r\n")
        << "linked folders, upper-case extensions and other files stay out";

    failed.clear();
    EXPECT_TRUE(build_kifu_db(temp / "empty", temp / "no such folder", failed)) << "an empty database";
    EXPECT_EQ(file_text(temp / "empty.hbs"), "HBSDB 1\r\n");
}

// The UTF-8 variants ".kifu" and ".ki2u" are records too: the database lists their positions like any other's.
TEST(KifuDb, Utf8RecordsAreBuiltIn) {
    TempFolder temp;
    fs::create_directories(temp / "records");
    temp.write("records/b.kifu", cp932_to_utf8(file_text(fixtures + "three/b.kif")));
    temp.write("records/c.ki2u", cp932_to_utf8(file_text(fixtures + "three/sub/c.ki2")));
    std::vector<std::string> failed;
    ASSERT_TRUE(build_kifu_db(temp / "games", temp / "records", failed));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(file_text(temp / "games.hbs"), "HBSDB 1\r\nrecords/b.kifu\r\nrecords/c.ki2u\r\n");
    for (const char* name : {"b.kifu", "c.ki2u"}) {
        kifu_tree tree;
        ASSERT_TRUE(read_record_file_by_ext(temp / (std::string("records/") + name), tree)) << name;
        kifu_db db;
        ASSERT_TRUE(db.open(temp / "games", 0));
        kifu_position position = tree.start();
        ASSERT_NE(tree.root().next(), nullptr) << name;
        position.make_move(*tree.root().next());
        EXPECT_EQ(lines_of(db, position).size(), 2u) << name << ": both records begin alike";
    }
}

TEST(KifuDb, ReadingByExtension) {
    TempFolder temp;
    fs::copy_file(fixtures + "three/b.kif", temp / "upper.KIF");
    fs::copy_file(fixtures + "three/b.kif", temp / "kif");
    fs::copy_file(fixtures + "three/a.csa", temp / "as_kif.kif");
    struct extension_case {
        std::string path;
        bool reads;
    } cases[] = {
        {fixtures + "three/a.csa", true},  {fixtures + "three/b.kif", true}, {fixtures + "three/sub/c.ki2", true},
        {temp / "upper.KIF", false},       {"kif", false},                   {temp / "missing.kif", false},
        {temp / "as_kif.kif", false},
    };
    for (const extension_case& c : cases) {
        kifu_tree tree;
        EXPECT_EQ(read_record_file_by_ext(c.path, tree), c.reads) << c.path;
    }
}

TEST(KifuDb, DataLines) {
    TempFolder temp;
    {
        kifu_db db;
        ASSERT_TRUE(db.create(temp / "db", 4));
        EXPECT_EQ(db.data_size(), 9);
        ASSERT_TRUE(db.write_line(9, "ok"));
        ASSERT_TRUE(db.close());
    }
    temp.write("db.hbs", file_text(temp / "db.hbs") + "bad\rx\r\nff\xff\r\nlast");
    kifu_db db;
    EXPECT_EQ(db.data_size(), -1) << "nothing open";
    ASSERT_TRUE(db.open(temp / "db", 0));
    struct line_case {
        std::uint32_t offset;
        bool reads;
        const char* text;
    } cases[] = {{0, true, "HBSDB 1"}, {9, true, "ok"}, {13, false, ""}, {20, false, ""}, {25, false, ""}, {99, false, ""}};
    for (const line_case& c : cases) {
        std::string text = "before";
        EXPECT_EQ(db.read_line(c.offset, text), c.reads) << c.offset;
        if (c.reads) {
            EXPECT_EQ(text, c.text);
        }
    }
    std::vector<std::string> lines;
    EXPECT_TRUE(db.read_lines(0, 2, lines));
    EXPECT_EQ(db.data_position(), 13u);
    EXPECT_FALSE(db.read_lines(9, 2, lines)) << "the second line is broken";
    EXPECT_EQ(lines, (std::vector<std::string>{"HBSDB 1", "ok", "ok"}));
}

TEST(KifuDb, GeneratedBanner) {
    EXPECT_EQ(generated_banner(), "---------------------------------------\r\n    generated by 疾風16\r\n");
    EXPECT_EQ(utf8_to_cp932(generated_banner()).size(), 66u);
}

}  // namespace
