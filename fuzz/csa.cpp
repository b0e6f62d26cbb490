// CSA record files: the tree reader (CP932, or UTF-8 by its encoding line, with the retry), the batch reader
// and the names reader, with the round trip through the CSA writers.
#include "records/csa_filter.h"
#include "record_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_record_file<csa_filter, csa_filter>(
        data, size, "record.csa", load_csa_array,
        [](const kifu_array& a, std::string& text) { return write_csa_array(a, text); }, read_csa_array);
    std::array<std::string, 2> names;
    read_csa_names(path, names);
    return 0;
}
