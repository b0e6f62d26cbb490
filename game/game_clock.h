#pragma once
// One side's chess clock: main time, then byo-yomi, then one-minute consideration units.
#include <cstdint>

// A point in time: whole seconds and microseconds 0..999999.
struct time_stamp {
    std::int64_t sec = 0;
    std::int32_t usec = 0;
};

// Where a clock reads "now". The default is the monotonic clock; tests give their own.
class time_source {
public:
    virtual ~time_source() = default;
    // The current time of this source.
    virtual time_stamp now() const = 0;
};

// The process-wide monotonic time source (std::chrono::steady_clock); never set back by the system.
const time_source& monotonic_time_source();

// The current time of the monotonic clock.
time_stamp TimeNow();

// Milliseconds from earlier to later: whole seconds × 1000 plus the microsecond difference / 1000,
// truncated toward zero; negative when later is before earlier.
std::int64_t TimeDiffMs(const time_stamp& earlier, const time_stamp& later);

// The stamp ms milliseconds after (or, for negative ms, before) the given one, microseconds normalised.
time_stamp TimeAddMs(const time_stamp& stamp, std::int64_t ms);

class GameClock {
public:
    enum State { kStopped = 0, kRunning = 1, kPaused = 2 };
    enum Phase { kNoPhase = 0, kMainTime = 1, kByoyomi = 2, kConsideration = 3 };
    // How elapsed milliseconds become whole seconds.
    enum SecondsMode { kTruncate = 0, kRoundUp = 1, kTruncateAtLeastOne = 2 };
    static constexpr int kUntimed = -1;
    static constexpr int kUntimedRemaining = 99999;

    // Untimed, no byo-yomi, no units, stopped; a null source means the monotonic clock.
    explicit GameClock(const time_source* source = nullptr);

    // New time control (main seconds, -1 untimed; byo-yomi seconds; unit count), full time, stopped.
    void Init(int main_seconds, int byoyomi_seconds, int consideration_count);
    // Full time again with the same time control, stopped.
    void Reset();
    // Begins a turn, or resumes a paused one. Returns 0, or 1 when already running (nothing changes).
    int Start();
    // Running -> paused. Returns 0, or 1 when not running.
    int Pause();
    // Recomputes the running turn with a SecondsMode; may stop the clock when the time is up.
    // Returns 0 (also when not running, changing nothing), 1 for an unknown mode or negative elapsed time.
    int Update(int seconds_mode);
    // Ends the turn: updates with the clock's own mode and adds the turn to the total.
    // Returns 0, or 1 when not running.
    int Stop();

    // Negative units left (the time is up) become 0: an engine made to move at once on time plays on.
    void ClearOverrun() {
        if (units_left_ < 0) units_left_ = 0;
    }
    // The byo-yomi to show: 60 in the consideration phase, else the byo-yomi seconds.
    int ByoyomiSeconds() const;
    // Seconds left in all phases together; 99999 when untimed; negative once the time is up.
    int RemainingSeconds() const;
    bool IsUntimed() const { return main_time_ < 0; }

    int state() const { return state_; }
    int phase() const { return phase_; }
    int main_time() const { return main_time_; }
    int byoyomi() const { return byoyomi_; }
    int consideration_count() const { return consideration_count_; }
    int seconds_mode() const { return seconds_mode_; }
    int main_used() const { return main_used_; }
    int period_seconds() const { return period_seconds_; }
    int units_left() const { return units_left_; }
    int total_seconds() const { return total_seconds_; }
    int total_with_turn() const { return total_with_turn_; }
    int turn_seconds() const { return turn_seconds_; }

private:
    void ClearUsage();
    time_stamp Now() const;

    const time_source* source_;
    int state_ = kStopped;
    int phase_ = kNoPhase;
    int main_time_ = kUntimed;
    int byoyomi_ = 0;
    int consideration_count_ = 0;
    int seconds_mode_ = kTruncateAtLeastOne;  // every completed turn costs at least one second
    time_stamp start_stamp_;
    time_stamp pause_stamp_;
    int main_used_at_turn_start_ = 0;
    int units_left_at_turn_start_ = 0;
    int total_seconds_ = 0;     // completed turns
    int main_used_ = 0;         // including the current turn, at most the main time
    int period_seconds_ = 0;    // into the current byo-yomi period or consideration minute
    int units_left_ = 0;        // below 0: the time is up
    int total_with_turn_ = 0;
    int turn_seconds_ = 0;      // the current (or last) turn
};
