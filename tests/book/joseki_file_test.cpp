#include "book/joseki_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "book_test_util.h"

namespace {

uint32_t mv(uint32_t from, uint32_t to, uint32_t kind, uint32_t weight, bool promote = false) {
    return from | to << 8 | kind << 16 | (promote ? 1u << 20 : 0u) | weight << 21;
}

std::vector<joseki_move_pair> moves_of(joseki_file& book, const position_key& key) {
    std::vector<joseki_move_pair> out;
    book.find_moves(key, out);
    return out;
}

// K1 and K2 share bucket 3 of 5; K3 lies in bucket 4.
const position_key K1{1, 2, 0};
const position_key K2{8, 0, 0x100};
const position_key K3{4, 0, 0};
const uint32_t M1 = mv(120, 103, 14, 300);
const uint32_t M2 = mv(94, 77, 8, 212);
const uint32_t M3 = mv(0, 86, 14, 512);
const uint32_t M4 = mv(145, 111, 4, 512, true);

class joseki_file_test : public book_folder_test {};

TEST_F(joseki_file_test, scripted_edits_match_the_golden_file) {
    std::string path = file("edits.hjs");
    joseki_file book;
    ASSERT_TRUE(book.create(path, 5));
    EXPECT_EQ(read_bytes(path).size(), 44u);
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));
    ASSERT_TRUE(book.add_move(K1, {M2, joseki_marked | 5}));
    ASSERT_TRUE(book.add_move(K2, {M3, 0}));
    ASSERT_TRUE(book.add_move(K1, {joseki_with_weight(M1, 100), 3}));  // overwrite in place
    ASSERT_TRUE(book.commit());
    ASSERT_TRUE(book.remove_move(K2, M3));  // frees the node at 88 and the entry at 108
    ASSERT_TRUE(book.add_move(K3, {M4, 2}));  // reuses both
    ASSERT_TRUE(book.remove_move(K1, M1));    // first entry of K1: the node's first field moves on
    ASSERT_TRUE(book.close());

    bytes golden = read_bytes(std::string(HAYATEBAN_TEST_DATA) + "book/edits.hjs");
    ASSERT_EQ(golden.size(), 120u);
    EXPECT_EQ(read_bytes(path), golden);
    // The layout, read by hand: header, bucket 3 -> K1 at 44, bucket 4 -> K3 at 88, free entry chain at 64.
    const uint32_t header[] = {1, 5, 0, 64, 2, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(word_at(golden, 4 * i), header[i]) << "header word " << i;
    EXPECT_EQ(word_at(golden, 24 + 4 * 3), 44u);
    EXPECT_EQ(word_at(golden, 24 + 4 * 4), 88u);
    EXPECT_EQ(word_at(golden, 44 + 16), 76u);   // K1's first move is now M2
    EXPECT_EQ(word_at(golden, 88 + 16), 108u);  // K3's move took K2's freed entry
    EXPECT_EQ(word_at(golden, 64), 0u);         // freed entry: link to the former (empty) free head
}

TEST_F(joseki_file_test, adding_a_move_again_overwrites_it_in_place) {
    joseki_file book;
    ASSERT_TRUE(book.create(file("b.hjs"), 5));
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));
    ASSERT_TRUE(book.add_move(K1, {M2, 0}));
    ASSERT_TRUE(book.add_move(K1, {joseki_with_weight(M1, 7), joseki_marked}));
    std::vector<joseki_move_pair> expected = {{joseki_with_weight(M1, 7), joseki_marked}, {M2, 0}};
    EXPECT_EQ(moves_of(book, K1), expected);
    EXPECT_EQ(book.move_count(), 2u);
    joseki_move_pair pair;
    ASSERT_TRUE(book.get_move(K1, move_body(M2), pair));
    EXPECT_EQ(pair, (joseki_move_pair{M2, 0}));
    ASSERT_TRUE(book.set_move(K1, M2, {joseki_with_weight(M2, 1), 9}));
    ASSERT_TRUE(book.get_move(K1, M2, pair));
    EXPECT_EQ(pair, (joseki_move_pair{joseki_with_weight(M2, 1), 9}));
    EXPECT_FALSE(book.get_move(K1, M3, pair));
    EXPECT_FALSE(book.get_move(K3, M1, pair));
    EXPECT_FALSE(book.set_move(K1, M3, {M3, 0}));
    EXPECT_FALSE(book.remove_move(K1, M3));
    move_value_list none;
    EXPECT_FALSE(book.find_moves(K2, none));
}

