#include "core/log_linear_weights.h"

#include "platform/file_io.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

bool log_linear_weights::load(const std::string& file_path) {
    w.clear();
    std::ifstream in(file_path, std::ios::binary);
    if (!in) {
        std::cerr << "error: cannot open " << file_path << std::endl;
        return false;
    }
    char buffer[4096];
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::size_t got = static_cast<std::size_t>(in.gcount()) / 4;
        for (std::size_t i = 0; i < got; ++i) {
            const auto* b = reinterpret_cast<const unsigned char*>(buffer + 4 * i);
            const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                       std::uint32_t(b[3]) << 24;
            w.push_back(static_cast<double>(std::bit_cast<float>(bits)));
        }
    }
    num_weights = w.size();
    path = file_path;
    return true;
}

bool log_linear_weights::save(const std::string& file_path) const {
    std::string bytes;
    bytes.reserve(4 * w.size());
    for (double v : w) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift & 0xff);
    }
    if (!write_file_atomic(file_path, bytes)) {
        std::cerr << "error: cannot open " << file_path << std::endl;
        return false;
    }
    // On stderr, not in the file: the next load would read the text as weights.
    std::cerr << "vl.size = " << w.size() << std::endl;
    return true;
}
