// KIF record files: the tree reader (CP932, then UTF-8), the batch reader and the names reader, with the
// round trip through the KIF writers.
#include "records/kif_header.h"
#include "record_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_record_file<kaki_kifu_filter, kaki_kifu_filter>(
        data, size, "record.kif", [](const std::string& p, kifu_array& a) { return load_kif_array(p, a); },
        write_kif_array, read_kif_array);
    std::array<std::string, 2> names;
    read_kif_names(path, names);
    return 0;
}
