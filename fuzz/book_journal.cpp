// A book's edit journal beside its book (the input: a 2-byte little-endian book length, the book's bytes, the
// journal's bytes). Opening for reading and every read (the check, each bucket, each position's moves) change
// no byte of either file; a journal the check calls sound gives, once rolled back by an open for editing,
// exactly the book the read-only open showed (its records undone, cut to the committed length); any other
// journal is left as it was, and the book with it unless the journal was cut before the book was touched.
#include "fuzz_support.h"
#include "platform/file_io.h"
#include "book/joseki_file.h"
#include "book/joseki_journal.h"

namespace {

// Every position and move as a reader sees them, as text to compare.
std::string contents(joseki_file& book) {
    std::string out;
    std::vector<std::string> report;
    out += book.check(report) ? "sound\n" : "broken\n";
    for (uint32_t b = 0; b < book.bucket_count(); ++b) {
        std::vector<joseki_node> nodes;
        if (!book.list_bucket(b, nodes)) out += "bucket broken\n";
        for (const joseki_node& n : nodes) {
            out += std::to_string(n.key_low) + " " + std::to_string(n.key_high) + " " + std::to_string(n.hand) + ":";
            std::vector<joseki_move_pair> moves;
            if (!book.find_moves({n.key_low, n.key_high, n.hand}, moves)) out += " broken";
            for (const joseki_move_pair& m : moves) out += " " + std::to_string(m.move) + "/" + std::to_string(m.mark);
            out += "\n";
        }
    }
    return out;
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    return read_whole_file(path, bytes) ? bytes : "<missing>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t book_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::string book_bytes = fuzz_bytes(data + 2, book_size);
    const std::string journal_bytes = fuzz_bytes(data + 2 + book_size, size - 2 - book_size);
    const std::string path = fuzz_file("book.hjs", book_bytes);
    const std::string journal_path = fuzz_file("book.hjs.jnl", journal_bytes);

    const joseki_journal_scan scan = joseki_journal::scan(path);
    const auto* book_data = reinterpret_cast<const std::uint8_t*>(book_bytes.data());
    const joseki_journal_scan direct =
        joseki_journal::check(reinterpret_cast<const std::uint8_t*>(journal_bytes.data()), journal_bytes.size(),
                              book_bytes.size(), book_data, std::min<std::size_t>(book_bytes.size(), 24));
    FUZZ_CHECK(scan.state == direct.state && scan.committed_length == direct.committed_length);
    using verdict = joseki_journal_scan::verdict;
    if (scan.state == verdict::sound) FUZZ_CHECK(scan.committed_length <= book_bytes.size());

    std::string seen;
    bool opened = false;
    {
        joseki_file reader;
        opened = reader.open(path, 0);
        if (opened) seen = contents(reader);
        reader.close();
    }
    FUZZ_CHECK(file_bytes(path) == book_bytes);
    FUZZ_CHECK(file_bytes(journal_path) == journal_bytes);
    // A sound journal leaves a book header behind it: the read-only view always opens.
    if (scan.state == verdict::sound) FUZZ_CHECK(opened);

    joseki_file editor;
    const bool editing = editor.open(path, 1);
    switch (scan.state) {
    case verdict::sound: {
        FUZZ_CHECK(editing);
        std::string expected = book_bytes.substr(0, scan.committed_length);
        joseki_undo_range(scan.records, 0, reinterpret_cast<std::uint8_t*>(expected.data()), expected.size());
        FUZZ_CHECK(file_bytes(path) == expected);
        FUZZ_CHECK(file_bytes(journal_path) == "<missing>");
        FUZZ_CHECK(contents(editor) == seen);
        break;
    }
    case verdict::unsound:
        FUZZ_CHECK(!editing);
        FUZZ_CHECK(file_bytes(path) == book_bytes);
        FUZZ_CHECK(file_bytes(journal_path) == journal_bytes);
        break;
    default:
        FUZZ_CHECK(file_bytes(path) == book_bytes);
        FUZZ_CHECK(file_bytes(journal_path) == "<missing>");
        if (editing) FUZZ_CHECK(contents(editor) == seen);
        break;
    }
    editor.close();
    return 0;
}
