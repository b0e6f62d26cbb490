#include "platform/program_rng.h"

std::mt19937& program_rng() {
    static std::mt19937 rng;
    return rng;
}

void seed_program_rng(std::uint32_t seed) { program_rng().seed(seed); }

int program_rand() { return static_cast<int>(program_rng()() >> 1); }
