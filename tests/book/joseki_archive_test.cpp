#include "book/joseki_archive.h"

#include "book_test_util.h"

namespace {

// Buckets of 4: (low + high) mod 4.
const position_key P1{1, 0, 0};   // bucket 1
const position_key P5{5, 0, 7};   // bucket 1
const position_key P3{2, 1, 0};   // bucket 3
const position_key P2{2, 0, 0};   // bucket 2, never written

class joseki_archive_test : public book_folder_test {
protected:
    // Bucket 0 and 2 empty; bucket 1: P1 (no moves), P5 (two moves); bucket 3: P3 (one move).
    std::string write_sample() {
        std::string path = file("a.hji");
        joseki_archive_writer w;
        EXPECT_TRUE(w.create(path, 4));
        EXPECT_TRUE(w.start_bucket(1));
        EXPECT_TRUE(w.add_position(P1, 0));
        EXPECT_TRUE(w.add_position(P5, 2));
        EXPECT_TRUE(w.add_move({0x00e2c4d5, 10, 20}));
        EXPECT_TRUE(w.add_move({0x0040c4d6, 30, 40}));
        EXPECT_FALSE(w.start_bucket(1));
        EXPECT_TRUE(w.start_bucket(3));
        EXPECT_TRUE(w.add_position(P3, 1));
        EXPECT_TRUE(w.add_move({0x0e00561, 5, 6}));
        EXPECT_FALSE(w.start_bucket(4));
        EXPECT_TRUE(w.finish());
        return path;
    }
};

TEST_F(joseki_archive_test, written_archive_has_the_documented_layout_and_finds_moves) {
    std::string path = write_sample();
    bytes b = read_bytes(path);
    // head, 5 starts, P1 head, P5 head + 2 moves, P3 head + 1 move, closing zero record
    ASSERT_EQ(b.size(), 28u + 16 + 16 + 24 + 16 + 12 + 16);
    const uint32_t starts[] = {28, 28, 84, 84, 112};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(word_at(b, 8 + 4 * i), starts[i]) << "slot " << i;
    for (size_t i = b.size() - 16; i < b.size(); ++i) EXPECT_EQ(b[i], 0);

    joseki_archive archive;
    ASSERT_TRUE(archive.open(path));
    EXPECT_FALSE(archive.open(path));
    EXPECT_EQ(archive.bucket_count(), 4u);
    EXPECT_EQ(archive.bucket_start(4), 112);
    EXPECT_EQ(archive.bucket_start(5), -1);
    joseki_archive_move m;
    ASSERT_TRUE(archive.find_move(P5, 0x0040c4d6 | 0xffe00000u, m));  // matched on the low 21 bits
    EXPECT_EQ(m, (joseki_archive_move{0x0040c4d6, 30, 40}));
    ASSERT_TRUE(archive.find_move(P3, 0x0e00561, m));
    EXPECT_EQ(m, (joseki_archive_move{0x0e00561, 5, 6}));
    EXPECT_FALSE(archive.find_move(P1, 0x0e00561, m));  // position without moves
    EXPECT_FALSE(archive.find_move(P2, 0x0e00561, m));  // empty bucket: start = next start
    EXPECT_FALSE(archive.find_move({9, 0, 7}, 0x00e2c4d5, m));
    EXPECT_TRUE(archive.close());
    EXPECT_FALSE(archive.find_move(P3, 0x0e00561, m));
    EXPECT_EQ(archive.bucket_start(0), -1);
}

TEST_F(joseki_archive_test, broken_archives_are_refused_or_answer_nothing) {
    const bytes good = read_bytes(write_sample());
    struct bad_archive {
        const char* what;
        void (*spoil)(bytes&);
        bool opens;
    };
    const bad_archive cases[] = {
        {"version 2", [](bytes& b) { set_word(b, 0, 2); }, false},
        {"no buckets", [](bytes& b) { set_word(b, 4, 0); }, false},
        {"start table cut short", [](bytes& b) { b.resize(20); }, false},
        {"move count past the bucket", [](bytes& b) { set_word(b, 28 + 16 + 12, 0x7fffffff); set_word(b, 84 + 12, 2); }, true},
        {"starts running backwards", [](bytes& b) { set_word(b, 12, 84); set_word(b, 16, 28); set_word(b, 24, 40); }, true},
        {"starts past the end", [](bytes& b) { set_word(b, 12, 0xfffffff0); set_word(b, 20, 0xfffffff0); set_word(b, 24, 0xffffffff); }, true},
        {"start inside the table", [](bytes& b) { set_word(b, 12, 4); set_word(b, 20, 4); }, true},
        {"file cut inside a bucket", [](bytes& b) { b.resize(90); }, true},
    };
    for (const bad_archive& c : cases) {
        SCOPED_TRACE(c.what);
        bytes spoilt = good;
        c.spoil(spoilt);
        write_bytes(file("bad.hji"), spoilt);
        joseki_archive archive;
        ASSERT_EQ(archive.open(file("bad.hji")), c.opens);
        if (!c.opens) continue;
        joseki_archive_move m;
        EXPECT_FALSE(archive.find_move(P5, 0x0040c4d6, m) && archive.find_move(P3, 0x0e00561, m));
    }
}

TEST_F(joseki_archive_test, folders_and_pipes_are_not_archives) {
    ASSERT_EQ(::mkfifo(file("pipe.hji").c_str(), 0600), 0);
    joseki_archive archive;
    EXPECT_FALSE(archive.open(dir_));
    EXPECT_FALSE(archive.open(file("pipe.hji")));
}

TEST_F(joseki_archive_test, an_unfinished_or_failed_writer_leaves_nothing_behind) {
    {
        joseki_archive_writer w;
        ASSERT_TRUE(w.create(file("a.hji"), 3));
        ASSERT_TRUE(w.start_bucket(0));
        ASSERT_TRUE(w.add_position(P1, 0));
    }
    EXPECT_TRUE(folder_entries().empty());
    joseki_archive_writer w;
    EXPECT_FALSE(w.create(file("a.hji"), 0));
    EXPECT_FALSE(w.create(dir_ + "/no/such/folder/a.hji", 3));
    EXPECT_FALSE(w.finish());
    EXPECT_TRUE(folder_entries().empty());
}

}  // namespace