TEST_F(joseki_file_test, removing_the_last_move_removes_the_position_and_frees_its_node_for_reuse) {
    joseki_file book;
    ASSERT_TRUE(book.create(file("b.hjs"), 5));
    ASSERT_TRUE(book.add_move(K2, {M3, 0}));
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));  // K1 in front of K2 in bucket 3
    ASSERT_TRUE(book.remove_move(K2, M3));    // unlinks the second node of the bucket
    EXPECT_EQ(book.position_count(), 1u);
    EXPECT_TRUE(moves_of(book, K2).empty());
    std::vector<joseki_node> bucket;
    ASSERT_TRUE(book.list_bucket(3, bucket));
    ASSERT_EQ(bucket.size(), 1u);
    EXPECT_EQ(bucket[0].key_low, K1.low);
    uint32_t freed = book.header().free_nodes;
    EXPECT_EQ(freed, 44u);
    ASSERT_TRUE(book.add_move(K3, {M4, 0}));
    bucket.clear();
    ASSERT_TRUE(book.list_bucket(4, bucket));
    ASSERT_EQ(bucket.size(), 1u);
    EXPECT_EQ(book.header().free_nodes, 0u);
    EXPECT_EQ(book.header().free_entries, 0u);
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report)) << report.front();
    EXPECT_FALSE(book.list_bucket(5, bucket));
}

TEST_F(joseki_file_test, check_finds_records_reached_twice) {
    // K1's node at 44 with its move at 64, K3's node at 76 with its move at 96.
    std::string path = file("b.hjs");
    {
        joseki_file book;
        ASSERT_TRUE(book.create(path, 5));
        ASSERT_TRUE(book.add_move(K1, {M1, 0}));
        ASSERT_TRUE(book.add_move(K3, {M4, 0}));
        ASSERT_TRUE(book.close());
    }
    const bytes good = read_bytes(path);
    struct {
        size_t at;
        uint32_t word;
        const char* problem;
    } const cases[] = {
        {76 + 16, 64, "bucket 4: a move record is shared"},          // K3's moves are K1's
        {12, 64, "free entry chain holds a record in use"},           // K1's move is also free
        {8, 44, "free node chain holds a record in use"},             // K1's node is also free
    };
    for (const auto& c : cases) {
        bytes b = good;
        set_word(b, c.at, c.word);
        write_bytes(path, b);
        joseki_file book;
        ASSERT_TRUE(book.open(path, 0));
        std::vector<std::string> report;
        EXPECT_FALSE(book.check(report)) << c.problem;
        EXPECT_NE(std::find(report.begin(), report.end(), c.problem), report.end()) << c.problem;
    }
}

TEST_F(joseki_file_test, a_trailing_partial_record_does_not_misalign_what_is_added) {
    // An empty book of 5 buckets with two stray bytes at its end: records must still start on 4-byte steps.
    std::string path = file("b.hjs");
    {
        joseki_file book;
        ASSERT_TRUE(book.create(path, 5));
        ASSERT_TRUE(book.close());
    }
    bytes b = read_bytes(path);
    b.push_back(0xab);
    b.push_back(0xcd);
    write_bytes(path, b);
    joseki_file book;
    ASSERT_TRUE(book.open(path, 1));
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));
    ASSERT_TRUE(book.add_move(K1, {M2, 0}));
    ASSERT_TRUE(book.commit());
    EXPECT_EQ(moves_of(book, K1), (std::vector<joseki_move_pair>{{M1, 0}, {M2, 0}}));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report)) << report.front();
}

