// Writes the seed files of the binary-format targets with our own writers, into fuzz/corpus/<target>/:
// fuzz_make_seeds SOURCE_FOLDER. Run again after a format changes; the outputs are committed.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/evalmodel.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/scramble.h"
#include "records/kifu_db.h"
#include "book/joseki_archive.h"
#include "book/joseki_file.h"
#include "learn/learn.h"
#include "learn/position_file.h"

namespace fs = std::filesystem;

namespace {

bool fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_make_seeds: %s\n", what.c_str());
    return false;
}

bool make_book(const std::string& path) {
    joseki_file book;
    if (!book.create(path, 5)) return false;
    const position_key keys[] = {{1, 2, 0}, {8, 0, 0x100}, {4, 0, 0}, {6, 0, 7}};
    uint32_t move = 0x4e7700u | 100u << 21;
    for (int i = 0; i < 8; ++i, move += 0x10101u)
        if (!book.add_move(keys[i % 4], {move, i == 3 ? joseki_marked | 5 : 0u})) return false;
    if (!book.commit() || !book.remove_move(keys[1], 0x4e7700u + 0x10101u)) return false;
    return book.close();
}

// A writer killed in the middle of an edit, as the journal target reads it: a 2-byte book length, the book,
// its journal; in the journal's current layout or the previous writer's (no check word in its head).
bool make_killed_edit(const std::string& folder, const std::string& seed, bool previous_layout) {
    const std::string path = folder + "/killed.hjs";
    if (!make_book(path)) return false;
    std::string book_bytes, journal;
    {
        joseki_file book;
        if (!book.open(path, 1) || !book.add_move({9, 9, 9}, {0x4e7700u | 50u << 21, 0}) || !book.commit() ||
            !book.add_move({3, 0, 1}, {0x5e4d00u | 70u << 21, 0}) || !book.remove_move({1, 2, 0}, 0x4e7700u) ||
            !read_whole_file(path, book_bytes) || !read_whole_file(joseki_journal::path_for(path), journal))
            return false;
        book.rollback();
    }
    if (previous_layout) {
        journal[7] = '1';
        journal.erase(16, 4);
    }
    const std::string length{static_cast<char>(book_bytes.size() & 0xff), static_cast<char>(book_bytes.size() >> 8)};
    return write_file_atomic(seed, length + book_bytes + journal);
}

bool make_archive(const std::string& path) {
    joseki_archive_writer writer;
    if (!writer.create(path, 4)) return false;
    for (uint32_t bucket : {0u, 2u, 3u}) {
        if (!writer.start_bucket(bucket)) return false;
        const position_key key{bucket, 4 - bucket, 0x100};
        if (!writer.add_position(key, 2) || !writer.add_move({0x4e7700u + bucket, 10, 20}) ||
            !writer.add_move({0x4e7701u, 30, 40}))
            return false;
    }
    return writer.finish();
}

bool make_kifu_db(const std::string& records, const std::string& seed) {
    const std::string base = (fs::temp_directory_path() / "fuzz_seed_games").string();
    {
        kifu_db db;
        if (!db.create(base, 7)) return false;
        for (const char* name : {"a.csa", "b.kif", "sub/c.ki2"})
            if (!db.add_record_file(records + name, records)) return fail(std::string("cannot add ") + name);
        if (!db.close()) return false;
    }
    std::string index, names;
    if (!read_whole_file(base + ".hbd", index) || !read_whole_file(base + ".hbs", names)) return false;
    fs::remove(base + ".hbd");
    fs::remove(base + ".hbs");
    return write_file_atomic(seed, index + names);
}

bool make_learn(const std::string& folder, const std::string& seed) {
    SetUserFolderForTest(folder);
    learn store;
    store.add(7, 0x12345678u, 0x9abcdef0u, 0x100u, -350, 0x4e7700u);
    store.add(7, 1u, 2u, 0u, 32000, 0x5e4d00u);
    store.add(7, 3u, 4u, 5u, 0, 0u);
    if (!store.save()) return false;
    std::error_code ec;
    fs::rename(learn::file_path(7), seed, ec);
    return !ec;
}

// The head of the built-in evaluation weights as a weight file holds them (little-endian floats).
bool make_weights(const std::string& path) {
    evalmodel::set_defaults();
    std::string bytes;
    for (int i = 0; i < 512; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(evalmodel::w[i]));
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(bits >> (8 * b));
    }
    return write_file_atomic(path, bytes);
}

// Two short scored games as the position generator writes them: a decided one and a drawn one with a mate score.
bool make_positions(const std::string& path) {
    position_game won;
    won.result = second_won;
    won.teacher[0] = 1;
    won.teacher[1] = 2;
    const char* moves[] = {"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"};
    for (const char* m : moves) won.moves.push_back(encode_usi_move(m));
    won.scores = {kNoScore, 35, -120, stored_score(false, 250), stored_score(true, -9)};
    position_game drawn_game;
    drawn_game.teacher[0] = drawn_game.teacher[1] = 4;
    drawn_game.moves = {encode_usi_move("2g2f")};
    drawn_game.scores = {stored_score(true, 1)};
    return write_file_atomic(path, encode_position_file({won, drawn_game}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE_FOLDER\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string corpus = source + "/fuzz/corpus/";
    for (const char* target : {"book", "book_journal", "book_archive", "kifu_db", "learn_store", "scramble", "weights", "position_file"})
        fs::create_directories(corpus + target);
    const std::string temp = (fs::temp_directory_path() / "fuzz_seed_learn").string();
    fs::create_directories(temp);
    const bool ok = make_book(corpus + "book/small.hjs") && make_archive(corpus + "book_archive/small.hji") &&
                    make_killed_edit(temp, corpus + "book_journal/killed.bin", false) &&
                    make_killed_edit(temp, corpus + "book_journal/killed-previous-layout.bin", true) &&
                    make_kifu_db(source + "/tests/data/kifudb/three/", corpus + "kifu_db/three.hbdb") &&
                    make_learn(temp, corpus + "learn_store/three.lea") &&
                    WriteScrambledFile(corpus + "scramble/text.dat", "疾風 data\r\n1 2 3\r\n") &&
                    WriteScrambledFile(corpus + "scramble/empty.dat", "") &&
                    make_weights(corpus + "weights/head.evm") &&
                    make_positions(corpus + "position_file/two.hpos");
    fs::remove_all(temp);
    return ok ? 0 : (fail("a seed could not be written"), 1);
}
