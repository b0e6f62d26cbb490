#pragma once
// A time source the test moves by hand.
#include "game/game_clock.h"

class fake_time : public time_source {
public:
    time_stamp now() const override { return t_; }
    void advance_ms(std::int64_t ms) { t_ = TimeAddMs(t_, ms); }

private:
    time_stamp t_{1000, 250000};
};