TEST_F(joseki_file_test, rollback_restores_the_committed_bytes_length_and_free_chains) {
    std::string path = file("b.hjs");
    joseki_file book;
    ASSERT_TRUE(book.create(path, 5));
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));
    ASSERT_TRUE(book.add_move(K2, {M3, 0}));
    ASSERT_TRUE(book.add_move(K2, {M2, 0}));
    ASSERT_TRUE(book.remove_move(K2, M3));
    ASSERT_TRUE(book.remove_move(K2, M2));  // free chains: two entries and one node
    ASSERT_TRUE(book.commit());
    bytes committed = read_bytes(path);
    joseki_header committed_header = book.header();

    // Reuse the freed node and both freed entries, then append past the end, then edit in place.
    ASSERT_TRUE(book.add_move(K3, {M4, 0}));
    ASSERT_TRUE(book.add_move(K3, {M2, 0}));
    ASSERT_TRUE(book.add_move(K3, {M1, 0}));
    ASSERT_TRUE(book.add_move(K2, {M3, 0}));
    ASSERT_TRUE(book.set_move(K1, M1, {M1, joseki_marked}));
    ASSERT_TRUE(book.remove_move(K1, M1));
    EXPECT_GT(read_bytes(path).size(), committed.size());

    ASSERT_TRUE(book.rollback());
    EXPECT_EQ(read_bytes(path), committed);
    EXPECT_EQ(book.journal_size(), 0u);
    EXPECT_EQ(book.header().free_nodes, committed_header.free_nodes);
    EXPECT_EQ(book.header().free_entries, committed_header.free_entries);
    EXPECT_EQ(book.position_count(), 1u);
    EXPECT_EQ(moves_of(book, K1), (std::vector<joseki_move_pair>{{M1, 0}}));
    // The book goes on working after the rollback: the free chains are intact.
    ASSERT_TRUE(book.add_move(K3, {M4, 0}));
    std::vector<std::string> report;
    EXPECT_TRUE(book.check(report)) << report.front();
}

// A book made and closed with K1: M1, for the journal tests.
std::string one_move_book(const std::string& path) {
    joseki_file book;
    EXPECT_TRUE(book.create(path, 5));
    EXPECT_TRUE(book.add_move(K1, {M1, 0}));
    EXPECT_TRUE(book.close());
    return path;
}

