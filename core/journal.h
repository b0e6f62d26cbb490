#pragma once
// Board memory: the attack-entry area (`stack`) and the undo journal (`pointer_stack`).
// A move bumps new entries from the stack and records every word it overwrites in the journal;
// undo resets the stack to its mark and replays the journal backwards.
#include <cstddef>
#include <cstdint>

class stack {
public:
    // Margin kept below the true end; `end` is where the board reports "alloc_field overflow".
    static constexpr std::uint32_t MARGIN_WORDS = 16;

    stack() = default;
    stack(const stack&) = delete;
    stack& operator=(const stack&) = delete;
    ~stack();

    // Allocates `capacity` zeroed words and sets top to the start; throws alloc_error
    // "cannot allocate memory in stack::alloc()" on failure.
    void alloc(std::uint32_t capacity, std::uint32_t margin = MARGIN_WORDS);
    // Reallocates keeping contents and top's offset; throws alloc_error "cannot allocate memory in stack::realloc()".
    void realloc(std::uint32_t capacity);

    std::uint32_t* begin = nullptr;
    std::uint32_t* end = nullptr;  // begin + capacity - margin
    std::uint32_t capacity = 0;    // words
    std::uint32_t* top = nullptr;
    std::uint32_t margin = 0;
};

// One journalled word: where it lives and what it held before the move.
struct journal_pair {
    std::uint32_t* address;
    std::uint32_t old_value;
};

class pointer_stack {
public:
    static constexpr std::uint32_t MARGIN_PAIRS = 1024;

    pointer_stack() = default;
    pointer_stack(const pointer_stack&) = delete;
    pointer_stack& operator=(const pointer_stack&) = delete;
    ~pointer_stack();

    // Allocates `capacity` zeroed pairs; throws alloc_error "cannot allocate memory in pointer_stack::alloc()".
    void alloc(std::uint32_t capacity);
    // Doubles the capacity keeping the contents; throws alloc_error "cannot allocate memory in pointer_stack::sp_realloc()".
    void sp_realloc();

    // Records the old value of `word`, then writes `value`.
    void write(std::uint32_t& word, std::uint32_t value) {
        make_room();
        write_in_room(word, value);
    }
    void write(std::int32_t& word, std::int32_t value) {
        write(reinterpret_cast<std::uint32_t&>(word), static_cast<std::uint32_t>(value));
    }
    // Grows the journal when fewer than MARGIN_PAIRS pairs are left. A writer that knows a bound below that
    // on a run of writes (the board, for one move) calls this once and then writes in the room.
    void make_room() {
        if (top >= end) sp_realloc();
    }
    inline void write_in_room(std::uint32_t& word, std::uint32_t value);
    // Number of pairs recorded.
    std::uint32_t size() const { return static_cast<std::uint32_t>(top - begin); }
    // Restores every pair above `mark`, newest first, and drops them.
    void undo_to(std::uint32_t mark) {
        journal_pair* const stop = begin + mark;
        journal_pair* t = top;
        // Four pairs a turn (a move leaves some fifty): the loop's own count and test cost as much as a pair.
        while (t - stop >= 4) {
            t -= 4;
            *t[3].address = t[3].old_value;
            *t[2].address = t[2].old_value;
            *t[1].address = t[1].old_value;
            *t[0].address = t[0].old_value;
        }
        while (t > stop) {
            --t;
            *t->address = t->old_value;
        }
        top = t;
    }
    void clear() { top = begin; }

    journal_pair* begin = nullptr;
    journal_pair* end = nullptr;  // begin + capacity - margin
    std::uint32_t capacity = 0;   // pairs
    journal_pair* top = nullptr;
};

// A run of writes in the room pointer_stack::make_room made, through a copy of the top that goes back to the
// journal when the run ends. The compiler cannot tell a journalled address from the journal's own top, so
// without the copy it loads and stores the top around every write. No other write may reach the same journal
// while a cursor on it lives.
class journal_cursor {
public:
    explicit journal_cursor(pointer_stack& journal) : journal_(journal), top_(journal.top) {}
    journal_cursor(const journal_cursor&) = delete;
    journal_cursor& operator=(const journal_cursor&) = delete;
    ~journal_cursor() { journal_.top = top_; }

    void write(std::uint32_t& word, std::uint32_t value) {
        top_->address = &word;
        top_->old_value = word;
        ++top_;
        word = value;
    }
    void write(std::int32_t& word, std::int32_t value) {
        write(reinterpret_cast<std::uint32_t&>(word), static_cast<std::uint32_t>(value));
    }

private:
    pointer_stack& journal_;
    journal_pair* top_;
};

void pointer_stack::write_in_room(std::uint32_t& word, std::uint32_t value) {
    journal_cursor(*this).write(word, value);
}
