#include "core/eval_cache.h"

#include <gtest/gtest.h>

#include <thread>

TEST(EvalCache, HitNeedsAllThreeKeyWordsAndStoreReplacesTheSlot) {
    clear_eval_cache();
    double v = -1;
    // Zeroed at start: a key of zeros would hit with 0.0, any other key misses.
    EXPECT_FALSE(eval_cache_probe(3, 5, 6, 7, v));
    eval_cache_store(3, 5, 6, 7, 42.5);
    EXPECT_TRUE(eval_cache_probe(3, 5, 6, 7, v));
    EXPECT_EQ(v, 42.5);
    v = -1;
    EXPECT_FALSE(eval_cache_probe(3, 5, 6, 8, v));
    EXPECT_FALSE(eval_cache_probe(3, 5, 9, 7, v));
    EXPECT_FALSE(eval_cache_probe(4, 5, 6, 7, v)) << "another thread index has its own cache";
    EXPECT_EQ(v, -1);
    // Same slot (low word modulo the cache size), other key: replaced.
    eval_cache_store(3, 5 + EVAL_CACHE_SIZE, 6, 7, 1.0);
    EXPECT_FALSE(eval_cache_probe(3, 5, 6, 7, v));
    EXPECT_TRUE(eval_cache_probe(3, 5 + EVAL_CACHE_SIZE, 6, 7, v));
    clear_eval_cache();
    EXPECT_FALSE(eval_cache_probe(3, 5 + EVAL_CACHE_SIZE, 6, 7, v));
}

TEST(EvalCache, IndexZeroIsPrivateToEachThread) {
    clear_eval_cache();
    eval_cache_store(0, 77, 1, 2, 9.0);
    bool seen_elsewhere = true;
    std::thread([&] {
        double v;
        seen_elsewhere = eval_cache_probe(0, 77, 1, 2, v);
    }).join();
    double v;
    EXPECT_FALSE(seen_elsewhere);
    EXPECT_TRUE(eval_cache_probe(0, 77, 1, 2, v));
}
