#include "game/game_clock.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

class steady_time_source final : public time_source {
public:
    time_stamp now() const override {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        return {us / 1000000, static_cast<std::int32_t>(us % 1000000)};
    }
};

// Clock arithmetic is done in 64 bits and stored back saturated, so hostile inputs cannot overflow.
int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

const time_source& monotonic_time_source() {
    static const steady_time_source source;
    return source;
}

time_stamp TimeNow() { return monotonic_time_source().now(); }

std::int64_t TimeDiffMs(const time_stamp& earlier, const time_stamp& later) {
    return (later.sec - earlier.sec) * 1000 + (std::int64_t{later.usec} - earlier.usec) / 1000;
}

time_stamp TimeAddMs(const time_stamp& stamp, std::int64_t ms) {
    std::int64_t sec = stamp.sec + ms / 1000;
    std::int64_t usec = std::int64_t{stamp.usec} + (ms % 1000) * 1000;
    // Carry at exactly one second too, so the microseconds always stay in 0..999999.
    if (usec >= 1000000) {
        usec -= 1000000;
        ++sec;
    } else if (usec < 0) {
        usec += 1000000;
        --sec;
    }
    return {sec, static_cast<std::int32_t>(usec)};
}

GameClock::GameClock(const time_source* source) : source_(source ? source : &monotonic_time_source()) {}

time_stamp GameClock::Now() const { return source_->now(); }

// A new game starts in no phase: a phase left from the last game would otherwise show as byo-yomi 60.
void GameClock::ClearUsage() {
    units_left_at_turn_start_ = consideration_count_;
    units_left_ = consideration_count_;
    main_used_at_turn_start_ = 0;
    main_used_ = 0;
    total_seconds_ = 0;
    total_with_turn_ = 0;
    turn_seconds_ = 0;
    period_seconds_ = 0;
    phase_ = kNoPhase;
    state_ = kStopped;
}

void GameClock::Init(int main_seconds, int byoyomi_seconds, int consideration_count) {
    main_time_ = main_seconds;
    byoyomi_ = byoyomi_seconds;
    consideration_count_ = consideration_count;
    ClearUsage();
}

void GameClock::Reset() { ClearUsage(); }

int GameClock::Start() {
    const time_stamp now = Now();
    switch (state_) {
        case kPaused:
            // The pause moves the start forward, so it counts neither in the turn nor in the total.
            start_stamp_ = TimeAddMs(start_stamp_, TimeDiffMs(pause_stamp_, now));
            state_ = kRunning;
            return 0;
        case kStopped:
            total_with_turn_ = total_seconds_;
            main_used_at_turn_start_ = main_used_;
            units_left_at_turn_start_ = units_left_;
            state_ = kRunning;
            phase_ = kNoPhase;
            turn_seconds_ = 0;
            period_seconds_ = 0;
            start_stamp_ = now;
            return 0;
        default:
            return 1;
    }
}

int GameClock::Pause() {
    if (state_ != kRunning) return 1;
    pause_stamp_ = Now();
    state_ = kPaused;
    return 0;
}

int GameClock::Update(int seconds_mode) {
    if (state_ != kRunning) return 0;
    const std::int64_t e = TimeDiffMs(start_stamp_, Now());
    if (e < 0) return 1;
    std::int64_t t;
    switch (seconds_mode) {
        case kTruncate: t = e / 1000; break;
        case kRoundUp: t = (e + 999) / 1000; break;
        case kTruncateAtLeastOne: t = e < 1000 ? 1 : e / 1000; break;
        default: return 1;
    }

    turn_seconds_ = saturate(t);
    total_with_turn_ = saturate(std::int64_t{total_seconds_} + t);
    const std::int64_t used = std::int64_t{main_used_at_turn_start_} + t;
    main_used_ = saturate(used);
    if (main_time_ < 0) return 0;  // untimed: counts, never changes phase

    phase_ = kMainTime;
    if (used < main_time_) return 0;

    const std::int64_t over = used - main_time_;
    main_used_ = main_time_;
    phase_ = kByoyomi;
    period_seconds_ = saturate(over);
    if (over < byoyomi_) return 0;

    // Running into consideration takes one unit at once and one more for every further full minute.
    phase_ = kConsideration;
    const std::int64_t x = over - byoyomi_;
    period_seconds_ = static_cast<int>(x % 60);
    units_left_ = saturate(std::int64_t{units_left_at_turn_start_} - x / 60 - 1);
    if (units_left_ >= 0) return 0;

    // Time is up. Without any consideration units the display stays on a full byo-yomi period.
    if (x >= 60) {
        period_seconds_ = 60;
    } else {
        phase_ = kByoyomi;
        period_seconds_ = byoyomi_;
    }
    state_ = kStopped;
    return 0;
}

int GameClock::Stop() {
    if (state_ != kRunning) return 1;
    Update(seconds_mode_);
    total_seconds_ = saturate(std::int64_t{total_seconds_} + turn_seconds_);
    state_ = kStopped;
    return 0;
}

int GameClock::ByoyomiSeconds() const { return phase_ == kConsideration ? 60 : byoyomi_; }

int GameClock::RemainingSeconds() const {
    if (main_time_ < 0) return kUntimedRemaining;
    return saturate(std::int64_t{ByoyomiSeconds()} + std::int64_t{units_left_} * 60 + main_time_ -
                    period_seconds_ - main_used_);
}
