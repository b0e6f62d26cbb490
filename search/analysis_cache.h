#pragma once
// The analysis cache: for up to 350 positions, the candidate lines that the analysis thread has shown, so
// that a position met again shows its lines at once and the positions analysed so far can be listed in
// insertion order. A fixed hash set of 500 slots with one lock per 32 slots.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/position_key.h"
#include "core/types.h"

class joseki_archive;
class joseki_file;

// One candidate line of an analysis.
struct analysis_line {
    std::string text1;
    std::string text2;
    std::int32_t value = 0;
    move_word move = 0;
    std::int32_t archive_number1 = 0;  // the archive book's two numbers for (position, move)
    std::int32_t archive_number2 = 0;
    std::int32_t book_weight = 0;      // the book weight in percent of 512
    std::int32_t book_mark = -1;       // bits 30-31 of the book's mark word; -1 when the book lacks the move

    bool operator==(const analysis_line&) const = default;
};

// The analysis of one position; lines 0 .. line_count - 1 are valid.
struct analysis_record {
    static constexpr int MAX_LINES = 10;

    std::int32_t side = 0;  // side word of the side to move (0 or -1)
    std::int32_t header2 = 0;
    std::int32_t header3 = 0;
    std::int32_t line_count = 0;
    std::array<analysis_line, MAX_LINES> lines{};
    std::int32_t tail1 = 0;
    std::int32_t tail2 = 0;
};

// What analysis_cache::entry_at reports of one cached position.
struct analysis_summary {
    std::uint32_t key_low = 0;
    std::uint32_t key_high = 0;
    hand_word hand = 0;
    std::int32_t header = 0;  // header2 x 400 + 1
    std::int32_t value = 0;   // line 0's value from the first player's side
    move_word move = 0;       // line 0's move
};

class analysis_cache {
public:
    static constexpr std::uint32_t SLOTS = 500;
    static constexpr std::size_t LIMIT = SLOTS * 7 / 10;  // 350 keys held at once
    static constexpr int PROBE_SLOTS = 10;
    static constexpr std::uint32_t BLOCK_SLOTS = 32;

    analysis_cache();
    analysis_cache(const analysis_cache&) = delete;
    analysis_cache& operator=(const analysis_cache&) = delete;

    // Stores a copy of the record (lines 0 .. line_count - 1 of it) for the key, overwriting the key's
    // record when present. False when the line count is outside 0..10, when the cache already holds 350
    // keys and this is a new one, or when the 10 slots from the key's home are all taken by other keys.
    bool insert(const position_key& key, const analysis_record& record);
    // Copies the key's record into out (header, tails and lines 0 .. line_count - 1; out's other lines are
    // not touched). False, out untouched, when the key is absent.
    bool contains(const position_key& key, analysis_record& out) const;
    // Removes the key and its place in the key list, freeing room for another key. False when absent.
    bool remove(const position_key& key);
    // Empties the cache: every slot free, the key list empty. Safe while other threads read it; a reader
    // either finds a key whole or not at all.
    void clear();
    // The summary of the index-th key in insertion order. False when index is out of range (or the key was
    // removed meanwhile).
    bool entry_at(std::size_t index, analysis_summary& out) const;

    // The number of keys held (the length of the key list).
    std::size_t key_count() const;
    // The home slot of a key: (low + high) mod 500.
    static std::uint32_t home_slot(const position_key& key) { return key.table_index(SLOTS); }

private:
    enum class slot_state : std::uint8_t { free, used, removed };
    struct slot {
        position_key key;
        analysis_record record;
        slot_state state = slot_state::free;
    };
    enum class find_result { free, found, full };

    // Walks the 10 slots from the key's home. "found" or "free" return with the slot's block lock in lock;
    // "full" returns with no lock held. A removed slot does not end the walk (keys after it stay findable);
    // the first one met is reported in first_removed (SLOTS when none).
    find_result find(const position_key& key, std::uint32_t& index, std::unique_lock<std::mutex>& lock,
                     std::uint32_t* first_removed = nullptr) const;
    std::mutex& block_lock(std::uint32_t i) const { return locks_[i / BLOCK_SLOTS]; }

    std::unique_ptr<slot[]> slots_;
    std::unique_ptr<std::mutex[]> locks_;
    // Guards the key list and makes the writers (insert, remove) one at a time; taken before a slot lock,
    // never while one is held.
    mutable std::mutex counters_lock_;
    std::vector<position_key> keys_;  // the keys held, in insertion order
};

// Fills line with the texts, value and move, and with what the books know of the move in the position: its
// book mark and book weight (move weight x 100 / 512) from the book file, its two numbers from the archive.
// What a book lacks (or a closed book) keeps the reset values: numbers 0, book mark -1. Returns line.
analysis_line& analysis_record_from_book(analysis_line& line, const std::string& text1, const std::string& text2,
                                         std::int32_t value, move_word move, const position_key& key,
                                         joseki_archive& archive, joseki_file& book);
