#include "platform/program_rng.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramRng, IsTheStandardMt19937) {
    // The C++ standard's check value: the 10000th output of a default-seeded (5489) mt19937 is 4123659995.
    seed_program_rng(5489);
    std::mt19937& rng = program_rng();
    EXPECT_EQ(rng(), 3499211612u);
    rng.discard(9998);
    EXPECT_EQ(rng(), 4123659995u);
    EXPECT_EQ(&program_rng(), &rng) << "one generator for the process";
}

TEST(ProgramRng, SeedingRepeatsTheDraws) {
    seed_program_rng(12345);
    const auto a = program_rng()();
    seed_program_rng(12345);
    EXPECT_EQ(program_rng()(), a);
}

}  // namespace
