// Scrambled data files (".dat"): reading one, and the round trip of scrambling what it holds.
#include "fuzz_support.h"
#include "platform/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = fuzz_bytes(data, size);
    const std::string path = fuzz_file("data.dat", bytes);
    std::string plain;
    const bool read = ReadScrambledFile(path, plain);
    FUZZ_CHECK(read == (bytes.compare(0, 4, "HBX1") == 0));
    if (read) FUZZ_CHECK(ScrambleBytes(plain) == bytes);
    else FUZZ_CHECK(plain.empty());
    return 0;
}
