/*
 * Turns clock readings and position values into engine-turn decisions. It keeps no state, and
 * ApplyLevelCut draws its cap from LevelCutCap.
 */
#include "game/turn_rules.h"

#include <algorithm>
#include <cstdint>

int ThinkLimitMs(int remaining_seconds, int max_ms) {
    // Multiplying in 64 bits avoids overflow. With max_ms 5000, 10 s gives 9200 and is cut to
    // 5000; 1 s gives 200 and is raised to 500.
    const std::int64_t in_hand = std::int64_t{remaining_seconds} * 1000 - 800;
    return static_cast<int>(std::max<std::int64_t>(500, std::min<std::int64_t>(in_hand, max_ms)));
}

int LevelCutCap(int remaining_seconds) {
    struct step {
        int below_seconds;
        int cap;
    };
    static constexpr step kSteps[] = {{10, 800}, {20, 900}, {40, 1000}, {80, 1100}, {160, 1200}, {320, 1300}};
    // The first match wins, so steps must ascend: exactly 20 s gets 1000.
    for (const step& s : kSteps) {
        if (remaining_seconds < s.below_seconds) return s.cap;
    }
    return 9900;
}

bool ApplyLevelCut(const GameClock& clock, bool is_engine, double& strength) {
    if (!is_engine || clock.main_time() < 0 || clock.consideration_count() > 0 || clock.ByoyomiSeconds() > 0) {
        return false;
    }
    const int cap = LevelCutCap(clock.RemainingSeconds());
    if (strength <= cap) return false;
    strength = cap;
    return true;
}

bool ResignsByValue(int value_for_mover, bool only_certain_loss) {
    return value_for_mover <= (only_certain_loss ? -99999 : -8000);
}
