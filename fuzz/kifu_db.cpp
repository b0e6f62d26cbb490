// The game-record database (".hbd" index and ".hbs" data file): the input is the index bytes followed by the
// data file, which starts with "HBSDB". Read-only lookups of every stored position; then, when it opens for
// writing, a position added, written back and read again is found under its record name.
#include <algorithm>

#include "core/types.h"
#include "fuzz_support.h"
#include "records/kifu_db.h"

namespace {

// A position with every piece in the box: every stored position with its side to move matches it.
kifu_position empty_board(int side) {
    kifu_piece_list pieces = start_position();
    for (piece_entry& p : pieces) p = {p.kind, 0, 0};
    kifu_position position;
    FUZZ_CHECK(position.set(pieces, side));
    return position;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz_bytes(data, size);
    const std::size_t split = std::min(bytes.find("HBSDB"), bytes.size());
    const std::string base = fuzz_folder() / "games";
    fuzz_file("games.hbd", std::string_view(bytes).substr(0, split));
    fuzz_file("games.hbs", std::string_view(bytes).substr(split));
    {
        kifu_db db;
        if (db.open(base, 0)) {
            std::vector<std::string> lines;
            for (int side : {0, -1}) {
                std::vector<kifu_position> stored;
                db.list_positions(empty_board(side), stored);
                for (const kifu_position& p : stored) db.find_position(p, lines);
            }
            db.find_position(kifu_position(), lines);
            db.read_lines(0, 3, lines);
            db.data_size();
            FUZZ_CHECK(db.close());
        }
    }
    kifu_db db;
    if (!db.open(base, 1)) return 0;
    kifu_position added;
    added.set_side(-1);
    const bool new_entry = db.add_position(added, "sub/record.kif");
    if (!db.close() || !new_entry) return 0;
    FUZZ_CHECK(db.open(base, 0));
    std::vector<std::string> names;
    FUZZ_CHECK(db.find_position(added, names));
    FUZZ_CHECK(std::find(names.begin(), names.end(), "sub/record.kif") != names.end());
    db.close();
    return 0;
}
