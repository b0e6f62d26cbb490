#pragma once
// The transposition table every search thread shares: open addressing with short linear probes, stamped
// with a search generation, one lock per 32 entries (kept beside the block's used bits, eight blocks to a
// cache line) and atomic counts. Besides exact lookups it offers a lookup that also uses entries of the same
// board with a different hand, by hand dominance.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/position_key.h"
#include "core/types.h"
#include "platform/table_memory.h"
#include "platform/slot_lock.h"
#include "platform/threads.h"

class shogiban;

// Bound codes of an entry; 0 is never written.
constexpr int BOUND_EXACT = 1;
constexpr int BOUND_UPPER = 2;  // the true value is at most the stored one (the search failed low)
constexpr int BOUND_LOWER = 3;  // the true value is at least the stored one (the search failed high)

// Depth of entries that are no ordinary search results (mate results, forbidden moves, game history).
constexpr int DEPTH_NOT_SEARCHED = 9999;

// One entry, fields in the order game control and the learning store rely on.
struct trans_entry {
    std::uint32_t key_low;
    std::uint32_t key_high;
    hand_word hand;
    std::uint32_t depth_bound;  // depth << 2 | bound; the depth reads back as bits 2-17
    std::int32_t value;         // from the side to move's view
    move_word move;             // best move or the null move
    std::int32_t generation;    // generation of the last write

    int depth() const { return static_cast<int>((depth_bound >> 2) & 0xffff); }
    int bound() const { return static_cast<int>(depth_bound & 3); }
    bool holds(const position_key& key) const { return key_low == key.low && key_high == key.high && hand == key.hand; }
};

class trans_table {
public:
    static constexpr int STORE_SLOTS = 5;
    static constexpr int PROBE_SLOTS = 15;
    static constexpr int DOMINANCE_SLOTS = 5;
    static constexpr std::uint32_t BLOCK_ENTRIES = 32;

    // Allocates n entries (move and generation 0), the used bits (clear), the locks and the counts.
    // Throws std::bad_alloc when the memory cannot be had or the byte size does not fit in 32 bits.
    explicit trans_table(std::uint32_t n);
    trans_table(const trans_table&) = delete;
    trans_table& operator=(const trans_table&) = delete;
    ~trans_table();

    // Stores a result for the key within the home slot and the 4 after it (an entry of the same key is
    // always overwritten). Returns false, changing nothing, when all 5 hold other keys of this generation.
    bool store(const position_key& key, int depth, int value, int bound, move_word move);
    // The stop byte that store_if_running obeys: the Searcher gives its table its own; a table of one's own
    // obeys none unless given one.
    void obey(const stop_byte* stop) { stop_ = stop; }
    // store, unless the stop byte obeyed is raised: then nothing is stored and the result is false.
    bool store_if_running(const position_key& key, int depth, int value, int bound, move_word move);
    // Looks the key up over at most 15 slots, stopping at the first free one. Returns true and fills the
    // outputs when found (any generation); false otherwise (outputs untouched).
    bool probe(const position_key& key, int& depth, int& value, int& bound, move_word& move) const;
    // Narrows lower/upper (and sets move) from the entries of the same board whose depth is at least
    // `depth`, using hand dominance for the side to move `side` (0 / -1). Always returns true.
    bool probe_dominance(int side, int depth, int& lower, int& upper, const position_key& key, move_word& move) const;

    // Starts loading the memory a lookup of the key reads first (its block's lock, its used bits, the
    // entries of its first slots), so that a lookup made a little later finds them in the cache. Changes nothing.
    [[gnu::always_inline]] void prefetch(const position_key& key) const { prefetch_slot(home_slot(key)); }

    // Frees the key's slot within its 15-slot probe sequence, so the next search of that position starts
    // afresh. False when the key is not held.
    bool remove(const position_key& key);
    // Frees the slot of the key within its 15-slot probe sequence, or, when the key is not there, the
    // first slot in use of that sequence (so a following store finds room). Returns false when none was in use.
    bool free_slot_for(const position_key& key);

    // New game: counts to 0 and every used bit cleared (entries stay in memory but cannot be found).
    // Only while no search runs.
    void clear();
    // New search: generation + 1, generation count 0. Only while no search runs.
    void next_generation();

    std::uint32_t size() const { return n_; }
    int generation() const { return generation_; }
    // The counts (kept apart from the entries' locks: every store of a new entry adds to them).
    int used_count() const;
    int generation_count() const;

    // The home slot of a key: (low + high) mod n.
    std::uint32_t home_slot(const position_key& key) const { return key.table_index(n_); }
    // Direct access for game control: the entry, whether its used bit is set, and the lock of its block.
    // Hold block_lock(i) while reading or writing entry i or its used bit.
    const trans_entry& entry(std::uint32_t i) const { return entries_[i]; }
    bool is_used(std::uint32_t i) const { return (blocks_[i / BLOCK_ENTRIES].used >> (i % BLOCK_ENTRIES)) & 1; }
    slot_lock& block_lock(std::uint32_t i) const { return blocks_[i / BLOCK_ENTRIES].lock; }

private:
    class slot_walker;
    // A block's used bits and its lock side by side: a lookup takes the lock and then reads the bits, so both
    // come with one cache miss, and a line shared by the threads covers 256 entries, not the 2,048 of a line of
    // lock bytes alone (every lock taken writes its line, which the other cores then miss).
    struct alignas(8) block_header {
        std::uint32_t used = 0;
        slot_lock lock;
    };
    static_assert(sizeof(block_header) == 8 && BLOCK_ENTRIES == 32);
    // Always inlined: GCC takes an out-of-line function that only prefetches for one without effects and drops its calls.
    [[gnu::always_inline]] void prefetch_slot(std::uint32_t i) const {
        __builtin_prefetch(&blocks_[i / BLOCK_ENTRIES], 1);
        // Entries are 28 bytes: the home slot and the slots 2 and 4 after it lie on every line the first 5 slots span.
        __builtin_prefetch(&entries_[i]);
        __builtin_prefetch(&entries_[i + 2 < n_ ? i + 2 : (i + 2) % n_]);
        __builtin_prefetch(&entries_[i + 4 < n_ ? i + 4 : (i + 4) % n_]);
    }
    void add_counts(int used, int generation);
    void set_used(std::uint32_t i) { blocks_[i / BLOCK_ENTRIES].used |= 1u << (i % BLOCK_ENTRIES); }
    void clear_used(std::uint32_t i) { blocks_[i / BLOCK_ENTRIES].used &= ~(1u << (i % BLOCK_ENTRIES)); }

    std::uint32_t n_;
    // Atomic, each on its own cache line: a single lock for them was taken by every thread's every new entry.
    alignas(64) std::atomic<int> used_count_{0};
    alignas(64) std::atomic<int> generation_count_{0};
    int generation_ = 0;
    // The entries, then the block headers, in one mapping that may be backed by huge pages: a random probe of
    // a table of a hundred megabytes otherwise pays a translation miss besides the cache miss.
    std::unique_ptr<void, table_memory_release> memory_;
    trans_entry* entries_;
    block_header* blocks_;
    const stop_byte* stop_ = nullptr;
};

// The node searches' table test on `table`: probe_dominance with the board's side and key
// over (-9999999, 9999999), its mate distances read for a node at `ply`. Returns false when the move found is
// not legal here; otherwise gives the move and returns true with value set when the bounds meet, upper <= alpha
// or lower >= beta; false otherwise.
bool hash_cutoff(const trans_table& table, const shogiban& board, int ply, int depth, int alpha, int beta, int& value,
                 move_word& move);
