#pragma once
// What every fuzz target shares: a private folder for the files a reader opens, and checks that halt.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/platform/temp_folder.h"

// This process's folder, removed at exit.
inline const TempFolder& fuzz_folder() {
    static const TempFolder folder;
    return folder;
}

inline std::string fuzz_bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes to name in the folder and returns its path.
inline std::string fuzz_file(const std::string& name, std::string_view bytes) {
    return fuzz_folder().write(name, std::string(bytes));
}

// A property the reader must keep beyond "no crash": a failure aborts, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s at %s:%d\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
