// KI2 record files: the tree reader (CP932, then UTF-8) and the batch reader. The system writes no KI2, so
// the round trips go through the KIF writers.
#include "records/kaki_ki2_filter.h"
#include "record_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_record_file<kaki_ki2_filter, kaki_kifu_filter>(
        data, size, "record.ki2", [](const std::string& p, kifu_array& a) { return load_ki2_array(p, a); },
        write_kif_array, read_kif_array);
    return 0;
}
