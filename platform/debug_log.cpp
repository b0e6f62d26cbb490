/*
 * Collects debug text from any thread in one shared buffer, which a window empties at its own
 * pace. The stream operators format their value and pass it to append, which takes the lock and
 * marks new text. TakeDebugLogText hands the pending text over, or holds it while the user is
 * scrolled up. TrimDebugLogText works on the caller's own string and touches no shared state.
 */
#include "platform/debug_log.h"

#include <cstdio>

namespace {

DebugLogWriter writer;

void append(std::string_view text, bool end_of_line = false) {
    // The lock covers one piece, so chained output from two threads can mix. A caller may hold the
    // mutex around a whole chain, since it is recursive.
    std::lock_guard lock(debug_log_mutex());
    DebugLogState& state = debug_log_state();
    state.buffer.append(text);
    if (end_of_line) ++state.lines;
    state.new_text = true;
}

template <class T>
DebugLogWriter& append_formatted(DebugLogWriter& log, const char* format, T value) {
    // The longest 64-bit decimal has 20 characters, so 32 bytes hold it with its terminator.
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, value);
    append(std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0));
    return log;
}

// True for the bytes after the first of a UTF-8 character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

DebugLogWriter& GetDebugDialog() { return writer; }

std::recursive_mutex& debug_log_mutex() {
    // Built on first use, so logging works even from the constructors of other static objects.
    static std::recursive_mutex mutex;
    return mutex;
}

DebugLogState& debug_log_state() {
    static DebugLogState state;
    return state;
}

DebugLogWriter& operator<<(DebugLogWriter& log, int value) { return append_formatted(log, "%d", value); }
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned value) { return append_formatted(log, "%u", value); }
DebugLogWriter& operator<<(DebugLogWriter& log, long long value) { return append_formatted(log, "%lld", value); }
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned long long value) {
    return append_formatted(log, "%llu", value);
}
DebugLogWriter& operator<<(DebugLogWriter& log, long value) { return append_formatted(log, "%ld", value); }
DebugLogWriter& operator<<(DebugLogWriter& log, unsigned long value) { return append_formatted(log, "%lu", value); }

DebugLogWriter& operator<<(DebugLogWriter& log, const char* text) {
    append(text ? std::string_view(text) : std::string_view());
    return log;
}

DebugLogWriter& operator<<(DebugLogWriter& log, const std::string& text) {
    append(text);
    return log;
}

DebugLogWriter& operator<<(DebugLogWriter& log, std::string_view text) {
    append(text);
    return log;
}

DebugLogWriter& operator<<(DebugLogWriter& log, log_point point) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "(%d, %d)", point.x, point.y);
    append(std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0));
    return log;
}

// The manipulator is never called: std::flush would end the line just as std::endl does.
DebugLogWriter& operator<<(DebugLogWriter& log, std::ostream& (*)(std::ostream&)) {
    append("\r\n", true);
    return log;
}

void ClearDebugLog() {
    std::lock_guard lock(debug_log_mutex());
    DebugLogState& state = debug_log_state();
    state.buffer.clear();
    state.new_text = true;
    state.clear = true;
}

DebugLogUpdate TakeDebugLogText(bool at_end) {
    std::lock_guard lock(debug_log_mutex());
    DebugLogState& state = debug_log_state();
    DebugLogUpdate update;
    // Text held back while the user scrolled up goes in as soon as the window is at the end again, not
    // only when more text arrives (which may be never).
    if (!state.new_text && !(at_end && !state.buffer.empty())) return update;
    update.changed = true;
    if (state.clear) {
        // ClearDebugLog emptied the buffer, so what it holds now was written after the clear: keep it.
        update.clear = true;
        state.clear = false;
    }
    // After a clear the text goes out even when scrolled up. Otherwise it stays in the buffer, and
    // a later call with at_end finds it there although new_text is false.
    if (at_end || update.clear) update.text.swap(state.buffer);
    state.new_text = false;
    return update;
}

bool TrimDebugLogText(std::string& shown, std::size_t limit) {
    // With limit 30000, trimming starts above 20000 characters and removes the first 10000. A
    // limit of 10000 or less trims any non-empty text.
    const std::size_t keep_below = limit > 10000 ? limit - 10000 : 0;
    std::size_t chars = 0;
    for (char c : shown)
        if (!is_continuation(c)) ++chars;
    if (chars <= keep_below) return false;
    // Byte offset just past the first limit / 3 characters.
    std::size_t remove = limit / 3;
    std::size_t pos = 0;
    while (pos < shown.size() && remove > 0) {
        // Steps over a whole character, so the cut never splits one: a three-byte character
        // starting at 1 moves pos to 4.
        ++pos;
        while (pos < shown.size() && is_continuation(shown[pos])) ++pos;
        --remove;
    }
    shown.erase(0, pos);
    return true;
}
