#pragma once
// The process-wide Mersenne Twister (32-bit outputs) that chooses book moves.
#include <cstdint>
#include <random>

// The one generator of the process. Not locked: draw from it on one thread at a time.
std::mt19937& program_rng();

// Seeds the generator; the application calls it once at start-up, tests to make draws repeatable.
void seed_program_rng(std::uint32_t seed);

// A draw from the generator in 0 .. 2^31 - 1, where std::rand() would otherwise be used.
int program_rand();