TEST_F(joseki_file_test, a_writer_killed_between_commits_leaves_a_book_the_next_open_rolls_back) {
    const std::string path = one_move_book(file("k.hjs"));
    const std::string journal = joseki_journal::path_for(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Committed, then edits that touch bucket heads, chains, a free chain and the end of the file, then
        // gone without a word (no destructor runs, as under SIGKILL).
        joseki_file book;
        const bool ok = book.open(path, 1) && book.add_move(K1, {M2, 0}) && book.commit() &&
                        book.add_move(K2, {M3, 0}) && book.add_move(K3, {M4, 0}) && book.remove_move(K1, M1);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(file_exists(journal));
    const bytes killed = read_bytes(path);
    const bytes journal_bytes = read_bytes(journal);

    const auto expect_committed = [](joseki_file& book) {
        std::vector<std::string> report;
        EXPECT_TRUE(book.check(report)) << report.front();
        EXPECT_EQ(moves_of(book, K1), (std::vector<joseki_move_pair>{{M1, 0}, {M2, 0}}));
        EXPECT_TRUE(moves_of(book, K2).empty());
        EXPECT_EQ(book.position_count(), 1u);
    };
    {
        // Reading writes nothing: it reads the book as the rollback will leave it.
        joseki_file reader;
        ASSERT_TRUE(reader.open(path, 0));
        expect_committed(reader);
        EXPECT_NE(reader.journal_notice().find("did not finish"), std::string::npos) << reader.journal_notice();
    }
    EXPECT_EQ(read_bytes(path), killed);
    EXPECT_EQ(read_bytes(journal), journal_bytes);

    joseki_file book;
    ASSERT_TRUE(book.open(path, 1));
    EXPECT_FALSE(file_exists(journal));
    expect_committed(book);
}

TEST_F(joseki_file_test, a_live_writers_journal_is_left_alone_and_keeps_other_writers_out) {
    const std::string path = one_move_book(file("l.hjs"));
    joseki_file editor;
    ASSERT_TRUE(editor.open(path, 1));
    ASSERT_TRUE(editor.add_move(K2, {M3, 0}));
    // The engine reads the book the editor is changing (the window does both): no rollback under its feet.
    joseki_file reader;
    ASSERT_TRUE(reader.open(path, 0));
    EXPECT_EQ(moves_of(reader, K2).size(), 1u);
    joseki_file other;
    ASSERT_TRUE(other.open(path, 1));
    EXPECT_FALSE(other.add_move(K3, {M4, 0})) << "a second writer would share the journal";
    ASSERT_TRUE(editor.commit());
    EXPECT_FALSE(file_exists(joseki_journal::path_for(path)));
    // A switch to reading with edits pending: the book goes back to its last commit when closed.
    ASSERT_TRUE(editor.add_move(K3, {M4, 0}));
    ASSERT_TRUE(editor.reopen(0));
    ASSERT_TRUE(editor.close());
    joseki_file after;
    ASSERT_TRUE(after.open(path, 0));
    std::vector<std::string> report;
    EXPECT_TRUE(after.check(report)) << report.front();
    EXPECT_EQ(after.position_count(), 2u);
    EXPECT_TRUE(moves_of(after, K3).empty());
}

// A book killed in the middle of an edit, as the files stand then, and the bytes its last commit left.
struct killed_edit {
    bytes book;
    bytes journal;
    bytes committed;
};

killed_edit kill_mid_edit(const std::string& path) {
    one_move_book(path);
    killed_edit k;
    joseki_file book;
    EXPECT_TRUE(book.open(path, 1) && book.add_move(K1, {M2, 0}) && book.commit());
    k.committed = read_bytes(path);
    EXPECT_TRUE(book.add_move(K2, {M3, 0}) && book.add_move(K3, {M4, 0}) && book.remove_move(K1, M1));
    k.book = read_bytes(path);
    k.journal = read_bytes(joseki_journal::path_for(path));
    EXPECT_TRUE(book.rollback() && book.close());
    return k;
}

// The journal's own check word: FNV-1a, for heads rewritten with a matching one.
uint32_t fnv(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

void set_u64(bytes& b, size_t offset, uint64_t v) {
    set_word(b, offset, uint32_t(v));
    set_word(b, offset + 4, uint32_t(v >> 32));
}

// The same journal as the previous writer wrote it: magic "HJSUNDO1", no check word in the head.
void to_layout1(bytes& j) {
    j[7] = '1';
    j.erase(j.begin() + 16, j.begin() + 20);
}

void set_committed_checked(bytes& j, uint64_t length) {
    set_u64(j, 8, length);
    set_word(j, 16, fnv(j.data(), 16));
}

enum class journal_outcome { rolled_back, left_alone, nothing_to_undo };

struct journal_case {
    const char* what;
    void (*spoil)(bytes&);
    journal_outcome outcome;
};

// Damaged and foreign journals are never applied, by any open; sound ones, old or new, roll the book back only
// when it is opened for editing; a read-only open changes no byte of either file.
TEST_F(joseki_file_test, a_journal_is_applied_only_when_sound_and_only_by_an_edit) {
    const journal_case cases[] = {
        {"sound", [](bytes&) {}, journal_outcome::rolled_back},
        {"sound, the previous writer's layout", to_layout1, journal_outcome::rolled_back},
        {"sound, a last record cut short", [](bytes& j) { j.resize(j.size() + 30, 0x5a); }, journal_outcome::rolled_back},
        {"committed length 0", [](bytes& j) { set_committed_checked(j, 0); }, journal_outcome::left_alone},
        {"committed length 0, previous layout", [](bytes& j) { to_layout1(j); set_u64(j, 8, 0); }, journal_outcome::left_alone},
        {"committed length 2^40", [](bytes& j) { set_committed_checked(j, uint64_t(1) << 40); }, journal_outcome::left_alone},
        {"committed length 2^40, previous layout", [](bytes& j) { to_layout1(j); set_u64(j, 8, uint64_t(1) << 40); },
         journal_outcome::left_alone},
        {"committed length changed under its check word", [](bytes& j) { set_u64(j, 8, 44); }, journal_outcome::left_alone},
        {"bad check word", [](bytes& j) { j[17] ^= 0x10; }, journal_outcome::left_alone},
        {"foreign magic", [](bytes& j) { std::copy_n("NOTOURS!", 8, j.begin()); }, journal_outcome::left_alone},
        {"a record in the middle damaged", [](bytes& j) { j[20 + 12] ^= 1; }, journal_outcome::left_alone},
        // A rollback killed after its cut leaves records past the book's end: they are cut with the rest.
        {"a record at 2^40", [](bytes& j) {
             j.resize(j.size() + 20);
             set_u64(j, j.size() - 20, uint64_t(1) << 40);
             set_word(j, j.size() - 12, 4);
             set_word(j, j.size() - 4, fnv(j.data() + j.size() - 20, 16)); }, journal_outcome::rolled_back},
        {"rolled back to no book", [](bytes& j) { set_committed_checked(j, 30); }, journal_outcome::left_alone},
        {"truncated head", [](bytes& j) { j.resize(12); }, journal_outcome::nothing_to_undo},
    };
    const killed_edit k = kill_mid_edit(file("j.hjs"));
    ASSERT_GT(k.book.size(), k.committed.size());
    for (const journal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("j.hjs");
        const std::string journal_path = joseki_journal::path_for(path);
        bytes journal = k.journal;
        c.spoil(journal);
        write_bytes(path, k.book);
        write_bytes(journal_path, journal);
        {
            joseki_file reader;
            ASSERT_TRUE(reader.open(path, 0));
            EXPECT_FALSE(reader.journal_notice().empty());
            std::vector<std::string> report;
            const bool sound = reader.check(report);
            if (c.outcome == journal_outcome::rolled_back) {
                EXPECT_TRUE(sound) << report.front();
                EXPECT_EQ(moves_of(reader, K1), (std::vector<joseki_move_pair>{{M1, 0}, {M2, 0}}));
                EXPECT_EQ(reader.committed_length(), k.committed.size());
            } else {
                EXPECT_EQ(reader.committed_length(), k.book.size()) << "read as it stands";
            }
            ASSERT_TRUE(reader.close());
        }
        EXPECT_EQ(read_bytes(path), k.book) << "a read-only open wrote the book";
        EXPECT_EQ(read_bytes(journal_path), journal) << "a read-only open wrote the journal";

        joseki_file editor;
        const bool opened = editor.open(path, 1);
        EXPECT_EQ(opened, c.outcome != journal_outcome::left_alone) << editor.journal_notice();
        if (opened) {
            ASSERT_TRUE(editor.close());
        }
        switch (c.outcome) {
        case journal_outcome::rolled_back:
            EXPECT_EQ(read_bytes(path), k.committed);
            EXPECT_FALSE(file_exists(journal_path));
            break;
        case journal_outcome::left_alone:
            EXPECT_NE(editor.journal_notice().find("left as it is"), std::string::npos) << editor.journal_notice();
            EXPECT_EQ(read_bytes(path), k.book);
            EXPECT_EQ(read_bytes(journal_path), journal);
            break;
        case journal_outcome::nothing_to_undo:  // cut before the book was touched: it goes, the book stays
            EXPECT_EQ(read_bytes(path), k.book);
            EXPECT_FALSE(file_exists(journal_path));
            break;
        }
        std::filesystem::remove(journal_path);
    }
}

// A journal append that fails (a full disk) is cut off again: the records after it, of edits made once room
// came back, keep the journal whole, and a kill after them still rolls the book back.
TEST_F(joseki_file_test, a_failed_journal_append_is_cut_off_so_a_later_kill_still_rolls_back) {
    const std::string path = one_move_book(file("f.hjs"));
    const std::string journal_path = joseki_journal::path_for(path);
    joseki_file book;
    ASSERT_TRUE(book.open(path, 1));
    bool failed = false;
    {
        file_size_limit limit(400);  // the journal reaches it first
        for (uint32_t i = 0; i < 40 && !failed; ++i) failed = !book.add_move({100 + i, i, 0}, {M1, 0});
    }
    ASSERT_TRUE(failed);
    ASSERT_TRUE(book.add_move(K3, {M4, 0}));
    const bytes killed = read_bytes(path);
    const bytes journal = read_bytes(journal_path);
    ASSERT_TRUE(book.rollback());
    ASSERT_TRUE(book.close());

    write_bytes(path, killed);
    write_bytes(journal_path, journal);
    joseki_file after;
    ASSERT_TRUE(after.open(path, 1)) << after.journal_notice();
    EXPECT_FALSE(file_exists(journal_path));
    std::vector<std::string> report;
    EXPECT_TRUE(after.check(report)) << report.front();
    EXPECT_EQ(after.position_count(), 1u);
    EXPECT_TRUE(moves_of(after, K3).empty());
}

// The book window opens read-only and switches to editing: the switch rolls back what the open read around,
// and refuses to edit beside a journal it cannot apply.
TEST_F(joseki_file_test, a_switch_to_editing_rolls_back_a_sound_journal_and_refuses_an_unsound_one) {
    const killed_edit k = kill_mid_edit(file("w.hjs"));
    const std::string path = file("w.hjs");
    const std::string journal_path = joseki_journal::path_for(path);
    write_bytes(path, k.book);
    write_bytes(journal_path, k.journal);
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    ASSERT_TRUE(book.reopen(1));
    EXPECT_FALSE(file_exists(journal_path));
    EXPECT_EQ(read_bytes(path), k.committed);
    ASSERT_TRUE(book.add_move(K3, {M4, 0}));
    ASSERT_TRUE(book.close());
    joseki_file after;
    ASSERT_TRUE(after.open(path, 0));
    std::vector<std::string> report;
    EXPECT_TRUE(after.check(report)) << report.front();
    EXPECT_EQ(moves_of(after, K3).size(), 1u);
    ASSERT_TRUE(after.close());

    bytes foreign = k.journal;
    std::copy_n("NOTOURS!", 8, foreign.begin());
    write_bytes(path, k.book);
    write_bytes(journal_path, foreign);
    ASSERT_TRUE(book.open(path, 0));
    EXPECT_FALSE(book.reopen(1));
    EXPECT_TRUE(book.is_open()) << "still open for reading";
    EXPECT_NE(book.journal_notice().find("not a journal of this program"), std::string::npos);
    ASSERT_TRUE(book.close());
    EXPECT_EQ(read_bytes(path), k.book);
    EXPECT_EQ(read_bytes(journal_path), foreign);
}

// A file longer than 32-bit offsets reach is broken, and its check sizes nothing by that length.
TEST_F(joseki_file_test, check_of_a_book_past_4_gib_reports_it_without_sizing_by_it) {
    const std::string path = one_move_book(file("huge.hjs"));
    ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 40), 0);  // sparse: no disk space is used
    joseki_file book;
    ASSERT_TRUE(book.open(path, 0));
    std::vector<std::string> report;
    EXPECT_FALSE(book.check(report));
    ASSERT_FALSE(report.empty());
    EXPECT_NE(report.front().find("past what 32-bit offsets reach"), std::string::npos) << report.front();
}

