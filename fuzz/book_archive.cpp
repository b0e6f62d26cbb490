// Book archives (".hji"): opening, every bucket start, and the lookup of the position heads and moves that
// the file's own bucket blocks hold (so lookups reach the records as well as the misses).
#include "fuzz_support.h"
#include "book/joseki_archive.h"
#include "book/joseki_file.h"
#include "book/joseki_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_file("book.hji", fuzz_bytes(data, size));
    joseki_archive archive;
    if (!archive.open(path)) return 0;
    for (uint32_t i = 0; i <= archive.bucket_count() + 1; ++i) {
        const int64_t start = archive.bucket_start(i);
        FUZZ_CHECK((start >= 0) == (i <= archive.bucket_count()));
        if (start < 0 || uint64_t(start) + 32 > size) continue;
        // The block's first record: a position head (three key words, the move count), then its first move.
        const uint8_t* p = data + start;
        const position_key key{load_le(p), load_le(p + 4), load_le(p + 8)};
        joseki_archive_move found;
        if (archive.find_move(key, load_le(p + 16), found)) FUZZ_CHECK(joseki_same_move(found.move, load_le(p + 16)));
        archive.find_move(key, 0x1234, found);
    }
    FUZZ_CHECK(archive.close());
    return 0;
}
