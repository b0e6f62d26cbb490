#pragma once
// The learning store: per strength level, the results the engine found for positions of its own games,
// kept across runs in one text file per level ("<level>.lea" in the per-user folder) and fed into the
// transposition table before a search of that strength.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/position_key.h"
#include "core/types.h"

class trans_table;

// One learned result: the position's three key words, its value from the side to move's view, the move
// chosen there.
struct learn_entry {
    std::uint32_t key_low = 0;
    std::uint32_t key_high = 0;
    hand_word hand = 0;
    std::int32_t value = 0;
    move_word move = 0;

    bool holds(std::uint32_t low, std::uint32_t high, hand_word h) const {
        return key_low == low && key_high == high && hand == h;
    }
    bool operator==(const learn_entry&) const = default;
};

class learn {
public:
    static constexpr int LEVELS = 51;                 // levels 0..50
    static constexpr std::size_t MAX_ENTRIES = 10000;  // per level, applied when adding

    // Replaces the level's entries of the same key by the new one at the end (newest); then drops the oldest
    // entries while the level holds more than 10000. A level outside 0..50 writes "learn:: level error!" to the
    // standard error stream and returns false, changing nothing.
    bool add(int level, std::uint32_t key_low, std::uint32_t key_high, hand_word hand, std::int32_t value,
             move_word move);
    // Stores every entry of the level, oldest first, except the one of `current`, into the table as exact
    // values of depth level x 100. Failed stores are ignored; a level outside 0..50 stores nothing.
    void to_trans_table(const position_key& current, trans_table& table, int level) const;
    // Replaces every level with its file's entries (no limit, equal keys kept). A missing or unreadable file
    // leaves its level empty; a line that is not five numbers is skipped, and a file with such lines gets one
    // warning line in DebugLog with their count. Returns true.
    bool load();
    // Writes every level that holds entries to its file through a temporary file and a rename; an empty
    // level's file is left as it is. A level that cannot be written logs "learn::cannot open file" and the
    // other levels are still written. Returns false when any level failed (its old file is then unchanged).
    bool save();
    // Empties every level and deletes every level's file (a missing file is no error). Returns false when a
    // file exists but could not be deleted.
    bool delete_files();

    // The entries of a level, oldest first; an empty list for a level outside 0..50.
    const std::vector<learn_entry>& entries(int level) const;
    // The file of a level: the per-user folder followed by "<level>.lea".
    static std::string file_path(int level);

private:
    static bool valid_level(int level) { return level >= 0 && level < LEVELS; }

    std::array<std::vector<learn_entry>, LEVELS> levels_;
};