TEST_F(joseki_file_test, create_then_close_writes_the_header_and_reopens_read_only) {
    std::string path = file("b.hjs");
    joseki_file book;
    ASSERT_TRUE(book.create(path, 3));
    ASSERT_TRUE(book.add_move(K1, {M1, 0}));
    EXPECT_EQ(word_at(read_bytes(path), 16), 0u);  // the on-disk header stays the committed one
    ASSERT_TRUE(book.reopen(0));
    EXPECT_FALSE(book.add_move(K1, {M2, 0}));
    EXPECT_FALSE(book.commit());
    EXPECT_FALSE(book.rollback());
    ASSERT_TRUE(book.reopen(1));
    ASSERT_TRUE(book.commit());
    EXPECT_EQ(word_at(read_bytes(path), 16), 1u);
    ASSERT_TRUE(book.close());
    EXPECT_FALSE(book.is_open());

    // A reused object creates an empty book, whatever counters it held.
    ASSERT_TRUE(book.open(path, 1));
    EXPECT_FALSE(book.open(path, 0));
    EXPECT_FALSE(book.create(path, 3));
    ASSERT_TRUE(book.close());
    ASSERT_TRUE(book.open(path, 0));
    EXPECT_EQ(book.position_count(), 1u);
    ASSERT_TRUE(book.close());
    ASSERT_TRUE(book.create(file("c.hjs"), 2));
    ASSERT_TRUE(book.close());
    bytes empty = read_bytes(file("c.hjs"));
    EXPECT_EQ(empty, (bytes{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(book.create(file("d.hjs"), 0));
    EXPECT_FALSE(book.create(file("d.hjs"), 0x40000000));
    EXPECT_FALSE(book.open(file("missing.hjs"), 0));
}

// A small valid book whose bytes the corruption tests start from.
bytes make_sample_book(const std::string& path, std::vector<position_key>& keys) {
    joseki_file book;
    book.create(path, 7);
    for (uint32_t i = 0; i < 24; ++i) {
        position_key key{i * 2654435761u, i * 40503u, i % 3};
        keys.push_back(key);
        for (uint32_t m = 0; m <= i % 4; ++m) book.add_move(key, {mv(100 + m, 80 + i, 14, 100 + m), m << 29});
    }
    for (uint32_t i = 0; i < 24; i += 5) book.remove_move(keys[i], mv(100, 80 + i, 14, 0));
    book.close();
    return read_bytes(path);
}

struct bad_book {
    const char* what;
    void (*spoil)(bytes&);
    bool opens;  // open succeeds, but lookups must fail cleanly
};

TEST_F(joseki_file_test, broken_books_are_refused_without_crashing) {
    std::vector<position_key> keys;
    const bytes good = make_sample_book(file("good.hjs"), keys);
    const bad_book cases[] = {
        {"version 2", [](bytes& b) { set_word(b, 0, 2); }, false},
        {"no buckets", [](bytes& b) { set_word(b, 4, 0); }, false},
        {"bucket heads past the end", [](bytes& b) { set_word(b, 4, 0xffffffff); }, false},
        {"short header", [](bytes& b) { b.resize(10); }, false},
        {"bucket heads cut short", [](bytes& b) { b.resize(40); }, false},
        {"head beyond the file", [](bytes& b) { for (int i = 0; i < 7; ++i) set_word(b, 24 + 4 * i, 1u << 30); }, true},
        {"head into the bucket table", [](bytes& b) { for (int i = 0; i < 7; ++i) set_word(b, 24 + 4 * i, 24); }, true},
        {"head off the 4-byte step", [](bytes& b) { for (int i = 0; i < 7; ++i) set_word(b, 24 + 4 * i, word_at(b, 24 + 4 * i) + 2); }, true},
        {"node chain loops", [](bytes& b) {
             for (int i = 0; i < 7; ++i) { uint32_t n = word_at(b, 24 + 4 * i); if (n) set_word(b, n + 12, n); } }, true},
        {"move chain loops", [](bytes& b) {
             for (int i = 0; i < 7; ++i) { uint32_t n = word_at(b, 24 + 4 * i); if (n) set_word(b, word_at(b, n + 16) + 8, word_at(b, n + 16)); } }, true},
        {"file cut inside the nodes", [](bytes& b) { b.resize(b.size() / 2); }, true},
    };
    for (const bad_book& c : cases) {
        SCOPED_TRACE(c.what);
        bytes spoilt = good;
        c.spoil(spoilt);
        std::string path = file("bad.hjs");
        write_bytes(path, spoilt);
        joseki_file book;
        ASSERT_EQ(book.open(path, 0), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(book.is_open());
            continue;
        }
        bool all_found = true;
        for (const position_key& key : keys) all_found = !moves_of(book, key).empty() && all_found;
        EXPECT_FALSE(all_found);
        std::vector<std::string> report;
        EXPECT_FALSE(book.check(report));
        ASSERT_TRUE(book.close());
    }
}

TEST_F(joseki_file_test, folders_and_pipes_are_not_books) {
    ASSERT_EQ(::mkfifo(file("pipe.hjs").c_str(), 0600), 0);
    for (const std::string& path : {dir_, file("pipe.hjs")}) {
        for (int mode : {0, 1}) {
            joseki_file book;
            EXPECT_FALSE(book.open(path, mode)) << path << " mode " << mode;
        }
    }
}

TEST_F(joseki_file_test, a_broken_free_chain_makes_add_fail_not_crash) {
    std::vector<position_key> keys;
    bytes b = make_sample_book(file("good.hjs"), keys);
    set_word(b, 8, static_cast<uint32_t>(b.size()));  // free node head at the very end
    set_word(b, 12, 13);                               // free entry head inside the header
    write_bytes(file("bad.hjs"), b);
    joseki_file book;
    ASSERT_TRUE(book.open(file("bad.hjs"), 1));
    EXPECT_FALSE(book.add_move({99, 99, 99}, {M1, 0}));
    EXPECT_FALSE(book.add_move(keys[1], {M4, 0}));
    ASSERT_TRUE(book.rollback());
    ASSERT_TRUE(book.close());
}

// Random corruptions of a valid book: open, every lookup, edits and the full check must end, whatever they say.
TEST_F(joseki_file_test, fuzzed_books_never_crash_or_hang) {
    std::vector<position_key> keys;
    const bytes good = make_sample_book(file("good.hjs"), keys);
    std::mt19937 rng(20261213);
    std::string path = file("fuzz.hjs");
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        bytes b = good;
        int changes = 1 + rng() % 4;
        for (int c = 0; c < changes; ++c) {
            size_t at = rng() % b.size();
            switch (rng() % 5) {
            case 0: b[at] = uint8_t(rng()); break;
            case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 2:  // a plausible offset somewhere else in the file
                if (at + 4 <= b.size()) set_word(b, at & ~3u, uint32_t(rng() % (b.size() + 40)));
                break;
            case 3: b.resize(at); break;
            case 4: if (at + 4 <= b.size()) set_word(b, at & ~3u, rng()); break;
            }
            if (b.empty()) break;
        }
        write_bytes(path, b);
        joseki_file book;
        if (!book.open(path, round % 2)) continue;
        ++opened;
        for (const position_key& key : keys) {
            move_value_list list;
            book.find_moves(key, list);
        }
        std::vector<std::string> report;
        book.check(report);
        if (round % 2 == 1) {
            book.add_move(keys[round % keys.size()], {M1, 0});
            book.remove_move(keys[(round * 7) % keys.size()], mv(101, 80 + (round * 7) % keys.size(), 14, 0));
            book.rollback();
        }
        book.close();
    }
    EXPECT_GT(opened, 1000);
}

TEST_F(joseki_file_test, copy_refuses_the_same_file_under_any_spelling) {
    std::vector<position_key> keys;
    const bytes good = make_sample_book(file("a.hjs"), keys);
    ASSERT_TRUE(joseki_copy_file(file("a.hjs"), file("b.hjs")));
    EXPECT_EQ(read_bytes(file("b.hjs")), good);
    ASSERT_EQ(::link(file("a.hjs").c_str(), file("hard.hjs").c_str()), 0);
    const std::string same[] = {file("a.hjs"), dir_ + "/./a.hjs", dir_ + "//a.hjs", file("hard.hjs")};
    for (const std::string& destination : same) {
        EXPECT_FALSE(joseki_copy_file(file("a.hjs"), destination)) << destination;
        EXPECT_EQ(read_bytes(file("a.hjs")), good) << destination;
    }
    // A failed copy leaves the destination as it was, and no temporary behind.
    write_bytes(file("c.hjs"), {1, 2, 3});
    EXPECT_FALSE(joseki_copy_file(file("missing.hjs"), file("c.hjs")));
    EXPECT_FALSE(joseki_copy_file(file("a.hjs"), dir_ + "/no/such/folder.hjs"));
    EXPECT_EQ(read_bytes(file("c.hjs")), (bytes{1, 2, 3}));
    EXPECT_EQ(folder_entries().size(), 4u);
}

}  // namespace

namespace {

// The build writes the standard book into the program folder, the tests' working folder: made from the game
// corpus of data/book when there is one (its content is checked with the corpus), else empty.
TEST(standard_book, has_the_expected_size) {
    EXPECT_EQ(read_bytes("original.hjs").size(), 9981628u);
    joseki_file book;
    ASSERT_TRUE(book.open("original.hjs", 0));
#ifndef HAYATEBAN_BOOK_CORPUS
    EXPECT_EQ(book.bucket_count(), 2495401u);
    EXPECT_EQ(book.position_count(), 0u);
    move_value_list moves;
    EXPECT_FALSE(book.find_moves({0x1234, 0x5678, 0}, moves));
#endif
}

}  // namespace
