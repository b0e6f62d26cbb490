// A record file of unknown format: the format detection (CSA, then KIF, then KI2, each with the encoding
// retry) that opening a file without a known extension goes through.
#include "records/record_loading.h"
#include "record_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_file("record.txt", fuzz_bytes(data, size));
    kifu_tree tree;
    kifu_node* shown = nullptr;
    std::string error;
    const kifu_format format = read_record_file(path, tree, shown, error);
    FUZZ_CHECK((format == kifu_format::none) == !error.empty());
    if (format != kifu_format::none) FUZZ_CHECK(shown != nullptr);
    return 0;
}
