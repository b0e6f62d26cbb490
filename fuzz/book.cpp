// Opening book files (".hjs"): opening, the book's own check, every bucket, position and move as the probe
// reads them, the weighted draw, and edits. A book that passes its check still passes it after edits, and a
// rollback gives back the committed bytes.
#include <random>

#include "fuzz_support.h"
#include "platform/file_io.h"
#include "book/book_probe.h"
#include "book/joseki_file.h"

namespace {

// The book's own check; a failure prints its report before the caller's check halts.
bool passes_check(joseki_file& book) {
    std::vector<std::string> report;
    const bool ok = book.check(report);
    for (const std::string& line : report) std::fprintf(stderr, "check: %s\n", line.c_str());
    return ok;
}

// Reads everything the search may read; returns the positions seen.
std::vector<joseki_node> read_all(joseki_file& book) {
    std::vector<joseki_node> nodes;
    for (uint32_t b = 0; b < book.bucket_count(); ++b) book.list_bucket(b, nodes);
    std::mt19937 rng(1);
    const book_probe_tests tests{[](uint32_t) { return true; }, [](uint32_t) { return false; }};
    for (const joseki_node& n : nodes) {
        const position_key key{n.key_low, n.key_high, n.hand};
        std::vector<joseki_move_pair> moves;
        book.find_moves(key, moves);
        move_value_list values;
        book.find_moves(key, values);
        for (const joseki_move_pair& m : moves) {
            joseki_move_pair pair;
            FUZZ_CHECK(book.get_move(key, m.move, pair));
        }
        uint32_t chosen = 0;
        choose_book_move(book, key, 0, tests, rng, chosen);
    }
    return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_file("book.hjs", fuzz_bytes(data, size));
    std::vector<std::string> report;
    bool sound = false;
    std::vector<joseki_node> nodes;
    {
        joseki_file book;
        const bool opened = book.open(path, 0);
        if (opened) {
            sound = book.check(report);
            nodes = read_all(book);
            book.close();
        }
        // Reading changes no byte of the book, whether it opens or not.
        std::string after;
        FUZZ_CHECK(read_whole_file(path, after) && after == fuzz_bytes(data, size));
        if (!opened) return 0;
    }
    joseki_file book;
    FUZZ_CHECK(book.open(path, 1));
    const position_key key = nodes.empty() ? position_key{1, 2, 3} : position_key{nodes[0].key_low, nodes[0].key_high, nodes[0].hand};
    const uint32_t move = 0x201a3d4du;  // a move word with weight bits
    if (!book.add_move(key, {move, 5}) || !book.commit()) return 0;
    if (sound) FUZZ_CHECK(passes_check(book));
    std::string committed;
    FUZZ_CHECK(read_whole_file(path, committed));
    book.add_move(position_key{7, 8, 9}, {move, 0});
    book.remove_move(key, move);
    if (book.rollback()) {
        std::string after;
        FUZZ_CHECK(read_whole_file(path, after));
        FUZZ_CHECK(after == committed);
        if (sound) FUZZ_CHECK(passes_check(book));
    }
    book.close();
    return 0;
}
