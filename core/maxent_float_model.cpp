#include "core/maxent_float_model.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>

bool maxent_float_model::load(const std::string& file_path) {
    w.clear();
    std::ifstream in(file_path, std::ios::binary);
    if (!in) {
        std::cerr << "error: cannot open " << file_path << std::endl;
        return false;
    }
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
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
