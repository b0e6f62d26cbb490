#pragma once
// DebugLog, the one program-wide text log. Any thread writes with
//     GetDebugDialog() << "text" << 12 << std::endl;
// Writers only append to a memory buffer under one mutex; the thinking window takes the text from there.
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

// The log object writes go through; it holds nothing, the log itself is process-wide.
class DebugLogWriter {};

// A point written as "(%d, %d)".
struct log_point {
    int x;
    int y;
};

// The log object that every write chain starts from.
DebugLogWriter& GetDebugDialog();

// Each writer locks the log, appends, raises the new-text flag and returns the log object for chaining.
DebugLogWriter& operator<<(DebugLogWriter& log, int value);                 // "%d"
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned value);            // "%u"
DebugLogWriter& operator<<(DebugLogWriter& log, long long value);           // "%lld"
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned long long value);  // "%llu"
DebugLogWriter& operator<<(DebugLogWriter& log, long value);
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned long value);
DebugLogWriter& operator<<(DebugLogWriter& log, const char* text);  // a null pointer appends nothing
DebugLogWriter& operator<<(DebugLogWriter& log, const std::string& text);
DebugLogWriter& operator<<(DebugLogWriter& log, std::string_view text);
DebugLogWriter& operator<<(DebugLogWriter& log, log_point point);  // "(%d, %d)"
// A char or a floating value has no writer (a char would print as a number): say what is meant.
DebugLogWriter& operator<<(DebugLogWriter& log, char) = delete;
DebugLogWriter& operator<<(DebugLogWriter& log, double) = delete;
// End of line (std::endl; std::flush and std::ends have the same type and end a line too): appends "\r\n"
// and counts one more line.
DebugLogWriter& operator<<(DebugLogWriter& log, std::ostream& (*end_of_line)(std::ostream&));

// Under the mutex empties the buffer and raises the new-text and clear flags.
void ClearDebugLog();

// The log's process-wide state. Lock debug_log_mutex() before touching it; the window thread holds the
// mutex while it moves the text (recursive, so a handler run under it may write to the log).
struct DebugLogState {
    std::string buffer;        // text written but not yet taken by the window ("\r\n" line ends, UTF-8)
    bool new_text = false;     // set by every write and by a clear
    bool clear = false;        // set by a clear; the window empties itself
    std::size_t lines = 0;     // end-of-line writes so far
};
// The log's one mutex (no time limit on waits).
std::recursive_mutex& debug_log_mutex();
// The log's state; touch it only while holding debug_log_mutex().
DebugLogState& debug_log_state();

// What one pass of the window loop does with the log.
struct DebugLogUpdate {
    bool changed = false;  // the new-text flag was set
    bool clear = false;    // the window empties itself first
    std::string text;      // text to append at the end of the window (empty when none)
};

// One pass of the window loop under the mutex: when the new-text flag is set, or text is pending and the
// window is at its end, takes the pending text and resets the flag; after a clear it also resets the clear
// flag, and the text is what was written since the clear. When at_end is false (the user scrolled up, no
// clear) the buffer keeps its text for a later pass.
DebugLogUpdate TakeDebugLogText(bool at_end);

// The window's text limit in characters: ten times an edit control's default 30000, capped at 300000.
inline constexpr std::size_t debug_log_text_limit = 300000;

// The trimming rule: when shown (UTF-8) holds more than limit - 10000 characters, removes its first
// limit / 3 characters and returns true; otherwise returns false.
bool TrimDebugLogText(std::string& shown, std::size_t limit = debug_log_text_limit);

// The same log under a plainer name: DebugLog() << ...
inline DebugLogWriter& DebugLog() { return GetDebugDialog(); }
